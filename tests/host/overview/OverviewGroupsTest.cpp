// The overview's group view over the real add-ons and a scripted system:
// the groups as a tree in each key's order, the teams narrowed to a group,
// and which team's group is asked for when.
#include "host/core/CounterTree.h"
#include "host/core/Sampler.h"
#include "host/overview/Overview.h"
#include "host/overview/OverviewFormat.h"
#include "host/overview/OverviewKeys.h"
#include "host/overview/TerminalKeys.h"

#include "tests/support/ScriptedSystemSource.h"
#include "tests/support/TestSystemInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using vantora::host::COverview;
using vantora::host::GroupSort;
using vantora::host::OverviewFrame;
using vantora::host::OverviewQuery;

// Times are in microseconds, so one second of both scripted CPUs together is 2,000,000 of them.
const bigtime_t kSecond = 1000000;
const uint64 kMiB = 1048576;

// Four groups and five teams on two CPUs, with a clock that moves only in TickAt(). Tests raise
// the running totals of a group between ticks, and the frame's rates come from the difference.
class OverviewGroupsTest : public testing::Test {
protected:
	void SetUp() override
	{
		vantora::test::system_info_script() = {};
		fSource->SetCPUs({1000, 1000});
		fSource->System().max_pages = 4000;
		// "/ab" beside "/a": a name that begins with another's is no child of it.
		Group("/a", 300, 1000);
		Group("/a/b", 100, 0);
		Group("/ab", 50, 0);
		Group("/c", 200, 5000);
		Team(10, "/a");
		Team(20, "/a/b");
		Team(30, "/ab");
		Team(40, "/c");
		// Asking for this team's group fails, so it belongs to none. It still counts among all the
		// teams, and the failed question still counts as a call.
		fSource->AddTeam(50, "ending").groupStatus = B_BAD_TEAM_ID;

		std::vector<std::string> problems;
		ASSERT_TRUE(fTree.Load(problems));
		fOverview = std::make_unique<COverview>(fTree, fSampler);
		// Takes the baseline at time 0, before a test adds usage, so that the tick at one second
		// already has an interval to measure.
		fOverview->Start();
	}

	void Group(const char* path, uint64 mebibytes, uint64 readBytes)
	{
		// Marks every figure as present, so that a group without CPU time or reads shows zero and
		// not a missing value.
		group_usage_info& usage = fSource->AddGroup(path).usage;
		usage.has_cpu = usage.has_memory = usage.has_io = usage.has_process_count = true;
		usage.memory_bytes = mebibytes * kMiB;
		usage.io_read_bytes = readBytes;
		usage.process_count = 1;
	}

	void Team(team_id id, const char* group)
	{
		fSource->AddTeam(id, ("team" + std::to_string(id)).c_str()).group = group;
	}

	// A reference into the script: adding to it is what the next tick sees as work done.
	group_usage_info& Usage(const char* path) { return fSource->groups[path].usage; }

	// Sampling ticks are opened through free functions and not through a member, so the last one
	// is ended here and does not reach into the next test.
	void TearDown() override { vantora::end_sampling_ticks(); }

	// Each tick a sampling tick of the kits, as the host's snapshot opens.
	OverviewFrame TickAt(bigtime_t when, const OverviewQuery& query)
	{
		// The sampler's clock and the source's must agree before the tick opens, or the rates
		// would be divided by the wrong interval.
		fNow = when;
		fSource->now = when;
		vantora::begin_sampling_tick();
		return fOverview->Tick(query);
	}

	// The guides are kept in front of the path, so one comparison checks both the order of the
	// rows and their nesting.
	static std::vector<std::string> Paths(const OverviewFrame& frame)
	{
		std::vector<std::string> paths;
		for (const auto& group : frame.groupRows)
			paths.push_back(group.guides + group.path);
		return paths;
	}

	static std::vector<team_id> Ids(const OverviewFrame& frame)
	{
		std::vector<team_id> ids;
		for (const auto& team : frame.teams)
			ids.push_back(team.id);
		return ids;
	}

	// Declared first, so the script is in place before the tree and the sampler are built and
	// outlasts them and the overview.
	vantora::test::CScopedScriptedSource fSource;
	vantora::host::CCounterTree fTree;
	bigtime_t fNow = 0;
	vantora::host::CSampler fSampler{[this] { return fNow; }};
	std::unique_ptr<COverview> fOverview;
};

