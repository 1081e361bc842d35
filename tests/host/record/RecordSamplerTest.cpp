// The recorder's sampling over the real add-on and a scripted system: every
// leaf of the tree and every team, teams that come, go and come back under
// a used id, and what a selection leaves out; recorded and read back value
// for value.
#include "tests/host/record/ScriptedTicks.h"

#include "host/core/CounterTree.h"
#include "host/record/RecordReader.h"
#include "host/record/RecordSampler.h"
#include "host/record/RecordWriter.h"

#include "tests/support/ScriptedSystemSource.h"
#include "tests/support/TestSystemInfo.h"
#include "tests/support/VantoraRun.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace vantora::host;
using namespace vantora::test;

const bigtime_t kSecond = 1000000;
const char kHostileArgs[] = "/bin/\x1b]0;owned\x07tool --name \xff\xfe";

class RecordSamplerTest : public testing::Test {
protected:
	void SetUp() override
	{
		system_info_script() = {};
		fSource->SetCPUs({1000, 1000});
		fSource->System().used_pages = 1000;
		fSource->System().max_pages = 4000;
		fSource->System().page_size = 4096;
		fSource->System().boot_time = kRecordStart;
		AddTeam(10, "/usr/bin/editor file.txt", 1 * kSecond);
		fSource->AddImage(10, B_APP_IMAGE, "/usr/bin/editor");
		AddTeam(20, "/usr/bin/compiler -O2", 2 * kSecond);
		fSource->AddVolume(1, "Data", off_t(1) << 30, off_t(1) << 28);
		std::vector<std::string> problems;
		ASSERT_TRUE(fTree.Load(problems));
	}

	void AddTeam(team_id id, const char* args, bigtime_t started)
	{
		ScriptedTeam& team = fSource->AddTeam(id, args);
		team.usage = {5000, 5000};
		team.info.start_time = started;
		team.residentBytes = 4096 * id;
		fSource->AddThread(id, id, "main");
		fSource->System().used_teams = static_cast<int32>(fSource->System().used_teams + 1);
	}

	const SeriesValue* ValueAt(const RecordedTick& tick, const std::string& path)
	{
		for (const SeriesValue& value : tick.values) {
			if (value.key->path == path)
				return &value;
		}
		return nullptr;
	}

	RecordedTick TickAt(CRecordSampler& sampler, bigtime_t when)
	{
		fNow = when;
		return sampler.Tick();
	}

	CScopedScriptedSource fSource;
	CCounterTree fTree;
	bigtime_t fNow = 0;
};

