/*
 * Turns one tick of a decoded block into a RecordedTick that stands alone, with its numbers
 * replaced by copies of the series and teams they refer to. The tick must belong to the block
 * given.
 */
#include "host/record/DecodedBlock.h"

namespace vantora::host {

RecordedTick expand_tick(const DecodedBlock& block, const DecodedTick& tick)
{
	RecordedTick expanded;
	expanded.time = tick.time;
	expanded.interval = tick.interval;
	expanded.cpuCount = tick.cpuCount;
	expanded.pageSize = tick.pageSize;
	expanded.maxPages = tick.maxPages;
	for (const DecodedValue& value : tick.values) {
		expanded.values.push_back({std::make_shared<const SeriesKey>(block.series[value.series]),
			value.raw, value.interval});
	}
	for (const DecodedTeam& team : tick.teams) {
		// Copied because the ticks share the block's entry, while the state is the tick's own.
		TeamEntry entry = block.teams[team.team];
		entry.state = team.state;
		expanded.teams.push_back(std::move(entry));
	}
	return expanded;
}

} // namespace vantora::host