TEST_F(OverviewGroupsTest, GroupsFormATreeInEachKeysOrder)
{
	// Over a second of 2 CPUs: 500 ms is 25 % of the machine.
	Usage("/a").cpu_time += 100000;
	Usage("/ab").cpu_time += 500000;
	Usage("/c").io_read_bytes += 4096;
	Usage("/a").io_read_bytes += 1024;
	OverviewQuery query;
	query.groups = true;
	OverviewFrame frame = TickAt(kSecond, query);
	// Asserted, as the rows 0 and 3 are indexed below.
	ASSERT_EQ(frame.groupsMatching, 4u);
	EXPECT_TRUE(frame.groups);
	const auto& top = frame.groupRows[0];
	EXPECT_EQ(top.path, "/ab");
	EXPECT_EQ(top.name, "ab");
	EXPECT_NEAR(top.cpuPercent.value_or(-1), 25, 1e-6);
	EXPECT_DOUBLE_EQ(top.memoryBytes.value_or(-1), 50.0 * kMiB);
	// The last row is /c, which used no CPU: 4096 bytes in one second.
	EXPECT_DOUBLE_EQ(frame.groupRows[3].readBytes.value_or(-1), 4096);

	// The key orders siblings only, and a child stays below its parent. By memory /a (300 MiB)
	// leads /c (200) and /ab (50), while /a/b follows /a directly though its 100 MiB exceed /ab's.
	// Reversing turns the top level round but still leaves /a/b under /a.
	struct Case {
		GroupSort sort;
		bool reversed;
		std::vector<std::string> paths;
	} cases[] = {
		{GroupSort::kCPU, false, {"/ab", "/a", "└─ /a/b", "/c"}},
		{GroupSort::kMemory, false, {"/a", "└─ /a/b", "/c", "/ab"}},
		{GroupSort::kMemory, true, {"/ab", "/c", "/a", "└─ /a/b"}},
		{GroupSort::kIO, false, {"/c", "/a", "└─ /a/b", "/ab"}},
		{GroupSort::kName, false, {"/a", "└─ /a/b", "/ab", "/c"}},
	};
	bigtime_t when = kSecond;
	for (const Case& c : cases) {
		SCOPED_TRACE(static_cast<int>(c.sort));
		query.groupSort = c.sort;
		query.groupReversed = c.reversed;
		// The rates again, for the tick each key is read in.
		Usage("/c").io_read_bytes += 4096;
		Usage("/a").io_read_bytes += 1024;
		Usage("/ab").cpu_time += 500000;
		Usage("/a").cpu_time += 100000;
		when += kSecond;
		EXPECT_EQ(Paths(TickAt(when, query)), c.paths);
	}
}

TEST_F(OverviewGroupsTest, TheSelectionKeepsToItsGroupAndAGroupThatEndsLeaves)
{
	OverviewQuery query;
	query.groups = true;
	query.groupSort = GroupSort::kMemory;
	OverviewFrame frame = TickAt(kSecond, query);
	ASSERT_EQ(Paths(frame)[2], "/c");
	// The selection is held by the row's id, not its index, which is what lets it follow /c from
	// row 2 to row 0.
	query.selected = frame.groupRows[2].id;
	// /c outgrows /a: its row moves and the selection with it.
	Usage("/c").memory_bytes = 900 * kMiB;
	frame = TickAt(2 * kSecond, query);
	EXPECT_EQ(frame.groupRows[frame.selectedIndex].path, "/c");
	EXPECT_EQ(frame.selectedIndex, 0u);

	// With its only child gone /a stays, and no guide is left in the rows.
	fSource->RemoveGroup("/a/b");
	frame = TickAt(3 * kSecond, query);
	EXPECT_EQ(Paths(frame), (std::vector<std::string>{"/c", "/a", "/ab"}));
}