TEST_F(RecordSamplerTest, RecordsEveryLeafAndTeamAsTheyComeGoAndComeBack)
{
	CRecordSampler sampler(fTree, {}, [this] { return fNow; });
	sampler.Start();
	std::vector<RecordedTick> ticks;
	fSource->Team(10)->usage.user_time += kSecond / 2;
	fSource->Team(10)->state = B_TEAM_RUNNING;
	fSource->Team(20)->state = B_TEAM_STOPPED;
	ticks.push_back(TickAt(sampler, 1 * kSecond));
	// Team 20 ends and one with a name no shell would type comes.
	fSource->RemoveTeam(20);
	AddTeam(30, kHostileArgs, 5 * kSecond);
	ticks.push_back(TickAt(sampler, 2 * kSecond));
	// Id 20 is used again, by a team that has run less than the first.
	AddTeam(20, "/usr/bin/other", 9 * kSecond);
	fSource->Team(20)->usage = {100, 100};
	ticks.push_back(TickAt(sampler, 3 * kSecond));
	fSource->Team(20)->usage.user_time += kSecond / 4;
	// A thread comes to a team held, with no team coming or going.
	fSource->AddThread(10, 11, "helper");
	fSource->System().used_threads += 1;
	ticks.push_back(TickAt(sampler, 4 * kSecond));

	// Every leaf of the tree, its totals and volumes as well as its teams.
	for (const char* path : {"/Total/CPU Usage/Average", "/Total/Memory Usage",
			 "/Volumes/Data/Capacity", "/Teams/10/CPU Usage", "/Teams/10/Threads/10/CPU Usage"})
		EXPECT_NE(ValueAt(ticks[0], path), nullptr) << path;
	// 0.5 s of one team on 2 CPUs in a second: a quarter of the machine.
	const SeriesValue* editor = ValueAt(ticks[0], "/Teams/10/CPU Usage");
	ASSERT_TRUE(editor != nullptr && editor->raw);
	EXPECT_EQ(*editor->raw, kSecond / 4);
	EXPECT_EQ(editor->interval, kSecond);

	EXPECT_EQ(ValueAt(ticks[1], "/Teams/20/CPU Usage"), nullptr);
	EXPECT_NE(ValueAt(ticks[1], "/Teams/30/Memory Usage"), nullptr);
	// The team that took id 20 starts afresh: no difference across the two.
	const SeriesValue* reused = ValueAt(ticks[2], "/Teams/20/CPU Usage");
	ASSERT_NE(reused, nullptr);
	EXPECT_FALSE(reused->raw.has_value());
	reused = ValueAt(ticks[3], "/Teams/20/CPU Usage");
	ASSERT_TRUE(reused != nullptr && reused->raw);
	EXPECT_EQ(*reused->raw, kSecond / 8);
	EXPECT_EQ(ValueAt(ticks[2], "/Teams/10/Threads/11/CPU Usage"), nullptr);
	EXPECT_NE(ValueAt(ticks[3], "/Teams/10/Threads/11/CPU Usage"), nullptr);

	auto team = [](const RecordedTick& tick, int32 id) {
		auto found = std::find_if(tick.teams.begin(), tick.teams.end(),
			[&](const TeamEntry& entry) { return entry.id == id; });
		return found == tick.teams.end() ? TeamEntry() : *found;
	};
	EXPECT_EQ(team(ticks[0], 10).name, "editor");
	EXPECT_EQ(team(ticks[0], 10).commandLine, "/usr/bin/editor file.txt");
	EXPECT_EQ(team(ticks[0], 10).startTime, kRecordStart + kSecond);
	// Each team's state as ps shows it, from the team's own record.
	EXPECT_EQ(team(ticks[0], 10).state, 'R');
	EXPECT_EQ(team(ticks[0], 20).state, 'T');
	EXPECT_EQ(team(ticks[1], 30).state, 'S');
	EXPECT_EQ(team(ticks[0], 10).user, "root");
	EXPECT_EQ(team(ticks[1], 30).commandLine, kHostileArgs);
	EXPECT_EQ(team(ticks[1], 20).id, -1);
	EXPECT_EQ(team(ticks[2], 20).startTime, kRecordStart + 9 * kSecond);

	// Recorded and read back, value for value.
	CScratch scratch;
	CRecordWriter writer;
	std::string error;
	ASSERT_TRUE(writer.Open(scratch / "day.vrec", error)) << error;
	for (RecordedTick& tick : ticks) {
		tick.time = kRecordStart + fNow;
		ASSERT_TRUE(writer.Append(tick, error)) << error;
	}
	ASSERT_TRUE(writer.Finish(error)) << error;
	CRecordReader reader;
	ASSERT_TRUE(reader.Open(scratch / "day.vrec", error)) << error;
	DecodedBlock block;
	ASSERT_EQ(reader.Blocks().size(), 1u);
	ASSERT_TRUE(reader.ReadBlock(reader.Blocks()[0], block));
	ASSERT_EQ(block.ticks.size(), ticks.size());
	for (size_t i = 0; i < ticks.size(); i++)
		expect_same_tick(expand_tick(block, block.ticks[i]), ticks[i]);
}

// No team comes and no thread changes: the ended team's leaves, forgotten,
// must not be sampled (the sanitizer build sees a freed leaf).
TEST_F(RecordSamplerTest, ATeamThatEndsAloneIsNoLongerSampled)
{
	CRecordSampler sampler(fTree, {}, [this] { return fNow; });
	sampler.Start();
	TickAt(sampler, 1 * kSecond);
	fSource->RemoveTeam(20);
	fSource->System().used_teams -= 1;
	for (bigtime_t second = 2; second <= 4; second++) {
		fSource->Team(10)->usage.user_time += kSecond / 2;
		RecordedTick tick = TickAt(sampler, second * kSecond);
		EXPECT_EQ(ValueAt(tick, "/Teams/20/CPU Usage"), nullptr);
		const SeriesValue* editor = ValueAt(tick, "/Teams/10/CPU Usage");
		ASSERT_TRUE(editor != nullptr && editor->raw);
		EXPECT_EQ(*editor->raw, kSecond / 4);
	}
}

