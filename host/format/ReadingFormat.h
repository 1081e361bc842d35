// How the commands show readings: text for people, JSON and CSV for
// programs.
#ifndef VANTORA_HOST_READING_FORMAT_H
#define VANTORA_HOST_READING_FORMAT_H

#include "host/core/Reading.h"
#include "host/core/Sampler.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace vantora::host {

typedef std::chrono::system_clock::time_point WallTime;

// "3.1 GiB", "512 B".
std::string human_bytes(double bytes);
// A count as an integer, anything else with two decimals.
std::string human_number(double value);
// "2026-03-01T12:00:00.250Z".
std::string iso_time(WallTime time);

// The leaves as the text outputs name them, shown by the system text rule:
// the path and, where it says more than the path's last component, the
// provider's display name in quotes (a team's or thread's name, cut to
// kLabelNameColumns); each column padded to its widest.
const size_t kLabelNameColumns = 48;
std::vector<std::string> aligned_labels(const std::vector<WatchedLeaf>& leaves);

// The value with its unit: "12.5%", "812345 pages (3.1 GiB)", "no value".
std::string reading_text(const WatchedLeaf& leaf, const Reading& reading);
// path, name, display_name, flags, unit, value (null when none) and, where
// they apply, percent, bytes and interval (seconds).
nlohmann::ordered_json reading_json(const WatchedLeaf& leaf, const Reading& reading);

std::string csv_header();
std::string csv_row(WallTime time, const WatchedLeaf& leaf, const Reading& reading);

} // namespace vantora::host

#endif
