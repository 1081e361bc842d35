// What the JSON API reads from its query strings, apart from HTTP: the tree
// depth and the value paths ("*" matching any child).
#ifndef VANTORA_HOST_SERVE_API_QUERY_H
#define VANTORA_HOST_SERVE_API_QUERY_H

#include <string>
#include <vector>

namespace vantora::host {

// A depth from 0 to 64 written in decimal; false for anything else.
bool parse_depth(const std::string& text, int& depth);

// Each `path` parameter split into its names.
std::vector<std::vector<std::string>> value_patterns(const std::vector<std::string>& paths);

bool path_matches(const std::vector<std::string>& pattern, const std::vector<std::string>& path);

// A time of /api/history: seconds since the epoch, or, negative, seconds
// before `now`; false for anything else.
bool parse_history_time(const std::string& text, double now, double& time);

} // namespace vantora::host

#endif
