/*
 * Keeps a reduced copy of recent ticks and regroups it by counter path when asked. Add turns a
 * tick into an Entry, appends it and trims the old end; Series walks the entries from oldest to
 * newest, so the points of each path come out in the order they were added. One lock guards the
 * entries for adding and reading alike. Keeps uses no entries, only a list of patterns that has to
 * stay in step with the paths Series builds.
 */
#include "host/serve/TickHistory.h"

#include "host/serve/ApiQuery.h"

#include "host/core/CounterTree.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>

namespace vantora::host {

namespace {

// Stands for "no value", so that an Entry holds plain doubles; Series leaves such points out.
const double kNone = std::numeric_limits<double>::quiet_NaN();

double or_none(const std::optional<double>& value)
{
	return value ? *value : kNone;
}

} // namespace

void CTickHistory::Add(const ServedTick& tick, size_t shownTeams)
{
	Entry entry;
	entry.time = std::chrono::duration<double>(tick.time.time_since_epoch()).count();
	// Names and values are pushed in pairs, since Series matches them by index. They are kept per
	// tick, so a changed set of CPUs does not disturb older entries.
	for (const ServedCPU& cpu : tick.cpus) {
		entry.cpuNames.push_back(cpu.name);
		entry.cpus.push_back(or_none(cpu.percent));
	}
	entry.average = or_none(tick.averagePercent);
	entry.memoryBytes = or_none(tick.memoryUsedBytes);
	entry.threads = or_none(tick.threadCount);
	entry.teams = or_none(tick.teamCount);
	for (size_t i = 0; i < tick.teams.size() && i < shownTeams; i++)
		entry.busiest.emplace_back(tick.teams[i].id, or_none(tick.teams[i].cpuPercent));

	// Taken only once the entry is built, so readers wait just for the append and the trimming.
	std::lock_guard<std::mutex> hold(fLock);
	fEntries.push_back(std::move(entry));
	// Measured from the newest tick, not from the clock: with the newest at 10000 s, entries
	// before 9100 s go and one at exactly 9100 s stays.
	const double oldest = fEntries.back().time - kKeptSeconds;
	while (fEntries.size() > kMostTicks || (!fEntries.empty() && fEntries.front().time < oldest))
		fEntries.pop_front();
}

std::vector<HistorySeries> CTickHistory::Series(
	const std::vector<std::vector<std::string>>& patterns, double from, double to) const
{
	// By path, in the order first met.
	std::vector<HistorySeries> found;
	std::map<std::string, size_t> index;
	auto put = [&](const std::vector<std::string>& path, double time, double value) {
		// Comes before the path is registered, so a path with no values in the range yields no
		// series at all.
		if (std::isnan(value))
			return;
		bool wanted = false;
		for (const auto& pattern : patterns)
			wanted = wanted || path_matches(pattern, path);
		if (!wanted)
			return;
		std::string text;
		for (const std::string& name : path)
			text += "/" + name;
		// The size before the push is the index the new series will get; for a path already met,
		// emplace changes nothing and returns the index stored earlier.
		auto [at, added] = index.emplace(text, found.size());
		if (added)
			found.push_back({text, {}});
		found[at->second].points.emplace_back(time, value);
	};
	std::lock_guard<std::mutex> hold(fLock);
	for (const Entry& entry : fEntries) {
		// Both ends of the range are included.
		if (entry.time < from || entry.time > to)
			continue;
		for (size_t i = 0; i < entry.cpus.size(); i++)
			put({"Total", "CPU Usage", entry.cpuNames[i]}, entry.time, entry.cpus[i]);
		put({"Total", "CPU Usage", "Average"}, entry.time, entry.average);
		put({"Total", "Memory Usage"}, entry.time, entry.memoryBytes);
		put({"Total", "Thread Count"}, entry.time, entry.threads);
		put({"Total", "Team Count"}, entry.time, entry.teams);
		// A team has points only for ticks in which it was among those shown, so its series may
		// have gaps.
		for (const auto& [team, percent] : entry.busiest)
			put({"Teams", std::to_string(team), "CPU Usage"}, entry.time, percent);
	}
	return found;
}

bool CTickHistory::Keeps(const std::string& path)
{
	// The paths Series puts.
	static const std::vector<std::vector<std::string>> kKept
		= {{"Total", "CPU Usage", "*"}, {"Total", "Memory Usage"}, {"Total", "Thread Count"},
			{"Total", "Team Count"}, {"Teams", "*", "CPU Usage"}};
	const std::vector<std::string> components = split_counter_path(path);
	return std::any_of(kKept.begin(), kKept.end(),
		[&](const auto& pattern) { return path_matches(pattern, components); });
}

std::optional<double> CTickHistory::OldestTime() const
{
	std::lock_guard<std::mutex> hold(fLock);
	if (fEntries.empty())
		return std::nullopt;
	return fEntries.front().time;
}

} // namespace vantora::host
