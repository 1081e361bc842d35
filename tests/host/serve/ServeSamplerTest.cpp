// The server's tick over the real add-on and a scripted system: CPU time
// accumulated into counters that never go back, which teams are exported,
// and that ended teams and threads leave the exposition.
#include "host/serve/ServeSampler.h"
#include "host/core/CounterTree.h"
#include "host/serve/MetricsText.h"

#include "tests/support/ScriptedSystemSource.h"
#include "tests/support/TestSystemInfo.h"

#include "platform/internal/SystemSource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

using testing::HasSubstr;
using testing::Not;
using vantora::host::CServeSampler;
using vantora::host::ServedTick;
using vantora::host::ServeSelection;

const bigtime_t kSecond = 1000000;

class ServeSamplerTest : public testing::Test {
protected:
	void SetUp() override
	{
		vantora::test::system_info_script() = {};
		fSource->SetCPUs({1000, 1000});
		fSource->System().used_pages = 1000;
		fSource->System().max_pages = 4000;
		AddTeam(10, "worker", 1024);
		AddTeam(11, "worker", 2048);
		AddTeam(20, "database", 65536);
		AddTeam(30, "idle", 512);
		fSource->AddVolume(1, "Data", off_t(1) << 30, off_t(1) << 28);
		std::vector<std::string> problems;
		ASSERT_TRUE(fTree.Load(problems));
	}

	void AddTeam(team_id id, const char* args, uint64 kilobytes)
	{
		fSource->AddTeam(id, args).usage = {1000, 1000};
		fSource->AddThread(id, id * 100, "main");
		fSource->AddThread(id, id * 100 + 1, "helper");
		fSource->Team(id)->residentBytes = kilobytes * 1024;
	}

	void Run(team_id id, bigtime_t microseconds)
	{
		fSource->Team(id)->usage.user_time += microseconds;
	}

	void RunThread(team_id team, thread_id thread, bigtime_t microseconds)
	{
		for (thread_info& info : fSource->Team(team)->threads) {
			if (info.thread == thread)
				info.user_time += microseconds;
		}
	}

	// Each tick opens a sampling tick, as the host's snapshot does.
	void TearDown() override { vantora::end_sampling_ticks(); }

	std::unique_ptr<CServeSampler> Sampler(ServeSelection selection)
	{
		auto sampler = std::make_unique<CServeSampler>(fTree, selection, [this] { return fNow; });
		vantora::begin_sampling_tick();
		sampler->Start();
		return sampler;
	}

	ServedTick TickAt(CServeSampler& sampler, bigtime_t when)
	{
		fNow = when;
		vantora::begin_sampling_tick();
		return sampler.Tick();
	}

	static const vantora::host::ServedTeam* Team(const ServedTick& tick, team_id id)
	{
		for (const auto& team : tick.teams) {
			if (team.id == id)
				return &team;
		}
		return nullptr;
	}

	static double Program(const ServedTick& tick, const std::string& name)
	{
		for (const auto& program : tick.programs) {
			if (program.label == name)
				return program.userSeconds + program.systemSeconds;
		}
		return -1;
	}

	void ListingFails(bool selecting)
	{
		ServeSelection selection;
		if (selecting)
			selection.paths = {"/Teams/*/Threads/1000"};
		auto sampler = Sampler(selection);
		Run(10, 600000);
		RunThread(10, 1000, 200000);
		TickAt(*sampler, kSecond);

		AddTeam(40, "newcomer", 64);
		fSource->listTeamsStatus = B_NO_MEMORY;
		Run(10, 100000);
		RunThread(10, 1000, 100000);
		ServedTick failed = TickAt(*sampler, 2 * kSecond);
		ASSERT_NE(Team(failed, 10), nullptr);
		EXPECT_NEAR(Team(failed, 10)->cpuSeconds, 0.7, 1e-6);
		EXPECT_TRUE(Team(failed, 10)->exported);
		if (selecting) {
			EXPECT_THAT(vantora::host::metrics_text(failed, 0),
				HasSubstr("vantora_thread_cpu_seconds_total{team=\"10\",thread=\"1000\","
						  "name=\"main\"} 0.1"));
		}

		fSource->listTeamsStatus = B_OK;
		Run(10, 100000);
		ServedTick after = TickAt(*sampler, 3 * kSecond);
		EXPECT_NE(Team(after, 40), nullptr);
		ASSERT_NE(Team(after, 10), nullptr);
		EXPECT_NEAR(Team(after, 10)->cpuSeconds, 0.8, 1e-6);
	}

