// History read from a recorder's folder: the range asked for, averaged down
// when long, and damaged or foreign files passed over with a warning.
#include "host/serve/RecordHistory.h"

#include "host/record/RecordFolder.h"
#include "host/record/RecordWriter.h"

#include "framework/DataProvider.h"
#include "tests/support/VantoraRun.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace vantora::host;
using vantora::test::CScratch;

const int64_t kStart = 1767225600000000; // 2026-01-01T00:00:00Z
// Ten seconds in microseconds, the unit of recorded times; record_history is asked in seconds,
// hence kStartSeconds.
const int64_t kStep = 10000000;
const double kStartSeconds = 1767225600;

// Pages of memory at tick `t`.
float memory_pages(int t)
{
	// Whole numbers this small are exact in a float, and each tick has its own value, so a point
	// shows which tick it came from.
	return static_cast<float>(1000 + t);
}

// `count` ticks from `first`, one every kStep, written in blocks of three.
void write_record(const std::string& path, int first, int count)
{
	CRecordWriter writer(3 * kStep);
	std::string error;
	ASSERT_TRUE(writer.Open(path, error)) << error;
	for (int t = first; t < first + count; t++) {
		RecordedTick tick;
		tick.time = kStart + t * kStep;
		tick.interval = kStep;
		// Memory is recorded in pages, and the tests expect bytes: tick 10 holds 1010 pages, read
		// back as 1010 * 4096 = 4136960.
		tick.pageSize = 4096;
		for (const char* name : {"Memory Usage", "Thread Count"}) {
			SeriesValue value;
			value.key = std::make_shared<SeriesKey>(
				SeriesKey{std::string("/Total/") + name, name, name, DATA_PROVIDER_FLAG_ABSOLUTE,
					name[0] == 'M' ? DATA_PROVIDER_UNIT_PAGES : DATA_PROVIDER_UNIT_NONE});
			// The first letter tells the two counters apart: memory changes with the tick, the
			// thread count stays at 7.
			value.raw = name[0] == 'M' ? memory_pages(t) : 7.0f;
			tick.values.push_back(value);
		}
		ASSERT_TRUE(writer.Append(tick, error)) << error;
	}
	ASSERT_TRUE(writer.Finish(error)) << error;
}

const std::vector<std::vector<std::string>> kMemory = {{"Total", "Memory Usage"}};

TEST(RecordHistoryTest, TheRangeAskedForInOrderAsBytes)
{
	CScratch folder;
	write_record(folder / day_file_name(kStart), 0, 60);
	// From tick 10 up to, not including, tick 30.
	RecordHistory history
		= record_history(folder.Path(), kMemory, kStartSeconds + 100, kStartSeconds + 300);
	// At 10 s a tick, 100 s is tick 10 and 300 s is tick 30, which is left out: 20 points.
	ASSERT_EQ(history.series.size(), 1u);
	EXPECT_EQ(history.series[0].path, "/Total/Memory Usage");
	ASSERT_EQ(history.series[0].points.size(), 20u);
	for (size_t i = 0; i < 20; i++) {
		EXPECT_DOUBLE_EQ(history.series[0].points[i].first, kStartSeconds + 10.0 * (10 + i));
		EXPECT_DOUBLE_EQ(history.series[0].points[i].second, memory_pages(10 + i) * 4096.0);
	}
	EXPECT_TRUE(history.warnings.empty());

	// From tick 20 on, the ring answers for memory; not for the thread count.
	RecordHistory cut = record_history(folder.Path(), {{"Total", "*"}}, kStartSeconds + 100,
		kStartSeconds + 300, {kStartSeconds + 200, [](const std::string& path) {
								  return path == "/Total/Memory Usage";
							  }});
	ASSERT_EQ(cut.series.size(), 2u);
	// The cut at 200 s leaves memory ticks 10 to 19, while the thread count, which the predicate
	// refuses, keeps all 20.
	EXPECT_EQ(cut.series[0].points.size(), 10u);
	EXPECT_EQ(cut.series[1].path, "/Total/Thread Count");
	EXPECT_EQ(cut.series[1].points.size(), 20u);

	// The wildcard matches two series and the bound allows one, so one is returned and the flag
	// says that more matched.
	RecordHistory wild = record_history(folder.Path(), {{"Total", "*"}}, kStartSeconds,
		kStartSeconds + 600, {}, {.mostPoints = 1000, .mostSeries = 1});
	EXPECT_EQ(wild.series.size(), 1u);
	EXPECT_TRUE(wild.seriesLeftOut);
}

