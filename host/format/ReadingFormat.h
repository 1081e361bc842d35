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
void append_reading_text(std::string& out, const WatchedLeaf& leaf, const Reading& reading);
// path, name, display_name, flags, unit, value (null when none) and, where
// they apply, percent, bytes and interval (seconds).
nlohmann::ordered_json reading_json(const WatchedLeaf& leaf, const Reading& reading);

std::string csv_header();
// Names as they are (valid UTF-8), or, for a terminal, shown by the text
// rule (visible_text), so that none can steer it.
enum class CsvReader { kProgram, kTerminal };
std::string csv_row(WallTime time, const WatchedLeaf& leaf, const Reading& reading,
	CsvReader reader = CsvReader::kProgram);

enum class LineFormat { kText, kJson, kCsv };

// The lines of the commands that print readings, one a leaf and tick: text
// (label and value), reading_json's object, or a row under csv_header. They
// gather in one buffer, to be written once a tick; what a leaf's lines
// repeat from tick to tick is made once. The leaves must outlive it.
class CReadingLines {
public:
	// `stamped`: each line begins with the tick's time (CSV's always do);
	// `reader`: whom CSV's names are written for.
	CReadingLines(const std::vector<WatchedLeaf>& leaves, LineFormat format, bool stamped,
		CsvReader reader = CsvReader::kProgram);

	void BeginTick(WallTime time);
	// The line of leaves[index].
	void Add(size_t index, const Reading& reading);

	const std::string& Text() const { return fText; }
	void Clear() { fText.clear(); }

private:
	struct Fixed {
		const WatchedLeaf* leaf = nullptr;
		std::string head; // what comes before the value
		std::string tail; // and after the readings (CSV)
		bool percent = false; // the leaf's JSON has these fields
		bool bytes = false;
	};

	LineFormat fFormat;
	bool fStamped;
	std::vector<Fixed> fLeaves;
	std::string fStamp;
	std::string fText;
};

} // namespace vantora::host

#endif
