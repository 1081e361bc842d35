/*
 * Feeds recorded /proc files and short literals to the parsers of process and system text, and
 * checks both the values read and the status returned. Recordings come through fixture(); the
 * literals cover edges such as overflow, missing fields and the shorter lines of old kernels. The
 * file parsers must answer B_OK for good input and B_BAD_DATA for malformed input. Several tests
 * parse more than once into the same result object, so they also rely on a later call replacing
 * what an earlier one left. The maps tests go one step further and hand the parsed mappings to
 * mapped_images, which picks the ones that count as loaded images.
 */
#include "platform/linux/CommandLine.h"
#include "platform/linux/LoadAvg.h"
#include "platform/linux/MappedImages.h"
#include "platform/linux/MemInfo.h"
#include "platform/linux/ProcMaps.h"
#include "platform/linux/ProcStat.h"
#include "platform/linux/SchedStat.h"
#include "platform/linux/TaskStat.h"
#include "platform/linux/TaskStatus.h"
#include "platform/linux/TextFields.h"

#include <OS.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vantora {
namespace {

using namespace std::string_literals;

std::string fixture(const std::string& path)
{
	std::ifstream file(std::string(VANTORA_TEST_FIXTURES) + "/proc-tree/proc/" + path);
	// Not fatal: a missing file records a failure and the test goes on with empty text. Without
	// this check a lost 2/maps would go unnoticed, since empty text also gives the empty image
	// list expected there.
	EXPECT_TRUE(file.good()) << path;
	std::ostringstream text;
	text << file.rdbuf();
	return text.str();
}

TEST(TextFields, NumbersRefuseOverflowAndStrayCharacters)
{
	uint64 value = 0;
	EXPECT_TRUE(parse_uint64("18446744073709551615", value));
	EXPECT_EQ(value, UINT64_MAX);
	EXPECT_FALSE(parse_uint64("18446744073709551616", value));
	for (const char* bad : {"", "-1", "12a", " 1", "+1"})
		EXPECT_FALSE(parse_uint64(bad, value)) << bad;

	int64 signedValue = 0;
	EXPECT_TRUE(parse_int64("-9223372036854775808", signedValue));
	EXPECT_EQ(signedValue, INT64_MIN);
	EXPECT_FALSE(parse_int64("9223372036854775808", signedValue));
	EXPECT_FALSE(parse_int64("-", signedValue));

	EXPECT_TRUE(parse_hex64("ffffffffff600000", value));
	EXPECT_EQ(value, 0xffffffffff600000u);
	// Seventeen hex digits starting with 1 need 65 bits, one more than the result holds.
	EXPECT_FALSE(parse_hex64("1ffffffffffffffff", value));
	EXPECT_FALSE(parse_hex64("0x10", value));
}

TEST(TextFields, CopiesCutBackToACharacterBoundary)
{
	// The size counts the terminating NUL, so 4 leaves three bytes for text: "abcdef" is cut to
	// "abc", and "ab" with a two-byte character would need 5.
	struct Case {
		std::string text;
		size_t size;
		std::string expected;
	} cases[] = {
		{"worker", 32, "worker"},
		{"abcdef", 4, "abc"},
		{"ab\xc3\xa9", 4, "ab"}, // "é" would be split after its lead byte
		{"a\xe2\x82\xac", 5, "a\xe2\x82\xac"}, // "€" fits exactly
		{"a\xe2\x82\xac", 4, "a"},
		{"\xf0\x9f\x98\x80z", 4, ""}, // a four-byte character does not fit
		{"\x80\x80\x80\x80\x80\x80", 4, "\x80\x80\x80"}, // no character to keep whole
		{"", 1, ""},
	};
	for (const Case& c : cases) {
		// The filler is not zero, so the string can only end where copy_utf8 wrote a NUL itself.
		std::vector<char> target(c.size, 'X');
		copy_utf8(target.data(), target.size(), c.text);
		EXPECT_EQ(std::string(target.data()), c.expected) << c.text << " in " << c.size;
	}
}

TEST(ProcStat, PacksOnlineCpusByNumberAndSumsTheBusyFields)
{
	ProcStat stat;
	ASSERT_EQ(parse_proc_stat(fixture("stat"), stat), B_OK);
	// cpu2 is offline in the recording: it has no line.
	ASSERT_EQ(stat.cpus.size(), 3u);
	EXPECT_EQ(stat.cpus[0].number, 0u);
	EXPECT_EQ(stat.cpus[1].number, 1u);
	EXPECT_EQ(stat.cpus[2].number, 3u);
	// The terms are user, nice, system, irq, softirq and steal; idle and iowait stand between
	// system and irq in the line and are left out.
	EXPECT_EQ(stat.cpus[0].active, 41242u + 0 + 4013 + 0 + 435 + 74);
	EXPECT_EQ(stat.bootTime, 1797918723u);

	// Guest time is inside user already; idle and iowait are not busy.
	ASSERT_EQ(parse_proc_stat("cpu5 1 2 3 1000 1000 4 5 6 500 600\ncpu4 1 0 0 0\n", stat), B_OK);
	ASSERT_EQ(stat.cpus.size(), 2u);
	// The text lists cpu5 before cpu4, so this order shows that the result is sorted by number and
	// does not follow the lines.
	EXPECT_EQ(stat.cpus[0].number, 4u);
	EXPECT_EQ(stat.cpus[0].active, 1u);
	// 1 + 2 + 3 + 4 + 5 + 6 = 21: both 1000s (idle, iowait) and the guest fields 500 and 600 are
	// skipped.
	EXPECT_EQ(stat.cpus[1].active, 21u);
	// A text without btime is accepted, and the boot time of the recording parsed before must not
	// survive in the reused object.
	EXPECT_EQ(stat.bootTime, 0u);
}

TEST(ProcStat, RefusesMalformedOrMissingCpuLines)
{
	// The summary "cpu" line cannot stand in for a numbered one, three numbers are too few, and a
	// repeated cpu number is refused, not merged.
	for (const char* bad : {"", "cpu  1 2 3 4\nbtime 5\n", "cpu0 1 2 3\n", "cpu0 1 2 x 4\n",
			 "cpuX 1 2 3 4\n", "cpu0 1 2 3 4\ncpu0 1 2 3 4\n", "cpu0 1 2 3 4\nbtime\n"}) {
		ProcStat stat;
		EXPECT_EQ(parse_proc_stat(bad, stat), B_BAD_DATA) << bad;
	}
}

TEST(MemInfo, ReadsTotalAndAvailable)
{
	MemInfo info;
	ASSERT_EQ(parse_meminfo(fixture("meminfo"), info), B_OK);
	EXPECT_EQ(info.totalKiB, 24680656u);
	EXPECT_EQ(info.availableKiB, 18767584u);

	// Before MemAvailable existed: free plus reclaimable caches.
	ASSERT_EQ(
		parse_meminfo("MemTotal: 100 kB\nMemFree: 10 kB\nBuffers: 5 kB\nCached: 20 kB\n", info),
		B_OK);
	// 10 free + 5 buffers + 20 cached = 35.
	EXPECT_EQ(info.availableKiB, 35u);
	ASSERT_EQ(parse_meminfo("MemTotal: 100 kB\nMemAvailable: 500 kB\n", info), B_OK);
	// Available memory is capped at the total, so 500 of 100 reads as 100 and used memory worked
	// out as total minus available cannot go below zero.
	EXPECT_EQ(info.availableKiB, 100u);

	for (const char* bad :
		{"", "MemFree: 10 kB\n", "MemTotal: ten kB\n", "MemTotal: 1 kB\nMemTotal: 2 kB\n"})
		EXPECT_EQ(parse_meminfo(bad, info), B_BAD_DATA) << bad;
}

TEST(LoadAvg, ReadsTheAveragesAndCountsEveryTask)
{
	LoadAvg load;
	ASSERT_EQ(parse_loadavg(fixture("loadavg"), load), B_OK);
	EXPECT_EQ(load.hundredths[0], 20u);
	EXPECT_EQ(load.hundredths[1], 18u);
	EXPECT_EQ(load.hundredths[2], 12u);
	EXPECT_EQ(load.runnable, 1u);
	EXPECT_EQ(load.tasks, 9u);
	// Past the 16 bits that sysinfo(2) would wrap at; fewer decimals read too.
	ASSERT_EQ(parse_loadavg("12.5 3 100.07 3/70000 99999\n", load), B_OK);
	EXPECT_EQ(load.tasks, 70000u);
	// Averages are kept as whole hundredths, with missing decimals counted as zeros: 12.5 gives
	// 1250, 3 gives 300.
	EXPECT_EQ(load.hundredths[0], 1250u);
	EXPECT_EQ(load.hundredths[1], 300u);
	EXPECT_EQ(load.hundredths[2], 10007u);
	// At most two decimals are taken, after a point and not a comma, and a point needs a digit
	// after it. The last case would be 18446744073709551615 hundredths, exactly UINT64_MAX, and is
	// refused as well.
	for (const char* bad : {"", "0.1 0.2 0.3", "0.1 0.2 0.3 7 9", "0.1 0.2 0.3 1/x 9",
			 "0,10 0.20 0.30 1/2 3", "0.100 0.2 0.3 1/2 3", "1. 0.2 0.3 1/2 3",
			 "-1.00 0.2 0.3 1/2 3", "184467440737095516.15 0.2 0.3 1/2 3"})
		EXPECT_EQ(parse_loadavg(bad, load), B_BAD_DATA) << bad;
}

TEST(TaskStat, FindsTheFieldsAfterTheLastParenthesis)
{
	TaskStat stat;
	// The recorded name is "a) b\n(c", set with PR_SET_NAME.
	std::string text = fixture("300/stat");
	ASSERT_EQ(parse_task_stat(text, stat), B_OK);
	EXPECT_EQ(stat.id, 300);
	// Counting from the first parenthesis would end the name at "a" and take "b" for the state.
	EXPECT_EQ(stat.name, "a) b\n(c");
	EXPECT_EQ(stat.state, 'S');
	EXPECT_EQ(stat.parent, 1);
	EXPECT_EQ(stat.threadCount, 2);
	EXPECT_EQ(stat.startTicks, 170809u);
	EXPECT_EQ(stat.exitSignal, 17);

	text = fixture("300/task/301/stat");
	ASSERT_EQ(parse_task_stat(text, stat), B_OK);
	EXPECT_EQ(stat.name, "worker");
	EXPECT_EQ(stat.exitSignal, -1); // not the group's leader

	text = fixture("2/stat");
	ASSERT_EQ(parse_task_stat(text, stat), B_OK);
	EXPECT_EQ(stat.name, "kthreadd");
	EXPECT_NE(stat.flags & kKernelThreadFlag, 0u);

	ASSERT_EQ(parse_task_stat(fixture("120/stat"), stat), B_OK);
	EXPECT_EQ(stat.parent, 24423);
	EXPECT_EQ(stat.userTicks, 7u);
	EXPECT_EQ(stat.systemTicks, 3u);
	EXPECT_EQ(stat.flags & kKernelThreadFlag, 0u);

	// Old kernels end before exit_signal: a leader is assumed.
	ASSERT_EQ(parse_task_stat("5 (x) R 1 1 1 0 -1 0 0 0 0 0 4 2 0 0 20 -5 1 0 99", stat), B_OK);
	// The line ends at the start time, 99, which is the last field the parser insists on. Nice is
	// signed, unlike the tick counts.
	EXPECT_EQ(stat.nice, -5);
	EXPECT_EQ(stat.exitSignal, 17);
}

TEST(TaskStat, RefusesMalformedLines)
{
	// A valid tail from the state to the start time, so that in the cases built on it only the id
	// or the missing id is at fault.
	const std::string fields = " S 1 1 1 0 -1 0 0 0 0 0 4 2 0 0 20 0 1 0 99";
	for (const std::string& bad : {""s, "5 x"s, "5 (x"s, "(x)"s + fields, "x (y)"s + fields,
			 "0 (y)"s + fields, "5 (x) S 1 1"s, "5 (x) SS 1 1 1 0 -1 0 0 0 0 0 4 2 0 0 20 0 1 0 9"s,
			 "5 (x) S 1 1 1 0 -1 0 0 0 0 0 -4 2 0 0 20 0 1 0 99"s,
			 "5 (x) S -1 1 1 0 -1 0 0 0 0 0 4 2 0 0 20 0 1 0 99"s}) {
		TaskStat stat;
		EXPECT_EQ(parse_task_stat(bad, stat), B_BAD_DATA) << bad;
	}
}

TEST(SmallTaskFiles, SchedstatAndStatus)
{
	uint64 runtime = 0;
	ASSERT_EQ(parse_schedstat_runtime(fixture("120/task/120/schedstat"), runtime), B_OK);
	EXPECT_EQ(runtime, 123456789u);
	EXPECT_EQ(parse_schedstat_runtime("", runtime), B_BAD_DATA);
	EXPECT_EQ(parse_schedstat_runtime("-1 2 3", runtime), B_BAD_DATA);

	int32 group = 0;
	ASSERT_EQ(parse_status_group(fixture("300/task/301/status"), group), B_OK);
	EXPECT_EQ(group, 300);
	// 4294967296 is 2^32, which would turn into 0 if it were cut to 32 bits; an id of 0 is refused
	// too.
	for (const char* bad : {"", "Name:\tx\n", "Tgid:\t0\n", "Tgid:\t4294967296\n"})
		EXPECT_EQ(parse_status_group(bad, group), B_BAD_DATA) << bad;
}

TEST(CommandLine, JoinsArgumentsOrNamesKernelThreads)
{
	// The s suffix keeps the NULs inside the literals; a plain literal would end at the first one.
	// NULs between arguments become blanks, those at the end are dropped, and if nothing is left
	// the name is given in brackets.
	struct Case {
		std::string cmdline;
		std::string expected;
	} cases[] = {
		{"/usr/bin/app\0one\0two words\0"s, "/usr/bin/app one two words"},
		{"", "[kthreadd]"}, // kernel thread or zombie
		{"\0\0"s, "[kthreadd]"},
		{"title padded\0\0\0\0"s, "title padded"}, // rewritten by the process
		{"no terminator", "no terminator"},
	};
	for (const Case& c : cases)
		EXPECT_EQ(team_args(c.cmdline, "kthreadd"), c.expected);
}

TEST(ProcMaps, ParsesEveryMappingButVsyscall)
{
	std::string text = fixture("300/maps");
	std::vector<MapEntry> entries;
	ASSERT_EQ(parse_maps(text, entries), B_OK);
	ASSERT_EQ(entries.size(), 11u);
	const MapEntry& code = entries[1];
	EXPECT_EQ(code.start, 0x55b7bd5ff000u);
	EXPECT_EQ(code.end, 0x55b7bd600000u);
	EXPECT_EQ(code.protection, uint32(B_READ_AREA | B_EXECUTE_AREA));
	EXPECT_EQ(code.offset, 0x1000u);
	// Addresses, offset and device numbers are hexadecimal, so "fe" is major 254, while the inode
	// is decimal.
	EXPECT_EQ(code.major, 0xfeu);
	EXPECT_EQ(code.minor, 0u);
	EXPECT_EQ(code.inode, 10953530u);
	EXPECT_EQ(code.path, "/usr/local/bin/odd prog");
	EXPECT_EQ(entries[9].path, "/usr/lib/libold.so (deleted)");
	EXPECT_EQ(entries.back().path, "[vdso]");

	ASSERT_EQ(parse_maps("7f00-7f10 rw-p 00000000 00:00 0 \n", entries), B_OK);
	EXPECT_EQ(entries[0].path, "");
	ASSERT_EQ(parse_maps("", entries), B_OK);
	// The vector still held the mapping of the call before, so empty text has to clear it.
	EXPECT_TRUE(entries.empty());
}

TEST(ProcMaps, RefusesMalformedLines)
{
	// In order: a reversed range, no range, an unknown flag, a flag missing, no colon in the
	// device, no inode, an inode that is no number, and a minor of nine hex digits, which is past
	// 32 bits.
	for (const char* bad :
		{"7f10-7f00 r--p 0 00:00 0", "7f00 r--p 0 00:00 0", "7f00-7f10 r--q 0 00:00 0",
			"7f00-7f10 r-- 0 00:00 0", "7f00-7f10 r--p 0 0000 0", "7f00-7f10 r--p 0 00:00",
			"7f00-7f10 r--p 0 00:00 x /a", "7f00-7f10 r--p 0 1:fffffffff 0"}) {
		std::vector<MapEntry> entries;
		EXPECT_EQ(parse_maps(bad, entries), B_BAD_DATA) << bad;
		EXPECT_TRUE(entries.empty());
	}
}

TEST(ProcMaps, SmapsGivesEachMappingItsResidentSize)
{
	std::string text = fixture("120/smaps");
	std::vector<MapEntry> entries;
	ASSERT_EQ(parse_smaps(text, entries), B_OK);
	std::vector<MapEntry> maps;
	std::string mapsText = fixture("120/maps");
	ASSERT_EQ(parse_maps(mapsText, maps), B_OK);
	// Both parsers must leave out the same mappings, or the two lists could not be matched by
	// position.
	ASSERT_EQ(entries.size(), maps.size());
	EXPECT_EQ(entries[0].path, "/usr/bin/sleep");
	EXPECT_EQ(entries[0].residentBytes, 8u * 1024);
	EXPECT_EQ(entries[1].residentBytes, 20u * 1024);
	EXPECT_EQ(entries.back().path, "[stack]");

	// Attribute lines before any mapping, or an unreadable Rss, are refused.
	for (const char* bad : {"Rss: 4 kB\n", "7f00-7f10 r--p 0 00:00 0\nRss: many kB\n"})
		EXPECT_EQ(parse_smaps(bad, entries), B_BAD_DATA) << bad;
	// [vsyscall]'s attributes do not land on the mapping before it.
	ASSERT_EQ(
		parse_smaps("7f00-7f10 r--p 0 00:00 0\nRss: 4 kB\n"
					"ffffffffff600000-ffffffffff601000 --xp 0 00:00 0 [vsyscall]\nRss: 8 kB\n",
			entries),
		B_OK);
	// Dropping a mapping has to drop its attribute lines too: the first entry keeps its 4 kB, 4096
	// bytes, where a stray Rss would make it 8192, or 12288 if added.
	ASSERT_EQ(entries.size(), 1u);
	EXPECT_EQ(entries[0].residentBytes, 4096u);
}

TEST(MappedImages, OneImagePerExecutableFilePlusTheVdso)
{
	// The comparison includes order: images come in the order of the mappings, which is why [vdso]
	// stands between two libraries. A removed file still counts and keeps its " (deleted)" suffix.
	struct Case {
		const char* maps;
		std::vector<std::string> images;
	} cases[] = {
		// Locale files are never executable; each library's segments count once.
		{"120/maps",
			{"/usr/bin/sleep", "/usr/lib/x86_64-linux-gnu/libc.so.6", "[vdso]",
				"/usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2"}},
		{"300/maps",
			{"/usr/local/bin/odd prog", "/usr/lib/x86_64-linux-gnu/libc.so.6",
				"/usr/lib/libold.so (deleted)", "[vdso]"}},
		{"2/maps", {}},
	};
	for (const Case& c : cases) {
		std::string text = fixture(c.maps);
		std::vector<MapEntry> entries;
		ASSERT_EQ(parse_maps(text, entries), B_OK);
		std::vector<std::string> found;
		for (const MapEntry* image : mapped_images(entries))
			found.emplace_back(image->path);
		EXPECT_EQ(found, c.images) << c.maps;
	}

	// Anonymous executable memory (a JIT) is no image.
	std::vector<MapEntry> entries;
	// The execute flag alone is not enough: this mapping has it, but no path and inode 0.
	ASSERT_EQ(parse_maps("7f00-7f10 rwxp 0 00:00 0\n", entries), B_OK);
	EXPECT_TRUE(mapped_images(entries).empty());
}

} // namespace
} // namespace vantora
