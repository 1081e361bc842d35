// A block of ticks laid out series by series: the ticks' times, then the
// series in groups, each group compressed on its own with its paths' range
// beside it, then the teams. A reader that wants one series decompresses
// the one group that can hold it; inside a group each series' values lie
// together, after every series' name and the ticks it was sampled at.
#ifndef VANTORA_HOST_RECORD_SERIES_COLUMNS_H
#define VANTORA_HOST_RECORD_SERIES_COLUMNS_H

#include "host/record/DecodedBlock.h"
#include "host/record/ValueCoding.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantora::host {

class CSeriesBlockEncoder {
public:
	// Adds `tick` to the block.
	void Add(const RecordedTick& tick);
	// Forgets everything: the next tick starts a block.
	void Reset();

	uint32 Ticks() const { return static_cast<uint32>(fTicks.size()); }
	// The earliest and the latest tick's time.
	int64_t FirstTime() const { return fFirstTime; }
	int64_t LastTime() const { return fLastTime; }
	// About the bytes the block holds before compression.
	size_t Size() const { return fSize; }

	// The block's payload; false when zstd fails.
	bool Finish(std::string& payload) const;

private:
	// Ticks [first, first + count) of the block.
	struct Run {
		uint32 first;
		uint32 count;
	};
	struct Series {
		std::shared_ptr<const SeriesKey> key;
		std::vector<Run> runs;
		std::string values;
		ValueHistory history;
	};
	struct Team {
		TeamEntry entry;
		std::vector<Run> runs;
		std::string states;
	};
	struct TickHead {
		int64_t time;
		bigtime_t interval;
		int32 cpuCount;
		int32 pageSize;
		int64_t maxPages;
	};

	// Each run as its distance from the one before and its length.
	static void _PutRuns(std::string& out, const std::vector<Run>& runs);
	// Whether the item was not yet in this tick; marks it in.
	static bool _Mark(std::vector<Run>& runs, uint32 tick);
	uint32 _SeriesId(const SeriesValue& value);
	uint32 _TeamId(const TeamEntry& team);

	std::vector<TickHead> fTicks;
	int64_t fFirstTime = 0;
	int64_t fLastTime = 0;
	size_t fSize = 0;
	std::vector<Series> fSeries;
	// By the address of a key seen (kept alive, so that no other key takes
	// its address within the block), and by what it holds.
	std::unordered_map<const SeriesKey*, uint32> fSeriesByAddress;
	// By what a key holds; the keys are those of fSeries.
	struct KeyHash {
		size_t operator()(const SeriesKey* key) const;
	};
	struct KeyEqual {
		bool operator()(const SeriesKey* a, const SeriesKey* b) const { return *a == *b; }
	};
	std::unordered_map<const SeriesKey*, uint32, KeyHash, KeyEqual> fSeriesByKey;
	std::vector<std::shared_ptr<const SeriesKey>> fKeysSeen;
	uint32 fNext = 0; // the series after the one the last value was of
	std::vector<Team> fTeams;
	std::map<std::pair<int32, int64_t>, std::vector<uint32>> fTeamsById;
};

// Decodes what CSeriesBlockEncoder wrote; false with `error` when the
// bytes do not decode.
bool decode_series_block(
	std::string_view bytes, DecodedBlock& block, std::string& error, const BlockWants& wants = {});

} // namespace vantora::host

#endif
