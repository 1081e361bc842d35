#include "host/core/LeafSelection.h"

#include "host/core/PathHint.h"
#include "host/core/PathPattern.h"

#include <algorithm>
#include <unordered_set>

namespace vantora::host {

namespace {

bool has_wildcard(const std::string& path)
{
	return CPathPattern(path).IsWild();
}

// Whether `path` alone names at least one value.
bool names_values(CCounterTree& tree, const std::string& path)
{
	std::vector<IPerformanceCounter*> leaves;
	std::string error;
	return select_leaves(tree, {path}, leaves, error);
}

} // namespace

bool select_leaves(CCounterTree& tree, const std::vector<std::string>& paths,
	std::vector<IPerformanceCounter*>& leaves, std::string& error, std::string* hint)
{
	// Every leaf of a big machine is some ten thousand: a search of the
	// list for each would cost their square.
	std::unordered_set<IPerformanceCounter*> selected(leaves.begin(), leaves.end());
	for (size_t index = 0; index < paths.size(); index++) {
		const std::string& path = paths[index];
		// A folder may be the first words of a value's path too ("/Volumes/Data" of
		// "/Volumes/Data Disk/Capacity").
		auto refuse = [&](const std::string& message) {
			error = message;
			if (hint != nullptr) {
				*hint = path_hint(tree, paths, index,
					[&tree](const std::string& near) { return names_values(tree, near); });
			}
			return false;
		};
		bool isRoot = false;
		std::vector<IPerformanceCounter*> matched;
		if (has_wildcard(path)) {
			matched = tree.Match(path);
			if (matched.empty())
				return refuse("nothing matches \"" + path + "\"");
		} else if (IPerformanceCounter* node = tree.Find(path, &isRoot)) {
			matched.push_back(node);
		} else {
			return refuse(
				isRoot ? "\"/\" is a folder, not a value" : "no counter at path \"" + path + "\"");
		}
		// A pattern may pass over folders; a path must name a value.
		matched.erase(
			std::remove_if(matched.begin(), matched.end(),
				[](IPerformanceCounter* node) { return node->DataProvider() == nullptr; }),
			matched.end());
		if (matched.empty()) {
			return refuse(has_wildcard(path) ? "\"" + path + "\" matches only folders, no values"
											 : "\"" + path + "\" is a folder, not a value");
		}
		for (IPerformanceCounter* node : matched) {
			// A provider sampled twice in one tick would see no time pass.
			if (selected.insert(node).second)
				leaves.push_back(node);
		}
	}
	return true;
}

} // namespace vantora::host
