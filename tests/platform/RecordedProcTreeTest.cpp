// The Linux source replaying recorded /proc trees, through the kits.
#include "tests/platform/ProcTree.h"

#include "platform/internal/PrivateArguments.h"

#include <OS.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace vantora {
namespace {

using test::CInstalledTree;
using test::CTemporaryTree;
using test::recorded_tree;

// Replays /proc trees through the public kit calls and compares the records with figures worked
// out from the files. Tests that only read use the recording itself; those that need broken or
// made-up files build a temporary tree first and install it afterwards, so that it is uninstalled
// before it is deleted. The helpers collect whole walks, and this one turns clock ticks into
// microseconds: at 100 ticks a second, 7 ticks are 70000. The last test also flips a switch that
// outlives its scope and must be turned back.
bigtime_t ticks(uint64 count)
{
	// Multiplying comes first, because 7 / 100 in integers would already be zero.
	return static_cast<bigtime_t>(count * 1000000 / sysconf(_SC_CLK_TCK));
}

// Holds just the teams whose records could be read: the walk itself passes over a team that fails,
// as the test with malformed files shows.
std::vector<team_info> all_teams()
{
	std::vector<team_info> teams;
	int32 cookie = 0;
	team_info info;
	while (get_next_team_info(&cookie, &info) == B_OK)
		teams.push_back(info);
	return teams;
}

// Returns the status that ended the walk, so a test can tell the ordinary end, B_BAD_VALUE, from a
// failure such as B_BAD_TEAM_ID. The cookie's type is a parameter because areas are walked with a
// ssize_t and the others with an int32.
template <typename Info, typename Cookie>
status_t walk(team_id team, std::vector<Info>& records, status_t (*next)(team_id, Cookie*, Info*))
{
	// Lets a test pass the same vector to several walks.
	records.clear();
	Cookie cookie = 0;
	Info info;
	status_t status;
	while ((status = next(team, &cookie, &info)) == B_OK)
		records.push_back(info);
	return status;
}

TEST(RecordedTree, SystemInfoPacksOnlineCpusAndCountsMemoryInPages)
{
	CInstalledTree tree(recorded_tree());
	system_info info;
	ASSERT_EQ(get_system_info(&info), B_OK);
	// cpu2 is offline: the table holds cpu0, cpu1 and cpu3, no idle hole.
	ASSERT_EQ(info.cpu_count, 3);
	EXPECT_EQ(info.cpu_infos[0].active_time, ticks(41242 + 4013 + 435 + 74));
	// Slot 2 holds cpu3, as the offline cpu2 takes no slot. Its busy time is 38537 + 3781 + 53 +
	// 56 = 42427 ticks.
	EXPECT_EQ(info.cpu_infos[2].active_time, ticks(38537 + 3781 + 53 + 56));
	// The record was not initialized here, so the call itself must have cleared the slots past
	// cpu_count.
	EXPECT_EQ(info.cpu_infos[3].active_time, 0);
	EXPECT_EQ(info.boot_time, 1797918723LL * 1000000);
	int64 pageSize = sysconf(_SC_PAGESIZE);
	EXPECT_EQ(info.page_size, pageSize);
	// The file counts in units of 1024 bytes: with pages of 4096 bytes, 24680656 of them make
	// 6170164 pages.
	EXPECT_EQ(info.max_pages, 24680656LL * 1024 / pageSize);
	EXPECT_EQ(info.used_pages, (24680656LL - 18767584) * 1024 / pageSize);
	EXPECT_EQ(info.used_threads, 9);
	// The walk of the teams finds four. This count also takes in 301, a thread, and 4242, which
	// has ended.
	EXPECT_EQ(info.used_teams, 6); // every numeric directory of the recording
}

TEST(RecordedTree, CpusBeyondTheTableAreClamped)
{
	CTemporaryTree tree;
	tree.Copy("meminfo");
	tree.Copy("loadavg");
	// Each line after this total gives cpu N just N busy ticks and 5 idle ones. A slot's time thus
	// tells which processor it holds, and idle time counted by mistake would show.
	std::string stat = "cpu  1 1 1 1\n";
	for (int cpu = 0; cpu < B_MAX_CPU_COUNT + 76; cpu++)
		stat += "cpu" + std::to_string(cpu) + " " + std::to_string(cpu) + " 0 0 5\n";
	tree.Write("stat", stat);
	CInstalledTree installed(tree.Root());

	system_info info;
	ASSERT_EQ(get_system_info(&info), B_OK);
	EXPECT_EQ(info.cpu_count, B_MAX_CPU_COUNT);
	// The first processors are kept and the surplus is dropped; the last slot is not written over
	// by later ones.
	EXPECT_EQ(info.cpu_infos[B_MAX_CPU_COUNT - 1].active_time, ticks(B_MAX_CPU_COUNT - 1));
}

TEST(RecordedTree, SystemInfoFailsOnAMissingOrMalformedFile)
{
	// One file is broken at a time while the other two stay whole, so each is shown to be checked
	// by itself.
	for (const char* broken : {"stat", "meminfo", "loadavg"}) {
		CTemporaryTree tree;
		for (const char* file : {"stat", "meminfo", "loadavg"})
			tree.Copy(file);
		tree.Write(broken, "not what the kernel writes\n");
		CInstalledTree installed(tree.Root());
		system_info info;
		EXPECT_EQ(get_system_info(&info), B_BAD_DATA) << broken;
	}
	CTemporaryTree empty;
	CInstalledTree installed(empty.Root());
	system_info info;
	// A missing file and a malformed one are told apart: here there is not even a proc directory.
	EXPECT_EQ(get_system_info(&info), B_ENTRY_NOT_FOUND);
}

TEST(RecordedTree, TeamWalkSkipsThreadsAndVanishedProcesses)
{
	CInstalledTree tree(recorded_tree());
	std::vector<team_info> teams = all_teams();
	// 301 is a thread of 300 with a directory of its own; 4242 ended after
	// the listing and left no stat behind.
	std::vector<team_id> ids;
	for (const team_info& team : teams)
		ids.push_back(team.team);
	// This must stop the test on a mismatch, since the loop below uses the position of a team as
	// the index into expected.
	ASSERT_EQ(ids, (std::vector<team_id>{2, 77, 120, 300}));

	struct Expected {
		const char* args;
		int32 threads, areas, images;
	} expected[] = {
		{"[kthreadd]", 1, 0, 0},
		{"[sh]", 1, 0, 0}, // a zombie: no command line, no mappings
		{"sleep 1000", 1, 19, 4},
		{"./odd prog one two words", 2, 11, 4},
	};
	for (size_t i = 0; i < teams.size(); i++) {
		SCOPED_TRACE(teams[i].team);
		EXPECT_STREQ(teams[i].args, expected[i].args);
		EXPECT_EQ(teams[i].thread_count, expected[i].threads);
		EXPECT_EQ(teams[i].area_count, expected[i].areas);
		EXPECT_EQ(teams[i].image_count, expected[i].images);
	}
	EXPECT_EQ(teams[2].start_time, ticks(174183));
	// The parent is reported as recorded, though the tree has no directory for 24423.
	EXPECT_EQ(teams[2].parent, 24423);
}

TEST(RecordedTree, IdsThatAreNoTeamFailAsBadTeamIds)
{
	CInstalledTree tree(recorded_tree());
	// In turn: a thread that leads no group, a process without a stat file, an id without a
	// directory, and a negative number.
	for (team_id id : {301, 4242, 999, -3}) {
		SCOPED_TRACE(id);
		team_info info;
		EXPECT_EQ(get_team_info(id, &info), B_BAD_TEAM_ID);
		team_usage_info usage;
		EXPECT_EQ(get_team_usage_info(id, B_TEAM_USAGE_SELF, &usage), B_BAD_TEAM_ID);
		std::vector<thread_info> threads;
		EXPECT_EQ(walk(id, threads, get_next_thread_info), B_BAD_TEAM_ID);
		std::vector<area_info> areas;
		EXPECT_EQ(walk(id, areas, get_next_area_info), B_BAD_TEAM_ID);
		std::vector<image_info> images;
		EXPECT_EQ(walk(id, images, get_next_image_info), B_BAD_TEAM_ID);
		// 301 and 4242 have a cgroup file: a thread's, and an ended process's.
		char group[B_PATH_NAME_LENGTH];
		EXPECT_EQ(get_team_group(id, group, sizeof(group)), B_BAD_TEAM_ID);
	}
	thread_info thread;
	EXPECT_EQ(get_thread_info(999, &thread), B_BAD_THREAD_ID);
	EXPECT_EQ(get_thread_info(4242, &thread), B_BAD_THREAD_ID);
}

TEST(RecordedTree, ATeamsGroupIsItsUnifiedTreesLine)
{
	CInstalledTree tree(recorded_tree());
	char group[B_PATH_NAME_LENGTH];
	ASSERT_EQ(get_team_group(120, group, sizeof(group)), B_OK);
	EXPECT_STREQ(group, "/user.slice/user 1000.slice/app session");
	ASSERT_EQ(get_team_group(2, group, sizeof(group)), B_OK);
	EXPECT_STREQ(group, "/");
	// What the buffer cannot hold whole is not cut into another group's path.
	char small[8] = "x";
	// The buffer started out as "x", so the empty string checked next shows that the call clears
	// it on failure.
	EXPECT_EQ(get_team_group(300, small, sizeof(small)), B_BUFFER_OVERFLOW);
	EXPECT_STREQ(small, "");
	EXPECT_EQ(get_team_group(300, nullptr, 8), B_BAD_VALUE);
	EXPECT_EQ(get_team_group(300, group, 0), B_BAD_VALUE);
}

TEST(RecordedTree, ThreadsCarryTheirOwnNamesTeamsAndPreciseTimes)
{
	CInstalledTree tree(recorded_tree());
	std::vector<thread_info> threads;
	// B_BAD_VALUE is how a walk that has handed out every thread ends.
	ASSERT_EQ(walk(300, threads, get_next_thread_info), B_BAD_VALUE);
	ASSERT_EQ(threads.size(), 2u);
	EXPECT_EQ(threads[0].thread, 300);
	// The name itself holds a closing parenthesis, a newline and an opening one, so neither the
	// first parenthesis nor the end of a line may be taken for the end of the name in stat.
	EXPECT_STREQ(threads[0].name, "a) b\n(c");
	EXPECT_EQ(threads[1].thread, 301);
	EXPECT_STREQ(threads[1].name, "worker");
	EXPECT_EQ(threads[1].team, 300);
	EXPECT_EQ(threads[1].state, B_THREAD_ASLEEP);

	// By id alone, a thread that leads no group finds its team in status.
	thread_info thread;
	ASSERT_EQ(get_thread_info(301, &thread), B_OK);
	EXPECT_EQ(thread.team, 300);
	EXPECT_STREQ(thread.name, "worker");

	// 123456 us of runtime split 7:3 as stat's ticks are.
	ASSERT_EQ(get_thread_info(120, &thread), B_OK);
	EXPECT_EQ(thread.team, 120);
	// 123456 * 7 / 10 is 86419 after rounding down. Kernel time gets the remaining 37037, so the
	// two still add up to the runtime.
	EXPECT_EQ(thread.user_time, 86419);
	EXPECT_EQ(thread.kernel_time, 123456 - 86419);
	EXPECT_EQ(thread.priority, 10);

	// A kernel thread with no ticks yet: all of its runtime is kernel time.
	ASSERT_EQ(get_thread_info(2, &thread), B_OK);
	// With no ticks there is no ratio to split by, and dividing by their sum would divide by zero.
	EXPECT_EQ(thread.user_time, 0);
	EXPECT_EQ(thread.kernel_time, 8150);

	team_usage_info usage;
	ASSERT_EQ(get_team_usage_info(120, B_TEAM_USAGE_SELF, &usage), B_OK);
	// A team's usage comes from the ticks alone: 70000 microseconds at 100 ticks a second, against
	// the 86419 of its thread above.
	EXPECT_EQ(usage.user_time, ticks(7));
	EXPECT_EQ(usage.kernel_time, ticks(3));
}

TEST(RecordedTree, AThreadsCPUTimeIsItsRuntimeOrWithoutOneItsTicks)
{
	CInstalledTree tree(recorded_tree());
	struct Case {
		thread_id thread;
		status_t status;
		bigtime_t cpuTime;
	} cases[] = {
		{120, B_OK, 123456},
		{2, B_OK, 8150}, // a kernel thread
		{301, B_OK, 29}, // by id alone, not its group's leader
		{77, B_OK, ticks(7 + 3)}, // no schedstat: stat's ticks
		{999, B_BAD_THREAD_ID, 0},
		{4242, B_BAD_THREAD_ID, 0},
		{-3, B_BAD_THREAD_ID, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.thread);
		bigtime_t cpuTime = -1;
		ASSERT_EQ(get_thread_cpu_time(c.thread, &cpuTime), c.status);
		if (c.status == B_OK) {
			EXPECT_EQ(cpuTime, c.cpuTime);
			thread_info thread;
			ASSERT_EQ(get_thread_info(c.thread, &thread), B_OK);
			// Both calls must agree to the microsecond, so the split may lose nothing in rounding.
			EXPECT_EQ(thread.user_time + thread.kernel_time, cpuTime);
		}
	}
	EXPECT_EQ(get_thread_cpu_time(120, nullptr), B_BAD_VALUE);
}

TEST(RecordedTree, AreasComeFromSmapsWithTheirResidentSizes)
{
	CInstalledTree tree(recorded_tree());
	std::vector<area_info> areas;
	ASSERT_EQ(walk(120, areas, get_next_area_info), B_BAD_VALUE);
	ASSERT_EQ(areas.size(), 19u);
	// An area carries the last part of its file's path, whereas an image, in the next test,
	// carries the whole path.
	EXPECT_STREQ(areas[0].name, "sleep");
	EXPECT_EQ(areas[0].address, 0x556426a22000u);
	EXPECT_EQ(areas[0].size, 0x2000u);
	// 8 kB resident is 0x2000 bytes, so this area is wholly in memory.
	EXPECT_EQ(areas[0].ram_size, 8u * 1024);
	EXPECT_EQ(areas[0].protection, uint32(B_READ_AREA));
	EXPECT_EQ(areas[0].team, 120);
	EXPECT_STREQ(areas[5].name, "[heap]");
	EXPECT_STREQ(areas[6].name, "LC_CTYPE");
	EXPECT_STREQ(areas.back().name, "[stack]");

	// A kernel thread has no mappings, which is an ordinary empty walk and not an error.
	ASSERT_EQ(walk(2, areas, get_next_area_info), B_BAD_VALUE);
	EXPECT_TRUE(areas.empty());
}

TEST(RecordedTree, TheExecutableIsTheApplicationImage)
{
	CInstalledTree tree(recorded_tree());
	// A file mapped in several pieces is one image: the 19 areas of 120 give four. The mark of a
	// deleted file stays part of the name.
	struct Case {
		team_id team;
		std::vector<std::pair<image_type, std::string>> images;
	} cases[] = {
		{120,
			{{B_APP_IMAGE, "/usr/bin/sleep"},
				{B_LIBRARY_IMAGE, "/usr/lib/x86_64-linux-gnu/libc.so.6"},
				{B_SYSTEM_IMAGE, "[vdso]"},
				{B_LIBRARY_IMAGE, "/usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2"}}},
		{300,
			{{B_APP_IMAGE, "/usr/local/bin/odd prog"},
				{B_LIBRARY_IMAGE, "/usr/lib/x86_64-linux-gnu/libc.so.6"},
				{B_LIBRARY_IMAGE, "/usr/lib/libold.so (deleted)"}, {B_SYSTEM_IMAGE, "[vdso]"}}},
		{2, {}}, // a kernel thread
	};
	for (const Case& c : cases) {
		std::vector<image_info> images;
		ASSERT_EQ(walk(c.team, images, get_next_image_info), B_BAD_VALUE);
		std::vector<std::pair<image_type, std::string>> found;
		for (const image_info& image : images)
			found.emplace_back(image.type, image.name);
		EXPECT_EQ(found, c.images) << c.team;
	}

	// The file is known by device (fe:00) and inode, as stat(2) gives them.
	std::vector<image_info> images;
	ASSERT_EQ(walk(120, images, get_next_image_info), B_BAD_VALUE);
	// The major number sits above the eight bits of the minor one: 0xfe and 0x00 make 0xfe00.
	EXPECT_EQ(images[0].device, 0xfe00);
	EXPECT_EQ(images[0].node, 248056);
}

TEST(RecordedTree, MalformedFilesFailTheirTeamAndTheWalkGoesOn)
{
	CTemporaryTree tree;
	tree.Copy("120");
	tree.Copy("2");
	// The name is never closed, so nothing after it can be read.
	tree.Write("50/stat", "50 (broken");
	tree.Copy("300");
	// Both files are spoiled because they serve different calls: the counts and the images come
	// from maps, the areas from smaps.
	tree.Write("300/maps", "this is no mapping\n");
	tree.Write("300/smaps", "Rss: 4 kB\n");
	CInstalledTree installed(tree.Root());

	team_info info;
	EXPECT_EQ(get_team_info(50, &info), B_BAD_DATA);
	EXPECT_EQ(get_team_info(300, &info), B_BAD_DATA);
	std::vector<team_id> ids;
	for (const team_info& team : all_teams())
		ids.push_back(team.team);
	EXPECT_EQ(ids, (std::vector<team_id>{2, 120}));

	std::vector<area_info> areas;
	EXPECT_EQ(walk(300, areas, get_next_area_info), B_BAD_DATA);
	std::vector<image_info> images;
	EXPECT_EQ(walk(300, images, get_next_image_info), B_BAD_DATA);
	// Its record without the counts reads no maps.
	ASSERT_EQ(get_team_info_etc(300, &info, 0), B_OK);
	EXPECT_STREQ(info.args, "./odd prog one two words");
	EXPECT_EQ(info.thread_count, 2);
	// -1 stands for not counted, which 0 could not, as a kernel thread really has no areas.
	EXPECT_EQ(info.area_count, -1);
	EXPECT_EQ(info.image_count, -1);
	EXPECT_EQ(get_team_info_etc(300, &info, B_TEAM_INFO_COUNTS), B_BAD_DATA);
	ids.clear();
	int32 cookie = 0;
	while (get_next_team_info_etc(&cookie, &info, 0) == B_OK)
		ids.push_back(info.team);
	// 300 is back because its maps are not read, while 50 is still left out for its broken stat.
	EXPECT_EQ(ids, (std::vector<team_id>{2, 120, 300}));
	// The threads of 300 are still there to be walked.
	std::vector<thread_info> threads;
	EXPECT_EQ(walk(300, threads, get_next_thread_info), B_BAD_VALUE);
	EXPECT_EQ(threads.size(), 2u);
}

// A server that reads every user's processes keeps their arguments to itself:
// the records carry the program's name, and a kernel thread's as it was.
TEST(RecordedTree, PrivateArgumentsLeaveTheProgramsNameAlone)
{
	// The text is cut at the first space before the directory is dropped; the other way round, the
	// last slash of the first case would be the one in /srv/job.py. Brackets exempt a name only
	// when they enclose all of it, so the slash in kworker/0 survives but the words after [fake]
	// do not.
	const struct {
		const char* args;
		const char* kept;
	} cases[] = {
		{"/usr/bin/python3 /srv/job.py --token=s3cret", "python3"},
		{"./odd prog one two words", "odd"},
		{"postgres: alice sales 10.0.0.7(5432) idle", "postgres:"},
		{"[kworker/0:1-events]", "[kworker/0:1-events]"},
		{"[fake] s3cret", "[fake]"},
		{"sleep", "sleep"},
		{"", ""},
	};
	keep_arguments_private(true);
	for (const auto& test : cases) {
		team_info info{};
		// The record starts zeroed and its last byte is left alone, so the text is terminated at
		// any length.
		strncpy(info.args, test.args, sizeof(info.args) - 1);
		apply_private_arguments(info);
		EXPECT_STREQ(info.args, test.kept) << test.args;
	}
	// Every record the kits give, by id and by walk.
	CInstalledTree tree(recorded_tree());
	team_info info;
	EXPECT_EQ(get_team_info(300, &info), B_OK);
	EXPECT_STREQ(info.args, "odd");
	std::vector<std::string> walked;
	for (const team_info& team : all_teams())
		walked.emplace_back(team.args);
	EXPECT_EQ(walked, (std::vector<std::string>{"[kthreadd]", "[sh]", "sleep", "odd"}));
	// The switch would otherwise stay on for later tests. The checks since it was turned on are
	// all EXPECT, so a failing one still gets here.
	keep_arguments_private(false);
	EXPECT_EQ(get_team_info(300, &info), B_OK);
	EXPECT_STREQ(info.args, "./odd prog one two words");
}

} // namespace
} // namespace vantora
