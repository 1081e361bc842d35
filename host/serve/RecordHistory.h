// History older than the server's ring, read from a recorder's folder. The
// files are only read, none is trusted, and one request's work is bounded:
// a long range is averaged down to a bounded number of points a series.
#ifndef VANTORA_HOST_SERVE_RECORD_HISTORY_H
#define VANTORA_HOST_SERVE_RECORD_HISTORY_H

#include "host/serve/TickHistory.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace vantora::host {

struct RecordHistoryLimits {
	size_t mostPoints = 1000; // a series
	size_t mostSeries = 64;
};

// Where the ring takes over: from `start` on, the paths it `holds` are the
// ring's to answer.
struct RingCut {
	double start = INFINITY;
	std::function<bool(const std::string& path)> holds;
};

struct RecordHistory {
	std::vector<HistorySeries> series; // by path in the order first met, oldest first
	std::vector<std::string> warnings; // unreadable files and damaged ranges
	bool seriesLeftOut = false;
};

// The values of every recorded path one of `patterns` takes, from `from`
// up to but not including `before` (seconds since the epoch), as the page
// draws them: a percentage, a byte count or the value.
RecordHistory record_history(const std::string& folder,
	const std::vector<std::vector<std::string>>& patterns, double from, double before,
	const RingCut& ring = {}, const RecordHistoryLimits& limits = {});

} // namespace vantora::host

#endif
