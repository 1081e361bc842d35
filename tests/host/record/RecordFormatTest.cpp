// The record file round trip: what the writer takes, the reader gives back
// value for value, whether it finds the blocks by the index or by a scan,
// across recorders that append to the same day's file, from a file of the
// first version, and when a reader asks for a few series only.
#include "tests/host/record/ScriptedTicks.h"

#include "host/core/CounterTree.h"
#include "host/core/PathPattern.h"
#include "host/record/RecordReader.h"
#include "host/record/RecordWriter.h"

#include "tests/support/VantoraRun.h"

#include <gtest/gtest.h>

#include <unistd.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace {

using namespace vantora::host;
using namespace vantora::test;

// A block closes every six ticks of ten seconds.
const bigtime_t kSpan = 60000000;

std::vector<RecordedTick> read_all(CRecordReader& reader, std::vector<std::string>& warnings)
{
	std::vector<RecordedTick> ticks;
	DecodedBlock block;
	for (const RecordBlock& entry : reader.Blocks()) {
		if (!reader.ReadBlock(entry, block))
			continue;
		for (const DecodedTick& tick : block.ticks)
			ticks.push_back(expand_tick(block, tick));
	}
	for (std::string& warning : reader.TakeWarnings())
		warnings.push_back(std::move(warning));
	return ticks;
}

void write_ticks(const std::string& path, const std::vector<RecordedTick>& ticks, bool finish)
{
	CRecordWriter writer(kSpan);
	std::string error;
	ASSERT_TRUE(writer.Open(path, error)) << error;
	for (const RecordedTick& tick : ticks)
		ASSERT_TRUE(writer.Append(tick, error)) << error;
	ASSERT_TRUE(finish ? writer.Finish(error) : writer.CloseBlock(error)) << error;
}

TEST(RecordFormat, TicksComeBackValueForValueByTheIndexAndByAScan)
{
	CScratch scratch;
	std::string path = scratch / "day.vrec";
	std::vector<RecordedTick> ticks = scripted_ticks(240);
	write_ticks(path, ticks, true);

	for (bool indexed : {true, false}) {
		if (!indexed) {
			// As a killed recorder leaves it: no index, no trailer.
			CRecordReader reader;
			std::string error;
			ASSERT_TRUE(reader.Open(path, error));
			ASSERT_EQ(truncate(path.c_str(), reader.Blocks().back().offset + kBlockHeaderSize), 0);
		}
		CRecordReader reader;
		std::string error;
		ASSERT_TRUE(reader.Open(path, error)) << error;
		EXPECT_EQ(reader.UsedIndex(), indexed);
		std::vector<std::string> warnings;
		std::vector<RecordedTick> read = read_all(reader, warnings);
		if (indexed) {
			EXPECT_EQ(reader.Blocks().size(), 40u);
			EXPECT_TRUE(warnings.empty());
			ASSERT_EQ(read.size(), ticks.size());
		} else {
			// The last block was cut short: named, and the rest reads.
			ASSERT_EQ(warnings.size(), 1u);
			EXPECT_NE(warnings[0].find("cut short from 2026-01-01T00:39:00"), std::string::npos)
				<< warnings[0];
			ASSERT_EQ(read.size(), ticks.size() - 6);
		}
		for (size_t i = 0; i < read.size(); i++) {
			SCOPED_TRACE("tick " + std::to_string(i));
			expect_same_tick(read[i], ticks[i]);
		}
	}
}

