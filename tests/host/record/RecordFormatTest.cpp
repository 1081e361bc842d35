// The record file round trip: what the writer takes, the reader gives back
// value for value, whether it finds the blocks by the index or by a scan,
// and across recorders that append to the same day's file.
#include "tests/host/record/ScriptedTicks.h"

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

TEST(RecordFormat, WhatIsNoRecordIsRefusedAndAFileOfANewerVersionToo)
{
	CScratch scratch;
	std::string newer = file_header().substr(0, 8) + std::string("\x02\0\0\0", 4);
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
