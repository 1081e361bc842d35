// The parsed records behind an index-cookie walk (a team's areas or
// images): parsed once when the walk starts (cookie 0) or resumes without
// them, dropped when it ends. The cookie is the next index. Within a
// sampling tick the last team's records are kept, and a new walk of that
// team (a host naming each of a team's values by its application image)
// starts from them.
#ifndef VANTORA_KERNEL_INDEX_WALK_H
#define VANTORA_KERNEL_INDEX_WALK_H

#include "platform/internal/SystemSource.h"
#include <SupportDefs.h>

#include <vector>

namespace vantora {

template <typename Record>
struct IndexWalk {
	team_id owner = -1;
	uint64 tick = 0; // the open tick the records were listed in
	const void* scope = nullptr; // by the source
	std::vector<Record> records;

	template <typename Cookie, typename List>
	status_t Next(const void* source, team_id team, Cookie* cookie, Record* record, List list)
	{
		if (cookie == nullptr || record == nullptr || *cookie < 0)
			return B_BAD_VALUE;
		uint64 now = sampling_tick();
		bool listedThisTick = now != 0 && tick == now && scope == source;
		if ((*cookie == 0 && !listedThisTick) || owner != team) {
			owner = -1;
			records.clear();
			status_t status = list(records);
			if (status != B_OK) {
				records.clear();
				return status;
			}
			owner = team;
			tick = now;
			scope = source;
		}
		if (static_cast<size_t>(*cookie) >= records.size()) {
			if (now == 0) {
				owner = -1;
				records.clear();
			}
			return B_BAD_VALUE;
		}
		*record = records[static_cast<size_t>(*cookie)];
		++*cookie;
		return B_OK;
	}
};

} // namespace vantora

#endif
