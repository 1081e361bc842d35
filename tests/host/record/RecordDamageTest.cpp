// A record cut short or with damaged bytes: every intact block still reads,
// the damaged stretch is named once with its time range, nothing crashes;
// and a recorder started after a crash records on after the intact blocks.
#include "tests/host/record/ScriptedTicks.h"

#include "host/format/ReadingFormat.h"
#include "host/record/RecordReader.h"
#include "host/record/RecordWriter.h"

#include "tests/support/VantoraRun.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace vantora::host;
using namespace vantora::test;

// Three ticks a block.
const bigtime_t kSpan = 30000000;

// What a damaged copy is held against. blocks[i] and firstTick[i] describe the same block; its
// byte range includes the first offset but not the second.
struct Layout {
	std::string bytes;
	std::vector<RecordedTick> ticks;
	// Each tick block's bytes and its first tick.
	std::vector<std::pair<uint64_t, uint64_t>> blocks;
	std::vector<size_t> firstTick;
};

// A small record of twelve ticks in four blocks.
Layout small_record(bool finished)
{
	CScratch scratch;
	std::string path = scratch / "small.vrec";
	Layout layout;
	layout.ticks = scripted_ticks(12);
	// Each byte of the file costs the cut and flip tests one more complete read, so long names are
	// shortened; min keeps resize from padding the short ones.
	for (RecordedTick& tick : layout.ticks) {
		for (TeamEntry& team : tick.teams)
			team.name.resize(std::min<size_t>(team.name.size(), 40));
	}
	CRecordWriter writer(kSpan);
	std::string error;
	EXPECT_TRUE(writer.Open(path, error)) << error;
	for (const RecordedTick& tick : layout.ticks)
		EXPECT_TRUE(writer.Append(tick, error)) << error;
	// Without Finish the last block is still closed, but no index or trailer follows it, as a
	// killed recorder leaves a file.
	EXPECT_TRUE(finished ? writer.Finish(error) : writer.CloseBlock(error)) << error;
	layout.bytes = file_text(path);
	CRecordReader reader;
	EXPECT_TRUE(reader.OpenBytes(layout.bytes, error)) << error;
	size_t tick = 0;
	for (const RecordBlock& block : reader.Blocks()) {
		// The header's stored size gives the block's end: offset + kBlockHeaderSize + storedSize.
		// Its tick counts add up to the first ticks 0, 3, 6 and 9.
		std::optional<BlockHeader> header
			= parse_block_header(std::string_view(layout.bytes).substr(block.offset));
		EXPECT_TRUE(header.has_value());
		layout.blocks.emplace_back(
			block.offset, block.offset + kBlockHeaderSize + header->storedSize);
		layout.firstTick.push_back(tick);
		tick += header->ticks;
	}
	EXPECT_EQ(layout.blocks.size(), 4u);
	return layout;
}

// Spells a tick's time, given in microseconds, the way the warnings do, to search for it in them.
std::string time_text(int64_t time)
{
	return iso_time(WallTime(std::chrono::microseconds(time)));
}

struct Outcome {
	bool opened = false;
	std::vector<size_t> ticksRead; // indexes into the layout's ticks
	std::vector<std::string> warnings;
};

// Notes which of the layout's ticks came back, matched by time, so no two ticks may share one.
// Each match is also compared in full; a block that fails to read leaves a gap in ticksRead.
Outcome read_bytes(const Layout& layout, std::string bytes)
{
	Outcome outcome;
	CRecordReader reader;
	std::string error;
	outcome.opened = reader.OpenBytes(std::move(bytes), error);
	DecodedBlock block;
	for (const RecordBlock& entry : reader.Blocks()) {
		if (!reader.ReadBlock(entry, block))
			continue;
		for (const DecodedTick& tick : block.ticks) {
			for (size_t i = 0; i < layout.ticks.size(); i++) {
				if (layout.ticks[i].time == tick.time) {
					expect_same_tick(expand_tick(block, tick), layout.ticks[i]);
					outcome.ticksRead.push_back(i);
				}
			}
		}
	}
	outcome.warnings = reader.TakeWarnings();
	return outcome;
}

// The ticks of the blocks for which `intact` holds, in order.
std::vector<size_t> ticks_of(const Layout& layout, const std::function<bool(size_t)>& intact)
{
	std::vector<size_t> ticks;
	for (size_t block = 0; block < layout.blocks.size(); block++) {
		// The last block has no follower, so its ticks run to the end of the list. With blocks 0
		// and 2 intact the result is 0, 1, 2, 6, 7, 8.
		size_t end
			= block + 1 < layout.blocks.size() ? layout.firstTick[block + 1] : layout.ticks.size();
		for (size_t tick = layout.firstTick[block]; intact(block) && tick < end; tick++)
			ticks.push_back(tick);
	}
	return ticks;
}

