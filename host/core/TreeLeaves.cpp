/*
 * Turns nodes of the counter tree into leaves that can be sampled. Named lookups go through
 * child_named, and a missing child or a node without a provider comes back as an empty optional
 * instead of an error. copied_leaf clones the provider and hands it to owned_leaf, while
 * child_leaf and find_total_leaves make no copy.
 */
#include "host/core/TreeLeaves.h"

#include <cstdlib>
#include <cstring>

namespace vantora::host {

std::optional<OwnedLeaf> owned_leaf(
	std::unique_ptr<IDataProvider> provider, const std::string& path, const char* name)
{
	if (!provider)
		return std::nullopt;
	OwnedLeaf owned;
	owned.provider = std::move(provider);
	// Taken from owned.provider because the move has emptied `provider`. Moving the OwnedLeaf
	// later keeps the provider at the same address.
	owned.leaf = watched_leaf(path, owned.provider.get());
	owned.leaf.name = name;
	return owned;
}

IPerformanceCounter* child_named(IPerformanceCounter* folder, const char* name)
{
	if (folder == nullptr)
		return nullptr;
	for (long i = 0; i < folder->CountChildren(); i++) {
		IPerformanceCounter* child = folder->ChildAt(i);
		if (child != nullptr && strcmp(child->InternalName(), name) == 0)
			return child;
	}
	return nullptr;
}

std::optional<OwnedLeaf> copied_leaf(IPerformanceCounter* node)
{
	if (node == nullptr || node->DataProvider() == nullptr)
		return std::nullopt;
	return owned_leaf(std::unique_ptr<IDataProvider>(node->DataProvider()->Clone()), node->Path(),
		node->InternalName());
}

int32 id_of(const char* name)
{
	char* end = nullptr;
	long id = strtol(name, &end, 10);
	// `end == name` catches text without digits and `*end` a tail: "12" gives 12, "12a" gives -1.
	// The upper bound keeps the cast from cutting a larger number to a wrong id.
	if (end == name || *end != '\0' || id < 0 || id > INT32_MAX)
		return -1;
	return static_cast<int32>(id);
}

std::optional<WatchedLeaf> child_leaf(IPerformanceCounter* folder, const char* name)
{
	IPerformanceCounter* child = child_named(folder, name);
	if (child == nullptr || child->DataProvider() == nullptr)
		return std::nullopt;
	WatchedLeaf leaf = watched_leaf(child);
	leaf.displayName = leaf.provider->DisplayName().String();
	return leaf;
}

TotalLeaves find_total_leaves(CCounterTree& tree)
{
	TotalLeaves totals;
	if (IPerformanceCounter* cpus = tree.Find("/Total/CPU Usage")) {
		for (long i = 0; i < cpus->CountChildren(); i++) {
			IPerformanceCounter* cpu = cpus->ChildAt(i);
			if (cpu == nullptr || cpu->DataProvider() == nullptr)
				continue;
			WatchedLeaf leaf = watched_leaf(cpu);
			leaf.displayName = leaf.provider->DisplayName().String();
			if (strcmp(cpu->InternalName(), "Average") == 0)
				totals.average = leaf;
			else
				totals.cpus.emplace_back(cpu->InternalName(), leaf);
		}
	}
	// May be null: child_named passes that on, and the three leaves stay empty.
	IPerformanceCounter* total = tree.Find("/Total");
	totals.memory = child_leaf(total, "Memory Usage");
	totals.threadCount = child_leaf(total, "Thread Count");
	totals.teamCount = child_leaf(total, "Team Count");
	return totals;
}

} // namespace vantora::host