TEST(RecordHistoryTest, ALongRangeIsAveragedToTheBound)
{
	CScratch folder;
	write_record(folder / day_file_name(kStart), 0, 60);
	RecordHistory history = record_history(
		folder.Path(), kMemory, kStartSeconds, kStartSeconds + 600, {}, {.mostPoints = 6});
	ASSERT_EQ(history.series.size(), 1u);
	const auto& points = history.series[0].points;
	ASSERT_EQ(points.size(), 6u);
	// Ten ticks a point: their mean time and value.
	for (size_t i = 0; i < points.size(); i++) {
		// Point 0 covers ticks 0 to 9: times 0 to 90 s average 45 s, and 1000 to 1009 pages
		// average 1004.5.
		EXPECT_DOUBLE_EQ(points[i].first, kStartSeconds + 100.0 * i + 45);
		EXPECT_DOUBLE_EQ(points[i].second, (memory_pages(static_cast<int>(10 * i)) + 4.5) * 4096);
	}
}

TEST(RecordHistoryTest, DamagedAndForeignFilesAreNamedAndTheRestReads)
{
	CScratch folder;
	const int64_t kDay = 86400000000;
	write_record(folder / day_file_name(kStart), 0, 30);
	// The next day's file with a byte flipped in its middle.
	const std::string damaged = folder / day_file_name(kStart + kDay);
	// 8640 ticks of 10 s make one day, so the first tick falls at the start of the day the file is
	// named for.
	write_record(damaged, 8640, 30);
	std::string bytes = vantora::test::file_text(damaged);
	// XOR with a nonzero value changes the byte whatever it was; in the middle, it leaves blocks
	// before and after it whole.
	bytes[bytes.size() / 2] ^= 0x55;
	// The temporary stream closes at the end of the statement, so the bytes are on file before the
	// history is read.
	std::ofstream(damaged, std::ios::binary | std::ios::trunc) << bytes;
	std::ofstream(folder / day_file_name(kStart + 2 * kDay)) << "not a record at all";
	// Nothing is written, so this day's file exists but is empty.
	std::ofstream(folder / day_file_name(kStart + 3 * kDay)).flush();

	// The bound is far above the 60 ticks written, so nothing is averaged and each point counted
	// below is one tick.
	RecordHistory history = record_history(folder.Path(), kMemory, kStartSeconds,
		kStartSeconds + 4 * 86400.0, {}, {.mostPoints = 100000});
	ASSERT_EQ(history.series.size(), 1u);
	const auto& points = history.series[0].points;
	// All 30 ticks of the first day and more than 20 of the damaged day's 30 must survive; fewer
	// than 60 in all shows that the damaged block was dropped, not read as good.
	EXPECT_GT(points.size(), 30u + 20u) << "the intact blocks of the damaged file are lost";
	EXPECT_LT(points.size(), 60u);
	// Times must rise strictly, also from one day's file to the next, so no tick comes twice.
	for (size_t i = 1; i < points.size(); i++)
		EXPECT_LT(points[i - 1].first, points[i].first);
	std::string all;
	for (const std::string& warning : history.warnings)
		all += warning + "\n";
	// Days 1 to 3 are the damaged, the foreign and the empty file; each must be named in some
	// warning.
	for (int day = 1; day <= 3; day++)
		EXPECT_NE(all.find(day_file_name(kStart + day * kDay)), std::string::npos) << all;
}

} // namespace
