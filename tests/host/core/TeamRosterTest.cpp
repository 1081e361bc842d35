// The rules every front-end follows its teams by, as one table run through
// the roster itself, the overview and the server over the real add-on and a
// scripted system: a team that ends, one that starts, an id handed out
// again, a listing that fails.
#include "host/core/TeamRoster.h"
#include "host/core/CounterTree.h"
#include "host/core/Sampler.h"
#include "host/overview/Overview.h"
#include "host/serve/ServeSampler.h"

#include "tests/support/ScriptedSystemSource.h"
#include "tests/support/TestSystemInfo.h"

#include "platform/internal/SystemSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using vantora::host::CTeamRoster;
using vantora::test::CScriptedSystemSource;

const bigtime_t kSecond = 1000000;
// Beyond the overview's spacing of listings, so that every front-end may
// list at every tick.
const bigtime_t kTick = 4 * kSecond;

// What a front-end shows of its teams after a tick: ids, and the CPU share of
// those that have one.
struct Shown {
	std::set<team_id> ids;
	std::map<team_id, double> cpuPercent;
};

// One front-end over the scripted system, ticked by the test.
class IFrontEnd {
public:
	virtual ~IFrontEnd() = default;
	virtual void Start() = 0;
	virtual Shown Tick() = 0;
};

class CRosterAlone : public IFrontEnd {
public:
	CRosterAlone(vantora::host::CCounterTree& tree, std::function<bigtime_t()> clock,
		bool takeRecords = false) :
		fSampler(std::move(clock)),
		fRoster(tree, fSampler, Options(takeRecords))
	{
	}

	void Start() override
	{
		fSampler.BeginTick();
		fRoster.Start(std::nullopt);
	}

	Shown Tick() override
	{
		fSampler.BeginTick();
		for (auto& [id, team] : fRoster.Teams())
			fRoster.SampleCPU(*team);
		fRoster.DropEnded();
		std::optional<double> count;
		if (fSampler.HasSnapshot())
			count = fSampler.Snapshot().used_teams;
		if (fRoster.RescanDue(count))
			fRoster.Rescan(count);
		Shown shown;
		for (auto& [id, team] : fRoster.Teams()) {
			shown.ids.insert(id);
			if (team->cpuPercent && team->cpuTick == fSampler.TickTime())
				shown.cpuPercent[id] = *team->cpuPercent;
		}
		return shown;
	}

	std::vector<std::pair<team_id, double>> ended; // with their CPU seconds

private:
	vantora::host::RosterOptions Options(bool takeRecords)
	{
		vantora::host::RosterOptions options;
		options.takeRecords = takeRecords;
		options.ended = [this](vantora::host::RosterTeam& team) {
			ended.emplace_back(team.id, team.cpuSeconds);
		};
		return options;
	}

	vantora::host::CSampler fSampler;
	CTeamRoster fRoster;
};

class COverviewFrontEnd : public IFrontEnd {
public:
	COverviewFrontEnd(vantora::host::CCounterTree& tree, std::function<bigtime_t()> clock) :
		fSampler(std::move(clock)),
		fOverview(tree, fSampler)
	{
	}

	void Start() override { fOverview.Start(); }

	Shown Tick() override
	{
		vantora::host::OverviewQuery query;
		query.shown = 100;
		Shown shown;
		for (const auto& team : fOverview.Tick(query).teams) {
			shown.ids.insert(team.id);
			if (team.cpuPercent)
				shown.cpuPercent[team.id] = *team.cpuPercent;
		}
		return shown;
	}

private:
	vantora::host::CSampler fSampler;
	vantora::host::COverview fOverview;
};

class CServerFrontEnd : public IFrontEnd {
public:
	CServerFrontEnd(vantora::host::CCounterTree& tree, std::function<bigtime_t()> clock) :
		fSampler(tree, {}, std::move(clock))
	{
	}

	void Start() override { fSampler.Start(); }

	Shown Tick() override
	{
		Shown shown;
		for (const auto& team : fSampler.Tick().teams) {
			shown.ids.insert(team.id);
			if (team.cpuPercent)
				shown.cpuPercent[team.id] = *team.cpuPercent;
		}
		return shown;
	}

private:
	vantora::host::CServeSampler fSampler;
};

struct RosterCase {
	const char* name;
	// Between the first tick and the next.
	std::function<void(CScriptedSystemSource&)> change;
	std::set<team_id> after; // what the next tick shows
	// What the tick after that shows, when the change is undone or goes on.
	std::function<void(CScriptedSystemSource&)> then;
	std::set<team_id> later;
	// A CPU share the later tick must show: team and percentage.
	std::optional<std::pair<team_id, double>> share = std::nullopt;
};

