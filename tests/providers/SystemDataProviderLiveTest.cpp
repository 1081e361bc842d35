// The system-wide values on this machine, against the test's own reading
// of /proc taken around each sample.
#include "plugin/DefaultPlugin.h"
#include "providers/SystemDataProviders.h"

#include "tests/support/TestSystemInfo.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// MemTotal − MemAvailable, in pages: used memory without the page cache.
double proc_used_pages()
{
	std::ifstream meminfo("/proc/meminfo");
	std::string key;
	double total = -1;
	double available = -1;
	double kilobytes;
	std::string unit;
	while (meminfo >> key >> kilobytes) {
		std::getline(meminfo, unit);
		if (key == "MemTotal:")
			total = kilobytes;
		else if (key == "MemAvailable:")
			available = kilobytes;
	}
	if (total < 0 || available < 0)
		return -1;
	return (total - available) * 1024 / static_cast<double>(sysconf(_SC_PAGESIZE));
}

double proc_total_pages()
{
	return static_cast<double>(sysconf(_SC_PHYS_PAGES));
}

// "0.20 0.18 0.12 1/80 11206": the task count follows the slash.
double proc_task_count()
{
	std::ifstream loadavg("/proc/loadavg");
	std::string load1, load5, load15, running;
	if (!(loadavg >> load1 >> load5 >> load15 >> running))
		return -1;
	size_t slash = running.find('/');
	return slash == std::string::npos ? -1 : atof(running.c_str() + slash + 1);
}

double proc_process_count()
{
	double count = 0;
	std::error_code error;
	for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
		std::string name = entry.path().filename().string();
		if (!name.empty()
			&& std::all_of(name.begin(), name.end(), [](unsigned char c) { return isdigit(c); }))
			count++;
	}
	return count;
}

class SystemDataProviderLive : public testing::Test {
protected:
	void SetUp() override
	{
		vantora::test::system_info_script() = {};
		system_info info;
		if (get_system_info(&info) == B_NOT_SUPPORTED)
			GTEST_SKIP() << "this platform does not read the system's state yet";
	}

	// The provider's value must lie between two independent readings taken
	// just before and after it, give or take what moves in between.
	static void ExpectBracketed(
		IDataProvider& provider, const std::function<double()>& read, double slack)
	{
		double before = read();
		float value = -1;
		ASSERT_TRUE(provider.GetNextValue(value)) << provider.DisplayName().String();
		double after = read();
		ASSERT_GE(before, 0);
		ASSERT_GE(after, 0);
		EXPECT_GE(value, std::min(before, after) - slack) << provider.DisplayName().String();
		EXPECT_LE(value, std::max(before, after) + slack) << provider.DisplayName().String();
	}
};

TEST_F(SystemDataProviderLive, CPUUsageHasOneNodePerOnlineCPUAndTheAverage)
{
	CDefaultPlugin plugin;
	CPointerList<IPerformanceCounter> list(20);
	// The nodes never ask the namespace here: their children are not walked.
	ASSERT_EQ(plugin.EnumChildren(nullptr, "/Total/CPU Usage", &list), B_OK);
	long online = sysconf(_SC_NPROCESSORS_ONLN);
	ASSERT_GT(online, 0);
	ASSERT_EQ(list.CountItems(), online + 1);
	auto* last = static_cast<IPerformanceCounter*>(list.ItemAt(online));
	EXPECT_STREQ(last->Name(), "Average");
	EXPECT_STREQ(static_cast<IPerformanceCounter*>(list.ItemAt(online - 1))->Name(),
		("CPU " + std::to_string(online)).c_str());
}

TEST_F(SystemDataProviderLive, CountersAgreeWithProc)
{
	CMemoryDataProvider memory;
	CThreadCountDataProvider threads;
	CTeamCountDataProvider teams;
	// Other work on the machine starts and ends processes between readings.
	ExpectBracketed(memory, proc_used_pages, proc_total_pages() * 0.02);
	ExpectBracketed(threads, proc_task_count, 50 + proc_task_count() * 0.05);
	ExpectBracketed(teams, proc_process_count, 20 + proc_process_count() * 0.05);
}

TEST_F(SystemDataProviderLive, CPUActivityFitsTheTimeBetweenSamples)
{
	long online = sysconf(_SC_NPROCESSORS_ONLN);
	// Each provider takes its starting point when it is made; on a busy
	// machine making them all takes a while, so time from before the first.
	auto start = std::chrono::steady_clock::now();
	std::vector<std::unique_ptr<CCPUDataProvider>> providers;
	providers.emplace_back(new CCPUDataProvider(CCPUDataProvider::kAverage));
	for (int32 cpu = 0; cpu < online; cpu++)
		providers.emplace_back(new CCPUDataProvider(cpu));

	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	for (auto& provider : providers) {
		float value = -1;
		ASSERT_TRUE(provider->GetNextValue(value)) << provider->DisplayName().String();
		double elapsed
			= std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
				  .count();
		// The kernel counts in clock ticks, so allow a couple of them.
		EXPECT_GE(value, 0.0f) << provider->DisplayName().String();
		EXPECT_LE(value, elapsed + 2.0 * 1e6 / sysconf(_SC_CLK_TCK))
			<< provider->DisplayName().String();
	}
}

} // namespace
