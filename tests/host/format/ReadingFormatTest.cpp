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

// Checks how a reading comes out as text, as a JSON object, as CSV rows and as aligned labels,
// mostly against literal strings. leaf_of makes the leaf and make_reading the value, and the two
// are given the same flags and unit. Tests of whole lines go through lines_of, which runs one tick
// of a CReadingLines at a fixed time and splits its text, so that the stamp can be spelled out.
// The JSON lines are also held against reading_json, so the two ways of writing an object must
// agree.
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
	// 125000 us of CPU time over an interval of 1000000 us is 12.5%; with an interval of 0 there
	// is nothing to divide by, so the time itself is shown. A level with the percent flag is a
	// fraction, 0.25 giving 25.0%. With the page size of 4096 passed below, 1024 pages are 4.0
	// MiB.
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
	// 500000 us over 2000000 us is 25 percent, and the interval comes out in seconds, 2.0.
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
	// Null and absent mean different things: bytes applies to a KiB leaf, so it stays as null when
	// there is no value, while percent does not apply and is left out.
	EXPECT_TRUE(none["value"].is_null());
	EXPECT_TRUE(none["bytes"].is_null());
	EXPECT_EQ(none["flag_names"], nlohmann::ordered_json({"absolute"}));
	EXPECT_EQ(none["unit_name"], "KiB");
	EXPECT_FALSE(none.contains("percent"));
}

using vantora::host::CReadingLines;
using vantora::host::LineFormat;

const auto kOneAndAHalfSeconds
	= std::chrono::system_clock::time_point(std::chrono::milliseconds(1500));

// The lines of one tick of `leaves`, in `format`.
std::vector<std::string> lines_of(const std::vector<WatchedLeaf>& leaves,
	const std::vector<Reading>& readings, LineFormat format, bool stamped = true)
{
	CReadingLines lines(leaves, format, stamped);
	lines.BeginTick(kOneAndAHalfSeconds);
	// Readings are matched to leaves by position, so there must be at least as many of them.
	for (size_t i = 0; i < leaves.size(); i++)
		lines.Add(i, readings[i]);
	std::vector<std::string> split;
	std::string text = lines.Text();
	// A piece is taken only where a newline ends it, so a last line without one would be missing
	// from the result.
	for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
		 start = end + 1)
		split.push_back(text.substr(start, end - start));
	return split;
}

TEST(CsvRow, QuotesWhatHoldsSeparatorsAndLeavesNoValueEmpty)
{
	WatchedLeaf leaf = leaf_of("/Volumes/a, \"b\"/Capacity", kLevel, DATA_PROVIDER_UNIT_MB);
	std::vector<std::string> rows = lines_of({leaf, leaf},
		{make_reading(2.f, kLevel, DATA_PROVIDER_UNIT_MB, 0, 4096),
			make_reading(std::nullopt, kLevel, DATA_PROVIDER_UNIT_MB, 0, 4096)},
		LineFormat::kCsv);
	ASSERT_EQ(rows.size(), 2u);
	// The path holds a comma and quotes, so it is wrapped in quotes and its own are doubled, while
	// the plain names stay bare. The empty column after 2.0 is the percentage, and 2 MiB are
	// 2097152.0 bytes.
	EXPECT_EQ(rows[0],
		"1970-01-01T00:00:01.500Z,\"/Volumes/a, \"\"b\"\"/Capacity\",name,Display,1,3,2.0,,"
		"2097152.0,absolute,MiB");
	// Value, percentage and bytes are all empty here, but their commas stay, so the columns after
	// them keep their places.
	EXPECT_EQ(rows[1],
		"1970-01-01T00:00:01.500Z,\"/Volumes/a, \"\"b\"\"/Capacity\",name,Display,1,3,,,,absolute,"
		"MiB");
}

