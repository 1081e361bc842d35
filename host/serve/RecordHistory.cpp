/*
 * Reads a recorder's folder and averages the matching values into a bounded number of points a
 * series. Files are narrowed by the day in their name, blocks by their time span, and ticks by
 * their own time; each value left becomes the page's figure and is added to the bucket its time
 * falls in. A file or block that cannot be read adds warnings, and the others still answer.
 */
#include "host/serve/RecordHistory.h"

#include "host/core/CounterTree.h"
#include "host/core/Reading.h"
#include "host/record/RecordFolder.h"
#include "host/record/RecordReader.h"
#include "host/serve/ApiQuery.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

namespace vantora::host {

namespace {

// Past any time a record holds, and short of int64's microseconds.
const double kLatestSeconds = 1e11;

// The clamp must come before the cast, since casting a double that int64 cannot hold is undefined.
// The upper bound of 1e11 seconds makes 1e17 microseconds, below int64's limit of about 9.2e18.
int64_t microseconds(double seconds)
{
	return static_cast<int64_t>(std::clamp(seconds, 0.0, kLatestSeconds) * 1e6);
}

// The page's figure of a reading: what its unit makes of it, else the value.
std::optional<double> drawn(const Reading& reading)
{
	if (reading.percent)
		return reading.percent;
	if (reading.bytes)
		return reading.bytes;
	return reading.value;
}

// Times are averaged as well as values, so a point stands at the mean time of its samples and not
// at the edge of its stretch.
struct Bucket {
	double timeSum = 0;
	double valueSum = 0;
	size_t count = 0;
};

// One series' points averaged into equal stretches of the range, so a day
// costs what a few minutes do.
struct Averaged {
	std::string path;
	std::map<size_t, Bucket> buckets;
};

} // namespace

RecordHistory record_history(const std::string& folder,
	const std::vector<std::vector<std::string>>& patterns, double from, double before,
	const RingCut& ring, const RecordHistoryLimits& limits)
{
	RecordHistory history;
	// Written as a negation so that a NaN bound is refused too. The width and the last bucket's
	// index below both need at least one point.
	if (!(from < before) || patterns.empty() || limits.mostPoints == 0)
		return history;
	const int64_t first = microseconds(from);
	const int64_t end = microseconds(before);
	const double width = (before - from) / static_cast<double>(limits.mostPoints);

	// The fixed part of each pattern before its first "*": the components Teams, *, Threads give
	// "/Teams", and a leading "*" gives an empty prefix.
	std::vector<std::string> prefixes;
	for (const auto& pattern : patterns) {
		std::string prefix;
		for (const std::string& component : pattern) {
			if (component == "*")
				break;
			prefix += "/" + component;
		}
		prefixes.push_back(prefix);
	}
	// A path's answer, worked out once for every block that names it.
	std::map<std::string, bool, std::less<>> selected;
	BlockWants wants;
	wants.teams = false;
	wants.prefixes = prefixes;
	wants.paths = [&](std::string_view path) {
		auto known = selected.find(path);
		if (known != selected.end())
			return known->second;
		std::vector<std::string> components = split_counter_path(std::string(path));
		bool taken = std::any_of(patterns.begin(), patterns.end(),
			[&](const auto& pattern) { return path_matches(pattern, components); });
		selected.emplace(std::string(path), taken);
		return taken;
	};

	// Whether the ring answers a path's ticks from its start on.
	std::map<std::string, bool, std::less<>> cut;
	// Asks the ring once for each path and remembers the answer for the whole request; without a
	// `holds` function no path is cut.
	auto ringHolds = [&](const std::string& path) {
		if (!ring.holds)
			return false;
		auto known = cut.find(path);
		if (known == cut.end())
			known = cut.emplace(path, ring.holds(path)).first;
		return known->second;
	};

	std::vector<Averaged> found;
	std::map<std::string, size_t, std::less<>> index;
	DecodedBlock block;
	for (const std::string& file : record_files(folder)) {
		// A file holds its day's ticks; a clock set back may put a few in the
		// day before.
		int64_t day = day_of_file_name(std::filesystem::path(file).filename().string());
		if (day < day_of_time(first) - 1 || day > day_of_time(end) + 1)
			continue;
		std::string name = std::filesystem::path(file).filename().string();
		CRecordReader reader;
		std::string error;
		bool opened = reader.Open(file, error);
		auto warn = [&] {
			for (const std::string& warning : reader.TakeWarnings())
				history.warnings.push_back(name + ": " + warning);
		};
		if (!opened) {
			history.warnings.push_back(name + ": " + error);
			continue;
		}
		warn();
		for (const RecordBlock& entry : reader.Blocks()) {
			if (entry.header.lastTime < first || entry.header.firstTime >= end)
				continue;
			if (!reader.ReadBlock(entry, block, wants)) {
				warn();
				continue;
			}
			for (const DecodedTick& tick : block.ticks) {
				if (tick.time < first || tick.time >= end)
					continue;
				const double seconds = static_cast<double>(tick.time) / 1e6;
				// From 1000 s to 2000 s with 1000 points the width is 1 s, so a tick at 1500.4 s
				// goes to bucket 500. The lower bound matters because `first` is cut to whole
				// microseconds and may lie just before `from`; the upper one catches rounding at
				// the end.
				const size_t at = std::min(limits.mostPoints - 1,
					static_cast<size_t>(std::max(0.0, (seconds - from) / width)));
				for (const DecodedValue& value : tick.values) {
					if (value.series >= block.series.size())
						continue;
					const SeriesKey& key = block.series[value.series];
					std::optional<double> figure = drawn(make_reading(
						value.raw, key.flags, key.unit, value.interval, tick.pageSize));
					// One NaN or infinity would spoil the sums of its whole bucket.
					if (!figure || !std::isfinite(*figure)
						|| (seconds >= ring.start && ringHolds(key.path)))
						continue;
					auto known = index.find(key.path);
					if (known == index.end()) {
						// Past the limit a new series is dropped but the scan goes on, since later
						// values of the series already found still count.
						if (found.size() == limits.mostSeries) {
							history.seriesLeftOut = true;
							continue;
						}
						known = index.emplace(key.path, found.size()).first;
						found.push_back({key.path, {}});
					}
					Bucket& bucket = found[known->second].buckets[at];
					bucket.timeSum += seconds;
					bucket.valueSum += *figure;
					bucket.count++;
				}
			}
		}
	}
	for (Averaged& averaged : found) {
		HistorySeries& series = history.series.emplace_back();
		series.path = std::move(averaged.path);
		series.points.reserve(averaged.buckets.size());
		for (const auto& [at, bucket] : averaged.buckets) {
			// Never 0, as a bucket comes into being only when a value is added to it.
			const double count = static_cast<double>(bucket.count);
			series.points.emplace_back(bucket.timeSum / count, bucket.valueSum / count);
		}
	}
	return history;
}

} // namespace vantora::host
