// A branch that an add-on of its own publishes, which no front-end knows,
// reaches every output: the server's values and metrics under the
// documented names, its selection and its cap, and the overview.
#include "host/core/CounterTree.h"
#include "host/core/Sampler.h"
#include "host/overview/Overview.h"
#include "host/overview/OverviewFormat.h"
#include "host/serve/BranchMetrics.h"
#include "host/serve/MetricsText.h"
#include "host/serve/ServeSampler.h"

#include "tests/support/ScriptedSystemSource.h"
#include "tests/support/TestSystemInfo.h"

#include "platform/internal/SystemSource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using testing::HasSubstr;
using testing::Not;

// Follows the branch of a probe add-on from loading to output. CProbePath points the add-on search
// at both folders, the counter tree loads them, and a sampler is started and ticked twice on a
// clock the test moves by hand. Serve does this with CServeSampler, and metrics_text turns its
// last tick into the text that the tests search. The overview test takes the same steps through
// COverview, while the family-name test calls branch_family_name directly and needs no tree.
const bigtime_t kSecond = 1000000;

// The real add-on and the probe's, for as long as the test runs.
class CProbePath {
public:
	// The tree must be loaded after this has run, since the variables steer what the add-ons
	// publish. With null leaves the count is not set, and the probe publishes just its own 6
	// leaves.
	explicit CProbePath(const char* leaves = nullptr)
	{
		// Copied into a string at once, because the setenv below may invalidate the pointer getenv
		// returned.
		if (const char* path = getenv("VANTORA_ADDON_PATH"))
			fBefore = path;
		std::string both = std::string(VANTORA_TEST_ADDON_DIR) + ":" + VANTORA_TEST_PROBE_ADDON_DIR;
		setenv("VANTORA_ADDON_PATH", both.c_str(), 1);
		if (leaves != nullptr)
			setenv("VANTORA_TEST_PROBE_LEAVES", leaves, 1);
	}

	// An unset variable is told apart from an empty one: without a saved value it is removed
	// again, so later tests find the environment as it was.
	~CProbePath()
	{
		if (fBefore)
			setenv("VANTORA_ADDON_PATH", fBefore->c_str(), 1);
		else
			unsetenv("VANTORA_ADDON_PATH");
		unsetenv("VANTORA_TEST_PROBE_LEAVES");
	}

private:
	std::optional<std::string> fBefore;
};

class BranchOutputsTest : public testing::Test {
protected:
	void SetUp() override
	{
		vantora::test::system_info_script() = {};
		fSource->SetCPUs({1000, 1000});
		fSource->System().max_pages = 4000;
		fSource->AddTeam(10, "worker").usage = {1000, 1000};
		fSource->Team(10)->residentBytes = 1 << 20;
		fSource->AddThread(10, 1000, "main");
	}

	// Serve leaves its last sampling tick open, and it is ended here, which gtest does even after
	// a failed ASSERT in the test body.
	void TearDown() override { vantora::end_sampling_ticks(); }

	// Two ticks a second apart: the CPU time has its starting point at the
	// first.
	vantora::host::ServedTick Serve(vantora::host::ServeSelection selection, const char* leaves)
	{
		// Declared before the tree, so it is destroyed after it: the add-on path holds for as long
		// as the tree and the sampler live.
		CProbePath path(leaves);
		vantora::host::CCounterTree tree;
		std::vector<std::string> problems;
		// EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
		// return a tick.
		EXPECT_TRUE(tree.Load(problems));
		bigtime_t now = 0;
		// The clock reads `now` by reference, so each assignment below moves the sampler's time.
		vantora::host::CServeSampler sampler(tree, selection, [&now] { return now; });
		vantora::begin_sampling_tick();
		sampler.Start();
		now = kSecond;
		// The clock moves first, then a new sampling tick begins, then the sampler reads. The
		// first result is dropped, but its interval still counts: the counters of the returned
		// tick cover both seconds.
		vantora::begin_sampling_tick();
		sampler.Tick();
		now = 2 * kSecond;
		vantora::begin_sampling_tick();
		return sampler.Tick();
	}

	vantora::test::CScopedScriptedSource fSource;
};

