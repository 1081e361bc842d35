/*
 * Joins the loader and the namespace into one tree that is searched by path. Load has to come
 * before the first use of the roots: _GatherRoots asks the plug-ins once and keeps the nodes, so
 * plug-ins added later would not show. Find and Match start from those roots, as ForEachLeaf does
 * when given no node.
 */
#include "host/core/CounterTree.h"

#include "host/core/PathPattern.h"

#include <cstring>
#include <filesystem>

namespace vantora::host {

CCounterTree::CCounterTree() = default;

// The roots go first: their code lives in the add-ons the loader unloads.
CCounterTree::~CCounterTree()
{
	fRoots.reset();
}

bool CCounterTree::Load(std::vector<std::string>& problems)
{
	fLoader.LoadAll(CAddOnLoader::SearchPath(), problems);
	for (const LoadedAddOn& addOn : fLoader.AddOns())
		fNamespace.AddPlugin(addOn.plugin, std::filesystem::path(addOn.path).filename().string());
	if (fLoader.AddOns().empty()) {
		std::string searched;
		for (const std::string& folder : CAddOnLoader::SearchPath())
			searched += (searched.empty() ? "" : ":") + folder;
		problems.push_back("no counter add-on found in " + searched
			+ " (set VANTORA_ADDON_PATH to the folder of vantora_default.so)");
		return false;
	}
	return true;
}

void CCounterTree::_GatherRoots()
{
	// An empty list counts as gathered too, and is not asked for again.
	if (fRoots)
		return;
	fRoots = std::make_unique<CPointerList<IPerformanceCounter>>(20);
	fNamespace.EnumChildren("/", fRoots.get());
}

long CCounterTree::CountRoots()
{
	_GatherRoots();
	return fRoots->CountItems();
}

IPerformanceCounter* CCounterTree::RootAt(long index)
{
	_GatherRoots();
	return static_cast<IPerformanceCounter*>(fRoots->ItemAt(static_cast<int32>(index)));
}

namespace {

// True when `path` is `prefix` itself or lies below it.
bool is_at_or_below(const std::string& path, const char* prefix)
{
	size_t length = strlen(prefix);
	if (path.compare(0, length, prefix) != 0)
		return false;
	// "/Teams/12" is not below "/Teams/1": the character after the prefix is "2", not "/". A
	// prefix that ends in "/" has its boundary already.
	return path.size() == length || (length > 0 && prefix[length - 1] == '/')
		|| path[length] == '/';
}

} // namespace

IPerformanceCounter* CCounterTree::Find(const std::string& path, bool* isRoot)
{
	if (isRoot != nullptr)
		*isRoot = path == "/";
	if (path.empty() || path[0] != '/' || path == "/")
		return nullptr;
	// Depth first over the nodes whose path leads towards the one wanted, so
	// that names holding "/" are found too.
	std::vector<IPerformanceCounter*> pending;
	// Pushed last to first, so that the first root is popped first; of two nodes with the same
	// path the earlier one is found.
	for (long i = CountRoots() - 1; i >= 0; i--)
		pending.push_back(RootAt(i));
	while (!pending.empty()) {
		IPerformanceCounter* node = pending.back();
		pending.pop_back();
		// Leaving here also spares asking unrelated nodes for their children.
		if (node == nullptr || !is_at_or_below(path, node->Path()))
			continue;
		if (path == node->Path())
			return node;
		for (long i = node->CountChildren() - 1; i >= 0; i--)
			pending.push_back(node->ChildAt(i));
	}
	return nullptr;
}

std::vector<std::string> split_counter_path(const std::string& path)
{
	std::vector<std::string> components;
	size_t start = 0;
	// Empty pieces are dropped, so leading, doubled and trailing slashes add nothing. A name that
	// itself holds "/" comes apart here.
	while (start <= path.size()) {
		size_t slash = path.find('/', start);
		if (slash == std::string::npos)
			slash = path.size();
		if (slash > start)
			components.push_back(path.substr(start, slash - start));
		start = slash + 1;
	}
	return components;
}

std::vector<IPerformanceCounter*> CCounterTree::Match(const std::string& pattern)
{
	CPathPattern matcher(pattern);
	// A plain path goes through Find, which also reaches names holding "/"; the walk below
	// compares level by level.
	if (!matcher.IsWild()) {
		IPerformanceCounter* node = Find(pattern);
		if (node == nullptr)
			return {};
		return {node};
	}
	std::vector<IPerformanceCounter*> level;
	for (long i = 0; i < CountRoots(); i++)
		level.push_back(RootAt(i));
	std::vector<IPerformanceCounter*> matched;
	size_t depths = matcher.Components().size();
	for (size_t depth = 0; depth < depths; depth++) {
		matched.clear();
		for (IPerformanceCounter* node : level) {
			if (node != nullptr && matcher.TakesAt(depth, node->InternalName()))
				matched.push_back(node);
		}
		if (depth + 1 == depths)
			break;
		level.clear();
		for (IPerformanceCounter* node : matched) {
			for (long i = 0; i < node->CountChildren(); i++)
				level.push_back(node->ChildAt(i));
		}
	}
	return matched;
}

void CCounterTree::ForEachLeaf(
	IPerformanceCounter* node, const std::function<void(IPerformanceCounter*)>& visit)
{
	std::vector<IPerformanceCounter*> pending;
	if (node != nullptr) {
		pending.push_back(node);
	} else {
		for (long i = CountRoots() - 1; i >= 0; i--)
			pending.push_back(RootAt(i));
	}
	while (!pending.empty()) {
		IPerformanceCounter* current = pending.back();
		pending.pop_back();
		if (current == nullptr)
			continue;
		// A node with a provider may have children as well, so the walk goes on below it after the
		// visit.
		if (current->DataProvider() != nullptr)
			visit(current);
		for (long i = current->CountChildren() - 1; i >= 0; i--)
			pending.push_back(current->ChildAt(i));
	}
}

} // namespace vantora::host
