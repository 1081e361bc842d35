/*
 * Turns a block's ticks into a byte stream and back. Adding a tick first works out which series
 * and teams ended, joined or returned, collecting new strings on the way, then writes the tick's
 * figures, those strings and the collected body. Decoding replays the same steps, so both sides
 * must number strings, series and teams alike and keep their active lists in the same order: a
 * value carries no series number and is matched by position alone. Changing what one side writes
 * or remembers means changing the other.
 */
#include "host/record/TickCoding.h"

#include "host/record/ByteCoding.h"

#include "framework/DataProvider.h"

#include <cmath>
#include <cstring>

namespace vantora::host {

namespace {

// A value's tag: what it is in the low two bits, whether its own interval
// follows in the third, a whole value's delta above them.
enum ValueKind : uint64_t { kWhole = 0, kNone = 1, kFloat = 2, kSame = 3 };
const uint64_t kOwnInterval = 4;
const int kTagShift = 3;

// Whole values of this size and less are written as deltas; the rest, and
// fractions, as their bits.
const double kWholeLimit = 1099511627776.0; // 2^40

// Tells whether a float comes back unchanged from a trip through int64_t. NaN and the infinities
// fail the first test, 2.5 fails the second, and negative zero is turned away because an integer
// would drop its sign.
bool is_whole(float value)
{
	return std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < kWholeLimit
		&& !(value == 0 && std::signbit(value));
}

uint32_t float_bits(float value)
{
	uint32_t bits;
	memcpy(&bits, &value, sizeof(bits));
	return bits;
}

float bits_float(uint32_t bits)
{
	float value;
	memcpy(&value, &bits, sizeof(value));
	return value;
}

bool reports_time(uint32 flags)
{
	return (flags & DATA_PROVIDER_FLAG_TIME) != 0;
}

// Builds the text that tells one series from another in the block. The zero bytes keep the parts
// from running together: path "ab" with name "c" must not equal path "a" with name "bc".
std::string series_key_text(const SeriesKey& key)
{
	std::string text = key.path;
	text += '\0';
	text += key.name;
	text += '\0';
	text += key.displayName;
	text += '\0';
	text += std::to_string(key.flags) + "," + std::to_string(key.unit);
	return text;
}

// The state is not part of the key, so a team keeps its number when its state changes. A new name
// or command line under the same id gives a new number.
std::string team_key_text(const TeamEntry& team)
{
	std::string text = std::to_string(team.id) + "," + std::to_string(team.startTime);
	for (const std::string* part : {&team.user, &team.name, &team.commandLine}) {
		text += '\0';
		text += *part;
	}
	return text;
}

} // namespace

void CTickEncoder::Reset()
{
	*this = CTickEncoder();
}

// Returns the string's number, which is the count of distinct strings before it. A new string is
// queued in the order in which the decoder appends to its own table, so the numbers agree without
// being written.
uint64_t CTickEncoder::_String(std::string_view text)
{
	auto [found, added] = fStrings.emplace(std::string(text), fStrings.size());
	if (added) {
		put_text(fNewStrings, text);
		fNewStringCount++;
	}
	return found->second;
}

void CTickEncoder::Add(const RecordedTick& tick)
{
	// The frame's range holds every tick's time, even when the clock was
	// set back between two.
	if (fTicks == 0 || tick.time < fFirstTime)
		fFirstTime = tick.time;
	if (fTicks == 0 || tick.time > fLastTime)
		fLastTime = tick.time;
	fNewStrings.clear();
	fNewStringCount = 0;
	std::string body;
	// The body is built aside because these two calls find the tick's new strings, and those have
	// to be in the stream before the numbers that refer to them.
	_PutSeries(tick, body);
	_PutTeams(tick.teams, body);

	// The first tick's time in full, the others' against the one before.
	put_signed(fBytes, tick.time - fPreviousTime);
	put_signed(fBytes, tick.interval);
	put_signed(fBytes, tick.cpuCount);
	put_signed(fBytes, tick.pageSize);
	put_signed(fBytes, tick.maxPages);
	put_varint(fBytes, fNewStringCount);
	fBytes += fNewStrings;
	fBytes += body;
	fPreviousTime = tick.time;
	fTicks++;
}

// Looks a key up by address first, which spares building its text, and then by contents, so that
// equal keys in different objects share a number. When `made` is true the caller must append to
// fSeries before the next call, as new numbers come from its size.
uint32 CTickEncoder::_SeriesId(const SeriesValue& value, bool& made)
{
	auto known = fSeriesByAddress.find(value.key.get());
	if (known != fSeriesByAddress.end()) {
		made = false;
		return known->second;
	}
	auto [found, added] = fSeriesIds.emplace(series_key_text(*value.key), fSeries.size());
	made = added;
	fSeriesByAddress.emplace(value.key.get(), found->second);
	fKeysSeen.push_back(value.key);
	return found->second;
}

void CTickEncoder::_PutSeries(const RecordedTick& tick, std::string& out)
{
	std::vector<const SeriesValue*> present(fSeries.size(), nullptr);
	std::string added;
	uint64_t addedCount = 0;
	std::vector<uint32> fresh;
	for (const SeriesValue& value : tick.values) {
		bool made = false;
		uint32 id = _SeriesId(value, made);
		if (made) {
			fSeries.emplace_back();
			present.push_back(nullptr);
			// Zero announces a new series, so a returning one is written as its number plus one:
			// series 4 comes back as 5.
			put_varint(added, 0);
			put_varint(added, _String(value.key->path));
			put_varint(added, _String(value.key->name));
			put_varint(added, _String(value.key->displayName));
			put_varint(added, value.key->flags);
			put_varint(added, value.key->unit);
		} else if (present[id] != nullptr) {
			continue; // a path two add-ons both publish is sampled once
		} else if (!fSeries[id].active) {
			put_varint(added, id + 1);
		}
		present[id] = &value;
		if (!fSeries[id].active) {
			fSeries[id].active = true;
			fresh.push_back(id);
			addedCount++;
		}
	}
	std::vector<uint32> kept;
	std::string ended;
	uint64_t endedCount = 0;
	// fActive still lists the series of the tick before; those without an entry in this tick have
	// ended. An entry without a reading does not end its series: _PutValue writes kNone for it.
	for (uint32 id : fActive) {
		if (present[id] != nullptr) {
			kept.push_back(id);
			continue;
		}
		put_varint(ended, id);
		endedCount++;
		fSeries[id].active = false;
	}
	// Those that stay keep their order and the joined ones follow. The decoder erases and appends
	// in the same way; if either order changed, values would land on the wrong series.
	kept.insert(kept.end(), fresh.begin(), fresh.end());
	fActive = std::move(kept);
	put_varint(out, endedCount);
	out += ended;
	put_varint(out, addedCount);
	out += added;
	for (uint32 id : fActive)
		_PutValue(*present[id], tick.interval, fSeries[id], out);
}

void CTickEncoder::_PutValue(
	const SeriesValue& value, bigtime_t tickInterval, Series& series, std::string& out)
{
	// A missing reading leaves the history as it was, so the next one is compared with the last
	// before the gap.
	if (!value.raw) {
		put_varint(out, kNone);
		return;
	}
	float raw = *value.raw;
	// Only series flagged as reporting time can store an interval, and only when it differs from
	// the tick's; for the others it is dropped and decodes as zero.
	bool own = reports_time(value.key->flags) && value.interval != tickInterval;
	uint64_t flag = own ? kOwnInterval : 0;
	bool floated = false;
	if (series.last && float_bits(*series.last) == float_bits(raw)) {
		put_varint(out, kSame | flag);
	} else if (is_whole(raw)) {
		int64_t whole = static_cast<int64_t>(raw);
		// With 100 as the latest whole value, 103 has delta 3, zigzag 6 and tag 6 << 3 = 48, or 52
		// with its own interval. The size limit keeps the delta below 2^41, so the shift loses no
		// bits.
		put_varint(out, (zigzag(whole - series.lastInteger) << kTagShift) | kWhole | flag);
		series.lastInteger = whole;
	} else {
		// lastInteger stays as it is: after 100 and 100.5, a 101 is written as a delta of 1
		// against 100.
		put_varint(out, kFloat | flag);
		floated = true;
	}
	if (own)
		put_signed(out, value.interval);
	if (floated)
		put_fixed32(out, float_bits(raw));
	series.last = raw;
}

// Works like _PutSeries, with states added: a team that joins or returns carries its state in its
// entry, and one that stays is listed under the changes only when its state differs from the last
// one written.
void CTickEncoder::_PutTeams(const std::vector<TeamEntry>& teams, std::string& out)
{
	std::vector<const TeamEntry*> present(fTeams.size(), nullptr);
	std::string added;
	uint64_t addedCount = 0;
	std::vector<uint32> fresh;
	for (const TeamEntry& team : teams) {
		auto [found, made] = fTeamIds.emplace(team_key_text(team), fTeams.size());
		uint32 id = found->second;
		if (made) {
			fTeams.emplace_back();
			present.push_back(nullptr);
			put_varint(added, 0);
			put_signed(added, team.id);
			put_signed(added, team.startTime);
			put_varint(added, _String(team.user));
			put_varint(added, _String(team.name));
			put_varint(added, _String(team.commandLine));
		} else if (present[id] != nullptr) {
			continue;
		} else if (!fTeams[id].active) {
			put_varint(added, id + 1);
		}
		present[id] = &team;
		if (!fTeams[id].active) {
			// Going through unsigned char keeps a negative char from widening into a huge number.
			put_varint(added, static_cast<unsigned char>(team.state));
			fTeams[id].state = team.state;
			fTeams[id].active = true;
			fresh.push_back(id);
			addedCount++;
		}
	}
	std::vector<uint32> kept;
	std::string ended;
	uint64_t endedCount = 0;
	std::string changed;
	uint64_t changedCount = 0;
	for (uint32 id : fActiveTeams) {
		if (present[id] == nullptr) {
			put_varint(ended, id);
			endedCount++;
			fTeams[id].active = false;
			continue;
		}
		kept.push_back(id);
		if (present[id]->state != fTeams[id].state) {
			put_varint(changed, id);
			put_varint(changed, static_cast<unsigned char>(present[id]->state));
			fTeams[id].state = present[id]->state;
			changedCount++;
		}
	}
	kept.insert(kept.end(), fresh.begin(), fresh.end());
	fActiveTeams = std::move(kept);
	put_varint(out, endedCount);
	out += ended;
	put_varint(out, addedCount);
	out += added;
	put_varint(out, changedCount);
	out += changed;
}

namespace {

// The decoder's view of what the block has defined so far.
class CBlockDecoder {
public:
	CBlockDecoder(std::string_view bytes, DecodedBlock& block, const SeriesFilter& wanted) :
		fReader(bytes),
		fBlock(block),
		fWanted(wanted)
	{
	}

