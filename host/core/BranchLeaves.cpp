#include "host/core/BranchLeaves.h"

#include <algorithm>
#include <map>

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
	fGathered = true;
	fLastGathering = fSampler.TickTime();
	std::map<std::string, BranchLeaf> held;
	for (BranchLeaf& leaf : fLeaves) {
		std::string path = leaf.owned.leaf.path;
		held.emplace(std::move(path), std::move(leaf));
	}
	std::vector<BranchLeaf> found;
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
				found.push_back(std::move(known->second));
				held.erase(known);
				return;
			}
			std::optional<OwnedLeaf> owned = copied_leaf(node);
			if (!owned)
				return;
			BranchLeaf leaf;
			std::vector<std::string> components = split_counter_path(node->Path());
			leaf.branch = root->InternalName();
			if (components.size() > 2)
				leaf.between.assign(components.begin() + 1, components.end() - 1);
			leaf.owned = std::move(*owned);
			leaf.owned.leaf.displayName = leaf.owned.provider->DisplayName().String();
			found.push_back(std::move(leaf));
		});
	}
	fLeaves = std::move(found);
}

std::vector<std::string> CBranchLeaves::Branches() const
{
	std::vector<std::string> branches;
	for (const BranchLeaf& leaf : fLeaves) {
		if (branches.empty() || branches.back() != leaf.branch)
			branches.push_back(leaf.branch);
	}
	return branches;
}

} // namespace vantora::host
