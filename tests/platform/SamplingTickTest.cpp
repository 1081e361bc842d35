// What a sampling tick lets the kits answer from what it already read, and
// how a thread asked for by its id alone finds its team.
#include "tests/platform/ProcTree.h"

#include "tests/support/ScriptedSystemSource.h"

#include "platform/internal/SystemSource.h"
#include <OS.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vantora {
namespace {

using test::CInstalledTree;
using test::CScopedScriptedSource;
using test::CTemporaryTree;

// Ticks begun in a test end with it, so that no other test is answered
// from them.
class SamplingTick : public testing::Test {
protected:
	void TearDown() override { end_sampling_ticks(); }
};

team_info team_record(team_id team)
{
	team_info info{};
	EXPECT_EQ(get_team_info(team, &info), B_OK);
	return info;
}

TEST_F(SamplingTick, RepeatedQueriesOfATeamReadOncePerTickAndAlwaysOutsideOne)
{
	CScopedScriptedSource source;
	source->AddTeam(10).info.thread_count = 3;
	source->AddTeam(11);
	team_info info;
	team_usage_info usage;

	// Before any tick, every query reaches the source.
	for (int i = 0; i < 2; i++) {
		EXPECT_EQ(get_team_info(10, &info), B_OK);
		EXPECT_EQ(get_team_usage_info(10, B_TEAM_USAGE_SELF, &usage), B_OK);
	}
	EXPECT_EQ(source->calls["GetTeamInfo"], 2);
	EXPECT_EQ(source->calls["GetTeamUsage"], 2);

	source->calls.clear();
	begin_sampling_tick();
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(team_record(10).thread_count, 3);
		team_record(11);
		EXPECT_EQ(get_team_usage_info(10, B_TEAM_USAGE_SELF, &usage), B_OK);
		// A team that is not there is not asked for twice either.
		EXPECT_EQ(get_team_info(12, &info), B_BAD_TEAM_ID);
	}
	EXPECT_EQ(source->calls["GetTeamInfo"], 3); // 10, 11 and 12
	EXPECT_EQ(source->calls["GetTeamUsage"], 1);

	source->calls.clear();
	end_sampling_ticks();
	team_record(10);
	team_record(10);
	EXPECT_EQ(source->calls["GetTeamInfo"], 2);
}

TEST_F(SamplingTick, AWalkOfTheTeamsAnswersTheTicksLaterQuestionsOfEachTeam)
{
	CScopedScriptedSource source;
	source->AddTeam(10, "editor");
	source->AddTeam(11, "daemon");
	begin_sampling_tick();
	int32 cookie = 0;
	team_info info;
	std::vector<team_id> walked;
	while (get_next_team_info(&cookie, &info) == B_OK)
		walked.push_back(info.team);
	ASSERT_EQ(walked, (std::vector<team_id>{10, 11}));
	EXPECT_STREQ(team_record(10).args, "editor");
	EXPECT_STREQ(team_record(11).args, "daemon");
	EXPECT_EQ(source->calls["GetTeamInfo"], 2);
}

// What a tick learned is written over by later ticks, never handed to
// them: a team not asked for in one tick is read afresh in the next.
TEST_F(SamplingTick, AnAnswerOfAnEarlierTickIsNeverGiven)
{
	CScopedScriptedSource source;
	source->AddTeam(10).usage = {100, 0};
	source->AddTeam(11);
	team_usage_info usage;
	begin_sampling_tick();
	ASSERT_EQ(get_team_usage_info(10, B_TEAM_USAGE_SELF, &usage), B_OK);
	begin_sampling_tick();
	ASSERT_EQ(get_team_usage_info(11, B_TEAM_USAGE_SELF, &usage), B_OK);
	source->Team(10)->usage.user_time = 500;
	begin_sampling_tick();
	ASSERT_EQ(get_team_usage_info(10, B_TEAM_USAGE_SELF, &usage), B_OK);
	EXPECT_EQ(usage.user_time, 500);
	source->RemoveTeam(10);
	EXPECT_EQ(get_team_usage_info(10, B_TEAM_USAGE_SELF, &usage), B_OK); // this tick's answer
	begin_sampling_tick();
	EXPECT_EQ(get_team_usage_info(10, B_TEAM_USAGE_SELF, &usage), B_BAD_TEAM_ID);
	EXPECT_EQ(source->calls["GetTeamUsage"], 4);
}

