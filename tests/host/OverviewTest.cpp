// The live overview over the real add-on and a scripted system: what it
// shows, and that it samples no more than it shows.
#include <host/CounterTree.h>
#include <host/Overview.h>
#include <host/Sampler.h>

#include <support/ScriptedSystemSource.h>
#include <support/TestSystemInfo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using vantora::host::COverview;
using vantora::host::OverviewFrame;

// Runs a real overview over a scripted machine and checks both the figures in its frames and how
// many system calls a tick costs. The fixture scripts two CPUs, three teams and one volume, then
// loads the counter tree and builds the overview on it. A test calls Start to take the first CPU
// readings, changes the script, and calls TickAt, which moves the fake clock and returns a frame.
// Where the cost matters, the source's call counts are cleared right before the tick in question.
const bigtime_t kSecond = 1000000;

class OverviewTest : public testing::Test {
protected:
	void SetUp() override
	{
		// This script lives outside the fixture, so a failure set by an earlier test would carry
		// over without the reset.
		vantora::test::system_info_script() = {};
		fSource->SetCPUs({1000, 1000});
		fSource->System().used_pages = 1000;
		fSource->System().max_pages = 4000;
		// The teams below get 1 + 4 + 2 threads, yet the first test expects 3: the frame's thread
		// count comes from this system figure, not from adding up the teams.
		fSource->System().used_threads = 3;
		AddTeam(10, "editor", 1, 4096);
		AddTeam(20, "compiler", 4, 8192);
		AddTeam(30, "daemon", 2, 1024);
		// 1 GiB with 256 MiB free, so 768 MiB or 75 % counts as used.
		fSource->AddVolume(1, "Data", off_t(1) << 30, off_t(1) << 28);

		std::vector<std::string> problems;
		// A fatal failure here keeps the test body from running, so no test meets an overview
		// built on a tree that did not load.
		ASSERT_TRUE(fTree.Load(problems));
		fOverview = std::make_unique<COverview>(fTree, fSampler);
	}

	void AddTeam(team_id id, const char* args, int threads, uint64 kilobytes)
	{
		// User and kernel time start above zero, so a share has to come from the difference
		// between two readings.
		fSource->AddTeam(id, args).usage = {1000, 1000};
		// Thread ids derive from the team id, so they do not clash: team 20 gets 2000 to 2003.
		for (int i = 0; i < threads; i++)
			fSource->AddThread(id, id * 100 + i, "worker");
		fSource->Team(id)->residentBytes = kilobytes * 1024;
	}

	// Adds CPU time to a team, microseconds of user time.
	void Run(team_id id, bigtime_t microseconds)
	{
		fSource->Team(id)->usage.user_time += microseconds;
	}

	// Sets only the row limit. The sort stays at the query's default, which the tests expect to
	// put the busiest team first.
	OverviewFrame TickAt(bigtime_t when, size_t shown)
	{
		vantora::host::OverviewQuery query;
		query.shown = shown;
		return TickAt(when, query);
	}

	OverviewFrame TickAt(bigtime_t when, const vantora::host::OverviewQuery& query)
	{
		// The sampler's clock returns fNow, so it has to move before Tick asks for the time.
		fNow = when;
		return fOverview->Tick(query);
	}

	// Declared first, so the scripted source is in place before the tree and the sampler are built
	// and goes only after them. The overview comes last because it works on both.
	vantora::test::CScopedScriptedSource fSource;
	vantora::host::CCounterTree fTree;
	bigtime_t fNow = 0;
	vantora::host::CSampler fSampler{[this] { return fNow; }};
	std::unique_ptr<COverview> fOverview;
};

TEST_F(OverviewTest, ShowsTheSystemAndTheBusiestTeamsFirst)
{
	fOverview->Start();
	// The source holds running totals, so the starting 1000 is added again: the CPUs gain 500 ms
	// and 250 ms in one second, which is 50 % and 25 %.
	fSource->SetCPUs({1000 + kSecond / 2, 1000 + kSecond / 4});
	// 2 CPUs: 600 ms of one team in a second is 30 % of the machine.
	Run(20, 600000);
	Run(10, 200000);
	OverviewFrame frame = TickAt(kSecond, 2);

	ASSERT_EQ(frame.cpus.size(), 2u);
	EXPECT_EQ(frame.cpus[0].name, "CPU 1");
	// An absent figure becomes -1 and fails the comparison, instead of being read while empty.
	EXPECT_NEAR(frame.cpus[0].percent.value_or(-1), 50.0, 1e-6);
	EXPECT_NEAR(frame.cpus[1].percent.value_or(-1), 25.0, 1e-6);
	EXPECT_NEAR(frame.averagePercent.value_or(-1), 37.5, 1e-6);
	EXPECT_DOUBLE_EQ(frame.memoryUsedBytes.value_or(-1), 1000.0 * 4096);
	EXPECT_DOUBLE_EQ(frame.memoryTotalBytes.value_or(-1), 4000.0 * 4096);
	EXPECT_DOUBLE_EQ(frame.threadCount.value_or(-1), 3);
	EXPECT_DOUBLE_EQ(frame.teamCount.value_or(-1), 3);
	ASSERT_EQ(frame.volumes.size(), 1u);
	EXPECT_EQ(frame.volumes[0].name, "Data");
	EXPECT_DOUBLE_EQ(frame.volumes[0].usedBytes.value_or(-1), 768.0 * 1048576);
	EXPECT_DOUBLE_EQ(frame.volumes[0].capacityBytes.value_or(-1), 1024.0 * 1048576);
	EXPECT_NEAR(frame.volumes[0].usedPercent.value_or(-1), 75.0, 1e-4);

	// All three teams had to be measured to find the two busiest; the limit cuts only the rows.
	EXPECT_EQ(frame.teamsSampled, 3u);
	ASSERT_EQ(frame.teams.size(), 2u);
	EXPECT_EQ(frame.teams[0].id, 20);
	EXPECT_EQ(frame.teams[0].name, "compiler");
	EXPECT_NEAR(frame.teams[0].cpuPercent.value_or(-1), 30.0, 1e-6);
	EXPECT_DOUBLE_EQ(frame.teams[0].memoryBytes.value_or(-1), 8192.0 * 1024);
	EXPECT_DOUBLE_EQ(frame.teams[0].threads.value_or(-1), 4);
	EXPECT_EQ(frame.teams[1].id, 10);
	EXPECT_NEAR(frame.teams[1].cpuPercent.value_or(-1), 10.0, 1e-6);
}

