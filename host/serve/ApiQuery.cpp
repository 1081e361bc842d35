/*
 * Turns query text into checked values and keeps no state. The parsers write their output argument
 * only on success, so a refused text leaves the caller's value alone; path_matches then compares
 * one pattern from value_patterns with one split path.
 */
#include "host/serve/ApiQuery.h"

#include "host/core/CounterTree.h"

#include <cmath>
#include <cstdlib>

namespace vantora::host {

bool parse_depth(const std::string& text, int& depth)
{
	// At most two digits, so std::stoi can neither throw nor overflow: "07" gives 7, "007" is
	// refused.
	if (text.empty() || text.size() > 2
		|| text.find_first_not_of("0123456789") != std::string::npos)
		return false;
	int value = std::stoi(text);
	if (value > 64)
		return false;
	depth = value;
	return true;
}

std::vector<std::vector<std::string>> value_patterns(const std::vector<std::string>& paths)
{
	std::vector<std::vector<std::string>> patterns;
	patterns.reserve(paths.size());
	for (const std::string& path : paths)
		patterns.push_back(split_counter_path(path));
	return patterns;
}

bool path_matches(const std::vector<std::string>& pattern, const std::vector<std::string>& path)
{
	if (pattern.size() != path.size())
		return false;
	for (size_t i = 0; i < pattern.size(); i++) {
		if (pattern[i] != "*" && pattern[i] != path[i])
			return false;
	}
	return true;
}

bool parse_history_time(const std::string& text, double now, double& time)
{
	// Keeps out what strtod would otherwise take: exponents, hex, "inf", leading blanks.
	if (text.empty() || text.size() > 32
		|| text.find_first_not_of("0123456789.-") != std::string::npos)
		return false;
	char* end = nullptr;
	double value = std::strtod(text.c_str(), &end);
	if (*end != '\0' || !std::isfinite(value))
		return false;
	// With `now` at 1000, "-60" gives 940.
	time = value < 0 ? now + value : value;
	return true;
}

} // namespace vantora::host