class TeamRosterTest : public testing::TestWithParam<std::tuple<const char*, int>> {
protected:
	void SetUp() override
	{
		vantora::test::system_info_script() = {};
		fSource->SetCPUs({1000, 1000});
		fSource->System().max_pages = 4000;
		for (team_id id : {10, 20, 30})
			AddTeam(id, 100);
		std::vector<std::string> problems;
		ASSERT_TRUE(fTree.Load(problems));
		std::string kind = std::get<0>(GetParam());
		auto clock = [this] { return fNow; };
		if (kind == "roster")
			fFrontEnd = std::make_unique<CRosterAlone>(fTree, clock);
		else if (kind == "overview")
			fFrontEnd = std::make_unique<COverviewFrontEnd>(fTree, clock);
		else
			fFrontEnd = std::make_unique<CServerFrontEnd>(fTree, clock);
	}

	void TearDown() override { vantora::end_sampling_ticks(); }

public:
	void AddTeam(team_id id, bigtime_t startTime)
	{
		fSource->AddTeam(id, "program").usage = {1000, 1000};
		fSource->Team(id)->info.start_time = startTime;
		fSource->AddThread(id, id * 100, "main");
		fSource->Team(id)->residentBytes = 4096;
		fSource->System().used_teams = Count();
	}

	int32 Count()
	{
		int32 count = 0;
		for (team_id id = 0; id < 100; id++)
			count += fSource->Team(id) != nullptr ? 1 : 0;
		return count;
	}

	void Remove(team_id id)
	{
		fSource->RemoveTeam(id);
		fSource->System().used_teams = Count();
	}

	void Run(team_id id, bigtime_t microseconds)
	{
		fSource->Team(id)->usage.user_time += microseconds;
	}

protected:
	Shown TickNext()
	{
		fNow += kTick;
		vantora::begin_sampling_tick();
		return fFrontEnd->Tick();
	}

	void Start()
	{
		vantora::begin_sampling_tick();
		fFrontEnd->Start();
		TickNext();
	}

	vantora::test::CScopedScriptedSource fSource;
	vantora::host::CCounterTree fTree;
	bigtime_t fNow = 0;
	std::unique_ptr<IFrontEnd> fFrontEnd;
};

std::vector<RosterCase> roster_cases(TeamRosterTest& test);

TEST_P(TeamRosterTest, FollowsTeamsByOneSetOfRules)
{
	RosterCase rule = roster_cases(*this)[std::get<1>(GetParam())];
	SCOPED_TRACE(rule.name);
	Start();
	rule.change(*fSource);
	EXPECT_EQ(TickNext().ids, rule.after);
	if (rule.then)
		rule.then(*fSource);
	Shown later = TickNext();
	EXPECT_EQ(later.ids, rule.later);
	for (auto& [id, percent] : later.cpuPercent)
		EXPECT_GE(percent, 0.0) << id;
	if (rule.share) {
		EXPECT_NEAR(later.cpuPercent[rule.share->first], rule.share->second, 1e-6);
	}
}

std::vector<RosterCase> roster_cases(TeamRosterTest& test)
{
	return {
		{"a team that ends leaves at the next tick", [&test](auto&) { test.Remove(20); }, {10, 30},
			{}, {10, 30}},
		// 800 ms of 2 CPUs over 4 s.
		{"a team that starts is found, its share from its second tick",
			[&test](auto&) { test.AddTeam(40, 500); }, {10, 20, 30, 40},
			[&test](auto&) { test.Run(40, 800000); }, {10, 20, 30, 40}, {{40, 10.0}}},
		{"an id handed out again is a new team with a starting point of its own",
			[&test](auto&) {
				test.Run(10, 400000);
				test.Remove(10);
			},
			{20, 30}, [&test](auto&) { test.AddTeam(10, 900); }, {10, 20, 30}},
		{"a listing that fails ends no team and the next finds the newcomers",
			[&test](auto& source) {
				test.AddTeam(40, 500);
				source.listTeamsStatus = B_NO_MEMORY;
			},
			{10, 20, 30}, [](auto& source) { source.listTeamsStatus = B_OK; }, {10, 20, 30, 40}},
	};
}

INSTANTIATE_TEST_SUITE_P(EveryFrontEnd, TeamRosterTest,
	testing::Combine(testing::Values("roster", "overview", "server"), testing::Range(0, 4)));

