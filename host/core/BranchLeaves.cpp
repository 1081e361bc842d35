/*
 * Keeps a reading and a running sum for leaves found by walking the tree. Sample lets _Gather
 * rebuild fLeaves when the spacing has passed, then reads each leaf through the sampler and adds
 * to its sum. _Gather matches leaves by path: a known one is carried over with its sum, a new one
 * is copied, a vanished one is dropped.
 */
#include "host/core/BranchLeaves.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

namespace vantora::host {

CBranchLeaves::CBranchLeaves(CCounterTree& tree, CSampler& sampler, std::set<std::string> ownRoots,
	bigtime_t gatherSpacing) :
	fTree(tree),
	fSampler(sampler),
	fOwnRoots(std::move(ownRoots)),
	fGatherSpacing(gatherSpacing)
{
}

void CBranchLeaves::Sample()
{
	if (!fGathered || fSampler.TickTime() - fLastGathering >= fGatherSpacing)
		_Gather();
	for (BranchLeaf& leaf : fLeaves) {
		WatchedLeaf& watched = leaf.owned.leaf;
		// Read before Sample is handed the leaf, as the span below starts at the previous sample.
		// A rate of 2000 over 500000 microseconds adds 1000; a negative time means no earlier
		// sample, and a rate then adds nothing.
		bigtime_t since = watched.lastSample;
		leaf.reading = fSampler.Sample(watched);
		if ((watched.flags & DATA_PROVIDER_FLAG_TIME) != 0)
			leaf.summed += fSampler.CPUSeconds(leaf.reading);
		else if (is_rate(watched.flags) && leaf.reading.value && since >= 0)
			leaf.summed += std::max(0.0, leaf.reading.bytes.value_or(*leaf.reading.value))
				* static_cast<double>(fSampler.TickTime() - since) / 1e6;
	}
}

void CBranchLeaves::_Gather()
{
	// Memory short in the walk leaves the leaves as they were: they are
	// moved into the new list only once it is whole, as moves cannot fail.
	std::map<std::string_view, size_t> held;
	// The keys view the paths inside fLeaves, which must stay untouched while `held` is in use.
	for (size_t i = 0; i < fLeaves.size(); i++)
		held.emplace(fLeaves[i].owned.leaf.path, i);
	std::vector<BranchLeaf> fresh;
	// Each found leaf's place: in fLeaves when kept, else in `fresh`.
	std::vector<std::pair<bool, size_t>> order;
	// Fresh nodes: a node gathers its children once, and leaves may have come.
	CPointerList<IPerformanceCounter> roots;
	fTree.Namespace()->EnumChildren("/", &roots);
	for (int32 i = 0; i < roots.CountItems(); i++) {
		auto* root = static_cast<IPerformanceCounter*>(roots.ItemAt(i));
		if (root == nullptr || fOwnRoots.count(root->InternalName()) != 0)
			continue;
		fTree.ForEachLeaf(root, [&](IPerformanceCounter* node) {
			auto known = held.find(node->Path());
			if (known != held.end()) {
				order.emplace_back(true, known->second);
				// Taken out so that a second node with the same path becomes a fresh leaf; the
				// same entry would otherwise be moved twice.
				held.erase(known);
				return;
			}
			std::optional<OwnedLeaf> owned = copied_leaf(node);
			if (!owned)
				return;
			BranchLeaf leaf;
			std::vector<std::string> components = split_counter_path(node->Path());
			leaf.branch = root->InternalName();
			// "/Volumes/Data/Capacity" leaves "Data". With a single component the range would run
			// backwards.
			if (components.size() > 2)
				leaf.between.assign(components.begin() + 1, components.end() - 1);
			leaf.owned = std::move(*owned);
			leaf.owned.leaf.displayName = leaf.owned.provider->DisplayName().String();
			fresh.push_back(std::move(leaf));
			order.emplace_back(false, fresh.size() - 1);
		});
	}
	std::vector<BranchLeaf> found;
	found.reserve(order.size());
	for (const auto& [kept, index] : order)
		found.push_back(std::move(kept ? fLeaves[index] : fresh[index]));
	fLeaves = std::move(found);
	// Set only now, so that a gathering cut short is tried again at the next Sample.
	fGathered = true;
	fLastGathering = fSampler.TickTime();
}

std::vector<std::string> CBranchLeaves::Branches() const
{
	std::vector<std::string> branches;
	for (const BranchLeaf& leaf : fLeaves) {
		// Looking at the last name is enough because _Gather appends the leaves root by root.
		if (branches.empty() || branches.back() != leaf.branch)
			branches.push_back(leaf.branch);
	}
	return branches;
}

} // namespace vantora::host
