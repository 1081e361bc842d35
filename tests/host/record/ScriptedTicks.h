// Ticks of a made-up system for the record's tests: teams that come, go
// and come back under a used id, names no shell would type, and every kind
// of value a provider may give.
#ifndef VANTORA_TESTS_HOST_RECORD_SCRIPTED_TICKS_H
#define VANTORA_TESTS_HOST_RECORD_SCRIPTED_TICKS_H

#include "host/record/RecordedTick.h"

#include "framework/DataProvider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vantora::test {

// Builds a repeatable run of recorded ticks and compares ticks read back with those written.
// scripted_ticks works out its contents from the tick and team numbers alone, so a test can expect
// exact values at a given time. hostile_names supplies both the team names and parts of the series
// paths. expect_same_tick finds series and teams by identity, not by position, and leaves the
// comparison of values to same_float.
const int64_t kRecordStart = 1767225600000000; // 2026-01-01T00:00:00Z
const bigtime_t kTickStep = 10000000;

inline std::vector<std::string> hostile_names()
{
	// The explicit length of 10 keeps the NUL and the six characters after it; built from the bare
	// literal, the string would end at "nul".
	return {"plain", std::string("nul\0inside", 10), "\x1b[2J\x1b[31mred", "\xff\xfe not utf-8",
		"slash/in/name", "\u202eevil", "", std::string(3000, 'x'), "quote \" and, comma\n"};
}

// `count` ticks from kRecordStart, one every kTickStep.
inline std::vector<host::RecordedTick> scripted_ticks(int count)
{
	std::vector<std::string> names = hostile_names();
	const float kValues[] = {0.0f, -0.0f, 1.0f, 123456.0f, -42.0f, 0.375f, 1e30f, -1e-30f,
		std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
		16777216.0f, 1099511627776.0f};
	std::vector<host::RecordedTick> ticks;
	for (int t = 0; t < count; t++) {
		host::RecordedTick tick;
		// Ticks run 0, 1 or 2 ms late in turn, so their spacing is uneven: tick 4 falls at 40.001
		// s.
		tick.time = kRecordStart + t * kTickStep + (t % 3) * 1000;
		tick.interval = t == 0 ? 0 : kTickStep + (t % 3) * 1000;
		tick.cpuCount = 4;
		tick.pageSize = 4096;
		tick.maxPages = 1 << 20;
		host::SeriesValue total;
		total.key = std::make_shared<host::SeriesKey>(host::SeriesKey{"/Total/Memory Usage",
			"Memory Usage", "Memory Usage", DATA_PROVIDER_FLAG_ABSOLUTE, DATA_PROVIDER_UNIT_PAGES});
		// Stays between 100000 and 100499, whole numbers a float holds exactly.
		total.raw = static_cast<float>(100000 + (t * 37) % 500);
		tick.values.push_back(total);
		// A branch of another add-on's.
		host::SeriesValue load;
		load.key = std::make_shared<host::SeriesKey>(host::SeriesKey{"/Load/Average 1 min",
			"Average 1 min", "Average 1 min", DATA_PROVIDER_FLAG_ABSOLUTE, 0});
		// Climbs in quarters from 0 to 1.75 and starts over. Tick 6, one minute in, gives the 1.50
		// that the replay test looks for.
		load.raw = 0.25f * static_cast<float>(t % 8);
		tick.values.push_back(load);
		// Teams 100..104 live a while each; id 100 comes back as another
		// team (a later start) after it ends.
		for (int team = 0; team < 5; team++) {
			// A cycle is 15 ticks alive and 5 absent, shifted by 7 ticks from one team to the
			// next. Team 100 lives in ticks 0 to 14 as life 0 and returns at tick 20 as life 1,
			// with a start 200 s later.
			int life = (t + team * 7) / 20;
			if ((t + team * 7) % 20 >= 15)
				continue; // between two lives
			host::TeamEntry entry;
			entry.id = 100 + team;
			entry.startTime = kRecordStart + life * 20 * kTickStep;
			entry.user = team == 2 ? "1001" : "root";
			// The name moves on with the life, so a used id comes back under another name: team
			// 100 is "plain" first, then the one with the NUL.
			entry.name = names[(team + life) % names.size()];
			entry.commandLine = "/usr/bin/" + entry.name + " --life " + std::to_string(life);
			entry.state = "RSDT?"[(t + team) % 5];
			tick.teams.push_back(entry);
			std::string folder = "/Teams/" + std::to_string(entry.id);
			host::SeriesValue cpu;
			cpu.key = std::make_shared<host::SeriesKey>(
				host::SeriesKey{folder + "/CPU Usage", "CPU Usage", "CPU Usage of " + entry.name,
					DATA_PROVIDER_FLAG_TIME | DATA_PROVIDER_FLAG_PERCENT, DATA_PROVIDER_UNIT_NONE});
			// Every fourth tick the series is still pushed but has no value, so an empty reading
			// has to survive the round trip too. Some values get an interval unlike the tick's:
			// team 100 at tick 1 has 12345.
			if ((t + team) % 4 != 0) {
				cpu.raw = static_cast<float>((t * 1000 + team * 77) % 250000);
				cpu.interval = (t + team) % 6 == 1 ? 12345 : tick.interval;
			}
			tick.values.push_back(cpu);
			host::SeriesValue odd;
			odd.key = std::make_shared<host::SeriesKey>(host::SeriesKey{folder + "/" + names[team],
				names[team], names[(team + 1) % names.size()], static_cast<uint32>(team),
				DATA_PROVIDER_UNIT_KB});
			// Team 100 reaches infinity at tick 8 and NaN at tick 9, both within its first life.
			odd.raw = kValues[(t + team) % std::size(kValues)];
			tick.values.push_back(odd);
		}
		ticks.push_back(tick);
	}
	return ticks;
}