// A float is printed as the shortest decimal that reads back as it, as the
// provider measured it, not as the double it widens to.
TEST(ReadingLines, FloatsInTheirShortestExactForm)
{
	struct Case {
		float raw;
		const char* value;
		const char* bytes; // of a KiB value
	} cases[] = {
		{48.86f, "48.86", "50032.64"}, // exact in decimal, not in binary
		{0.1f, "0.1", "102.4"}, // no binary fraction
		{2.f, "2.0", "2048.0"}, // exact in both
		{1.f / 3, "0.33333334", "341.33334016"}, // all a float's digits
		{16777215.f, "16777215.0", "17179868160.0"}, // the last float of a step of one
		{16777218.f, "16777218.0", "17179871232.0"}, // a step of two
		{123456789.f, "123456792.0", "126419755008.0"}, // the nearest float, whole
		{-0.f, "-0.0", "-0.0"}, // negative zero
		{-2.5f, "-2.5", "-2560.0"}, // negative
		{1e20f, "1e+20", "1.024e+23"}, // huge
		{3.4028235e38f, "3.4028235e+38", "3.484491264e+41"}, // the largest float
		{1e-7f, "1e-07", "0.0001024"}, // tiny
		{1.4e-45f, "1e-45", "1.024e-42"}, // the least subnormal
	};
	WatchedLeaf leaf = leaf_of("/Teams/1/Memory Usage", kLevel, DATA_PROVIDER_UNIT_KB);
	for (const Case& c : cases) {
		SCOPED_TRACE(c.value);
		Reading reading = make_reading(c.raw, kLevel, DATA_PROVIDER_UNIT_KB, 0, 4096);
		std::vector<std::string> json = lines_of({leaf}, {reading}, LineFormat::kJson);
		ASSERT_EQ(json.size(), 1u);
		// The key, the neighbouring field and the closing brace are part of the search, so a
		// number with extra digits does not match. The bytes come from the short decimal, 48.86
		// times 1024 being 50032.64; the widened float would bring in further digits.
		EXPECT_NE(json[0].find(std::string("\"value\":") + c.value + ",\"bytes\":" + c.bytes + "}"),
			std::string::npos)
			<< json[0];
		std::vector<std::string> csv = lines_of({leaf}, {reading}, LineFormat::kCsv);
		ASSERT_EQ(csv.size(), 1u);
		// The two commas in a row are the empty percentage column.
		EXPECT_NE(csv[0].find(std::string(",") + c.value + ",," + c.bytes + ","), std::string::npos)
			<< csv[0];
		// The server's objects carry the same numbers.
		EXPECT_EQ(vantora::host::reading_json(leaf, reading)["value"].dump(), c.value);
	}
}

TEST(ReadingLines, JsonLinesAreTheReadingsObjectsWithTheTime)
{
	WatchedLeaf cpu = leaf_of("/Teams/1/CPU Usage", kTime, DATA_PROVIDER_UNIT_NONE);
	// A raw newline in the name would split the line in two and upset the count below, so it has
	// to come out escaped, like the quote, the backslash and the control character.
	cpu.displayName = "CPU of \"q\"\\ \x01\n";
	WatchedLeaf pages = leaf_of("/Total/Memory Usage", kLevel, DATA_PROVIDER_UNIT_PAGES);
	WatchedLeaf fraction = leaf_of(
		"/Volumes/x/Usage (%)", kLevel | DATA_PROVIDER_FLAG_PERCENT, DATA_PROVIDER_UNIT_NONE);
	// The same leaf stands at two positions with different intervals, 800000 and 0, so each line
	// must follow the reading at its own position: 250000 us is 31.25% of the first interval and
	// has no share of the second.
	std::vector<WatchedLeaf> leaves = {cpu, cpu, pages, fraction, pages};
	std::vector<Reading> readings = {
		make_reading(250000.f, kTime, DATA_PROVIDER_UNIT_NONE, 800000, 4096),
		make_reading(250000.f, kTime, DATA_PROVIDER_UNIT_NONE, 0, 4096),
		make_reading(812345.f, kLevel, DATA_PROVIDER_UNIT_PAGES, 0, 4096),
		make_reading(0.4886f, fraction.flags, DATA_PROVIDER_UNIT_NONE, 0, 4096),
		make_reading(std::nullopt, kLevel, DATA_PROVIDER_UNIT_PAGES, 0, 4096),
	};
	for (bool stamped : {true, false}) {
		std::vector<std::string> lines = lines_of(leaves, readings, LineFormat::kJson, stamped);
		ASSERT_EQ(lines.size(), leaves.size());
		for (size_t i = 0; i < leaves.size(); i++) {
			nlohmann::ordered_json expected;
			if (stamped)
				expected["time"] = "1970-01-01T00:00:01.500Z";
			// The time goes in first and ordered_json keeps the order of insertion, so comparing
			// the dumps checks the order of the fields too.
			expected.update(vantora::host::reading_json(leaves[i], readings[i]));
			EXPECT_EQ(lines[i], expected.dump());
		}
	}
}

