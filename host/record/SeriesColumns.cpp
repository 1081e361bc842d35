/*
 * Turns ticks into a compact block and back by storing them as columns: a series or team is
 * written once, with the runs of ticks it appears in and its values or states end to end. Add
 * sorts the ticks, in order, into these columns. Finish writes the tick heads, a directory of
 * parts and then the parts' bytes. The decoder reads the same layout in the same order, so a
 * change to one side needs its match in the other. It steps over parts the caller does not want
 * without unpacking them, and deals the values back out to their ticks.
 */
#include "host/record/SeriesColumns.h"

#include "host/record/BlockFrame.h"

#include "framework/DataProvider.h"

#include <zstd.h>

#include <algorithm>

namespace vantora::host {

namespace {

// These numbers are written to the block's directory, and the decoder refuses others, so changing
// one makes blocks already written unreadable.
enum class PartKind : uint64_t { kSeries = 1, kTeams = 2 };
// Small enough that one series costs a reader little to reach, large
// enough that zstd still finds what repeats.
const size_t kPartBytes = 64u << 10;
const int kZstdLevel = 3;

// Picks how a value is coded. Encoder and decoder both ask it of the series' recorded flags, and
// have to get the same answer for the bytes to line up.
bool reports_time(uint32 flags)
{
	return (flags & DATA_PROVIDER_FLAG_TIME) != 0;
}

// The path as its components joined by single slashes, what a reader's
// prefixes are made of.
std::string joined_path(std::string_view path)
{
	if (!path.empty() && path[0] == '/' && path.back() != '/'
		&& path.find("//") == std::string_view::npos)
		return std::string(path);
	// Empty components fall away: "CPU//Load/" becomes "/CPU/Load", while "/" alone becomes an
	// empty string.
	std::string joined;
	size_t start = 0;
	while (start <= path.size()) {
		// When no slash is left, the end of the path stands in for one, so the last component is
		// taken too and the loop then ends.
		size_t slash = std::min(path.find('/', start), path.size());
		if (slash > start) {
			joined += '/';
			joined.append(path.substr(start, slash - start));
		}
		start = slash + 1;
	}
	return joined;
}

// A group of items as it is built: its strings, each written once, and
// its entries.
class CPartBuilder {
public:
	// Returns the text's number, which is its place in fStringBytes. A new text gets the count of
	// those before it; one already held keeps its number and adds no bytes.
	uint64_t String(std::string_view text)
	{
		auto [found, added] = fStrings.emplace(std::string(text), fStrings.size());
		if (added)
			put_text(fStringBytes, text);
		return found->second;
	}

	uint64_t count = 0;
	std::string entries;
	std::string values;