	vantora::test::CScopedScriptedSource fSource;
	vantora::host::CCounterTree fTree;
	bigtime_t fNow = 0;
};

TEST_F(ServeSamplerTest, CPUTimeAccumulatesAndAnEndedTeamStaysInItsProgram)
{
	auto sampler = Sampler({});
	Run(10, 600000);
	Run(11, 200000);
	ServedTick first = TickAt(*sampler, kSecond);
	// Per CPU, multiplied back by the 2 CPUs: the team's own CPU seconds.
	ASSERT_NE(Team(first, 10), nullptr);
	EXPECT_NEAR(Team(first, 10)->cpuSeconds, 0.6, 1e-6);
	EXPECT_NEAR(Team(first, 10)->cpuPercent.value_or(-1), 30, 1e-6);
	EXPECT_NEAR(Program(first, "worker"), 0.8, 1e-6);

	fSource->RemoveTeam(11);
	Run(10, 100000);
	ServedTick second = TickAt(*sampler, 2 * kSecond);
	EXPECT_EQ(Team(second, 11), nullptr);
	EXPECT_NEAR(Team(second, 10)->cpuSeconds, 0.7, 1e-6);
	// 11's 0.2 s stay: the program's counter never goes back.
	EXPECT_NEAR(Program(second, "worker"), 0.9, 1e-6);
	std::string text = vantora::host::metrics_text(second, 0);
	EXPECT_THAT(text, Not(HasSubstr("team=\"11\"")));

	// A team that comes is sampled from its first tick on.
	AddTeam(40, "newcomer", 64);
	ServedTick third = TickAt(*sampler, 3 * kSecond);
	ASSERT_NE(Team(third, 40), nullptr);
	EXPECT_EQ(Team(third, 40)->cpuSeconds, 0);
	Run(40, 50000);
	ServedTick fourth = TickAt(*sampler, 4 * kSecond);
	EXPECT_NEAR(Team(fourth, 40)->cpuSeconds, 0.05, 1e-6);

	// One comes as another ends: the count stays, and still it is found.
	fSource->RemoveTeam(30);
	AddTeam(41, "replacement", 64);
	ServedTick fifth = TickAt(*sampler, 5 * kSecond);
	EXPECT_EQ(Team(fifth, 30), nullptr);
	EXPECT_NE(Team(fifth, 41), nullptr);

	// Ids wrapped: one comes below those held, beside one above them.
	AddTeam(5, "wrapped", 64);
	AddTeam(42, "above", 64);
	ServedTick sixth = TickAt(*sampler, 6 * kSecond);
	EXPECT_NE(Team(sixth, 5), nullptr);
	EXPECT_NE(Team(sixth, 42), nullptr);
	EXPECT_NE(Team(sixth, 10), nullptr);
}

// The kits' walk, and the tree's that selected paths take.
TEST_F(ServeSamplerTest, AListingThatFailsEndsNoTeamAndTheNextFindsTheNewcomers)
{
	ListingFails(false);
}

TEST_F(ServeSamplerTest, AListingThatFailsEndsNoSelectedTeamOrThread)
{
	ListingFails(true);
}

TEST_F(ServeSamplerTest, ExportsTheTopTeamsBothWaysAndTheSelectedOnes)
{
	ServeSelection selection;
	selection.topTeams = 1;
	selection.pageTeams = 0;
	selection.paths = {"/Teams/30", "/Teams/*/Threads/1101"};
	AddTeam(50, "bystander", 256);
	auto sampler = Sampler(selection);
	Run(10, 500000);
	RunThread(11, 1101, 300000);
	TickAt(*sampler, kSecond);
	Run(10, 500000);
	RunThread(11, 1101, 300000);
	ServedTick tick = TickAt(*sampler, 2 * kSecond);

	std::vector<team_id> exported;
	for (const auto& team : tick.teams) {
		if (team.exported)
			exported.push_back(team.id);
	}
	// 10 by CPU, 20 by memory, 30 and the team of thread 1101 selected; 50
	// none of these.
	EXPECT_THAT(exported, testing::UnorderedElementsAre(10, 11, 20, 30));
	std::string text = vantora::host::metrics_text(tick, 0);
	EXPECT_THAT(text,
		HasSubstr("vantora_team_memory_bytes{team=\"20\",name=\"database\",user=\"root\"} "
				  "67108864"));
	EXPECT_THAT(text, Not(HasSubstr("team=\"50\"")));
	// The selected thread only, with its CPU seconds since it was first seen.
	EXPECT_THAT(text,
		HasSubstr("vantora_thread_cpu_seconds_total{team=\"11\",thread=\"1101\","
				  "name=\"helper\"} 0.3"));
	EXPECT_THAT(text, Not(HasSubstr("thread=\"1100\"")));

	fSource->RemoveThread(1101);
	ServedTick after = TickAt(*sampler, 3 * kSecond);
	EXPECT_THAT(vantora::host::metrics_text(after, 0), Not(HasSubstr("thread=\"1101\"")));
}

