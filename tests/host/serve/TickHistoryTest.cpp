// The page's history: the paths it draws, a time window, and a ring that
// keeps 15 minutes and no more ticks than its bound whatever the interval.
#include "host/serve/TickHistory.h"
#include "host/serve/ApiQuery.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using vantora::host::CTickHistory;
using vantora::host::ServedTick;

ServedTick tick_at(double seconds, double average)
{
	ServedTick tick;
	tick.time = vantora::host::WallTime(std::chrono::duration_cast<std::chrono::microseconds>(
		std::chrono::duration<double>(seconds)));
	tick.cpus = {{"CPU 1", "0", average, 0}, {"CPU 2", "1", std::nullopt, 0}};
	tick.averagePercent = average;
	tick.memoryUsedBytes = 1024;
	for (team_id id : {7, 8, 9}) {
		vantora::host::ServedTeam team;
		team.id = id;
		team.cpuPercent = id;
		tick.teams.push_back(team);
	}
	return tick;
}

std::vector<std::string> paths(const std::vector<vantora::host::HistorySeries>& series)
{
	std::vector<std::string> found;
	for (const auto& one : series)
		found.push_back(one.path);
	return found;
}

TEST(TickHistoryTest, ThePathsAskedForWithinTheWindow)
{
	CTickHistory history;
	for (int i = 0; i < 10; i++)
		history.Add(tick_at(1000 + i, i), 2);
	auto cpus = history.Series(vantora::host::value_patterns({"/Total/CPU Usage/*"}), 1003, 1005);
	// CPU 2 had no value: no series.
	ASSERT_THAT(
		paths(cpus), testing::ElementsAre("/Total/CPU Usage/CPU 1", "/Total/CPU Usage/Average"));
	EXPECT_THAT(cpus[1].points,
		testing::ElementsAre(
			std::pair(1003.0, 3.0), std::pair(1004.0, 4.0), std::pair(1005.0, 5.0)));
	// The teams of the page's table only.
	auto teams = history.Series(vantora::host::value_patterns({"/Teams/*/CPU Usage"}), 0, 1e12);
	EXPECT_THAT(paths(teams), testing::ElementsAre("/Teams/7/CPU Usage", "/Teams/8/CPU Usage"));
	EXPECT_TRUE(
		history.Series(vantora::host::value_patterns({"/Teams/9/CPU Usage"}), 0, 1e12).empty());
}

TEST(TickHistoryTest, TheRingKeepsFifteenMinutesAndAtMostItsBound)
{
	CTickHistory history;
	// A tick each second for 20 minutes: the first 5 are gone.
	for (int i = 0; i <= 1200; i++)
		history.Add(tick_at(i, 1), 0);
	auto average
		= history.Series(vantora::host::value_patterns({"/Total/CPU Usage/Average"}), 0, 1e12);
	ASSERT_EQ(average.size(), 1u);
	EXPECT_EQ(average[0].points.front().first, 300);
	EXPECT_EQ(average[0].points.size(), 901u);
	// Ten ticks a second: the bound on ticks holds first.
	CTickHistory fast;
	for (int i = 0; i < 3 * static_cast<int>(CTickHistory::kMostTicks); i++)
		fast.Add(tick_at(i / 10.0, 1), 0);
	auto kept = fast.Series(vantora::host::value_patterns({"/Total/Memory Usage"}), 0, 1e12);
	ASSERT_EQ(kept.size(), 1u);
	EXPECT_EQ(kept[0].points.size(), CTickHistory::kMostTicks);
}

TEST(TickHistoryTest, TimesAreSecondsSinceTheEpochOrBeforeNow)
{
	const struct {
		const char* text;
		bool valid;
		double time;
	} cases[] = {
		{"1700000000", true, 1700000000},
		{"-300", true, 9700},
		{"12.5", true, 12.5},
		{"", false, 0},
		{"now", false, 0},
		{" 5", false, 0},
		{"1e9", false, 0},
		{"0x10", false, 0},
		{"5-", false, 0},
	};
	for (const auto& entry : cases) {
		double time = -1;
		EXPECT_EQ(vantora::host::parse_history_time(entry.text, 10000, time), entry.valid)
			<< entry.text;
		if (entry.valid) {
			EXPECT_EQ(time, entry.time) << entry.text;
		}
	}
}

} // namespace