// A record asked for without its counts answers no one who asks for them,
// and one with them answers both.
TEST_F(SamplingTick, ARecordWithoutCountsIsKeptApartFromTheWholeOne)
{
	CScopedScriptedSource source;
	source->AddTeam(10, "editor").info.area_count = 7;
	source->AddTeam(11, "daemon");
	begin_sampling_tick();
	team_info info;
	ASSERT_EQ(get_team_info_etc(10, &info, 0), B_OK);
	EXPECT_EQ(info.area_count, -1);
	EXPECT_EQ(team_record(10).area_count, 7);
	ASSERT_EQ(get_team_info_etc(11, &info, B_TEAM_INFO_COUNTS), B_OK);
	ASSERT_EQ(get_team_info_etc(11, &info, 0), B_OK);
	EXPECT_STREQ(info.args, "daemon");
	EXPECT_EQ(info.area_count, -1);
	EXPECT_EQ(source->calls["GetTeamInfoWithoutCounts"], 1);
	EXPECT_EQ(source->calls["GetTeamInfo"], 2);

	int32 cookie = 0;
	std::vector<team_id> walked;
	while (get_next_team_info_etc(&cookie, &info, 0) == B_OK)
		walked.push_back(info.team);
	EXPECT_EQ(walked, (std::vector<team_id>{10, 11}));
	EXPECT_EQ(source->calls["GetTeamInfo"], 2);
}

// A host names each thread a walk has just handed it.
TEST_F(SamplingTick, AWalkOfAThreadsTeamAnswersTheTicksLaterQuestionsOfTheThread)
{
	CScopedScriptedSource source;
	source->AddThread(10, 20, "main");
	source->AddThread(10, 21, "worker");
	begin_sampling_tick();
	int32 cookie = 0;
	thread_info thread;
	while (get_next_thread_info(10, &cookie, &thread) == B_OK) { }
	source->RemoveThread(21);
	ASSERT_EQ(get_thread_info(21, &thread), B_OK);
	EXPECT_STREQ(thread.name, "worker");
	ASSERT_EQ(get_thread_info(20, &thread), B_OK);
	EXPECT_EQ(source->calls["GetThreadInfo"], 2);

	begin_sampling_tick();
	EXPECT_EQ(get_thread_info(21, &thread), B_BAD_THREAD_ID);
}

TEST_F(SamplingTick, ANewTickReadsAfreshAndATeamThatEndedIsGone)
{
	CScopedScriptedSource source;
	source->AddTeam(10).usage.user_time = 100;
	source->AddTeam(11);
	begin_sampling_tick();
	team_usage_info usage;
	ASSERT_EQ(get_team_usage_info(10, B_TEAM_USAGE_SELF, &usage), B_OK);
	team_record(11);

	source->Team(10)->usage.user_time = 250;
	source->RemoveTeam(11);
	// The tick's answers describe the system at the tick.
	ASSERT_EQ(get_team_usage_info(10, B_TEAM_USAGE_SELF, &usage), B_OK);
	EXPECT_EQ(usage.user_time, 100);

	begin_sampling_tick();
	ASSERT_EQ(get_team_usage_info(10, B_TEAM_USAGE_SELF, &usage), B_OK);
	EXPECT_EQ(usage.user_time, 250);
	team_info info;
	EXPECT_EQ(get_team_info(11, &info), B_BAD_TEAM_ID);
}

TEST_F(SamplingTick, ASourceInstalledWithinATickIsAskedItself)
{
	CScopedScriptedSource first;
	first->AddTeam(10).info.thread_count = 1;
	begin_sampling_tick();
	team_record(10);
	CScopedScriptedSource second;
	second->AddTeam(10).info.thread_count = 2;
	EXPECT_EQ(team_record(10).thread_count, 2);
}

// 300 leads a group of two threads (300 and 301) in the recorded tree.
class TickTree : public SamplingTick {
protected:
	TickTree()
	{
		fTree.Copy("300");
		fTree.Copy("301");
	}

	CTemporaryTree fTree;
};

TEST_F(TickTree, WithinATickOneStatAndOneMapsGiveTheTeamsRecordAndSmapsIsNotRead)
{
	CInstalledTree installed(fTree.Root());
	std::string stat = "300 (a) b\n(c) S 1 1 1 0 -1 4194304 0 0 0 0 7 3 0 0 20 0 2 0 170809";
	std::string later = "300 (x) S 1 1 1 0 -1 4194304 0 0 0 0 9 9 0 0 20 0 5 0 170809";
	fTree.Write("300/stat", stat);
	team_info outside = team_record(300);
	fTree.Write("300/smaps", "this is no mapping\n");
	fTree.Write("300/statm", "2436 1330 1088 28 0 212 0\n");

	begin_sampling_tick();
	team_usage_info first;
	ASSERT_EQ(get_team_usage_info(300, B_TEAM_USAGE_SELF, &first), B_OK);
	int32 cookie = 0;
	image_info image;
	ASSERT_EQ(get_next_image_info(300, &cookie, &image), B_OK);
	// Were they read again, the record would show 5 threads and fail on
	// maps.
	fTree.Write("300/stat", later);
	fTree.Write("300/maps", "this is no mapping\n");
	team_info info = team_record(300);
	EXPECT_EQ(info.thread_count, 2);
	EXPECT_EQ(info.area_count, outside.area_count);
	EXPECT_EQ(info.image_count, outside.image_count);
	EXPECT_STREQ(info.args, outside.args);
	team_memory_info memory;
	ASSERT_EQ(get_team_memory_info(300, &memory), B_OK);
	EXPECT_EQ(memory.resident_size, 1330u * static_cast<uint64>(getpagesize()));
	// Only a walk of areas reads smaps.
	ssize_t areaCookie = 0;
	area_info area;
	EXPECT_EQ(get_next_area_info(300, &areaCookie, &area), B_BAD_DATA);

	begin_sampling_tick();
	EXPECT_EQ(get_team_info(300, &info), B_BAD_DATA);
	team_usage_info next;
	ASSERT_EQ(get_team_usage_info(300, B_TEAM_USAGE_SELF, &next), B_OK);
	EXPECT_GT(next.kernel_time, first.kernel_time);
}

