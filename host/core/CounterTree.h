// The counter tree as the host sees it: the nodes all plug-ins give "/",
// gathered lazily below, and lookup by full path.
#ifndef VANTORA_HOST_COUNTER_TREE_H
#define VANTORA_HOST_COUNTER_TREE_H

#include "host/core/AddOnLoader.h"
#include "host/core/CounterNamespace.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantora::host {

class CCounterTree {
public:
	CCounterTree();
	~CCounterTree();

	// Loads the add-ons of the search path; false, with the reasons, when
	// none could be loaded.
	bool Load(std::vector<std::string>& problems);

	CCounterNamespace* Namespace() { return &fNamespace; }
	CAddOnLoader& Loader() { return fLoader; }

	long CountRoots();
	IPerformanceCounter* RootAt(long index);

	// The node whose full path is `path`; "/" is the root itself, for which
	// `isRoot` is set and null returned. Null when nothing has that path.
	IPerformanceCounter* Find(const std::string& path, bool* isRoot = nullptr);

	// Nodes matching a path in which a component "*" matches every child.
	std::vector<IPerformanceCounter*> Match(const std::string& pattern);

	// Calls `visit` for every leaf below `node` (the root when null).
	void ForEachLeaf(
		IPerformanceCounter* node, const std::function<void(IPerformanceCounter*)>& visit);

private:
	void _GatherRoots();

	CAddOnLoader fLoader;
	CCounterNamespace fNamespace;
	std::unique_ptr<CPointerList<IPerformanceCounter>> fRoots;
};

// The components of a counter path ("/Teams/1/CPU Usage" gives "Teams", "1",
// "CPU Usage").
std::vector<std::string> split_counter_path(const std::string& path);

} // namespace vantora::host

#endif
