// How the commands show a counter node, to people and as JSON.
#ifndef VANTORA_HOST_NODE_FORMAT_H
#define VANTORA_HOST_NODE_FORMAT_H

#include "framework/Plugin.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vantora::host {

// "none", "KiB", "MiB", "pages"; "unknown" for a code no provider uses.
const char* unit_name(uint32 unit);
// The names of the set flags, lowest bit first: "absolute", "time",
// "percent".
std::vector<std::string> flag_name_list(uint32 flags);
// The same joined by "|", "none" when no flag is set.
std::string flag_names(uint32 flags);

// path, name, display_name and, for a leaf, provider.
nlohmann::ordered_json node_json(IPerformanceCounter* node);
// The node and its children to `depth` levels below `level` (-1: all), each
// with node_json's fields and "children".
nlohmann::ordered_json tree_json(IPerformanceCounter* node, int level, int depth);
// One line: path, internal and display name, the provider of a leaf.
std::string node_line(IPerformanceCounter* node);

} // namespace vantora::host

#endif