TEST_F(TickTree, NamingATeamRightAfterItsRecordReadsItsMapsOnceATick)
{
	CInstalledTree installed(fTree.Root());
	std::vector<image_info> outside;
	int32 cookie = 0;
	image_info image;
	while (get_next_image_info(300, &cookie, &image) == B_OK)
		outside.push_back(image);

	begin_sampling_tick();
	team_record(300);
	fTree.Write("300/maps", "this is no mapping\n");
	cookie = 0;
	size_t found = 0;
	for (; get_next_image_info(300, &cookie, &image) == B_OK; found++) {
		ASSERT_LT(found, outside.size());
		EXPECT_STREQ(image.name, outside[found].name);
	}
	EXPECT_EQ(found, outside.size());
	// Naming it again (by each of its values) walks what the tick listed;
	// the next tick reads the file again.
	cookie = 0;
	found = 0;
	while (get_next_image_info(300, &cookie, &image) == B_OK)
		found++;
	EXPECT_EQ(found, outside.size());
	begin_sampling_tick();
	cookie = 0;
	EXPECT_EQ(get_next_image_info(300, &cookie, &image), B_BAD_DATA);
}

// The snapshot's listing of /proc is the one the tick's walk of the teams
// goes through: a team that came after the snapshot waits for the next
// tick, and /proc is listed once.
TEST_F(TickTree, ATickListsTheTeamsOnceForItsSnapshotAndItsWalk)
{
	for (const char* file : {"stat", "meminfo", "loadavg"})
		fTree.Copy(file);
	CInstalledTree installed(fTree.Root());
	auto walk = [] {
		std::vector<team_id> teams;
		int32 cookie = 0;
		team_info info;
		while (get_next_team_info(&cookie, &info) == B_OK)
			teams.push_back(info.team);
		return teams;
	};

	begin_sampling_tick();
	system_info system;
	ASSERT_EQ(get_system_info(&system), B_OK);
	std::filesystem::path proc = std::filesystem::path(fTree.Root()) / "proc";
	std::filesystem::copy(proc / "300", proc / "302",
		std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
	std::string stat = "302 (late) S 1 1 1 0 -1 4194304 0 0 0 0 7 3 0 0 20 0 1 0 170900";
	fTree.Write("302/stat", stat);
	EXPECT_EQ(walk(), (std::vector<team_id>{300}));

	begin_sampling_tick();
	EXPECT_EQ(walk(), (std::vector<team_id>{300, 302}));
	ASSERT_EQ(get_system_info(&system), B_OK);
	EXPECT_EQ(system.used_teams, 3); // 301's directory is listed too
}

TEST_F(TickTree, AThreadByItsIdAloneIsLookedForInTheTeamItWasSeenIn)
{
	// Without its status, a thread that leads no group has no known team
	// until a walk of its team has met it.
	std::filesystem::remove(std::filesystem::path(fTree.Root()) / "proc/301/task/301/status");
	CInstalledTree installed(fTree.Root());
	thread_info thread;
	EXPECT_NE(get_thread_info(301, &thread), B_OK);

	int32 cookie = 0;
	while (get_next_thread_info(300, &cookie, &thread) == B_OK) { }
	ASSERT_EQ(get_thread_info(301, &thread), B_OK);
	EXPECT_EQ(thread.team, 300);
	EXPECT_STREQ(thread.name, "worker");
}

TEST_F(TickTree, AThreadNoLongerWhereItWasSeenIsFoundAfresh)
{
	CInstalledTree installed(fTree.Root());
	int32 cookie = 0;
	thread_info thread;
	while (get_next_thread_info(300, &cookie, &thread) == B_OK) { }

	// 301 ended, and its id went to a thread of 500.
	std::filesystem::remove_all(std::filesystem::path(fTree.Root()) / "proc/300/task/301");
	fTree.Write("301/task/301/status", "Name:\tnew\nTgid:\t500\nPid:\t301\n");
	ASSERT_EQ(get_thread_info(301, &thread), B_OK);
	EXPECT_EQ(thread.team, 500);

	std::filesystem::remove_all(std::filesystem::path(fTree.Root()) / "proc/301");
	EXPECT_EQ(get_thread_info(301, &thread), B_BAD_THREAD_ID);
}

} // namespace
} // namespace vantora
