// The live overview over the real add-on and a scripted system: what it
// shows, and that it samples no more than it shows.
#include "host/overview/Overview.h"
#include "host/core/CounterTree.h"
#include "host/core/Sampler.h"
#include "host/overview/OverviewActions.h"
#include "host/overview/OverviewKeys.h"
#include "host/overview/TerminalKeys.h"

#include "tests/support/ScriptedSystemSource.h"
#include "tests/support/TestSystemInfo.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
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

// Naming a team walks its images: one team is named to start (its providers
// are the others' templates), then each team when it is first shown.
TEST_F(OverviewTest, ReadsEveryTeamsCPUOnceButNamesAndTheRestOnlyOfTheShownTeams)
{
	fSource->calls.clear();
	fOverview->Start();
	// One team's: its node's name and the three display names its
	// providers' templates learn from.
	EXPECT_EQ(fSource->calls["ListImages"], 4);
	EXPECT_EQ(fSource->calls["GetTeamInfoWithoutCounts"], 0);
	for (bigtime_t second : {1, 2}) {
		SCOPED_TRACE(second);
		Run(30, 100000);
		fSource->calls.clear();
		OverviewFrame frame = TickAt(second * kSecond, 1);
		ASSERT_EQ(frame.teams.size(), 1u);
		EXPECT_EQ(frame.teams[0].id, 30);
		EXPECT_EQ(frame.teams[0].name, "daemon");
		EXPECT_EQ(frame.teams[0].commandLine, "daemon");
		EXPECT_EQ(fSource->calls["GetTeamUsage"], 3);
		EXPECT_EQ(fSource->calls["GetTeamMemory"], 1);
		EXPECT_EQ(fSource->calls["ListAreas"], 0);
		// The team count did not change: no team is listed again, and the
		// one shown is named and its record read once.
		EXPECT_EQ(fSource->calls["ListTeams"], 0);
		EXPECT_EQ(fSource->calls["ListImages"], second == 1 ? 1 : 0);
		EXPECT_EQ(fSource->calls["GetTeamInfoWithoutCounts"], second == 1 ? 1 : 0);
	}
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

// Rows as "guides+id", the tree's shape in one string each.
std::vector<std::string> tree_of(const OverviewFrame& frame)
{
	std::vector<std::string> rows;
	for (const auto& team : frame.teams)
		rows.push_back(team.guides + std::to_string(team.id) + (team.folded ? "+" : ""));
	return rows;
}

TEST_F(OverviewTest, TheTreeHoldsOrphansSelfParentsAndLoopsAndFollowsReparenting)
{
	using vantora::host::OverviewQuery;
	using vantora::host::OverviewSort;
	// 1 heads 10 and 30; 20 is 10's child; 40's parent is not there; 50
	// names itself; 60 and 70 are each other's parent.
	AddTeam(1, "init", 1, 100);
	AddTeam(40, "orphan", 1, 100);
	AddTeam(50, "self", 1, 100);
	AddTeam(60, "loop-a", 1, 100);
	AddTeam(70, "loop-b", 1, 100);
	const std::pair<team_id, team_id> parents[]
		= {{1, 0}, {10, 1}, {20, 10}, {30, 1}, {40, 99}, {50, 50}, {60, 70}, {70, 60}};
	for (const auto& [team, parent] : parents)
		fSource->Team(team)->info.parent = parent;
	fOverview->Start();
	fSource->calls.clear();

	OverviewQuery query;
	query.shown = 20;
	query.tree = true;
	query.sort = OverviewSort::kId;
	OverviewFrame frame = TickAt(kSecond, query);
	EXPECT_EQ(tree_of(frame),
		(std::vector<std::string>{"1", "├─ 10", "│  └─ 20", "└─ 30", "40", "50", "60", "└─ 70"}));
	// A parent for every team, and from the stat its CPU time read.
	EXPECT_EQ(fSource->calls["GetTeamParent"], 8);
	EXPECT_TRUE(frame.teams[0].hasChildren);
	EXPECT_FALSE(frame.teams[2].hasChildren);

	struct Case {
		const char* what;
		OverviewSort sort;
		bool reversed;
		std::vector<team_id> folded;
		std::vector<std::string> rows;
	};
	const Case cases[] = {
		// Each level in the key's order: 30 works hardest, then 10.
		{"by CPU", OverviewSort::kCPU, false, {},
			{"1", "├─ 30", "└─ 10", "   └─ 20", "40", "50", "60", "└─ 70"}},
		// A loop has no head: it is cut at its first team in the key's order.
		{"reversed", OverviewSort::kId, true, {},
			{"50", "40", "1", "├─ 30", "└─ 10", "   └─ 20", "70", "└─ 60"}},
		{"folded", OverviewSort::kId, false, {1}, {"1+", "40", "50", "60", "└─ 70"}},
		// Folding a team with no children changes nothing.
		{"folded leaf", OverviewSort::kId, false, {20, 30},
			{"1", "├─ 10", "│  └─ 20", "└─ 30", "40", "50", "60", "└─ 70"}},
	};
	bigtime_t when = 2 * kSecond;
	for (const Case& c : cases) {
		Run(30, 200000);
		Run(10, 100000);
		query.sort = c.sort;
		query.reversed = c.reversed;
		query.folded = c.folded;
		EXPECT_EQ(tree_of(TickAt(when, query)), c.rows) << c.what;
		when += kSecond;
	}

	// 10 ends: its child is the first team's now, as the kernel reparents.
	fSource->RemoveTeam(10);
	fSource->Team(20)->info.parent = 1;
	query = OverviewQuery();
	query.shown = 20;
	query.tree = true;
	query.sort = OverviewSort::kId;
	EXPECT_EQ(tree_of(TickAt(when, query)),
		(std::vector<std::string>{"1", "├─ 20", "└─ 30", "40", "50", "60", "└─ 70"}));
	// A filter leaves a child without its parent: it heads its own tree.
	query.nameFilter = "compiler";
	EXPECT_EQ(tree_of(TickAt(when + kSecond, query)), (std::vector<std::string>{"20"}));
}

TEST_F(OverviewTest, TheSelectionFollowsItsTeamAndTheViewFollowsTheSelection)
{
	using vantora::host::kToFirst;
	using vantora::host::kToLast;
	using vantora::host::OverviewQuery;
	AddTeam(40, "shell", 1, 100);
	AddTeam(50, "pager", 1, 100);
	fOverview->Start();
	// By CPU: 50, 40, 30, 20, 10.
	auto work = [&] {
		for (team_id team : {10, 20, 30, 40, 50})
			Run(team, team * 1000);
	};
	struct Step {
		const char* what;
		int32 selected; // the query's, as the view keeps it
		size_t selectedIndex;
		size_t top;
		int64 move;
		std::function<void()> before;
		int32 expectSelected;
		size_t expectIndex;
		size_t expectFirst;
	};
	const Step steps[] = {
		{"nothing chosen: the first row", -1, 0, 0, 0, work, 50, 0, 0},
		{"down one", -1, 0, 0, 1, work, 40, 1, 0},
		{"down past the view", 40, 1, 0, 2, work, 20, 3, 2},
		{"to the last", 20, 3, 2, kToLast, work, 10, 4, 3},
		{"to the first", 10, 4, 3, kToFirst, work, 50, 0, 0},
		{"past the ends", 50, 0, 0, -5, work, 50, 0, 0},
		// Only 10 works now, the rest tie in id order: the selection stays
		// with 20 at its new place, and the view moves up to it.
		{"reordered", 20, 3, 2, 0, [&] { Run(10, 900000); }, 20, 1, 1},
		// The selected team ends: the row at its place is selected.
		{"ended", 20, 1, 1, 0, [&] { fSource->RemoveTeam(20); }, 30, 1, 1},
	};
	bigtime_t when = kSecond;
	for (const Step& step : steps) {
		step.before();
		OverviewQuery query;
		query.shown = 2;
		query.selected = step.selected;
		query.selectedIndex = step.selectedIndex;
		query.top = step.top;
		query.move = step.move;
		OverviewFrame frame = TickAt(when, query);
		when += kSecond;
		EXPECT_EQ(frame.selected, step.expectSelected) << step.what;
		EXPECT_EQ(frame.selectedIndex, step.expectIndex) << step.what;
		EXPECT_EQ(frame.firstShown, step.expectFirst) << step.what;
		ASSERT_FALSE(frame.teams.empty()) << step.what;
		EXPECT_LE(frame.teams.size(), 2u) << step.what;
		EXPECT_EQ(frame.teams[frame.selectedIndex - frame.firstShown].id, frame.selected)
			<< step.what;
	}
}

TEST_F(OverviewTest, TheThreadViewShowsOneTeamsThreadsSortedLikeTeams)
{
	using vantora::host::OverviewQuery;
	using vantora::host::OverviewSort;
	thread_info& main = fSource->AddThread(30, 30, "daemon");
	main.state = B_THREAD_RUNNING;
	main.priority = 15; // nice -5
	fSource->AddThread(30, 31, "io worker");
	fSource->AddThread(30, 32, "timer");
	fOverview->Start();
	OverviewQuery query;
	query.shown = 10;
	query.threadsOf = 30;
	OverviewFrame first = TickAt(kSecond, query);
	EXPECT_EQ(first.threadsOf, 30);
	EXPECT_EQ(first.threadsOfName, "daemon");
	ASSERT_EQ(first.threads.size(), 5u); // the fixture's two workers too
	// No share before a second walk.
	for (const auto& thread : first.threads)
		EXPECT_FALSE(thread.cpuPercent) << thread.id;

	auto thread = [&](thread_id id) -> thread_info& {
		for (thread_info& info : fSource->Team(30)->threads) {
			if (info.thread == id)
				return info;
		}
		throw std::runtime_error("no thread");
	};
	// 2 CPUs over a second: 500 ms is 25 % of the machine.
	thread(31).user_time += 500000;
	thread(32).kernel_time += 100000;
	OverviewFrame frame = TickAt(2 * kSecond, query);
	ASSERT_EQ(frame.threads.size(), 5u);
	EXPECT_EQ(frame.threads[0].id, 31);
	EXPECT_EQ(frame.threads[0].name, "io worker");
	EXPECT_NEAR(frame.threads[0].cpuPercent.value_or(-1), 25, 1e-6);
	EXPECT_EQ(frame.threads[1].id, 32);
	EXPECT_NEAR(frame.threads[1].cpuPercent.value_or(-1), 5, 1e-6);
	EXPECT_NEAR(frame.threads[1].cpuSeconds.value_or(-1), 0.1, 1e-6);

	query.sort = OverviewSort::kName;
	frame = TickAt(3 * kSecond, query);
	std::vector<std::string> names;
	for (const auto& shown : frame.threads)
		names.push_back(shown.name);
	EXPECT_EQ(
		names, (std::vector<std::string>{"daemon", "io worker", "timer", "worker", "worker"}));
	EXPECT_EQ(frame.threads[0].state, 'R');
	EXPECT_EQ(frame.threads[0].nice, -5);

	// The team ends: the view is empty, not broken.
	fSource->RemoveTeam(30);
	frame = TickAt(4 * kSecond, query);
	EXPECT_TRUE(frame.threads.empty());
	EXPECT_EQ(frame.selected, -1);
}

TEST_F(OverviewTest, KeysSignalAndReniceTheSelectedProcessAndARefusalIsNews)
{
	using namespace vantora::host;
	fOverview->Start();
	OverviewView view;
	view.settings.sort = OverviewSort::kId;
	auto tick = [&](bigtime_t when) {
		OverviewFrame frame = TickAt(when, view_query(view, 5));
		follow_frame(view, frame);
		return frame;
	};
	tick(kSecond);
	EXPECT_EQ(press_key(view, kKeyDown), KeyOutcome::kReorder);
	tick(2 * kSecond);
	EXPECT_EQ(view.shownSelected, 20);
	EXPECT_EQ(view.selectedName, "compiler");

	struct Case {
		const char* what;
		std::vector<int> keys;
		status_t status; // what the system answers
		std::vector<std::pair<thread_id, int>> sent;
		const char* message;
	};
	const Case cases[] = {
		{"SIGTERM first", {'k', kKeyEnter, 'y'}, B_OK, {{20, SIGTERM}},
			"SIGTERM sent to process 20 (compiler)"},
		{"another by its number", {'k', '2', 'y'}, B_OK, {{20, SIGKILL}}, "SIGKILL sent"},
		{"by the arrows", {'k', kKeyDown, kKeyDown, kKeyUp, kKeyEnter, 'Y'}, B_OK, {{20, SIGKILL}},
			"SIGKILL sent"},
		{"not confirmed", {'k', kKeyEnter, 'n'}, B_OK, {}, "nothing sent"},
		{"escaped", {'k', kKeyEscape}, B_OK, {}, ""},
		{"refused", {'k', kKeyEnter, 'y'}, B_PERMISSION_DENIED, {{20, SIGTERM}},
			"SIGTERM not sent to process 20 (compiler): permission denied (EPERM)"},
		{"ended", {'k', kKeyEnter, 'y'}, B_BAD_THREAD_ID, {{20, SIGTERM}}, "it has ended (ESRCH)"},
	};
	for (const Case& c : cases) {
		fSource->signalsSent.clear();
		fSource->actionStatus = c.status;
		view.message.clear();
		for (int key : c.keys) {
			KeyOutcome outcome = press_key(view, key);
			if (outcome == KeyOutcome::kSignal)
				send_chosen_signal(view);
		}
		EXPECT_EQ(view.prompt, OverviewView::kNoPrompt) << c.what;
		EXPECT_EQ(fSource->signalsSent, c.sent) << c.what;
		EXPECT_NE(view.message.find(c.message), std::string::npos)
			<< c.what << ": " << view.message;
	}

	// The id named another process by the time the choice was confirmed.
	fSource->signalsSent.clear();
	fSource->actionStatus = B_OK;
	press_key(view, 'k');
	press_key(view, kKeyEnter);
	fSource->Team(20)->info.start_time += kSecond;
	if (press_key(view, 'y') == KeyOutcome::kSignal)
		send_chosen_signal(view);
	EXPECT_TRUE(fSource->signalsSent.empty());
	EXPECT_EQ(view.message, "SIGTERM not sent to process 20 (compiler): it has ended (ESRCH)");
	fSource->Team(20)->info.start_time -= kSecond;

	// Renicing sets every thread of the process; n and N step from its level.
	for (int key : std::vector<int>{'r', kKeyBackspace, '5', 'n', 'n', 'N'})
		press_key(view, key);
	EXPECT_EQ(view.typed, "6");
	ASSERT_EQ(press_key(view, kKeyEnter), KeyOutcome::kRenice);
	renice_target(view);
	EXPECT_EQ(view.message, "process 20 (compiler) is nice 6 now");
	for (const thread_info& thread : fSource->Team(20)->threads)
		EXPECT_EQ(thread.priority, 4) << thread.thread;
	for (int key : std::vector<int>{'r', kKeyBackspace, '4', '0'})
		press_key(view, key);
	EXPECT_EQ(press_key(view, kKeyEnter), KeyOutcome::kRedraw);
	EXPECT_EQ(view.message, "a nice level is a whole number from -20 to 19");
	fSource->actionStatus = B_PERMISSION_DENIED;
	for (int key : std::vector<int>{'r', kKeyBackspace, '-', '5'})
		press_key(view, key);
	ASSERT_EQ(press_key(view, kKeyEnter), KeyOutcome::kRenice);
	renice_target(view);
	EXPECT_EQ(view.message, "nice -5 not set for process 20 (compiler): permission denied (EPERM)");
}

} // namespace
