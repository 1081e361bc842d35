// The live overview over the real add-on and a scripted system: what it
// shows, and that it samples no more than it shows.
#include "host/overview/Overview.h"
#include "host/core/CounterTree.h"
#include "host/core/Sampler.h"

#include "tests/support/ScriptedSystemSource.h"
#include "tests/support/TestSystemInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using vantora::host::COverview;
using vantora::host::OverviewFrame;

const bigtime_t kSecond = 1000000;

class OverviewTest : public testing::Test {
protected:
	void SetUp() override
	{
		vantora::test::system_info_script() = {};
		fSource->SetCPUs({1000, 1000});
		fSource->System().used_pages = 1000;
		fSource->System().max_pages = 4000;
		fSource->System().used_threads = 3;
		AddTeam(10, "editor", 1, 4096);
		AddTeam(20, "compiler", 4, 8192);
		AddTeam(30, "daemon", 2, 1024);
		fSource->AddVolume(1, "Data", off_t(1) << 30, off_t(1) << 28);

		std::vector<std::string> problems;
		ASSERT_TRUE(fTree.Load(problems));
		fOverview = std::make_unique<COverview>(fTree, fSampler);
	}

	void AddTeam(team_id id, const char* args, int threads, uint64 kilobytes)
	{
		fSource->AddTeam(id, args).usage = {1000, 1000};
		for (int i = 0; i < threads; i++)
			fSource->AddThread(id, id * 100 + i, "worker");
		fSource->Team(id)->residentBytes = kilobytes * 1024;
	}

	// Adds CPU time to a team, microseconds of user time.
	void Run(team_id id, bigtime_t microseconds)
	{
		fSource->Team(id)->usage.user_time += microseconds;
	}

	OverviewFrame TickAt(bigtime_t when, size_t shown)
	{
		vantora::host::OverviewQuery query;
		query.shown = shown;
		return TickAt(when, query);
	}

	OverviewFrame TickAt(bigtime_t when, const vantora::host::OverviewQuery& query)
	{
		fNow = when;
		return fOverview->Tick(query);
	}

	vantora::test::CScopedScriptedSource fSource;
	vantora::host::CCounterTree fTree;
	bigtime_t fNow = 0;
	vantora::host::CSampler fSampler{[this] { return fNow; }};
	std::unique_ptr<COverview> fOverview;
};

TEST_F(OverviewTest, ShowsTheSystemAndTheBusiestTeamsFirst)
{
	fOverview->Start();
	fSource->SetCPUs({1000 + kSecond / 2, 1000 + kSecond / 4});
	// 2 CPUs: 600 ms of one team in a second is 30 % of the machine.
	Run(20, 600000);
	Run(10, 200000);
	OverviewFrame frame = TickAt(kSecond, 2);

	ASSERT_EQ(frame.cpus.size(), 2u);
	EXPECT_EQ(frame.cpus[0].name, "CPU 1");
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
	Run(40, 400000);
	OverviewFrame measured = TickAt(4 * kSecond, 10);
	ASSERT_FALSE(measured.teams.empty());
	EXPECT_EQ(measured.teams[0].id, 40);
	EXPECT_NEAR(measured.teams[0].cpuPercent.value_or(-1), 20.0, 1e-6);

	AddTeam(50, "another", 1, 1024);
	EXPECT_EQ(TickAt(5 * kSecond, 10).teamsSampled, 3u);
	fSource->calls.clear();
	EXPECT_EQ(TickAt(6 * kSecond, 10).teamsSampled, 4u);
	EXPECT_EQ(fSource->calls["ListTeams"], 1);
	// Nothing new: no gathering, however long it has been.
	fSource->calls.clear();
	TickAt(20 * kSecond, 10);
	EXPECT_EQ(fSource->calls["ListTeams"], 0);
}

std::vector<team_id> ids_in_order(const OverviewFrame& frame)
{
	std::vector<team_id> ids;
	for (const auto& team : frame.teams)
		ids.push_back(team.id);
	return ids;
}