	size_t Size() const { return fStringBytes.size() + entries.size() + values.size(); }
	// The strings, the entries, and the values of them that follow.
	std::string Bytes() const
	{
		// The strings go first because the entries refer to them by number, and the decoder checks
		// those numbers as it reads.
		std::string bytes;
		put_varint(bytes, fStrings.size());
		bytes += fStringBytes;
		put_varint(bytes, count);
		bytes += entries;
		bytes += values;
		return bytes;
	}

private:
	std::unordered_map<std::string, uint64_t> fStrings;
	std::string fStringBytes;
};

struct Part {
	PartKind kind;
	std::string raw;
	std::string least; // the range of its series' paths
	std::string greatest;
};

// Compresses one part, adds its line to the directory and its bytes to `stored`. Parts have to
// reach both in the same order, since the directory holds sizes but no offsets.
bool put_part(ZSTD_CCtx* context, const Part& part, std::string& directory, std::string& stored)
{
	std::string compressed(ZSTD_compressBound(part.raw.size()), '\0');
	size_t size = ZSTD_compressCCtx(context, compressed.data(), compressed.size(), part.raw.data(),
		part.raw.size(), kZstdLevel);
	if (ZSTD_isError(size))
		return false;
	compressed.resize(size);
	// A part that compression does not shrink is stored as it is; its two sizes are then equal,
	// which _Unpack insists on.
	bool zstd = compressed.size() < part.raw.size();
	put_varint(directory, static_cast<uint64_t>(part.kind));
	put_varint(directory, zstd ? 1 : 0);
	put_varint(directory, zstd ? compressed.size() : part.raw.size());
	put_varint(directory, part.raw.size());
	if (part.kind == PartKind::kSeries) {
		put_text(directory, part.least);
		put_text(directory, part.greatest);
	}
	stored += zstd ? compressed : part.raw;
	return true;
}

} // namespace

// Hashes what the key holds and not its address, over the same fields that SeriesKey compares, so
// that equal keys held at two addresses hash alike.
size_t CSeriesBlockEncoder::KeyHash::operator()(const SeriesKey* key) const
{
	std::hash<std::string_view> text;
	size_t hash = text(key->path);
	for (size_t part :
		{text(key->name), text(key->displayName), size_t(key->flags), size_t(key->unit)})
		hash = hash * 31 + part;
	return hash;
}

void CSeriesBlockEncoder::Reset()
{
	// The next block mostly holds the same series: room for them at once.
	size_t series = fSeries.size();
	*this = CSeriesBlockEncoder();
	// Reserved after the assignment, which replaces the containers along with any room they had.
	fSeries.reserve(series);
	fSeriesByAddress.reserve(series);
	fSeriesByKey.reserve(series);
}

// Writes each run as its gap from the end of the one before, and its length: runs of 3 ticks from
// tick 2 and 1 tick from tick 7 become 2, 3 and 2, 1. The runs have to be in order without
// overlap, as _Mark makes them, or the unsigned gap would wrap.
void CSeriesBlockEncoder::_PutRuns(std::string& out, const std::vector<Run>& runs)
{
	put_varint(out, runs.size());
	uint32 end = 0;
	for (const Run& run : runs) {
		put_varint(out, run.first - end);
		put_varint(out, run.count);
		end = run.first + run.count;
	}
}

// Notes that an item appears in `tick`, lengthening the last run or starting another: ticks 0, 1
// and 3 give a run of 2 from 0 and a run of 1 from 3. False means the tick was already noted, and
// the caller must then store no value, since the decoder expects one for each tick of the runs.
bool CSeriesBlockEncoder::_Mark(std::vector<Run>& runs, uint32 tick)
{
	if (!runs.empty() && runs.back().first + runs.back().count == tick + 1)
		return false; // a path two add-ons both publish is sampled once
	if (!runs.empty() && runs.back().first + runs.back().count == tick)
		runs.back().count++;
	else
		runs.push_back({tick, 1});
	return true;
}

// Finds a series in three steps, the cheapest first: the one expected next, then the key's
// address, then what the key holds. fNext is left just past the series found, which is the guess
// for the following value.
uint32 CSeriesBlockEncoder::_SeriesId(const SeriesValue& value)
{
	// A tick's values mostly come in the order of the tick before.
	if (fNext < fSeries.size() && fSeries[fNext].key.get() == value.key.get())
		return fNext++;
	auto known = fSeriesByAddress.find(value.key.get());
	if (known != fSeriesByAddress.end()) {
		fNext = known->second + 1;
		return known->second;
	}
	// The address is new, but an equal key may have come from another one; both addresses then
	// lead to the same series.
	auto [found, added] = fSeriesByKey.emplace(value.key.get(), fSeries.size());
	if (added) {
		fSeries.push_back({value.key, {}, {}, {}});
		const SeriesKey& key = *value.key;
		fSize += key.path.size() + key.name.size() + key.displayName.size() + 8;
	}
	fSeriesByAddress.emplace(value.key.get(), found->second);
	// Holding the key keeps its address from being freed and reused by another key while
	// fSeriesByAddress still maps it.
	fKeysSeen.push_back(value.key);
	fNext = found->second + 1;
	return found->second;
}

// A team that changes its user, name or command line while running gets a further entry under the
// same id and start time. The state is not compared, as it is stored for each tick.
uint32 CSeriesBlockEncoder::_TeamId(const TeamEntry& team)
{
	std::vector<uint32>& known = fTeamsById[{team.id, team.startTime}];
	for (uint32 id : known) {
		const TeamEntry& entry = fTeams[id].entry;
		if (entry.user == team.user && entry.name == team.name
			&& entry.commandLine == team.commandLine)
			return id;
	}
	known.push_back(static_cast<uint32>(fTeams.size()));
	fTeams.push_back({team, {}, {}});
	fSize += team.user.size() + team.name.size() + team.commandLine.size() + 16;
	return known.back();
}

void CSeriesBlockEncoder::Add(const RecordedTick& tick)
{
	// The frame's range holds every tick's time, even when the clock was
	// set back between two.
	if (fTicks.empty() || tick.time < fFirstTime)
		fFirstTime = tick.time;
	if (fTicks.empty() || tick.time > fLastTime)
		fLastTime = tick.time;
	uint32 index = static_cast<uint32>(fTicks.size());
	fTicks.push_back({tick.time, tick.interval, tick.cpuCount, tick.pageSize, tick.maxPages});
	fSize += 16;
	// Each tick starts guessing from the first series again.
	fNext = 0;
	for (const SeriesValue& value : tick.values) {
		// The reference is taken afresh for each value, because _SeriesId can grow fSeries and
		// move what it holds.
		Series& series = fSeries[_SeriesId(value)];
		if (!_Mark(series.runs, index))
			continue;
		size_t before = series.values.size();
		put_value(series.values, value.raw, value.interval, reports_time(value.key->flags),
			tick.interval, series.history);
		fSize += series.values.size() - before;
	}
	for (const TeamEntry& entry : tick.teams) {
		Team& team = fTeams[_TeamId(entry)];
		if (!_Mark(team.runs, index))
			continue;
		// One character for each tick marked, which is how the decoder knows how many to read.
		team.states += entry.state;
		fSize++;
	}
}

// Builds the whole block from what Add gathered, without changing it. On failure `payload` holds
// just the tick heads, so it is of use only when this returns true.
bool CSeriesBlockEncoder::Finish(std::string& payload) const
{
	payload.clear();
	put_varint(payload, fTicks.size());
	// Times of 1000, 1600 and 1500 are written as 1000, 600 and -100; the differences are signed
	// because the clock can be set back.
	int64_t previous = 0;
	for (const TickHead& tick : fTicks) {
		// The first tick's time in full, the others' against the one before.
		put_signed(payload, tick.time - previous);
		put_signed(payload, tick.interval);
		put_signed(payload, tick.cpuCount);
		put_signed(payload, tick.pageSize);
		put_signed(payload, tick.maxPages);
		previous = tick.time;
	}
	std::vector<Part> parts;
	CPartBuilder builder;
	std::string least, greatest;
	auto closeSeries = [&] {
		parts.push_back({PartKind::kSeries, builder.Bytes(), least, greatest});
		builder = CPartBuilder();
	};
	for (const Series& series : fSeries) {
		const SeriesKey& key = *series.key;
		std::string path = joined_path(key.path);
		// An empty builder means a new part, whose range starts over from this path. The joined
		// form is compared, as the wanted prefixes are in that form.
		if (builder.count == 0 || path < least)
			least = path;
		if (builder.count == 0 || path > greatest)
			greatest = path;
		put_varint(builder.entries, builder.String(key.path));
		put_varint(builder.entries, builder.String(key.name));
		put_varint(builder.entries, builder.String(key.displayName));
		put_varint(builder.entries, key.flags);
		put_varint(builder.entries, key.unit);
		_PutRuns(builder.entries, series.runs);
		// The length lets the decoder pass over the values of a series it does not keep.
		put_varint(builder.entries, series.values.size());
		builder.values += series.values;
		builder.count++;
		// Checked after a whole series is added, so a series is never split between parts and a
		// part can end up larger than the limit.
		if (builder.Size() >= kPartBytes)
			closeSeries();
	}
	if (builder.count > 0)
		closeSeries();
	// The builder is empty here, as closeSeries replaced it or no series was added, so the teams'
	// strings are numbered from 0. All teams share one part.
	if (!fTeams.empty()) {
		for (const Team& team : fTeams) {
			put_signed(builder.entries, team.entry.id);
			put_signed(builder.entries, team.entry.startTime);
			put_varint(builder.entries, builder.String(team.entry.user));
			put_varint(builder.entries, builder.String(team.entry.name));
			put_varint(builder.entries, builder.String(team.entry.commandLine));
			_PutRuns(builder.entries, team.runs);
			builder.entries += team.states;
		}
		builder.count = fTeams.size();
		parts.push_back({PartKind::kTeams, builder.Bytes(), {}, {}});
	}
	// One context serves all the parts, and is freed on every way out.
	std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx*)> context(ZSTD_createCCtx(), ZSTD_freeCCtx);
	if (!context)
		return false;
	std::string directory, stored;
	put_varint(directory, parts.size());
	for (const Part& part : parts) {
		if (!put_part(context.get(), part, directory, stored))
			return false;
	}
	payload += directory;
	payload += stored;
	return true;
}

