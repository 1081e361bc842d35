/*
 * Rebuilds a block of ticks from a stream that tells what changed from one tick to the next. The
 * decoder walks the bytes once, front to back, and its tables of strings, series and teams grow as
 * entries are defined; later ticks refer to them by position. Within a tick the order is fixed:
 * figures, new strings, series changes, a value for each active series, then team changes. Values
 * nobody wants still go through read_value, because only decoding one shows where the next begins.
 */
#include "host/record/TickRows.h"

#include "host/record/ValueCoding.h"

#include "framework/DataProvider.h"

namespace vantora::host {

namespace {

// The decoder's view of what the block has defined so far.
class CBlockDecoder {
public:
	CBlockDecoder(std::string_view bytes, DecodedBlock& block, const BlockWants& wants) :
		fReader(bytes),
		fBlock(block),
		fWants(wants)
	{
	}

	bool Decode(std::string& error);

private:
	// The history stays while a series is inactive, so one that returns goes on from its last
	// value.
	struct Series {
		ValueHistory history;
		bool active = false;
		bool kept = true;
	};
	struct Team {
		char state = '?';
		bool active = false;
	};

	bool _Tick(DecodedTick& tick, std::string& error);
	bool _Series(std::string& error);
	bool _Teams(std::string& error);
	bool _StringAt(uint64_t index, std::string& text);
	bool _ViewAt(uint64_t index, std::string_view& text);
	// Ends the ids listed, which must be active, keeping the others' order.
	template <class Item>
	bool _End(std::vector<Item>& items, std::vector<uint32>& active);