TEST_F(OverviewTest, SortsAndFiltersSampleOnlyTheKeyTheyNeed)
{
	using vantora::host::OverviewQuery;
	using vantora::host::OverviewSort;
	fSource->AddImage(10, B_APP_IMAGE, "/bin/editor-bin");
	fSource->Team(10)->info.uid = 12345;
	fSource->Team(20)->info.uid = 0;
	fSource->Team(30)->info.uid = 12345;
	fSource->AddThread(20, 20, "compiler").state = B_THREAD_WAITING;
	fOverview->Start();
	Run(30, 300000);
	Run(10, 100000);

	struct Case {
		const char* what;
		OverviewQuery query;
		std::vector<team_id> order;
		int memoryReads; // memory is sampled for these teams
		int usageReads; // and CPU time for these
		size_t matching;
	};
	auto query = [](OverviewSort sort, bool reversed, size_t shown = 3) {
		OverviewQuery query;
		query.sort = sort;
		query.reversed = reversed;
		query.shown = shown;
		return query;
	};
	auto filtered = [&](const char* name, bool commandLine, const char* user) {
		OverviewQuery filter = query(OverviewSort::kCPU, false);
		filter.nameFilter = name;
		filter.matchCommandLine = commandLine;
		filter.user = user;
		return filter;
	};
	const Case cases[] = {
		{"CPU", query(OverviewSort::kCPU, false, 1), {30}, 1, 3, 3},
		{"CPU reversed", query(OverviewSort::kCPU, true), {20, 10, 30}, 3, 3, 3},
		{"memory", query(OverviewSort::kMemory, false, 1), {20}, 3, 1, 3},
		{"memory reversed", query(OverviewSort::kMemory, true), {30, 10, 20}, 3, 3, 3},
		{"threads", query(OverviewSort::kThreads, false, 1), {20}, 1, 1, 3},
		{"id reversed", query(OverviewSort::kId, true), {30, 20, 10}, 3, 3, 3},
		{"id", query(OverviewSort::kId, false, 1), {10}, 1, 1, 3},
		{"name", query(OverviewSort::kName, false), {20, 30, 10}, 3, 3, 3},
		{"name holds", filtered("d", false, ""), {30, 10}, 2, 2, 2},
		{"command line holds", filtered("editor", true, ""), {10}, 1, 1, 1},
		{"name does not hold the command line", filtered("editor-bin", true, ""), {}, 0, 0, 0},
		{"user by name", filtered("", false, "root"), {20}, 1, 1, 1},
		{"user by uid", filtered("", false, "12345"), {30, 10}, 2, 2, 2},
	};
	bigtime_t when = kSecond;
	for (const Case& c : cases) {
		fSource->calls.clear();
		OverviewFrame frame = TickAt(when, c.query);
		when += kSecond / 10;
		EXPECT_EQ(ids_in_order(frame), c.order) << c.what;
		EXPECT_EQ(fSource->calls["GetTeamMemory"], c.memoryReads) << c.what;
		EXPECT_EQ(fSource->calls["GetTeamUsage"], c.usageReads) << c.what;
		for (const auto& team : frame.teams)
			EXPECT_TRUE(team.cpuPercent.has_value()) << c.what << " " << team.id;
		EXPECT_EQ(frame.teamsMatching, c.matching) << c.what;
		if (!frame.teams.empty() && frame.teams[0].id == 20) {
			EXPECT_EQ(frame.teams[0].state, 'D') << c.what;
			EXPECT_EQ(frame.teams[0].user, "root") << c.what;
		}
		Run(30, 30000);
		Run(10, 10000);
	}
}

TEST_F(OverviewTest, ATeamShownByAnotherKeyTakesItsShareSinceItWasLastRead)
{
	vantora::host::OverviewQuery byId;
	byId.sort = vantora::host::OverviewSort::kId;
	byId.shown = 1;
	fOverview->Start();
	TickAt(kSecond, byId);
	// Team 20, read last at the start and not shown since, works 600 ms:
	// over the 4 s of 2 CPUs until it is shown at last, 7.5 %.
	Run(20, 600000);
	TickAt(2 * kSecond, byId);
	TickAt(3 * kSecond, byId);
	fSource->RemoveTeam(10);
	OverviewFrame frame = TickAt(4 * kSecond, byId);
	// The ended team is passed over in the same tick.
	ASSERT_EQ(ids_in_order(frame), (std::vector<team_id>{20}));
	EXPECT_NEAR(frame.teams[0].cpuPercent.value_or(-1), 7.5, 1e-6);
}

TEST_F(OverviewTest, VolumesMountedOrUnmountedAfterTheStartAreFound)
{
	fOverview->Start();
	EXPECT_EQ(TickAt(kSecond, 3).volumes.size(), 1u);
	fSource->AddVolume(2, "Backup\033[2J", off_t(1) << 30, off_t(1) << 29);
	OverviewFrame later = TickAt(3 * kSecond, 3);
	ASSERT_EQ(later.volumes.size(), 2u);
	EXPECT_EQ(later.volumes[1].name, "Backup\033[2J");
	EXPECT_NEAR(later.volumes[1].usedPercent.value_or(-1), 50, 1e-4);
	fSource->RemoveVolume(1);
	OverviewFrame gone = TickAt(6 * kSecond, 3);
	ASSERT_EQ(gone.volumes.size(), 1u);
	EXPECT_EQ(gone.volumes[0].name, "Backup\033[2J");
	// No change, no new volume nodes.
	fSource->calls.clear();
	TickAt(9 * kSecond, 3);
	EXPECT_EQ(fSource->calls["ListVolumes"], 1);
}

TEST_F(OverviewTest, AnUnreadableSystemLeavesEveryFigureOpen)
{
	fOverview->Start();
	vantora::test::system_info_script().failWith = B_IO_ERROR;
	OverviewFrame frame = TickAt(kSecond, 3);
	EXPECT_FALSE(frame.averagePercent);
	EXPECT_FALSE(frame.memoryUsedBytes);
	EXPECT_FALSE(frame.memoryTotalBytes);
	// Silent, but not taken for ended.
	ASSERT_EQ(frame.teams.size(), 3u);
	for (const auto& team : frame.teams)
		EXPECT_FALSE(team.cpuPercent);
	vantora::test::system_info_script() = {};
}

} // namespace