// Teams 10 and 11 run one file, 60 another that displays alike; database
// and idle have no file that can be told, and are their names.
TEST_F(ServeSamplerTest, ProgramsAreTheirFilesTheTopOnesAndOtherTheRest)
{
	auto run_file = [this](team_id team, int64 node) {
		image_info& image = fSource->AddImage(team, B_APP_IMAGE, "/usr/bin/worker");
		image.device = 7;
		image.node = node;
	};
	run_file(10, 100);
	run_file(11, 100);
	AddTeam(60, "worker", 256);
	run_file(60, 200);
	ServeSelection selection;
	// One by CPU, one by memory, ranked by each tick's use and changing
	// hands at any tick.
	selection.topPrograms = 2;
	selection.cpuSmoothingSeconds = 0;
	selection.seats.admissionsPerSeatHour = 1e9;
	auto sampler = Sampler(selection);
	auto cpu_of = [](const ServedTick& tick, const std::string& executable) {
		for (const auto& program : tick.programs) {
			if (program.executable == executable)
				return program.userSeconds + program.systemSeconds;
		}
		return -1.0;
	};
	auto all_cpu = [](const ServedTick& tick) {
		double sum = 0;
		for (const auto& program : tick.programs)
			sum += program.userSeconds + program.systemSeconds;
		return sum;
	};

	Run(10, 400000);
	Run(11, 100000);
	Run(60, 100000);
	ServedTick first = TickAt(*sampler, kSecond);
	// 7:100 by CPU, database by memory; 60's file and idle are "other".
	ASSERT_EQ(first.programs.size(), 3u);
	EXPECT_NEAR(cpu_of(first, "7:100"), 0.5, 1e-6);
	EXPECT_NEAR(cpu_of(first, "other"), 0.1, 1e-6);
	EXPECT_NEAR(all_cpu(first), 0.6, 1e-6);
	std::string text = vantora::host::metrics_text(first, 0);
	EXPECT_THAT(text, HasSubstr("vantora_program_teams{name=\"worker\",executable=\"7:100\"} 2\n"));
	EXPECT_THAT(text,
		HasSubstr(
			"vantora_program_memory_bytes{name=\"database\",executable=\"name\"} 67108864\n"));
	EXPECT_THAT(text, HasSubstr("vantora_program_teams{name=\"other\",executable=\"other\"} 2\n"));

	// 60's file takes the top, 7:100 folds into "other", which grows by
	// what it used meanwhile; the file's own series end.
	Run(60, 900000);
	Run(10, 200000);
	fSource->RemoveTeam(11);
	ServedTick second = TickAt(*sampler, 2 * kSecond);
	EXPECT_NEAR(cpu_of(second, "7:200"), 1.0, 1e-6);
	EXPECT_EQ(cpu_of(second, "7:100"), -1);
	EXPECT_NEAR(cpu_of(second, "other"), 0.3, 1e-6);
	EXPECT_THAT(vantora::host::metrics_text(second, 0), Not(HasSubstr("7:100")));

	// Back in the top, its counter goes on from where it was shown last:
	// "other" counted the time between.
	Run(10, 2000000);
	ServedTick third = TickAt(*sampler, 3 * kSecond);
	EXPECT_NEAR(cpu_of(third, "7:100"), 2.5, 1e-6);
	EXPECT_NEAR(cpu_of(third, "other"), 0.3, 1e-6);

	// A program found in this tick is "other" until the next, however
	// large: one that lives less than an interval makes no series.
	AddTeam(70, "burst", 1 << 20);
	run_file(70, 300);
	ServedTick found = TickAt(*sampler, 4 * kSecond);
	EXPECT_EQ(cpu_of(found, "7:300"), -1);
	EXPECT_FALSE(Team(found, 70)->exported);
	Run(70, 100000);
	ServedTick next = TickAt(*sampler, 5 * kSecond);
	EXPECT_NEAR(cpu_of(next, "7:300"), 0.1, 1e-6);
	EXPECT_TRUE(Team(next, 70)->exported);
}

