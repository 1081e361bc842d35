// The leaves of the branches a front-end has no layout of its own for: every
// root of the tree but the ones it names, whichever add-on publishes them.
// The branches are gathered afresh at most every few seconds, so that
// leaves that come later are found; a leaf keeps its provider, and with it
// its starting point, from one gathering to the next by its path.
#ifndef VANTORA_HOST_CORE_BRANCH_LEAVES_H
#define VANTORA_HOST_CORE_BRANCH_LEAVES_H

#include "host/core/CounterTree.h"
#include "host/core/Sampler.h"
#include "host/core/TeamRoster.h"

#include <set>
#include <string>
#include <vector>

namespace vantora::host {

struct BranchLeaf {
	std::string branch; // the root it lies under
	// Its path's components between the branch and its own name.
	std::vector<std::string> between;
	OwnedLeaf owned;
	Reading reading; // this tick's
	// Summed from its first sample: CPU seconds for a CPU time; for a rate
	// (is_rate) its growth in base units (bytes for sizes, seconds for a
	// share of time), a counter again.
	double summed = 0;
};

class CBranchLeaves {
public:
	// `ownRoots`: the roots the front-end shows by rules of its own.
	CBranchLeaves(CCounterTree& tree, CSampler& sampler, std::set<std::string> ownRoots,
		bigtime_t gatherSpacing = 3000000);

	// Samples every leaf in this tick, gathering the branches first when
	// due.
	void Sample();
	// In the tree's order; the branches' in the order of their roots.
	const std::vector<BranchLeaf>& Leaves() const { return fLeaves; }
	// The branches that have leaves, in the roots' order.
	std::vector<std::string> Branches() const;

private:
	void _Gather();

	CCounterTree& fTree;
	CSampler& fSampler;
	std::set<std::string> fOwnRoots;
	bigtime_t fGatherSpacing;
	bool fGathered = false;
	bigtime_t fLastGathering = 0;
	std::vector<BranchLeaf> fLeaves;
};

} // namespace vantora::host

#endif