TEST(RecordFormat, ARecorderStartedAgainAppendsAfterEveryBlockOfTheOneBefore)
{
	CScratch scratch;
	std::string path = scratch / "day.vrec";
	std::vector<RecordedTick> ticks = scripted_ticks(90);
	std::vector<RecordedTick> first(ticks.begin(), ticks.begin() + 30);
	std::vector<RecordedTick> second(ticks.begin() + 30, ticks.begin() + 55);
	std::vector<RecordedTick> third(ticks.begin() + 55, ticks.end());
	// Finished with an index, then killed without one, then finished.
	write_ticks(path, first, true);
	write_ticks(path, second, false);
	write_ticks(path, third, true);

	CRecordReader reader;
	std::string error;
	ASSERT_TRUE(reader.Open(path, error)) << error;
	EXPECT_TRUE(reader.UsedIndex());
	std::vector<std::string> warnings;
	std::vector<RecordedTick> read = read_all(reader, warnings);
	EXPECT_TRUE(warnings.empty());
	ASSERT_EQ(read.size(), ticks.size());
	for (size_t i = 0; i < read.size(); i++)
		expect_same_tick(read[i], ticks[i]);
}

// The ticks the first version's fixture holds: twelve, three a block, the
// teams' names cut to 40 bytes.
std::vector<RecordedTick> first_version_ticks(int count)
{
	std::vector<RecordedTick> ticks = scripted_ticks(count);
	for (RecordedTick& tick : ticks) {
		for (TeamEntry& team : tick.teams)
			team.name.resize(std::min<size_t>(team.name.size(), 40));
	}
	return ticks;
}

TEST(RecordFormat, AFileOfTheFirstVersionReadsAndIsAppendedTo)
{
	CScratch scratch;
	std::string path = scratch / "day.vrec";
	std::string fixture = std::string(VANTORA_TEST_FIXTURES) + "/record/version1.vrec";
	ASSERT_EQ(system(("cp '" + fixture + "' '" + path + "'").c_str()), 0);
	std::vector<RecordedTick> ticks = first_version_ticks(24);
	{
		CRecordReader reader;
		std::string error;
		ASSERT_TRUE(reader.Open(path, error)) << error;
		EXPECT_EQ(reader.Version(), 1u);
		EXPECT_TRUE(reader.UsedIndex());
		std::vector<std::string> warnings;
		std::vector<RecordedTick> read = read_all(reader, warnings);
		EXPECT_TRUE(warnings.empty());
		ASSERT_EQ(read.size(), 12u);
		for (size_t i = 0; i < read.size(); i++)
			expect_same_tick(read[i], ticks[i]);
	}
	// A recorder of this version appends its own blocks, and the header
	// says so: the first version's readers refuse the file instead of
	// taking the new blocks for damage.
	write_ticks(path, std::vector<RecordedTick>(ticks.begin() + 12, ticks.end()), true);
	CRecordReader reader;
	std::string error;
	ASSERT_TRUE(reader.Open(path, error)) << error;
	EXPECT_EQ(reader.Version(), kRecordFormatVersion);
	std::vector<std::string> warnings;
	std::vector<RecordedTick> read = read_all(reader, warnings);
	EXPECT_TRUE(warnings.empty());
	ASSERT_EQ(read.size(), ticks.size());
	for (size_t i = 0; i < read.size(); i++)
		expect_same_tick(read[i], ticks[i]);
}

