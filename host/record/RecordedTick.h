// One tick as the record holds it: every value sampled, with what it takes
// to show it as `watch` does, and the teams running.
#ifndef VANTORA_HOST_RECORD_RECORDED_TICK_H
#define VANTORA_HOST_RECORD_RECORDED_TICK_H

#include <SupportDefs.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace vantora::host {

// What names a recorded value: a value whose provider changes its display
// name, flags or unit is another series.
struct SeriesKey {
	std::string path;
	std::string name;
	std::string displayName;
	uint32 flags = 0;
	uint32 unit = 0;

	bool operator==(const SeriesKey& other) const
	{
		return std::tie(path, name, displayName, flags, unit)
			== std::tie(other.path, other.name, other.displayName, other.flags, other.unit);
	}
};

struct SeriesValue {
	// Shared by every tick of a leaf, so that a tick copies no names and a
	// writer knows a series it has seen by its key's address.
	std::shared_ptr<const SeriesKey> key;
	std::optional<float> raw; // the provider's figure; none when it gave nothing
	bigtime_t interval = 0; // microseconds a CPU-time figure covers; 0 when unknown
};

// A team as the overview shows it; a reused id has another start time.
struct TeamEntry {
	int32 id = -1;
	int64_t startTime = 0; // microseconds since the epoch
	std::string user;
	std::string name;
	std::string commandLine;
	char state = '?';

	bool SameTeam(const TeamEntry& other) const
	{
		return id == other.id && startTime == other.startTime;
	}
};

struct RecordedTick {
	int64_t time = 0; // microseconds since the epoch
	bigtime_t interval = 0; // since the previous tick, on the steady clock
	int32 cpuCount = 0;
	int32 pageSize = 0;
	int64_t maxPages = 0;
	std::vector<SeriesValue> values;
	std::vector<TeamEntry> teams;
};

} // namespace vantora::host

#endif
