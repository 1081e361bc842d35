// The leaves of the tree every front-end looks up the same way: a child by
// name, a provider copied to outlive its node, the ids team and thread nodes
// are named by, and the totals the screens and the server lay out.
#ifndef VANTORA_HOST_CORE_TREE_LEAVES_H
#define VANTORA_HOST_CORE_TREE_LEAVES_H

#include "host/core/CounterTree.h"
#include "host/core/Sampler.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantora::host {

// A counter's provider held by a front-end, so that it outlives the tree it
// came from.
struct OwnedLeaf {
	std::unique_ptr<IDataProvider> provider;
	WatchedLeaf leaf;
};

// `provider` held as the leaf at `path`; its display name, which costs a
// team's name, is left to be taken when it is first shown. None for null.
std::optional<OwnedLeaf> owned_leaf(
	std::unique_ptr<IDataProvider> provider, const std::string& path, const char* name);
// The counter's provider copied; a copy starts without a sampling history,
// as a new node's would. None for a folder.
std::optional<OwnedLeaf> copied_leaf(IPerformanceCounter* node);
// The child of `folder` named `name`; null when it has none.
IPerformanceCounter* child_named(IPerformanceCounter* folder, const char* name);
// That child as a leaf to sample, its display name taken; none for a folder.
std::optional<WatchedLeaf> child_leaf(IPerformanceCounter* folder, const char* name);
// The id a team or thread node is named by; -1 for any other name.
int32 id_of(const char* name);

// /Total's leaves: one per CPU (by name) and their average, used memory and
// the thread and team counts; none of those the tree lacks.
struct TotalLeaves {
	std::vector<std::pair<std::string, WatchedLeaf>> cpus;
	std::optional<WatchedLeaf> average;
	std::optional<WatchedLeaf> memory;
	std::optional<WatchedLeaf> threadCount;
	std::optional<WatchedLeaf> teamCount;
};

TotalLeaves find_total_leaves(CCounterTree& tree);

} // namespace vantora::host

#endif