TEST_F(BranchOutputsTest, TheServerExportsEveryLeafUnderTheNamingRule)
{
	vantora::host::ServedTick tick = Serve({}, nullptr);
	std::string metrics = vantora::host::metrics_text(tick, 0);
	for (const char* line : {"vantora_probe_1_min 0.5\n", "vantora_probe_space_bytes 2048\n",
			 "vantora_probe_share_ratio 0.25\n",
			 // 0.5 s of each of 2 CPUs in each of the two intervals.
			 "vantora_probe_busy_seconds_total 2\n",
			 // 4096 a second over the two intervals, summed back into a counter.
			 "vantora_probe_read_bytes_total{path=\"Disks/sda\"} 8192\n",
			 "vantora_probe_read_bytes_total{path=\"Disks/cciss!c0d0\"} 8192\n",
			 "# TYPE vantora_probe_busy_seconds_total counter\n",
			 "# TYPE vantora_probe_read_bytes_total counter\n",
			 "vantora_serve_branch_series_dropped{branch=\"Probe\"} 0\n"})
		EXPECT_THAT(metrics, HasSubstr(line));
	// The default add-on's families keep their names and stay alone.
	EXPECT_THAT(metrics, HasSubstr("vantora_team_cpu_seconds_total{team=\"10\""));
	// The Total branch still appears among the readings below, but no family is named after it.
	EXPECT_THAT(metrics, Not(HasSubstr("vantora_total_")));

	std::vector<std::string> paths;
	for (const auto& reading : tick.readings)
		paths.push_back(reading["path"].get<std::string>());
	// The readings carry the tree's own paths, with spaces and punctuation kept, while the metric
	// names are rewritten. A superset is enough, as the system add-on's leaves are in the list
	// too.
	EXPECT_THAT(paths,
		testing::IsSupersetOf({"/Probe/1 min", "/Probe/Busy", "/Probe/Disks/cciss!c0d0/Read Bytes",
			"/Total/Team Count"}));
}

TEST_F(BranchOutputsTest, SelectedPathsOfABranchAreWhatItExports)
{
	// The star stands for one part of the path and takes what lies below it, such as
	// /Probe/Disks/sda/Read Bytes. "1 min" sits directly under /Probe and must drop out.
	vantora::host::ServeSelection selection;
	selection.paths = {"/Probe/Disks/*"};
	std::string metrics = vantora::host::metrics_text(Serve(selection, nullptr), 0);
	EXPECT_THAT(metrics, HasSubstr("vantora_probe_read_bytes_total{path=\"Disks/sda\"} 8192\n"));
	EXPECT_THAT(metrics, Not(HasSubstr("vantora_probe_1_min")));
	// A branch's selection lists no team every tick.
	EXPECT_THAT(metrics, HasSubstr("vantora_team_cpu_seconds_total{team=\"10\""));
}

TEST(BranchFamilyNames, EachKindOfLeafHasItsSuffixOnce)
{
	const uint32 time = DATA_PROVIDER_FLAG_TIME | DATA_PROVIDER_FLAG_PERCENT;
	const uint32 share = DATA_PROVIDER_FLAG_PERCENT;
	const uint32 level = DATA_PROVIDER_FLAG_ABSOLUTE;
	// In these rows a leaf with the absolute flag is no counter, and one without it is a counter
	// ending in _total. A percentage becomes _ratio when absolute and _seconds_total otherwise. A
	// suffix the name already has is not added twice: "Read Bytes" in KB gives read_bytes_total,
	// and "Sent Total" gives sent_total.
	struct Case {
		const char* branch;
		const char* leaf;
		uint32 flags;
		uint32 unit;
		const char* family;
		bool counter;
	} cases[] = {
		{"Load", "1 min", level, DATA_PROVIDER_UNIT_NONE, "vantora_load_1_min", false},
		{"Disks", "Read Bytes", 0, DATA_PROVIDER_UNIT_KB, "vantora_disks_read_bytes_total", true},
		{"Disks", "Reads", 0, DATA_PROVIDER_UNIT_NONE, "vantora_disks_reads_total", true},
		{"Disks", "Busy", share, DATA_PROVIDER_UNIT_NONE, "vantora_disks_busy_seconds_total", true},
		{"Network", "Drops", 0, DATA_PROVIDER_UNIT_NONE, "vantora_network_drops_total", true},
		{"Groups", "CPU Usage", time, DATA_PROVIDER_UNIT_NONE,
			"vantora_groups_cpu_usage_seconds_total", true},
		{"Groups", "Memory Limit", level, DATA_PROVIDER_UNIT_KB,
			"vantora_groups_memory_limit_bytes", false},
		{"Volumes", "Usage (%)", level | share, DATA_PROVIDER_UNIT_NONE,
			"vantora_volumes_usage_ratio", false},
		{"Probe", "Sent Total", 0, DATA_PROVIDER_UNIT_NONE, "vantora_probe_sent_total", true},
	};
	for (const Case& c : cases) {
		vantora::host::ServedBranchLeaf leaf;
		leaf.branch = c.branch;
		leaf.name = c.leaf;
		leaf.flags = c.flags;
		leaf.unit = c.unit;
		vantora::host::BranchFamilyName name = vantora::host::branch_family_name(leaf);
		EXPECT_EQ(name.family, c.family) << c.leaf;
		EXPECT_EQ(name.counter, c.counter) << c.leaf;
	}
}

