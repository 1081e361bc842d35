/*
 * Turns a list of counter paths into the counters to sample, in path order and without duplicates.
 * A path is looked up as one node or, with a "*" component, matched as a pattern; nodes without a
 * data provider are then dropped. The first path that yields no value ends the work with an error
 * text, and what earlier paths added stays in `leaves`.
 */
#include "LeafSelection.h"

#include <algorithm>

namespace vantora::host {

namespace {

// Only a component that is exactly "*" counts, so "/Teams/a*" is looked up as a plain path.
bool has_wildcard(const std::string& path)
{
	std::vector<std::string> components = split_counter_path(path);
	return std::find(components.begin(), components.end(), "*") != components.end();
}

} // namespace

bool select_leaves(CCounterTree& tree, const std::vector<std::string>& paths,
	std::vector<IPerformanceCounter*>& leaves, std::string& error)
{
	for (const std::string& path : paths) {
		bool isRoot = false;
		std::vector<IPerformanceCounter*> matched;
		if (has_wildcard(path)) {
			matched = tree.Match(path);
			if (matched.empty()) {
				error = "nothing matches \"" + path + "\"";
				return false;
			}
		} else if (IPerformanceCounter* node = tree.Find(path, &isRoot)) {
			matched.push_back(node);
		} else {
			error
				= isRoot ? "\"/\" is a folder, not a value" : "no counter at path \"" + path + "\"";
			return false;
		}
		// A pattern may pass over folders; a path must name a value.
		matched.erase(
			std::remove_if(matched.begin(), matched.end(),
				[](IPerformanceCounter* node) { return node->DataProvider() == nullptr; }),
			matched.end());
		if (matched.empty()) {
			error = has_wildcard(path) ? "\"" + path + "\" matches only folders, no values"
									   : "\"" + path + "\" is a folder, not a value";
			return false;
		}
		for (IPerformanceCounter* node : matched) {
			// A provider sampled twice in one tick would see no time pass.
			if (std::find(leaves.begin(), leaves.end(), node) == leaves.end())
				leaves.push_back(node);
		}
	}
	return true;
}

} // namespace vantora::host