// At a 5 s tick: a program busy for one tick does not take the place of
// one busy for a minute; one busy from then on does, within some ticks.
TEST_F(ServeSamplerTest, TheTopByCPUIsRankedByItsAverageOverAMinute)
{
	ServeSelection selection;
	selection.topPrograms = 2;
	auto sampler = Sampler(selection);
	auto shown
		= [](const ServedTick& tick, const std::string& name) { return Program(tick, name) >= 0; };
	bigtime_t now = 0;
	auto tick = [&](bigtime_t workerUse) {
		Run(10, workerUse);
		now += 5 * kSecond;
		return TickAt(*sampler, now);
	};
	for (int i = 0; i < 12; i++)
		EXPECT_TRUE(shown(tick(2 * kSecond), "worker"));
	AddTeam(40, "burst", 64);
	tick(2 * kSecond);
	Run(40, 20 * kSecond);
	ServedTick burst = tick(2 * kSecond);
	EXPECT_FALSE(shown(burst, "burst"));
	EXPECT_TRUE(shown(burst, "worker"));
	fSource->RemoveTeam(40);

	AddTeam(41, "compiler", 64);
	tick(2 * kSecond);
	int ticks = 0;
	for (; ticks < 10 && !shown(tick(2 * kSecond), "compiler"); ticks++)
		Run(41, 10 * kSecond);
	EXPECT_GE(ticks, 2);
	EXPECT_LT(ticks, 10);
}

TEST_F(ServeSamplerTest, WhatAnOperatorAlertsOnIsThereFromTheStart)
{
	fSource->Team(20)->state = B_TEAM_RUNNING;
	fSource->Team(30)->state = B_TEAM_ZOMBIE;
	auto sampler
		= std::make_unique<CServeSampler>(fTree, ServeSelection{}, [this] { return fNow; });
	vantora::begin_sampling_tick();
	// Before the first interval: the CPUs, numbered from 0.
	std::string started = vantora::host::metrics_text(sampler->Start(), 0);
	EXPECT_THAT(started, HasSubstr("\nvantora_cpus 2\n"));
	EXPECT_THAT(started, HasSubstr("vantora_cpu_busy_seconds_total{cpu=\"0\"} 0\n"));
	EXPECT_THAT(started, HasSubstr("vantora_cpu_busy_seconds_total{cpu=\"1\"} 0\n"));
	EXPECT_THAT(started, Not(HasSubstr("vantora_serve_last_tick_time_seconds")));

	// 0.3 s in user mode, 0.1 s in the kernel: the CPU time split so.
	Run(10, 300000);
	fSource->Team(10)->usage.kernel_time += 100000;
	ServedTick tick = TickAt(*sampler, kSecond);
	ASSERT_NE(Team(tick, 10), nullptr);
	EXPECT_NEAR(Team(tick, 10)->userSeconds, 0.3, 1e-6);
	EXPECT_NEAR(Team(tick, 10)->systemSeconds, 0.1, 1e-6);
	std::string text = vantora::host::metrics_text(tick, 0);
	for (const char* line : {
			 "vantora_team_cpu_seconds_total{team=\"10\",name=\"worker\",user=\"root\","
			 "mode=\"system\"} 0.1\n",
			 "vantora_program_cpu_seconds_total{name=\"worker\",executable=\"name\","
			 "mode=\"user\"} 0.3\n",
			 "vantora_teams_by_state{state=\"running\"} 1\n",
			 "vantora_teams_by_state{state=\"sleeping\"} 2\n",
			 "vantora_teams_by_state{state=\"zombie\"} 1\n",
			 "vantora_serve_tick_seconds_count 1\n",
			 "vantora_serve_tick_seconds_bucket{le=\"+Inf\"} 1\n",
		 })
		EXPECT_THAT(text, HasSubstr(line));
	EXPECT_THAT(text, HasSubstr("vantora_serve_last_tick_time_seconds "));
	EXPECT_THAT(text, HasSubstr("vantora_build_info{version=\""));
}