// A whole listing that finds a held id with another start time ends the
// team held and holds the one listed, its CPU time counted from nothing.
TEST(TeamRosterReuseTest, AnIdListedWithAnotherStartTimeIsAnotherTeam)
{
	vantora::test::system_info_script() = {};
	vantora::test::CScopedScriptedSource source;
	source->SetCPUs({1000, 1000});
	for (team_id id : {10, 20}) {
		source->AddTeam(id, "program").usage = {1000, 1000};
		source->Team(id)->info.start_time = 100;
		source->AddThread(id, id * 100, "main");
	}
	source->System().used_teams = 2;
	vantora::host::CCounterTree tree;
	std::vector<std::string> problems;
	ASSERT_TRUE(tree.Load(problems));
	bigtime_t now = 0;
	CRosterAlone roster(
		tree, [&now] { return now; }, true);
	vantora::begin_sampling_tick();
	roster.Start();

	// Team 10 ends and its id is handed out again within one interval,
	// before a listing that walks every team (the first that knows the
	// count).
	source->RemoveTeam(10);
	source->AddTeam(10, "other").usage = {5000000, 0};
	source->Team(10)->info.start_time = 900;
	source->AddThread(10, 1000, "main");
	now += kTick;
	vantora::begin_sampling_tick();
	Shown shown = roster.Tick();
	EXPECT_EQ(shown.ids, (std::set<team_id>{10, 20}));
	EXPECT_EQ(shown.cpuPercent.count(10), 0u);
	ASSERT_EQ(roster.ended.size(), 1u);
	EXPECT_EQ(roster.ended[0].first, 10);
	vantora::end_sampling_ticks();
}

// A front-end that describes its teams when it shows them may hold a team
// for a while before: a record of another start time than the listing's
// is another team's, taken up under the id since, and the team held ends
// without its name or command line.
TEST(TeamRosterReuseTest, ARecordOfAnotherStartTimeEndsTheTeamDescribed)
{
	vantora::test::system_info_script() = {};
	vantora::test::CScopedScriptedSource source;
	source->SetCPUs({1000, 1000});
	auto add = [&source](team_id id, const char* args, bigtime_t startTime) {
		source->AddTeam(id, args).usage = {1000, 1000};
		source->Team(id)->info.start_time = startTime;
		source->AddThread(id, id * 100, "main");
	};
	add(10, "program", 100);
	add(20, "program", 100);
	source->System().used_teams = 2;
	vantora::host::CCounterTree tree;
	std::vector<std::string> problems;
	ASSERT_TRUE(tree.Load(problems));
	bigtime_t now = 0;
	vantora::host::CSampler sampler([&now] { return now; });
	vantora::host::RosterOptions options;
	options.takeRecords = true;
	options.describeWhenAsked = true;
	CTeamRoster roster(tree, sampler, options);
	vantora::begin_sampling_tick();
	sampler.BeginTick();
	roster.Start(2.0);
	// A newcomer has the teams listed whole, with their start times.
	add(30, "newcomer", 500);
	now += kTick;
	vantora::begin_sampling_tick();
	sampler.BeginTick();
	ASSERT_TRUE(roster.RescanDue(3.0));
	ASSERT_EQ(roster.Rescan(3.0), CTeamRoster::Listing::kDone);
	ASSERT_EQ(roster.Count(), 3u);

	source->RemoveTeam(10);
	add(10, "other", 900);
	now += kTick;
	vantora::begin_sampling_tick();
	sampler.BeginTick();
	vantora::host::RosterTeam& reused = *roster.Teams().at(10);
	roster.Describe(reused);
	EXPECT_TRUE(reused.ended);
	EXPECT_EQ(reused.commandLine, "");
	vantora::host::RosterTeam& kept = *roster.Teams().at(20);
	roster.Describe(kept);
	EXPECT_FALSE(kept.ended);
	EXPECT_EQ(kept.name, "program");
	EXPECT_EQ(kept.commandLine, "program");
	vantora::end_sampling_ticks();
}

// The overview shows no image or area count: neither its first gathering
// nor a listing that finds a newcomer reads a team's mappings for them.
TEST(TeamRosterRecordTest, TheOverviewTakesEachTeamsRecordWithoutItsCounts)
{
	vantora::test::system_info_script() = {};
	vantora::test::CScopedScriptedSource source;
	source->SetCPUs({1000, 1000});
	auto add = [&source](team_id id) {
		source->AddTeam(id, "program").usage = {1000, 1000};
		source->AddThread(id, id * 100, "main");
		source->AddImage(id, B_APP_IMAGE, "/usr/bin/program");
	};
	add(10);
	add(20);
	source->System().used_teams = 2;
	vantora::host::CCounterTree tree;
	std::vector<std::string> problems;
	ASSERT_TRUE(tree.Load(problems));
	bigtime_t now = 0;
	COverviewFrontEnd overview(tree, [&now] { return now; });
	vantora::begin_sampling_tick();
	overview.Start();
	add(30);
	source->System().used_teams = 3;
	now += kTick;
	vantora::begin_sampling_tick();
	EXPECT_EQ(overview.Tick().ids, (std::set<team_id>{10, 20, 30}));
	EXPECT_GE(source->calls["GetTeamInfoWithoutCounts"], 3);
	EXPECT_EQ(source->calls["GetTeamInfo"], 0);
	vantora::end_sampling_ticks();
}

} // namespace
