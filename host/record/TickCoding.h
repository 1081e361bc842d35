// The ticks of one block, delta-encoded: a string, a series or a team is
// written once in the block and referred to by number after that, and each
// value is written against the series' value at the tick before. A block
// knows nothing of the blocks around it, so that any block decodes alone.
#ifndef VANTORA_HOST_RECORD_TICK_CODING_H
#define VANTORA_HOST_RECORD_TICK_CODING_H

#include "host/record/RecordedTick.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantora::host {

class CTickEncoder {
public:
	// Appends `tick` to the block's bytes.
	void Add(const RecordedTick& tick);
	// Forgets everything: the next tick starts a block.
	void Reset();

	const std::string& Bytes() const { return fBytes; }
	uint32 Ticks() const { return fTicks; }
	// The earliest and the latest tick's time.
	int64_t FirstTime() const { return fFirstTime; }
	int64_t LastTime() const { return fLastTime; }

private:
	struct Series {
		std::optional<float> last;
		int64_t lastInteger = 0; // the latest whole value, what the next is a delta against
		bool active = false;
	};
	struct Team {
		char state = '?';
		bool active = false;
	};

	uint64_t _String(std::string_view text);
	// The block's number for the value's series; `made` when it is new.
	uint32 _SeriesId(const SeriesValue& value, bool& made);
	void _PutSeries(const RecordedTick& tick, std::string& out);
	void _PutValue(
		const SeriesValue& value, bigtime_t tickInterval, Series& series, std::string& out);
	void _PutTeams(const std::vector<TeamEntry>& teams, std::string& out);

	std::string fBytes;
	uint32 fTicks = 0;
	int64_t fFirstTime = 0;
	int64_t fLastTime = 0;
	int64_t fPreviousTime = 0;
	std::unordered_map<std::string, uint64_t> fStrings;
	std::string fNewStrings; // this tick's, written before what refers to them
	uint64_t fNewStringCount = 0;
	// By key, and by the address of a key already seen (kept alive here,
	// so that no other key takes its address within the block).
	std::unordered_map<std::string, uint32> fSeriesIds;
	std::unordered_map<const SeriesKey*, uint32> fSeriesByAddress;
	std::vector<std::shared_ptr<const SeriesKey>> fKeysSeen;
	std::vector<Series> fSeries;
	std::vector<uint32> fActive; // in the order their values are written
	std::unordered_map<std::string, uint32> fTeamIds;
	std::vector<Team> fTeams;
	std::vector<uint32> fActiveTeams;
};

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

// Which series a reader wants, by path; the values of the others are read
// past and not kept, and their keys hold only their flags and unit.
typedef std::function<bool(std::string_view path)> SeriesFilter;

// Decodes what CTickEncoder wrote for a block; false with `error` when the
// bytes do not decode.
bool decode_ticks(std::string_view bytes, DecodedBlock& block, std::string& error,
	const SeriesFilter& wanted = {});

// One decoded tick with its names spelt out.
RecordedTick expand_tick(const DecodedBlock& block, const DecodedTick& tick);

} // namespace vantora::host

#endif
