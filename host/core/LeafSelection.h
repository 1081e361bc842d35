// Which leaves a list of paths names: the host resolves them once, when a
// command starts.
#ifndef VANTORA_HOST_LEAF_SELECTION_H
#define VANTORA_HOST_LEAF_SELECTION_H

#include "host/core/CounterTree.h"

#include <string>
#include <vector>

namespace vantora::host {

// The leaves of `paths` in their order, each once; a component "*" matches
// every child there, and the folders it matches are passed over. False, with
// `error` naming the path, when a path names nothing or only folders, and
// `hint` (when given) path_hint's for it.
bool select_leaves(CCounterTree& tree, const std::vector<std::string>& paths,
	std::vector<IPerformanceCounter*>& leaves, std::string& error, std::string* hint = nullptr);

} // namespace vantora::host

#endif