namespace {

// Reads one block's parts, keeping what `wants` asks for.
class CSeriesBlockDecoder {
public:
	// Keeps references to both arguments, which have to outlive the decoder.
	CSeriesBlockDecoder(DecodedBlock& block, const BlockWants& wants) :
		fBlock(block),
		fWants(wants)
	{
	}

	bool Decode(std::string_view bytes, std::string& error);

private:
	// One line of the directory. The path range points into the block's bytes and is not a copy.
	struct Entry {
		PartKind kind;
		bool zstd;
		uint64_t stored;
		uint64_t raw;
		std::string_view least;
		std::string_view greatest;
	};

	bool _Wanted(const Entry& entry) const;
	bool _Kept(std::string_view path) const;
	bool _Unpack(const Entry& entry, std::string_view stored, std::string& raw);
	// The ticks of a run list, each once, in order, appended to `ticks`;
	// false when they do not lie within the block.
	bool _Runs(CByteReader& reader, std::vector<uint32>& ticks) const;
	bool _Strings(CByteReader& reader);
	bool _Series(std::string_view raw);
	bool _Teams(std::string_view raw);

	DecodedBlock& fBlock;
	const BlockWants& fWants;
	// Points into the unpacked part being read, and is filled anew for each part.
	std::vector<std::string_view> fStrings;
	std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> fContext{nullptr, ZSTD_freeDCtx};
};

// Tells from the directory alone whether a part is worth unpacking. It may accept a part in which
// no path has the prefix, but does not rule out one that does. For the prefix "/Vol", a range
// ending at "/Total" is ruled out, while one from "/Total" to "/Volumes/x" is accepted.
bool CSeriesBlockDecoder::_Wanted(const Entry& entry) const
{
	if (entry.kind == PartKind::kTeams)
		return fWants.teams;
	if (!fWants.values)
		return false;
	if (fWants.prefixes.empty())
		return true;
	// A path that begins with the prefix lies between the least and the
	// greatest only when neither rules it out.
	for (const std::string& prefix : fWants.prefixes) {
		if (entry.greatest >= prefix
			&& (entry.least < prefix || entry.least.substr(0, prefix.size()) == prefix))
			return true;
	}
	return false;
}

bool CSeriesBlockDecoder::_Kept(std::string_view path) const
{
	// Without a path filter, the whole of an accepted part is kept, even series outside the
	// prefixes.
	if (!fWants.paths)
		return true;
	// Most paths are ruled out by the prefixes, as they are spelt.
	if (!fWants.prefixes.empty() && !path.empty() && path[0] == '/' && path.back() != '/'
		&& path.find("//") == std::string_view::npos) {
		bool begins = false;
		for (const std::string& prefix : fWants.prefixes)
			begins = begins || path.substr(0, prefix.size()) == prefix;
		if (!begins)
			return false;
	}
	return fWants.paths(path);
}

bool CSeriesBlockDecoder::_Unpack(const Entry& entry, std::string_view stored, std::string& raw)
{
	if (!entry.zstd) {
		if (entry.raw != entry.stored)
			return false;
		raw.assign(stored);
		return true;
	}
	// The size in the zstd frame has to agree with the directory before room is made for it.
	// Decode has already held the directory's figure to kMaxBlockBytes.
	if (ZSTD_getFrameContentSize(stored.data(), stored.size()) != entry.raw)
		return false;
	if (!fContext)
		fContext.reset(ZSTD_createDCtx());
	if (!fContext)
		return false;
	raw.resize(entry.raw);
	size_t made
		= ZSTD_decompressDCtx(fContext.get(), raw.data(), raw.size(), stored.data(), stored.size());
	return !ZSTD_isError(made) && made == entry.raw;
}

bool CSeriesBlockDecoder::_Runs(CByteReader& reader, std::vector<uint32>& ticks) const
{
	uint64_t runs = reader.Count();
	uint64_t end = 0;
	for (uint64_t i = 0; i < runs; i++) {
		uint64_t gap = reader.Varint();
		uint64_t count = reader.Varint();
		// Subtracting from what is left, and not adding up, keeps large numbers from overflowing.
		// With 10 ticks and `end` at 5, a gap of 2 leaves room for 3: a count of 3 covers ticks 7
		// to 9, and a count of 4 is refused.
		if (count == 0 || gap > fBlock.ticks.size() - end
			|| count > fBlock.ticks.size() - end - gap)
			return false;
		for (uint64_t tick = end + gap; tick < end + gap + count; tick++)
			ticks.push_back(static_cast<uint32>(tick));
		end += gap + count;
	}
	return !reader.Failed();
}

bool CSeriesBlockDecoder::_Strings(CByteReader& reader)
{
	fStrings.clear();
	uint64_t count = reader.Count();
	for (uint64_t i = 0; i < count; i++)
		fStrings.push_back(reader.Text());
	return !reader.Failed();
}

// Reads the entries first and the values after, as they are laid out. Keys of kept series join the
// block in the first loop, and their values go to the ticks in the second.
bool CSeriesBlockDecoder::_Series(std::string_view raw)
{
	CByteReader reader(raw);
	if (!_Strings(reader))
		return false;
	// The kept series' keys are in the block already; their ticks lie
	// end to end in `ticks`.
	struct Listed {
		uint64_t size;
		bool kept;
		size_t ticksEnd;
	};
	std::vector<Listed> listed;
	std::vector<uint32> ticks;
	// Earlier parts may have added series already, so this part's numbers go on from there.
	size_t firstKept = fBlock.series.size();
	uint64_t count = reader.Count();
	for (uint64_t i = 0; i < count; i++) {
		uint64_t path = reader.Varint(), name = reader.Varint(), displayName = reader.Varint();
		if (path >= fStrings.size() || name >= fStrings.size() || displayName >= fStrings.size())
			return false;
		Listed series;
		series.kept = _Kept(fStrings[path]);
		uint32 flags = static_cast<uint32>(reader.Varint());
		uint32 unit = static_cast<uint32>(reader.Varint());
		if (series.kept) {
			fBlock.series.push_back({std::string(fStrings[path]), std::string(fStrings[name]),
				std::string(fStrings[displayName]), flags, unit});
		}
		size_t before = ticks.size();
		if (!_Runs(reader, ticks))
			return false;
		// The runs had to be read to reach the next entry, but the ticks of a series not kept are
		// taken off again.
		if (!series.kept)
			ticks.resize(before);
		series.ticksEnd = ticks.size();
		series.size = reader.Varint();
		if (reader.Failed())
			return false;
		listed.push_back(series);
	}
	uint32 number = static_cast<uint32>(firstKept);
	size_t next = 0;
	for (const Listed& series : listed) {
		// Taken for every series, kept or not, so that the reader moves on to the next one's
		// values.
		std::string_view bytes = reader.Bytes(series.size);
		if (reader.Failed())
			return false;
		if (!series.kept)
			continue;
		bool timed = reports_time(fBlock.series[number].flags);
		ValueHistory history;
		CByteReader values(bytes);
		// `next` runs on from series to series: after kept series of 3 and 2 ticks the ends are 3
		// and 5, so the second reads places 3 and 4.
		for (; next < series.ticksEnd; next++) {
			DecodedTick& into = fBlock.ticks[ticks[next]];
			DecodedValue value;
			value.series = number;
			if (!read_value(values, timed, into.interval, history, value))
				return false;
			into.values.push_back(value);
		}
		// Bytes left over mean that the runs and the values disagree, and the block is refused.
		if (!values.AtEnd())
			return false;
		// Moves on for kept series alone, in step with the keys added to the block.
		number++;
	}
	return reader.AtEnd();
}

bool CSeriesBlockDecoder::_Teams(std::string_view raw)
{
	CByteReader reader(raw);
	if (!_Strings(reader))
		return false;
	uint64_t count = reader.Count();
	std::vector<uint32> ticks;
	for (uint64_t i = 0; i < count; i++) {
		ticks.clear();
		TeamEntry team;
		team.id = static_cast<int32>(reader.Signed());
		team.startTime = reader.Signed();
		uint64_t user = reader.Varint(), name = reader.Varint(), commandLine = reader.Varint();
		if (user >= fStrings.size() || name >= fStrings.size() || commandLine >= fStrings.size()
			|| !_Runs(reader, ticks))
			return false;
		std::string_view states = reader.Bytes(ticks.size());
		if (reader.Failed())
			return false;
		team.user = fStrings[user];
		team.name = fStrings[name];
		team.commandLine = fStrings[commandLine];
		// The number this team is about to take in the block, used by its ticks before it is
		// added.
		uint32 number = static_cast<uint32>(fBlock.teams.size());
		for (size_t k = 0; k < ticks.size(); k++)
			fBlock.ticks[ticks[k]].teams.push_back({number, states[k]});
		fBlock.teams.push_back(std::move(team));
	}
	return reader.AtEnd();
}

bool CSeriesBlockDecoder::Decode(std::string_view bytes, std::string& error)
{
	// Set ahead for all the early returns, and cleared only at the end.
	error = "the block does not decode";
	CByteReader reader(bytes);
	// Each tick takes five bytes at least.
	uint64_t ticks = reader.Count();
	// Checked before the ticks are given room: with 100 bytes left, a count above 20 is refused.
	if (ticks > reader.Left() / 5)
		return false;
	fBlock.ticks.resize(ticks);
	int64_t time = 0;
	for (DecodedTick& tick : fBlock.ticks) {
		// Wrapping sums: a hostile delta gives a wrong time, never an overflow.
		time = static_cast<int64_t>(
			static_cast<uint64_t>(time) + static_cast<uint64_t>(reader.Signed()));
		tick.time = time;
		tick.interval = reader.Signed();
		tick.cpuCount = static_cast<int32>(reader.Signed());
		tick.pageSize = static_cast<int32>(reader.Signed());
		tick.maxPages = reader.Signed();
	}
	// The directory is read in full first, because the parts' bytes start only after its last
	// line.
	std::vector<Entry> entries;
	uint64_t parts = reader.Count();
	for (uint64_t i = 0; i < parts; i++) {
		Entry entry;
		uint64_t kind = reader.Varint();
		uint64_t compression = reader.Varint();
		entry.stored = reader.Varint();
		entry.raw = reader.Varint();
		if ((kind != static_cast<uint64_t>(PartKind::kSeries)
				&& kind != static_cast<uint64_t>(PartKind::kTeams))
			|| compression > 1 || entry.raw > kMaxBlockBytes)
			return false;
		entry.kind = static_cast<PartKind>(kind);
		entry.zstd = compression == 1;
		if (entry.kind == PartKind::kSeries) {
			entry.least = reader.Text();
			entry.greatest = reader.Text();
		}
		if (reader.Failed())
			return false;
		entries.push_back(entry);
	}
	std::string raw;
	for (const Entry& entry : entries) {
		// An unwanted part's bytes are taken as well, as the next part begins where they end.
		std::string_view stored = reader.Bytes(entry.stored);
		if (reader.Failed())
			return false;
		if (!_Wanted(entry))
			continue;
		if (!_Unpack(entry, stored, raw))
			return false;
		if (!(entry.kind == PartKind::kSeries ? _Series(raw) : _Teams(raw)))
			return false;
	}
	if (!reader.AtEnd())
		return false;
	error.clear();
	return true;
}

} // namespace

bool decode_series_block(
	std::string_view bytes, DecodedBlock& block, std::string& error, const BlockWants& wants)
{
	// Nothing of an earlier block remains, but a failed decode can leave part of this one behind.
	block = DecodedBlock();
	CSeriesBlockDecoder decoder(block, wants);
	return decoder.Decode(bytes, error);
}

} // namespace vantora::host