	bool Decode(std::string& error);

private:
	struct Series {
		std::optional<float> last;
		int64_t lastInteger = 0;
		bool active = false;
		bool kept = true;
	};
	struct Team {
		char state = '?';
		bool active = false;
	};

	bool _Tick(DecodedTick& tick, std::string& error);
	bool _Series(std::string& error);
	bool _Value(Series& series, uint32 flags, bigtime_t tickInterval, DecodedValue& value);
	bool _Teams(std::string& error);
	bool _StringAt(uint64_t index, std::string& text);
	bool _ViewAt(uint64_t index, std::string_view& text);
	// Ends the ids listed, which must be active, keeping the others' order.
	template <class Item>
	bool _End(std::vector<Item>& items, std::vector<uint32>& active);

	CByteReader fReader;
	int64_t fLastTime = 0;
	DecodedBlock& fBlock;
	const SeriesFilter& fWanted;
	std::vector<std::string_view> fStrings;
	std::vector<Series> fSeries;
	std::vector<uint32> fActive;
	std::vector<Team> fTeams;
	std::vector<uint32> fActiveTeams;
};

// A tick joins the block only once it is complete, so after a failure the block holds the ticks
// before the bad one.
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

// Each id is switched off as it is read, so one listed twice fails at its second mention. With 0,
// 2 and 5 active, ending 2 leaves 0 and 5.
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
	uint64_t strings = fReader.Count();
	for (uint64_t i = 0; i < strings; i++)
		fStrings.push_back(fReader.Text());
	if (fReader.Failed()) {
		error = "a string is cut short";
		return false;
	}
	if (!_Series(error))
		return false;
	// Unwanted series are decoded too, because only a value's tag tells how long it is and so
	// where the next one starts.
	for (uint32 id : fActive) {
		DecodedValue value;
		value.series = id;
		if (!_Value(fSeries[id], fBlock.series[id].flags, tick.interval, value)) {
			error = "a value does not decode";
			return false;
		}
		if (fSeries[id].kept)
			tick.values.push_back(value);
	}
	if (!_Teams(error))
		return false;
	for (uint32 id : fActiveTeams)
		tick.teams.push_back({id, fTeams[id].state});
	return true;
}

bool CBlockDecoder::_Series(std::string& error)
{
	// Set ahead so that each early return carries it; after a success the text means nothing.
	error = "a series does not decode";
	if (!_End(fSeries, fActive))
		return false;
	uint64_t added = fReader.Count();
	for (uint64_t i = 0; i < added; i++) {
		uint64_t reference = fReader.Varint();
		uint64_t id = reference - 1;
		if (reference == 0) {
			std::string_view path, name, displayName;
			if (!_ViewAt(fReader.Varint(), path) || !_ViewAt(fReader.Varint(), name)
				|| !_ViewAt(fReader.Varint(), displayName))
				return false;
			Series series;
			series.kept = !fWanted || fWanted(path);
			SeriesKey key;
			if (series.kept) {
				key.path = path;
				key.name = name;
				key.displayName = displayName;
			}
			// Flags and unit are read whatever the filter says, since they are in the stream and
			// _Value needs the flags. The slot is filled either way, which keeps numbers and
			// indices in step.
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

bool CBlockDecoder::_Value(
	Series& series, uint32 flags, bigtime_t tickInterval, DecodedValue& value)
{
	uint64_t tag = fReader.Varint();
	uint64_t kind = tag & 3;
	// A missing value has to be tag 1 exactly; a tag of 5, which adds the interval bit, is
	// refused.
	if (kind == kNone)
		return tag == kNone && !fReader.Failed();
	value.interval = reports_time(flags) ? tickInterval : 0;
	if ((tag & kOwnInterval) != 0)
		value.interval = fReader.Signed();
	if (kind == kSame) {
		if (!series.last)
			return false;
		value.raw = series.last;
	} else if (kind == kWhole) {
		// The reverse of the encoder's step: tag 48 gives 48 >> 3 = 6, unzigzagged 3, and 100
		// becomes 103. The sum is unsigned because signed overflow is undefined.
		series.lastInteger = static_cast<int64_t>(static_cast<uint64_t>(series.lastInteger)
			+ static_cast<uint64_t>(unzigzag(tag >> kTagShift)));
		value.raw = static_cast<float>(series.lastInteger);
	} else {
		value.raw = bits_float(fReader.Fixed32());
	}
	series.last = value.raw;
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
		fTeams[id].state = static_cast<char>(fReader.Varint());
		fTeams[id].active = true;
		fActiveTeams.push_back(static_cast<uint32>(id));
	}
	// Changes are read after the joins and may name only teams active by then.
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

bool decode_ticks(
	std::string_view bytes, DecodedBlock& block, std::string& error, const SeriesFilter& wanted)
{
	block = DecodedBlock();
	CBlockDecoder decoder(bytes, block, wanted);
	return decoder.Decode(error);
}

// `tick` must come from `block`, as its numbers index the block's lists unchecked. Each value gets
// a newly made key, so an encoder given expanded ticks matches their series by contents, not by
// address.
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
		TeamEntry entry = block.teams[team.team];
		entry.state = team.state;
		expanded.teams.push_back(std::move(entry));
	}
	return expanded;
}

} // namespace vantora::host
