// The server's recent ticks, for a page that opens with its graphs full:
// the values the page draws, of the last 15 minutes, in a ring bounded in
// time and in ticks whatever the interval.
#ifndef VANTORA_HOST_SERVE_TICK_HISTORY_H
#define VANTORA_HOST_SERVE_TICK_HISTORY_H

#include "host/serve/ServedTick.h"

#include <OS.h>

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantora::host {

struct HistorySeries {
	std::string path; // as the tree names it
	std::vector<std::pair<double, double>> points; // seconds since the epoch, value
};

class CTickHistory {
public:
	static constexpr double kKeptSeconds = 15 * 60;
	static constexpr size_t kMostTicks = 1800; // 15 minutes at a 0.5 s interval

	// Keeps what the page draws of `tick`: the CPUs, memory, counts and
	// the CPU of the teams in the page's table (`shownTeams`).
	void Add(const ServedTick& tick, size_t shownTeams);

	// Every kept path that one of `patterns` takes ("*" any name), with its
	// values from `from` to `to` (seconds since the epoch), oldest first.
	std::vector<HistorySeries> Series(
		const std::vector<std::vector<std::string>>& patterns, double from, double to) const;
	// Whether `path` is one of those the ring keeps.
	static bool Keeps(const std::string& path);
	// The time of the oldest tick kept; none before the first.
	std::optional<double> OldestTime() const;

private:
	struct Entry {
		double time = 0;
		std::vector<std::string> cpuNames;
		std::vector<double> cpus; // percent; NaN where the tick had none
		double average = 0;
		double memoryBytes = 0;
		double threads = 0;
		double teams = 0;
		std::vector<std::pair<team_id, double>> busiest; // CPU percent
	};

	mutable std::mutex fLock;
	std::deque<Entry> fEntries;
};

} // namespace vantora::host

#endif