	CByteReader fReader;
	int64_t fLastTime = 0;
	DecodedBlock& fBlock;
	const BlockWants& fWants;
	std::vector<std::string_view> fStrings;
	std::vector<Series> fSeries;
	std::vector<uint32> fActive;
	std::vector<Team> fTeams;
	std::vector<uint32> fActiveTeams;
};

// Stops at the first tick that does not decode; the complete ticks before it stay in the block.
bool CBlockDecoder::Decode(std::string& error)
{
	while (!fReader.AtEnd()) {
		DecodedTick tick;
		if (!_Tick(tick, error))
			return false;
		fBlock.ticks.push_back(std::move(tick));
	}
	if (fReader.Failed()) {
		error = "a tick is cut short";
		return false;
	}
	return true;
}

bool CBlockDecoder::_ViewAt(uint64_t index, std::string_view& text)
{
	if (index >= fStrings.size())
		return false;
	text = fStrings[index];
	return true;
}

bool CBlockDecoder::_StringAt(uint64_t index, std::string& text)
{
	if (index >= fStrings.size())
		return false;
	text = fStrings[index];
	return true;
}

// An id listed twice fails at its second mention, since the first has already made it inactive.
// The active list is pruned only after all the ids were accepted.
template <class Item>
bool CBlockDecoder::_End(std::vector<Item>& items, std::vector<uint32>& active)
{
	uint64_t count = fReader.Count();
	for (uint64_t i = 0; i < count; i++) {
		uint64_t id = fReader.Varint();
		if (id >= items.size() || !items[id].active)
			return false;
		items[id].active = false;
	}
	std::erase_if(active, [&](uint32 id) { return !items[id].active; });
	return !fReader.Failed();
}

bool CBlockDecoder::_Tick(DecodedTick& tick, std::string& error)
{
	// Wrapping sums: a hostile delta gives a wrong time, never an overflow.
	tick.time = static_cast<int64_t>(
		static_cast<uint64_t>(fLastTime) + static_cast<uint64_t>(fReader.Signed()));
	fLastTime = tick.time;
	tick.interval = fReader.Signed();
	tick.cpuCount = static_cast<int32>(fReader.Signed());
	tick.pageSize = static_cast<int32>(fReader.Signed());
	tick.maxPages = fReader.Signed();
	// These strings take the numbers after those of earlier ticks, and the series and teams below
	// may refer to them at once.
	uint64_t strings = fReader.Count();
	for (uint64_t i = 0; i < strings; i++)
		fStrings.push_back(fReader.Text());
	if (fReader.Failed()) {
		error = "a string is cut short";
		return false;
	}
	if (!_Series(error))
		return false;
	for (uint32 id : fActive) {
		DecodedValue value;
		value.series = id;
		bool timed = (fBlock.series[id].flags & DATA_PROVIDER_FLAG_TIME) != 0;
		if (!read_value(fReader, timed, tick.interval, fSeries[id].history, value)) {
			error = "a value does not decode";
			return false;
		}
		if (fSeries[id].kept)
			tick.values.push_back(value);
	}
	if (!_Teams(error))
		return false;
	// Taken after _Teams has applied the joins and changes, so each team is listed with its state
	// in this very tick.
	for (uint32 id : fActiveTeams)
		tick.teams.push_back({id, fTeams[id].state});
	return true;
}

bool CBlockDecoder::_Series(std::string& error)
{
	error = "a series does not decode";
	if (!_End(fSeries, fActive))
		return false;
	uint64_t added = fReader.Count();
	for (uint64_t i = 0; i < added; i++) {
		uint64_t reference = fReader.Varint();
		// A reference is the number plus one, so 5 means series 4 and 0 a new series. For 0 the
		// subtraction wraps, but id is set again before it is used.
		uint64_t id = reference - 1;
		if (reference == 0) {
			std::string_view path, name, displayName;
			if (!_ViewAt(fReader.Varint(), path) || !_ViewAt(fReader.Varint(), name)
				|| !_ViewAt(fReader.Varint(), displayName))
				return false;
			Series series;
			// When no values are wanted the path filter is not called at all. A series that is not
			// kept still takes its slot in both lists, or the numbers after it would point at the
			// wrong entries.
			series.kept = fWants.values && (!fWants.paths || fWants.paths(path));
			SeriesKey key;
			if (series.kept) {
				key.path = path;
				key.name = name;
				key.displayName = displayName;
			}
			key.flags = static_cast<uint32>(fReader.Varint());
			key.unit = static_cast<uint32>(fReader.Varint());
			id = fSeries.size();
			fBlock.series.push_back(std::move(key));
			fSeries.push_back(series);
		} else if (reference > fSeries.size() || fSeries[id].active) {
			return false;
		}
		fSeries[id].active = true;
		fActive.push_back(static_cast<uint32>(id));
	}
	return !fReader.Failed();
}

bool CBlockDecoder::_Teams(std::string& error)
{
	error = "a team does not decode";
	if (!_End(fTeams, fActiveTeams))
		return false;
	uint64_t added = fReader.Count();
	for (uint64_t i = 0; i < added; i++) {
		uint64_t reference = fReader.Varint();
		uint64_t id = reference - 1;
		if (reference == 0) {
			TeamEntry team;
			team.id = static_cast<int32>(fReader.Signed());
			team.startTime = fReader.Signed();
			if (!_StringAt(fReader.Varint(), team.user) || !_StringAt(fReader.Varint(), team.name)
				|| !_StringAt(fReader.Varint(), team.commandLine))
				return false;
			id = fTeams.size();
			fBlock.teams.push_back(std::move(team));
			fTeams.emplace_back();
		} else if (reference > fTeams.size() || fTeams[id].active) {
			return false;
		}
		// New and returning teams both carry a state here, so the '?' a new entry starts with
		// never reaches a tick.
		fTeams[id].state = static_cast<char>(fReader.Varint());
		fTeams[id].active = true;
		fActiveTeams.push_back(static_cast<uint32>(id));
	}
	uint64_t changed = fReader.Count();
	for (uint64_t i = 0; i < changed; i++) {
		uint64_t id = fReader.Varint();
		if (id >= fTeams.size() || !fTeams[id].active)
			return false;
		fTeams[id].state = static_cast<char>(fReader.Varint());
	}
	return !fReader.Failed();
}

} // namespace

bool decode_tick_rows(
	std::string_view bytes, DecodedBlock& block, std::string& error, const BlockWants& wants)
{
	// Emptied first, so that nothing of an earlier decode stays, even when this one fails.
	block = DecodedBlock();
	CBlockDecoder decoder(bytes, block, wants);
	return decoder.Decode(error);
}

} // namespace vantora::host