TEST_F(OverviewGroupsTest, AGroupsProcessesAreItsAndItsSubgroupsAskedOnlyThen)
{
	OverviewQuery query;
	TickAt(kSecond, query);
	query.groups = true;
	TickAt(2 * kSecond, query);
	// Neither the teams nor the groups need to know a team's group.
	EXPECT_EQ(fSource->calls["GetTeamGroup"], 0);

	query.groups = false;
	// A group takes in the teams of its subgroups, so /a has 20 as well as 10. A path that no
	// group has matches no team, rather than lifting the filter.
	struct Case {
		const char* group;
		std::vector<team_id> ids;
	} cases[] = {{"/a", {10, 20}}, {"/a/b", {20}}, {"/ab", {30}}, {"/gone", {}}};
	bigtime_t when = 2 * kSecond;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.group);
		query.groupOf = c.group;
		when += kSecond;
		OverviewFrame frame = TickAt(when, query);
		std::vector<team_id> ids = Ids(frame);
		// Only membership matters here, not the order the frame's sort key gives.
		std::sort(ids.begin(), ids.end());
		EXPECT_EQ(ids, c.ids);
		EXPECT_EQ(frame.groupOf, c.group);
		EXPECT_EQ(frame.teamsMatching, c.ids.size());
	}
	// Once a team a tick, however often the teams are chosen in it.
	EXPECT_EQ(fSource->calls["GetTeamGroup"], 5 * 4);
}

TEST_F(OverviewGroupsTest, KeysGoIntoTheGroupsAndBackAndActOnNoGroupAsAProcess)
{
	using vantora::host::KeyOutcome;
	using vantora::host::OverviewView;
	OverviewView view;
	// One round of the live loop: the view makes the query, and the frame is fed back into the
	// view. Keys act on what the last frame left there, so a key's effect on the rows shows only
	// after the next call.
	auto frame_of = [&](bigtime_t when) {
		OverviewFrame frame = TickAt(when, vantora::host::view_query(view, 10));
		vantora::host::follow_frame(view, frame);
		return frame;
	};
	frame_of(kSecond);
	EXPECT_EQ(press_key(view, 'g'), KeyOutcome::kReorder);
	EXPECT_EQ(press_key(view, 'M'), KeyOutcome::kReorder);
	OverviewFrame frame = frame_of(2 * kSecond);
	ASSERT_TRUE(frame.groups);
	EXPECT_EQ(view.selectedGroup, "/a");
	// The row id of /a, to compare once Escape has led back to the groups.
	int32 selected = view.shownSelected;
	// Its rows are no processes: no signal, no nice level, no threads.
	for (int key : {'k', 'r', 'H', 't', 'T', 'N'})
		EXPECT_EQ(press_key(view, key), KeyOutcome::kNothing) << char(key);
	// Neither 'k' nor 'r' may have opened its prompt.
	EXPECT_EQ(view.prompt, OverviewView::kNoPrompt);

	press_key(view, vantora::host::kKeyEnter);
	frame = frame_of(3 * kSecond);
	EXPECT_FALSE(frame.groups);
	EXPECT_EQ(frame.groupOf, "/a");
	// Teams 10 and 20, the latter through /a/b.
	EXPECT_EQ(frame.teamsMatching, 2u);
	// Back onto the group it came from.
	press_key(view, vantora::host::kKeyEscape);
	frame = frame_of(4 * kSecond);
	EXPECT_TRUE(frame.groups);
	EXPECT_EQ(frame.selected, selected);
	press_key(view, vantora::host::kKeyEnter);
	frame_of(5 * kSecond);
	// From a group's processes 'g' leads back to the groups; pressed again there, it leads to all
	// teams and drops the narrowing, so team 50 without a group is counted again.
	press_key(view, 'g');
	EXPECT_TRUE(frame_of(6 * kSecond).groups);
	press_key(view, 'g');
	frame = frame_of(7 * kSecond);
	EXPECT_FALSE(frame.groups);
	EXPECT_TRUE(frame.groupOf.empty());
	EXPECT_EQ(frame.teamsMatching, 5u);
}

TEST_F(OverviewGroupsTest, NoGroupsInTheTreeIsSaidPlainly)
{
	// Built by hand with no group rows, since the fixture's script has groups and a tick would
	// list them.
	OverviewFrame frame;
	frame.groups = true;
	vantora::host::OverviewView view;
	view.groups = true;
	std::string screen;
	for (const std::string& line : vantora::host::render_overview(frame, view, 100, 30, nullptr))
		screen += line + "\n";
	EXPECT_NE(screen.find("no control groups in the tree"), std::string::npos) << screen;
	EXPECT_NE(screen.find("no cgroup v2"), std::string::npos) << screen;
}

} // namespace
