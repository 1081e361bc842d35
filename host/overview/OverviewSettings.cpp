/*
 * Reads and writes the config file of `key = value` lines and finds its path. load_settings hands
 * the text to parse_settings, which changes the caller's settings line by line and gathers what it
 * cannot use as messages instead of failing. save_settings writes what settings_text makes. Both
 * take the empty path that settings_path may give: loading then does nothing, and saving returns
 * false with an error.
 */
#include "host/overview/OverviewSettings.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vantora::host {

namespace {

// Serves both directions, so a name that settings_text writes is one that parse_settings reads
// back.
const std::pair<OverviewSort, const char*> kSortNames[] = {
	{OverviewSort::kCPU, "cpu"},
	{OverviewSort::kMemory, "memory"},
	{OverviewSort::kThreads, "threads"},
	{OverviewSort::kId, "id"},
	{OverviewSort::kName, "name"},
};

const std::pair<ColorMode, const char*> kColorNames[] = {
	{ColorMode::kAuto, "auto"},
	{ColorMode::kAlways, "always"},
	{ColorMode::kNever, "never"},
};

std::string trimmed(const std::string& text)
{
	// The carriage return is cut too, so files with CRLF line ends read alike. A text of blanks
	// alone has to leave early, as substr would throw on npos.
	size_t first = text.find_first_not_of(" \t\r");
	if (first == std::string::npos)
		return "";
	size_t last = text.find_last_not_of(" \t\r");
	return text.substr(first, last - first + 1);
}

} // namespace

const char* sort_name(OverviewSort sort)
{
	for (const auto& [value, name] : kSortNames) {
		if (value == sort)
			return name;
	}
	return "cpu";
}

std::optional<OverviewSort> sort_of(const std::string& name)
{
	for (const auto& [value, known] : kSortNames) {
		if (name == known)
			return value;
	}
	return std::nullopt;
}

const char* color_name(ColorMode mode)
{
	for (const auto& [value, name] : kColorNames) {
		if (value == mode)
			return name;
	}
	return "auto";
}

std::optional<ColorMode> color_of(const std::string& name)
{
	for (const auto& [value, known] : kColorNames) {
		if (name == known)
			return value;
	}
	return std::nullopt;
}

std::string settings_path()
{
	const char* config = getenv("XDG_CONFIG_HOME");
	std::string folder;
	// The base directory spec: a relative value is to be ignored.
	if (config != nullptr && config[0] == '/')
		folder = config;
	else if (const char* home = getenv("HOME"); home != nullptr && home[0] != '\0')
		folder = std::string(home) + "/.config";
	else
		return "";
	return folder + "/vantora/config";
}

void parse_settings(
	const std::string& text, OverviewSettings& settings, std::vector<std::string>& problems)
{
	std::istringstream lines(text);
	std::string line;
	// Blank and comment lines count too, so the number is the one an editor shows. A key given
	// twice takes its last usable value.
	for (int number = 1; std::getline(lines, line); number++) {
		// No value holds a "#", so one always begins a comment.
		line = trimmed(line.substr(0, line.find('#')));
		if (line.empty())
			continue;
		std::string where = "line " + std::to_string(number) + ": ";
		size_t equals = line.find('=');
		if (equals == std::string::npos) {
			problems.push_back(where + "not of the form key = value");
			continue;
		}
		std::string key = trimmed(line.substr(0, equals));
		std::string value = trimmed(line.substr(equals + 1));
		if (key == "interval") {
			char* end = nullptr;
			// For an empty value strtod leaves `end` at the closing zero byte, as after a good
			// number, hence the separate test. It also reads "nan", which passes both range
			// comparisons, and isfinite catches that.
			double seconds = strtod(value.c_str(), &end);
			if (value.empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0.05
				|| seconds > 3600)
				problems.push_back(where + "interval must be seconds from 0.05 to 3600");
			else
				settings.interval = seconds;
		} else if (key == "sort") {
			if (auto sort = sort_of(value))
				settings.sort = *sort;
			else
				problems.push_back(where + "sort must be cpu, memory, threads, id or name");
		} else if (key == "color") {
			if (auto mode = color_of(value))
				settings.color = *mode;
			else
				problems.push_back(where + "color must be auto, always or never");
		} else if (key == "cpu-share") {
			if (value == "machine" || value == "cpu")
				settings.sharesOfOneCPU = value == "cpu";
			else
				problems.push_back(where + "cpu-share must be machine or cpu");
		} else {
			problems.push_back(where + "unknown key \"" + key + "\"");
		}
	}
}

std::string settings_text(const OverviewSettings& settings)
{
	char interval[32];
	// %g keeps six significant digits and no trailing zeros: 0.5 gives "0.5" and 60 gives "60",
	// which parse_settings takes back.
	snprintf(interval, sizeof(interval), "%g", settings.interval);
	return std::string("# vantora's live overview; written by its W key\n")
		+ "interval = " + interval + "\n" + "sort = " + sort_name(settings.sort) + "\n"
		+ "color = " + color_name(settings.color) + "\n"
		+ "cpu-share = " + (settings.sharesOfOneCPU ? "cpu" : "machine") + "\n";
}

void load_settings(
	const std::string& path, OverviewSettings& settings, std::vector<std::string>& problems)
{
	if (path.empty())
		return;
	std::ifstream file(path, std::ios::binary);
	if (!file) {
		// A missing file just leaves the defaults; any other reason for the failed open is
		// reported.
		if (errno != ENOENT)
			problems.push_back(path + ": " + strerror(errno));
		return;
	}
	std::ostringstream text;
	text << file.rdbuf();
	// Gathered apart, so that the path goes in front of just these problems and not of those
	// already in the caller's list.
	std::vector<std::string> found;
	parse_settings(text.str(), settings, found);
	for (const std::string& problem : found)
		problems.push_back(path + ": " + problem);
}

bool save_settings(const std::string& path, const OverviewSettings& settings, std::string& error)
{
	if (path.empty()) {
		error = "no HOME or XDG_CONFIG_HOME to keep a config file in";
		return false;
	}
	std::error_code code;
	std::filesystem::path target(path);
	// A folder that cannot be made also makes the open below fail, so `code` is not looked at
	// here.
	std::filesystem::create_directories(target.parent_path(), code);
	// Written beside and renamed over it, so that a failed write leaves the
	// old file whole.
	std::string temporary = path + ".new";
	{
		std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
		file << settings_text(settings);
		// Buffered text would otherwise be written by the destructor, after the test, where a full
		// disk goes unnoticed.
		file.flush();
		if (!file) {
			error = "cannot write " + temporary;
			std::filesystem::remove(temporary, code);
			return false;
		}
	}
	std::filesystem::rename(temporary, target, code);
	if (code) {
		// Put into words before the removal, which overwrites `code`.
		error = "cannot replace " + path + ": " + code.message();
		std::filesystem::remove(temporary, code);
		return false;
	}
	return true;
}

} // namespace vantora::host