TEST(ReadingLines, TextLinesAreLabelAndValue)
{
	WatchedLeaf total = leaf_of("/Total/Memory Usage", kLevel, DATA_PROVIDER_UNIT_PAGES);
	// With both names equal the label is the path alone, as the test of the labels below shows.
	total.displayName = total.name;
	WatchedLeaf cpu = leaf_of("/Total/CPU Usage/Average", kTime, DATA_PROVIDER_UNIT_NONE);
	std::vector<WatchedLeaf> leaves = {total, cpu};
	std::vector<Reading> readings = {
		make_reading(1024.f, kLevel, DATA_PROVIDER_UNIT_PAGES, 0, 4096),
		make_reading(125000.f, kTime, DATA_PROVIDER_UNIT_NONE, 1000000, 4096),
	};
	std::vector<std::string> labels = vantora::host::aligned_labels(leaves);
	EXPECT_EQ(lines_of(leaves, readings, LineFormat::kText, false),
		std::vector<std::string>({labels[0] + "  1024 pages (4.0 MiB)", labels[1] + "  12.5%"}));
	EXPECT_EQ(lines_of(leaves, readings, LineFormat::kText)[1],
		"1970-01-01T00:00:01.500Z  " + labels[1] + "  12.5%");
}

TEST(AlignedLabels, NameTheTeamBesidePathsAndLineBothUp)
{
	WatchedLeaf total = leaf_of("/Total/Memory Usage", kLevel, DATA_PROVIDER_UNIT_PAGES);
	total.name = total.displayName = "Memory Usage";
	WatchedLeaf team = leaf_of("/Teams/12/Memory Usage", kLevel, DATA_PROVIDER_UNIT_KB);
	team.name = "Memory Usage";
	// The escape sequence would clear the screen if it were printed raw; the label must show it as
	// \x1B[2J.
	team.displayName = "Mem Usage of caf\u00E9\x1b[2J";
	WatchedLeaf wide = leaf_of("/Teams/7/Memory Usage", kLevel, DATA_PROVIDER_UNIT_KB);
	wide.displayName = "Mem Usage of \u6F22\u5B57 " + std::string(80, 'x');
	std::vector<std::string> labels = vantora::host::aligned_labels({total, team, wide});
	ASSERT_EQ(labels.size(), 3u);
	// The widest name is cut to its column; every label ends at the same column.
	const size_t width = 22 + 2 + vantora::host::kLabelNameColumns + 2;
	// The width is the longest path, "/Teams/12/Memory Usage" with 22 columns, a gap of 2, the
	// name's columns and its 2 quotes. This path takes 19 columns and has no separate display
	// name, so spaces fill the rest.
	EXPECT_EQ(labels[0], "/Total/Memory Usage" + std::string(width - 19, ' '));
	EXPECT_EQ(
		labels[1].rfind("/Teams/12/Memory Usage  \"Mem Usage of caf\u00E9\\x1B[2J\"  ", 0), 0u)
		<< labels[1];
	EXPECT_EQ(labels[2].rfind("/Teams/7/Memory Usage   \"Mem Usage of \u6F22\u5B57 xxx", 0), 0u)
		<< labels[2];
	// Columns are compared, not bytes, since the accented and the double-width characters take
	// more bytes than columns.
	for (const std::string& label : labels)
		EXPECT_EQ(vantora::host::display_width(label), width) << label;
}

} // namespace
