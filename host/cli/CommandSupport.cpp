#include "CommandSupport.h"

#include "../LeafSelection.h"
#include "../SystemText.h"

#include <cmath>
#include <iostream>

namespace vantora::cli {

bool load_counter_tree(host::CCounterTree& tree)
{
	std::vector<std::string> problems;
	bool loaded = tree.Load(problems);
	for (const std::string& problem : problems)
		fail(problem);
	return loaded;
}

int fail(const std::string& message)
{
	// Messages quote paths and names from the system and from archives.
	std::cerr << "vantora: " << host::visible_text(message) << '\n';
	return kExitFailure;
}

bool select_watched_leaves(host::CCounterTree& tree, const std::vector<std::string>& paths,
	std::vector<host::WatchedLeaf>& leaves)
{
	std::vector<IPerformanceCounter*> nodes;
	std::string error;
	if (!host::select_leaves(tree, paths, nodes, error)) {
		fail(error);
		return false;
	}
	for (IPerformanceCounter* node : nodes) {
		host::WatchedLeaf leaf = host::watched_leaf(node);
		leaf.displayName = leaf.provider->DisplayName().String();
		leaves.push_back(leaf);
	}
	return true;
}

CLI::Option* add_interval_option(CLI::App& command, double& seconds)
{
	return command.add_option("--interval", seconds, "Seconds between two samples (default 1)")
		->check(CLI::Range(0.001, 86400.0));
}

bigtime_t interval_microseconds(double seconds)
{
	return static_cast<bigtime_t>(std::llround(seconds * 1e6));
}

} // namespace vantora::cli