inline bool same_float(std::optional<float> a, std::optional<float> b)
{
	if (a.has_value() != b.has_value())
		return false;
	// Bits are compared because == would call NaN unequal to itself and 0.0 equal to -0.0.
	return !a || memcmp(&*a, &*b, sizeof(float)) == 0;
}

// Value for value, bit for bit.
inline void expect_same_tick(const host::RecordedTick& read, const host::RecordedTick& written)
{
	EXPECT_EQ(read.time, written.time);
	EXPECT_EQ(read.interval, written.interval);
	EXPECT_EQ(read.cpuCount, written.cpuCount);
	EXPECT_EQ(read.pageSize, written.pageSize);
	EXPECT_EQ(read.maxPages, written.maxPages);
	// The loop below looks only for written series among those read, so the equal sizes are what
	// catches an extra one. A failed ASSERT leaves this function but not the test that called it.
	ASSERT_EQ(read.values.size(), written.values.size());
	// The record keeps a block's series in the order they came.
	for (const host::SeriesValue& value : written.values) {
		auto found = std::find_if(read.values.begin(), read.values.end(),
			[&](const host::SeriesValue& other) { return *other.key == *value.key; });
		ASSERT_NE(found, read.values.end()) << value.key->path;
		EXPECT_TRUE(same_float(found->raw, value.raw)) << value.key->path;
		// The interval counts only for a time series that has a value; for the others a difference
		// passes.
		if (value.raw && (value.key->flags & DATA_PROVIDER_FLAG_TIME) != 0) {
			EXPECT_EQ(found->interval, value.interval) << value.key->path;
		}
	}
	ASSERT_EQ(read.teams.size(), written.teams.size());
	for (size_t i = 0; i < written.teams.size(); i++) {
		const host::TeamEntry& team = written.teams[i];
		auto found = std::find_if(read.teams.begin(), read.teams.end(),
			[&](const host::TeamEntry& other) { return other.SameTeam(team); });
		ASSERT_NE(found, read.teams.end()) << team.id;
		EXPECT_EQ(found->user, team.user);
		EXPECT_EQ(found->name, team.name);
		EXPECT_EQ(found->commandLine, team.commandLine);
		EXPECT_EQ(found->state, team.state);
	}
}

} // namespace vantora::test

#endif