TEST_F(OverviewTest, ReadsEveryTeamsCPUOnceButMemoryAndThreadsOnlyOfTheShownTeams)
{
	fOverview->Start();
	Run(30, 100000);
	// Start makes calls of its own; clearing them leaves just those of the one tick below.
	fSource->calls.clear();
	OverviewFrame frame = TickAt(kSecond, 1);
	ASSERT_EQ(frame.teams.size(), 1u);
	EXPECT_EQ(frame.teams[0].id, 30);
	EXPECT_EQ(fSource->calls["GetTeamUsage"], 3);
	EXPECT_EQ(fSource->calls["GetTeamMemory"], 1);
	EXPECT_EQ(fSource->calls["ListAreas"], 0);
	// The team count did not change: no team is listed or named again.
	EXPECT_EQ(fSource->calls["ListTeams"], 0);
	EXPECT_EQ(fSource->calls["ListImages"], 0);
}

// Sorts the ids, so a test can ask which teams are shown without depending on how idle teams are
// ordered among themselves.
std::vector<team_id> shown_ids(const OverviewFrame& frame)
{
	std::vector<team_id> shown;
	for (const auto& team : frame.teams)
		shown.push_back(team.id);
	std::sort(shown.begin(), shown.end());
	return shown;
}

TEST_F(OverviewTest, DropsTeamsThatWentAtOnceAndFindsTeamsThatCameWithinSeconds)
{
	fOverview->Start();
	TickAt(kSecond, 10);

	// One team ends and another starts between two ticks: the count stays,
	// but the ended team's silence tells that one came.
	fSource->RemoveTeam(10);
	AddTeam(40, "newcomer", 1, 2048);
	EXPECT_EQ(shown_ids(TickAt(2 * kSecond, 10)), (std::vector<team_id>{20, 30}));
	// The teams were gathered at the start; the next gathering waits
	// three seconds from there.
	EXPECT_EQ(shown_ids(TickAt(3 * kSecond, 10)), (std::vector<team_id>{20, 30, 40}));
	// Team 40 was first read at 3 s, so its 400 ms fall in the one second up to the next tick: 400
	// of 2000 ms on two CPUs, 20 %.
	Run(40, 400000);
	OverviewFrame measured = TickAt(4 * kSecond, 10);
	ASSERT_FALSE(measured.teams.empty());
	EXPECT_EQ(measured.teams[0].id, 40);
	EXPECT_NEAR(measured.teams[0].cpuPercent.value_or(-1), 20.0, 1e-6);

	AddTeam(50, "another", 1, 1024);
	// The last gathering was at 3 s, so at 5 s team 50 is still unknown; at 6 s the three seconds
	// are over and it is counted.
	EXPECT_EQ(TickAt(5 * kSecond, 10).teamsSampled, 3u);
	fSource->calls.clear();
	EXPECT_EQ(TickAt(6 * kSecond, 10).teamsSampled, 4u);
	EXPECT_EQ(fSource->calls["ListTeams"], 1);
	// Nothing new: no gathering, however long it has been.
	fSource->calls.clear();
	TickAt(20 * kSecond, 10);
	EXPECT_EQ(fSource->calls["ListTeams"], 0);
}

TEST_F(OverviewTest, AnUnreadableSystemLeavesEveryFigureOpen)
{
	fOverview->Start();
	// Fails only after Start, so the teams are already known and have a first reading.
	vantora::test::system_info_script().failWith = B_IO_ERROR;
	OverviewFrame frame = TickAt(kSecond, 3);
	EXPECT_FALSE(frame.averagePercent);
	EXPECT_FALSE(frame.memoryUsedBytes);
	EXPECT_FALSE(frame.memoryTotalBytes);
	// Silent, but not taken for ended.
	ASSERT_EQ(frame.teams.size(), 3u);
	for (const auto& team : frame.teams)
		EXPECT_FALSE(team.cpuPercent);
	// The script outlives this test, and the fixture has no TearDown to restore it.
	vantora::test::system_info_script() = {};
}

} // namespace
