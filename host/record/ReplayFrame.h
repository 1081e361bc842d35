// The live overview's frame for a recorded tick: the totals, volumes and
// teams the overview would have shown then, the teams chosen and ordered
// as a live query chooses them.
#ifndef VANTORA_HOST_RECORD_REPLAY_FRAME_H
#define VANTORA_HOST_RECORD_REPLAY_FRAME_H

#include "host/overview/Overview.h"
#include "host/record/DecodedBlock.h"

namespace vantora::host {

OverviewFrame replay_frame(
	const DecodedBlock& block, const DecodedTick& tick, const OverviewQuery& query);

} // namespace vantora::host

#endif