TEST_F(BranchOutputsTest, ABranchOfAThousandLeavesIsCappedAndSaysHowManyWereLeftOut)
{
	std::string metrics = vantora::host::metrics_text(Serve({}, "1000"), 0);
	// 6 leaves of its own and 1000 more: 200 exported.
	EXPECT_THAT(metrics, HasSubstr("vantora_serve_branch_series_dropped{branch=\"Probe\"} 806\n"));
	size_t values = 0;
	// The leading newline ties the match to the start of a line and the brace to the whole family
	// name, so TYPE lines are not counted. Searching on from at + 1 keeps the same line from being
	// found again.
	for (size_t at = metrics.find("\nvantora_probe_value{"); at != std::string::npos;
		 at = metrics.find("\nvantora_probe_value{", at + 1))
		values++;
	// The probe's own 6 leaves take their places within the cap of 200, which leaves 194 for the
	// added ones.
	EXPECT_EQ(values, 194u);

	vantora::host::ServeSelection fewer;
	fewer.maxSeriesPerBranch = 3;
	metrics = vantora::host::metrics_text(Serve(fewer, "1000"), 0);
	// 1006 leaves less the 3 allowed.
	EXPECT_THAT(metrics, HasSubstr("vantora_serve_branch_series_dropped{branch=\"Probe\"} 1003\n"));
}

TEST_F(BranchOutputsTest, TheOverviewShowsTheBranchWithItsUnits)
{
	CProbePath path;
	vantora::host::CCounterTree tree;
	std::vector<std::string> problems;
	ASSERT_TRUE(tree.Load(problems));
	bigtime_t now = 0;
	vantora::host::CSampler sampler([&now] { return now; });
	vantora::host::COverview overview(tree, sampler);
	overview.Start();
	now = kSecond;
	// This frame is dropped: the rate checked below is read from the second tick, a full second
	// later.
	overview.Tick({});
	now = 2 * kSecond;
	vantora::host::OverviewFrame frame = overview.Tick({});
	// The build's add-on folder holds the system add-on too, whose branches come first.
	auto probe = std::find_if(frame.branches.begin(), frame.branches.end(),
		[](const vantora::host::OverviewBranch& branch) { return branch.name == "Probe"; });
	// Stops the test before the iterator is dereferenced below.
	ASSERT_NE(probe, frame.branches.end());
	std::map<std::string, std::string> values;
	for (const auto& leaf : probe->leaves)
		values[leaf.label] = leaf.value;
	// Labels are relative to the branch, as in "Disks/sda/Read Bytes". A missing label yields an
	// empty string from the map, so the check fails without a crash.
	EXPECT_EQ(values["1 min"], "0.50");
	// A rate reads as one.
	EXPECT_EQ(values["Disks/sda/Read Bytes"], "4096/s");
	EXPECT_EQ(values["Space"], "2 KiB");
	EXPECT_THAT(values["Busy"], HasSubstr("%"));

	vantora::host::OverviewView view;
	std::string screen;
	// The lines are joined so that the checks do not depend on the row where the branch is drawn.
	for (const std::string& line : vantora::host::render_overview(frame, view, 100, 30, nullptr))
		screen += line + "\n";
	EXPECT_THAT(screen, HasSubstr("Probe"));
	EXPECT_THAT(screen, HasSubstr("1 min 0.50"));
	EXPECT_THAT(screen, HasSubstr(" NAME"));
}

} // namespace
