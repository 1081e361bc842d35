// A block of ticks as a reader gets it back, whichever way it was laid out:
// the block's series and teams, each defined once, and the ticks that refer
// to them by number.
#ifndef VANTORA_HOST_RECORD_DECODED_BLOCK_H
#define VANTORA_HOST_RECORD_DECODED_BLOCK_H

#include "host/record/RecordedTick.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantora::host {

struct DecodedValue {
	uint32 series = 0; // in DecodedBlock::series
	std::optional<float> raw;
	bigtime_t interval = 0;
};

struct DecodedTeam {
	uint32 team = 0; // in DecodedBlock::teams
	char state = '?';
};

struct DecodedTick {
	int64_t time = 0;
	bigtime_t interval = 0;
	int32 cpuCount = 0;
	int32 pageSize = 0;
	int64_t maxPages = 0;
	std::vector<DecodedValue> values;
	std::vector<DecodedTeam> teams;
};

struct DecodedBlock {
	std::vector<SeriesKey> series;
	std::vector<TeamEntry> teams; // their states are the ticks'
	std::vector<DecodedTick> ticks;
};

// What a reader wants of a block: everything, unless told otherwise.
struct BlockWants {
	// Whether any series' values are.
	bool values = true;
	// The series whose values are kept, by path; every series when unset.
	// The others are read past, or not read at all.
	std::function<bool(std::string_view path)> paths;
	// Where every path `paths` takes begins (after its components are
	// joined by single slashes): a group of series none of whose paths can
	// begin so is not decompressed. Empty: anywhere.
	std::vector<std::string> prefixes;
	bool teams = true;
};

// One decoded tick with its names spelt out.
RecordedTick expand_tick(const DecodedBlock& block, const DecodedTick& tick);

} // namespace vantora::host

#endif
