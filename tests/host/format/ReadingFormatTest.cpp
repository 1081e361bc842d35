// How readings and the overview look: units in text, JSON fields, CSV
// quoting, and lines that fit and cannot steer the terminal.
#include "host/format/ReadingFormat.h"
#include "host/format/SystemText.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using vantora::host::make_reading;
using vantora::host::Reading;
using vantora::host::WatchedLeaf;

WatchedLeaf leaf_of(const char* path, uint32 flags, uint32 unit)
{
	WatchedLeaf leaf;
	leaf.path = path;
	leaf.name = "name";
	leaf.displayName = "Display";
	leaf.flags = flags;
	leaf.unit = unit;
	return leaf;
}

const uint32 kTime = DATA_PROVIDER_FLAG_TIME | DATA_PROVIDER_FLAG_PERCENT;
const uint32 kLevel = DATA_PROVIDER_FLAG_ABSOLUTE;

TEST(ReadingText, ShowsEachValueWithItsUnit)
{
	struct Case {
		uint32 flags;
		uint32 unit;
		std::optional<float> raw;
		bigtime_t interval;
		const char* text;
	};
	const Case cases[] = {
		{kTime, DATA_PROVIDER_UNIT_NONE, 125000.f, 1000000, "12.5%"},
		{kTime, DATA_PROVIDER_UNIT_NONE, 125000.f, 0, "125000 us of CPU time"},
		{kLevel | DATA_PROVIDER_FLAG_PERCENT, DATA_PROVIDER_UNIT_NONE, 0.25f, 0, "25.0%"},
		{kLevel, DATA_PROVIDER_UNIT_NONE, 42.f, 0, "42"},
		{kLevel, DATA_PROVIDER_UNIT_PAGES, 1024.f, 0, "1024 pages (4.0 MiB)"},
		{kLevel, DATA_PROVIDER_UNIT_KB, 1536.f, 0, "1536 KiB (1.5 MiB)"},
		{kLevel, DATA_PROVIDER_UNIT_MB, 1.5f, 0, "1.50 MiB"},
		{kLevel, DATA_PROVIDER_UNIT_KB, std::nullopt, 0, "no value"},
	};
	for (const Case& c : cases) {
		WatchedLeaf leaf = leaf_of("/x", c.flags, c.unit);
		Reading reading = make_reading(c.raw, c.flags, c.unit, c.interval, 4096);
		EXPECT_EQ(vantora::host::reading_text(leaf, reading), c.text);
	}
}

TEST(ReadingJson, GivesNullForNoValueAndOnlyTheFieldsThatApply)
{
	WatchedLeaf cpu = leaf_of("/Total/CPU Usage/Average", kTime, DATA_PROVIDER_UNIT_NONE);
	auto json = vantora::host::reading_json(
		cpu, make_reading(500000.f, kTime, DATA_PROVIDER_UNIT_NONE, 2000000, 4096));
	EXPECT_EQ(json["path"], "/Total/CPU Usage/Average");
	EXPECT_EQ(json["name"], "name");
	EXPECT_EQ(json["display_name"], "Display");
	EXPECT_EQ(json["flags"], 6);
	EXPECT_EQ(json["flag_names"], nlohmann::ordered_json({"time", "percent"}));
	EXPECT_EQ(json["unit"], 0);
	EXPECT_EQ(json["unit_name"], "none");
	EXPECT_DOUBLE_EQ(json["value"].get<double>(), 500000.0);
	EXPECT_DOUBLE_EQ(json["percent"].get<double>(), 25.0);
	EXPECT_DOUBLE_EQ(json["interval"].get<double>(), 2.0);
	EXPECT_FALSE(json.contains("bytes"));

	WatchedLeaf memory = leaf_of("/Teams/1/Memory Usage", kLevel, DATA_PROVIDER_UNIT_KB);
	auto none = vantora::host::reading_json(
		memory, make_reading(std::nullopt, kLevel, DATA_PROVIDER_UNIT_KB, 0, 4096));
	EXPECT_TRUE(none["value"].is_null());
	EXPECT_TRUE(none["bytes"].is_null());
	EXPECT_EQ(none["flag_names"], nlohmann::ordered_json({"absolute"}));
	EXPECT_EQ(none["unit_name"], "KiB");
	EXPECT_FALSE(none.contains("percent"));
}

TEST(CsvRow, QuotesWhatHoldsSeparatorsAndLeavesNoValueEmpty)
{
	WatchedLeaf leaf = leaf_of("/Volumes/a, \"b\"/Capacity", kLevel, DATA_PROVIDER_UNIT_MB);
	auto time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1500));
	EXPECT_EQ(vantora::host::csv_row(
				  time, leaf, make_reading(2.f, kLevel, DATA_PROVIDER_UNIT_MB, 0, 4096)),
		"1970-01-01T00:00:01.500Z,\"/Volumes/a, \"\"b\"\"/Capacity\",name,Display,1,3,2.0,,"
		"2097152.0,absolute,MiB");
	EXPECT_EQ(vantora::host::csv_row(
				  time, leaf, make_reading(std::nullopt, kLevel, DATA_PROVIDER_UNIT_MB, 0, 4096)),
		"1970-01-01T00:00:01.500Z,\"/Volumes/a, \"\"b\"\"/Capacity\",name,Display,1,3,,,,absolute,"
		"MiB");
}

TEST(AlignedLabels, NameTheTeamBesidePathsAndLineBothUp)
{
	WatchedLeaf total = leaf_of("/Total/Memory Usage", kLevel, DATA_PROVIDER_UNIT_PAGES);
	total.name = total.displayName = "Memory Usage";
	WatchedLeaf team = leaf_of("/Teams/12/Memory Usage", kLevel, DATA_PROVIDER_UNIT_KB);
	team.name = "Memory Usage";
	team.displayName = "Mem Usage of caf\u00E9\x1b[2J";
	WatchedLeaf wide = leaf_of("/Teams/7/Memory Usage", kLevel, DATA_PROVIDER_UNIT_KB);
	wide.displayName = "Mem Usage of \u6F22\u5B57 " + std::string(80, 'x');
	std::vector<std::string> labels = vantora::host::aligned_labels({total, team, wide});
	ASSERT_EQ(labels.size(), 3u);
	// The widest name is cut to its column; every label ends at the same column.
	const size_t width = 22 + 2 + vantora::host::kLabelNameColumns + 2;
	EXPECT_EQ(labels[0], "/Total/Memory Usage" + std::string(width - 19, ' '));
	EXPECT_EQ(
		labels[1].rfind("/Teams/12/Memory Usage  \"Mem Usage of caf\u00E9\\x1B[2J\"  ", 0), 0u)
		<< labels[1];
	EXPECT_EQ(labels[2].rfind("/Teams/7/Memory Usage   \"Mem Usage of \u6F22\u5B57 xxx", 0), 0u)
		<< labels[2];
	for (const std::string& label : labels)
		EXPECT_EQ(vantora::host::display_width(label), width) << label;
}

} // namespace