TEST(RecordFormat, AReaderOfAFewSeriesGetsTheirValuesAndNoOthers)
{
	// Enough series for several groups, and the paths a prefix must not
	// be fooled by: one spelt with extra slashes, one that only begins as
	// the asked one does.
	std::vector<RecordedTick> ticks = scripted_ticks(12);
	std::vector<std::shared_ptr<SeriesKey>> wide;
	for (int i = 0; i < 6000; i++) {
		wide.push_back(std::make_shared<SeriesKey>(
			SeriesKey{"/Wide/" + std::to_string(i) + "/Value", "Value", "Value", 0, 0}));
	}
	auto odd = std::make_shared<SeriesKey>(
		SeriesKey{"//Total//Memory Usage/", "Memory Usage", "Memory Usage", 0, 0});
	auto longer = std::make_shared<SeriesKey>(
		SeriesKey{"/Total/Memory Usage2", "Memory Usage2", "Memory Usage2", 0, 0});
	for (size_t t = 0; t < ticks.size(); t++) {
		for (size_t i = 0; i < wide.size(); i++)
			ticks[t].values.push_back({wide[i], static_cast<float>(i * t), 0});
		ticks[t].values.push_back({odd, 7.0f, 0});
		ticks[t].values.push_back({longer, 8.0f, 0});
	}
	CScratch scratch;
	std::string path = scratch / "day.vrec";
	write_ticks(path, ticks, true);

	struct Case {
		std::vector<std::string> patterns;
		std::vector<std::string> kept; // in a tick, by path
	};
	const std::vector<Case> cases = {
		{{"/Total/Memory Usage"}, {"/Total/Memory Usage", "//Total//Memory Usage/"}},
		{{"/Wide/4321"}, {"/Wide/4321/Value"}},
		{{"/Wide/*/Nothing", "/Load"}, {"/Load/Average 1 min"}},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.patterns[0]);
		std::vector<CPathPattern> patterns(test.patterns.begin(), test.patterns.end());
		BlockWants wants;
		wants.teams = false;
		wants.paths = [&](std::string_view path) {
			std::vector<std::string> components = split_counter_path(std::string(path));
			return std::any_of(patterns.begin(), patterns.end(),
				[&](const CPathPattern& pattern) { return pattern.Covers(components); });
		};
		for (const CPathPattern& pattern : patterns) {
			std::string prefix;
			for (const std::string& component : pattern.Components()) {
				if (component == "*")
					break;
				prefix += "/" + component;
			}
			wants.prefixes.push_back(prefix);
		}
		CRecordReader reader;
		std::string error;
		ASSERT_TRUE(reader.Open(path, error)) << error;
		DecodedBlock block;
		size_t tick = 0;
		for (const RecordBlock& entry : reader.Blocks()) {
			ASSERT_TRUE(reader.ReadBlock(entry, block, wants));
			EXPECT_TRUE(block.teams.empty());
			for (const DecodedTick& decoded : block.ticks) {
				RecordedTick read = expand_tick(block, decoded);
				std::vector<std::string> paths;
				for (const SeriesValue& value : read.values) {
					paths.push_back(value.key->path);
					auto written
						= std::find_if(ticks[tick].values.begin(), ticks[tick].values.end(),
							[&](const SeriesValue& other) { return *other.key == *value.key; });
					ASSERT_NE(written, ticks[tick].values.end());
					EXPECT_TRUE(same_float(value.raw, written->raw)) << value.key->path;
				}
				EXPECT_EQ(paths, test.kept);
				tick++;
			}
		}
		EXPECT_EQ(tick, ticks.size());
	}
}

TEST(RecordFormat, WhatIsNoRecordIsRefusedAndAFileOfANewerVersionToo)
{
	CScratch scratch;
	std::string newer = file_header().substr(0, 8);
	uint32_t version = kRecordFormatVersion + 1;
	newer.append(reinterpret_cast<const char*>(&version), 4);
	uint32_t checksum = XXH32(newer.data(), newer.size(), 0);
	newer.append(reinterpret_cast<const char*>(&checksum), 4);
	std::string damaged = file_header();
	damaged[9] ^= 1;
	const std::vector<std::pair<std::string, std::string>> cases = {
		{"", "too short"},
		{"#!/bin/sh\necho not a record\n", "not a record file"},
		{damaged, "not a record file"},
		{newer, "newer version"},
	};
	for (const auto& [bytes, reason] : cases) {
		CRecordReader reader;
		std::string error;
		EXPECT_FALSE(reader.OpenBytes(bytes, error));
		EXPECT_NE(error.find(reason), std::string::npos) << error;
	}
	// The writer refuses to append to one, and leaves it as it was.
	std::string path = scratch / "other.vrec";
	ASSERT_EQ(system(("printf 'not a record, but long enough' > '" + path + "'").c_str()), 0);
	CRecordWriter writer;
	std::string error;
	EXPECT_FALSE(writer.Open(path, error));
	EXPECT_NE(error.find("move it away"), std::string::npos) << error;
	EXPECT_EQ(file_text(path), "not a record, but long enough");
}

} // namespace