// Leaves followed as teams and threads come and go take their places in
// the tree's order, and the forgotten ones leave it: the values come as a
// recorder started now, which walks the whole tree, gives them.
TEST_F(RecordSamplerTest, FollowedLeavesKeepTheTreesOrder)
{
	auto paths = [](const RecordedTick& tick) {
		std::vector<std::string> paths;
		for (const SeriesValue& value : tick.values)
			paths.push_back(value.key->path);
		return paths;
	};
	CRecordSampler sampler(fTree, {}, [this] { return fNow; });
	sampler.Start();
	TickAt(sampler, 1 * kSecond);
	AddTeam(15, "/usr/bin/between", 3 * kSecond);
	AddTeam(40, "/usr/bin/last", 3 * kSecond);
	fSource->AddThread(10, 12, "helper");
	fSource->AddThread(40, 41, "worker");
	fSource->System().used_threads += 2;
	TickAt(sampler, 2 * kSecond);
	fSource->RemoveTeam(20);
	fSource->RemoveThread(12);
	fSource->AddThread(10, 13, "another");
	AddTeam(5, "/usr/bin/first", 4 * kSecond);
	TickAt(sampler, 3 * kSecond);
	// A thread that took an ended one's place, the count unchanged, is
	// found once the ended one gave nothing.
	RecordedTick followed = TickAt(sampler, 4 * kSecond);

	CRecordSampler fresh(fTree, {}, [this] { return fNow; });
	fresh.Start();
	RecordedTick walked = TickAt(fresh, 5 * kSecond);
	EXPECT_EQ(paths(followed), paths(walked));
	EXPECT_NE(ValueAt(followed, "/Teams/10/Threads/13/CPU Usage"), nullptr);
	EXPECT_EQ(ValueAt(followed, "/Teams/10/Threads/12/CPU Usage"), nullptr);
}

TEST_F(RecordSamplerTest, ASelectionRecordsOnlyWhatLiesBelowItsPaths)
{
	// A team that comes after the start, and a thread of a team held, are
	// followed as the selection takes them.
	const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
		{{"/Total"}, {"/Total/"}},
		{{"/Teams/*/Memory Usage"},
			{"/Teams/10/Memory Usage", "/Teams/20/Memory Usage", "/Teams/40/Memory Usage"}},
		{{"/Volumes", "/Teams/10/CPU Usage"}, {"/Volumes/", "/Teams/10/CPU Usage"}},
		{{"/Teams/*/Threads"},
			{"/Teams/10/Threads/10/", "/Teams/10/Threads/12/", "/Teams/20/Threads/20/",
				"/Teams/40/Threads/40/"}},
	};
	for (const auto& [selection, prefixes] : cases) {
		SCOPED_TRACE(selection[0]);
		fSource->RemoveTeam(40);
		CRecordSampler sampler(fTree, selection, [this] { return fNow; });
		std::string error;
		ASSERT_TRUE(sampler.CheckSelection(error)) << error;
		sampler.Start();
		TickAt(sampler, kSecond);
		AddTeam(40, "/usr/bin/late", 3 * kSecond);
		fSource->AddThread(10, 12, "late helper");
		RecordedTick tick = TickAt(sampler, 2 * kSecond);
		std::set<std::string> seen;
		for (const SeriesValue& value : tick.values) {
			auto below = std::find_if(prefixes.begin(), prefixes.end(),
				[&](const std::string& prefix) { return value.key->path.rfind(prefix, 0) == 0; });
			EXPECT_NE(below, prefixes.end()) << value.key->path;
			if (below != prefixes.end())
				seen.insert(*below);
		}
		EXPECT_EQ(seen.size(), prefixes.size());
		// Teams only when the selection reaches below /Teams.
		EXPECT_EQ(tick.teams.empty(), selection[0] == "/Total");
		fSource->RemoveThread(12);
	}
	CRecordSampler sampler(fTree, {"/Total/Nothing"});
	std::string error;
	EXPECT_FALSE(sampler.CheckSelection(error));
	EXPECT_EQ(error, "no counter at path \"/Total/Nothing\"");
}

} // namespace