TEST(RecordDamage, AFileCutAtAnyOffsetReadsEveryWholeBlockAndNamesTheCutOne)
{
	for (bool finished : {false, true}) {
		Layout layout = small_record(finished);
		for (size_t size = 0; size < layout.bytes.size(); size++) {
			SCOPED_TRACE("cut at " + std::to_string(size));
			Outcome outcome = read_bytes(layout, layout.bytes.substr(0, size));
			// Less than a whole file header is refused; the header alone opens as a record without
			// blocks.
			if (size < kFileHeaderSize) {
				EXPECT_FALSE(outcome.opened);
				continue;
			}
			ASSERT_TRUE(outcome.opened);
			EXPECT_EQ(outcome.ticksRead, ticks_of(layout, [&](size_t block) {
				return layout.blocks[block].second <= size;
			}));
			// Where a block, or the index after the last, ends.
			bool atBoundary = size == kFileHeaderSize
				|| (finished && size == layout.bytes.size() - kTrailerSize);
			for (const auto& [start, end] : layout.blocks)
				atBoundary = atBoundary || size == end;
			if (atBoundary) {
				EXPECT_TRUE(outcome.warnings.empty()) << outcome.warnings[0];
				continue;
			}
			ASSERT_EQ(outcome.warnings.size(), 1u);
			// A cut past a block's header names that block's range; one
			// inside it, where the intact data before it ends.
			for (size_t block = 0; block < layout.blocks.size(); block++) {
				// A cut in the index or trailer lies in no block, so for it the number of warnings
				// is all that is checked.
				if (size <= layout.blocks[block].first || size >= layout.blocks[block].second)
					continue;
				// For a cut in the third block (ticks 6 to 8), the time of tick 6 is expected once
				// its header is whole, else that of tick 5, the last intact one. The first block
				// has no tick before it, hence this default.
				std::string named = "from the start of the file";
				if (size >= layout.blocks[block].first + kBlockHeaderSize)
					named = "from " + time_text(layout.ticks[layout.firstTick[block]].time);
				else if (block > 0)
					named = "from " + time_text(layout.ticks[layout.firstTick[block] - 1].time);
				EXPECT_NE(outcome.warnings[0].find(named), std::string::npos)
					<< outcome.warnings[0];
			}
		}
	}
}

TEST(RecordDamage, AFlippedByteLosesOnlyItsBlockAndIsNamedOnce)
{
	for (bool finished : {false, true}) {
		Layout layout = small_record(finished);
		for (size_t offset = 0; offset < layout.bytes.size(); offset++) {
			SCOPED_TRACE("flipped at " + std::to_string(offset));
			std::string bytes = layout.bytes;
			bytes[offset] ^= 0x10;
			Outcome outcome = read_bytes(layout, bytes);
			// Even a damaged file header doesn't keep the reader from opening a file with intact
			// blocks behind it; it becomes a warning.
			ASSERT_TRUE(outcome.opened);
			auto hit = [&](size_t block) {
				return offset >= layout.blocks[block].first && offset < layout.blocks[block].second;
			};
			EXPECT_EQ(
				outcome.ticksRead, ticks_of(layout, [&](size_t block) { return !hit(block); }));
			bool inBlock = false;
			for (size_t block = 0; block < layout.blocks.size(); block++)
				inBlock = inBlock || hit(block);
			// A flip in the index or trailer fits neither case: its warnings are left open, but
			// the check above still demands every tick.
			if (offset < kFileHeaderSize) {
				ASSERT_EQ(outcome.warnings.size(), 1u);
				EXPECT_EQ(outcome.warnings[0], "the file's header is damaged");
			} else if (inBlock) {
				ASSERT_EQ(outcome.warnings.size(), 1u);
				EXPECT_NE(outcome.warnings[0].find("skipped"), std::string::npos);
			}
		}
	}
}

TEST(RecordDamage, ARecorderStartedAfterACrashRecordsOnAfterTheWholeBlocks)
{
	Layout layout = small_record(false);
	std::vector<RecordedTick> later = scripted_ticks(18);
	// Leaves ticks 12 to 17, which follow the twelve of the record.
	later.erase(later.begin(), later.begin() + 12);
	// Cut inside the third block, as a crash mid-write leaves it.
	size_t cut = (layout.blocks[2].first + layout.blocks[2].second) / 2;
	CScratch scratch;
	std::string path = scratch / "crashed.vrec";
	{
		FILE* file = fopen(path.c_str(), "wb");
		ASSERT_NE(file, nullptr);
		fwrite(layout.bytes.data(), 1, cut, file);
		fclose(file);
	}
	CRecordWriter writer(kSpan);
	std::string error;
	// The writer has to drop the torn third block: its bytes, left in the middle of the file,
	// would fail the checks below.
	ASSERT_TRUE(writer.Open(path, error)) << error;
	for (const RecordedTick& tick : later)
		ASSERT_TRUE(writer.Append(tick, error)) << error;
	ASSERT_TRUE(writer.Finish(error)) << error;

	CRecordReader reader;
	ASSERT_TRUE(reader.Open(path, error)) << error;
	EXPECT_TRUE(reader.UsedIndex());
	std::vector<int64_t> times;
	DecodedBlock block;
	for (const RecordBlock& entry : reader.Blocks()) {
		ASSERT_TRUE(reader.ReadBlock(entry, block));
		for (const DecodedTick& tick : block.ticks)
			times.push_back(tick.time);
	}
	EXPECT_TRUE(reader.TakeWarnings().empty());
	std::vector<int64_t> expected;
	// Two whole blocks of three ticks came before the cut; ticks 6 to 11 are lost, and the six
	// later ones follow directly.
	for (size_t i = 0; i < 6; i++)
		expected.push_back(layout.ticks[i].time);
	for (const RecordedTick& tick : later)
		expected.push_back(tick.time);
	EXPECT_EQ(times, expected);
}

} // namespace
