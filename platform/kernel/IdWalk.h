// The listing behind an id-cookie walk (teams, a team's threads): read when
// a walk starts (cookie 0) or resumes without one, dropped when it ends, so
// a whole walk costs one listing and no handle stays open between calls.
// The cookie is the last id handed out plus one, so it survives a listing
// read afresh. A walk left unfinished and resumed in a later sampling tick
// lists again: what it kept tells nothing of what came since.
#ifndef VANTORA_KERNEL_ID_WALK_H
#define VANTORA_KERNEL_ID_WALK_H

#include "platform/internal/SystemSource.h"
#include <SupportDefs.h>

#include <algorithm>
#include <vector>

namespace vantora {

struct IdWalk {
	int32 owner = -1; // the team whose listing this is; -1 for none
	uint64 tick = 0; // the sampling tick it was read in
	std::vector<int32> ids;

	void Reset()
	{
		owner = -1;
		ids.clear();
	}

	// Hands each id >= *cookie of `walkOwner`'s listing, in ascending
	// order, to `query` until it returns B_OK; ids whose query fails (the
	// thing ended, or may not be read) are skipped. Returns B_BAD_VALUE at
	// the end of the listing, and for a negative cookie, which is how a
	// walk that handed out the largest id ends: no cookie lies past it.
	template <typename List, typename Query>
	status_t Next(int32 walkOwner, int32* cookie, List list, Query query)
	{
		if (*cookie < 0) {
			Reset();
			return B_BAD_VALUE;
		}
		if (*cookie == 0 || owner != walkOwner || tick != sampling_tick()) {
			Reset();
			status_t status = list(ids);
			if (status != B_OK) {
				Reset();
				return status;
			}
			owner = walkOwner;
			tick = sampling_tick();
		}
		auto it = std::lower_bound(ids.begin(), ids.end(), *cookie);
		for (; it != ids.end(); ++it) {
			if (query(*it) == B_OK) {
				*cookie = *it == INT32_MAX ? -1 : *it + 1;
				return B_OK;
			}
		}
		Reset();
		return B_BAD_VALUE;
	}
};

} // namespace vantora

#endif
