// The parsed records behind an index-cookie walk (a team's areas or
// images): parsed once when the walk starts (cookie 0) or resumes without
// them, dropped when it ends. The cookie is the next index.
#ifndef VANTORA_KERNEL_INDEX_WALK_H
#define VANTORA_KERNEL_INDEX_WALK_H

#include <SupportDefs.h>

#include <vector>

namespace vantora {

template <typename Record>
struct IndexWalk {
	team_id owner = -1;
	std::vector<Record> records;

	template <typename Cookie, typename List>
	status_t Next(team_id team, Cookie* cookie, Record* record, List list)
	{
		if (cookie == nullptr || record == nullptr || *cookie < 0)
			return B_BAD_VALUE;
		if (*cookie == 0 || owner != team) {
			owner = -1;
			records.clear();
			status_t status = list(records);
			if (status != B_OK) {
				records.clear();
				return status;
			}
			owner = team;
		}
		if (static_cast<size_t>(*cookie) >= records.size()) {
			owner = -1;
			records.clear();
			return B_BAD_VALUE;
		}
		*record = records[static_cast<size_t>(*cookie)];
		++*cookie;
		return B_OK;
	}
};

} // namespace vantora

#endif