TEST_F(ServeSamplerTest, ATeamThatComesIsNamedAloneAndShownAsTheTreeWouldShowIt)
{
	ServeSelection selection;
	selection.topTeams = 1;
	selection.pageTeams = 1;
	auto sampler = Sampler(selection);
	int firstNamed = fSource->calls["ListImages"];
	Run(10, 100000);
	TickAt(*sampler, kSecond);
	// The first exported (10 by CPU, 20 by memory) are named once each,
	// not once per leaf.
	EXPECT_EQ(fSource->calls["ListImages"] - firstNamed, 2);
	AddTeam(40, "", 64);
	fSource->AddImage(40, B_APP_IMAGE, "/usr/bin/newcomer");
	int named = fSource->calls["ListImages"];
	int recorded = fSource->calls["GetTeamInfo"];
	ServedTick found = TickAt(*sampler, 2 * kSecond);
	// Its own record and name are asked for, not every team's again.
	EXPECT_EQ(fSource->calls["ListImages"] - named, 1);
	EXPECT_EQ(fSource->calls["GetTeamInfo"] - recorded, 1);
	ASSERT_NE(Team(found, 40), nullptr);
	EXPECT_EQ(Team(found, 40)->name, "newcomer");

	// The busiest from now on: exported, its threads followed from the
	// next gathering on.
	Run(40, 500000);
	AddTeam(41, "another", 64);
	recorded = fSource->calls["GetTeamInfo"];
	TickAt(*sampler, 3 * kSecond);
	EXPECT_EQ(fSource->calls["GetTeamInfo"] - recorded, 1);
	Run(40, 500000);
	RunThread(40, 4001, 300000);
	ServedTick busy = TickAt(*sampler, 4 * kSecond);
	ASSERT_NE(Team(busy, 40), nullptr);
	EXPECT_TRUE(Team(busy, 40)->exported);
	EXPECT_NEAR(Team(busy, 40)->cpuSeconds, 1.0, 1e-6);
	std::vector<std::string> threads;
	for (const auto& thread : Team(busy, 40)->threadList)
		threads.push_back(thread.name);
	EXPECT_THAT(threads, testing::ElementsAre("main", "helper"));
	// Paths and display names as the tree has them.
	for (const char* path : {"/Teams/40/CPU Usage", "/Teams/40/Memory Usage",
			 "/Teams/40/Thread Count", "/Teams/40/Threads/4001/CPU Usage", "/Teams/20/CPU Usage",
			 "/Teams/20/Memory Usage", "/Teams/20/Thread Count"}) {
		IPerformanceCounter* node = fTree.Find(path);
		ASSERT_NE(node, nullptr) << path;
		std::string shown;
		for (const auto& reading : busy.readings) {
			if (reading["path"] == path)
				shown = reading["display_name"];
		}
		EXPECT_EQ(shown, node->DataProvider()->DisplayName().String()) << path;
	}
}

TEST_F(ServeSamplerTest, AVolumeMountedOrUnmountedShowsAtTheNextTick)
{
	auto sampler = Sampler({});
	auto volumes = [](const ServedTick& tick) {
		std::vector<std::string> names;
		for (const auto& volume : tick.volumes)
			names.push_back(volume.name);
		return names;
	};
	EXPECT_THAT(volumes(TickAt(*sampler, kSecond)), testing::ElementsAre("Data"));
	fSource->AddVolume(2, "Backup", off_t(1) << 31, off_t(1) << 29);
	ServedTick mounted = TickAt(*sampler, 2 * kSecond);
	ASSERT_THAT(volumes(mounted), testing::ElementsAre("Data", "Backup"));
	EXPECT_EQ(mounted.volumes[1].capacityBytes, double(off_t(1) << 31));
	fSource->RemoveVolume(1);
	ServedTick unmounted = TickAt(*sampler, 3 * kSecond);
	EXPECT_THAT(volumes(unmounted), testing::ElementsAre("Backup"));
	EXPECT_THAT(vantora::host::metrics_text(unmounted, 0), Not(HasSubstr("volume=\"Data\"")));
}

} // namespace
