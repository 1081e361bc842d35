// What the recorder samples at each tick: every leaf of every loaded
// add-on (or those the selection names), found by a walk of the whole tree
// through the namespace whenever teams or threads came or went (and at
// least every minute), and the teams running with what the overview shows
// of them. A leaf found again keeps its provider, and with it its
// starting point; a new one takes its starting point at its first tick.
#ifndef VANTORA_HOST_RECORD_RECORD_SAMPLER_H
#define VANTORA_HOST_RECORD_RECORD_SAMPLER_H

#include "host/record/RecordedTick.h"

#include "host/core/CounterTree.h"
#include "host/core/PathPattern.h"
#include "host/core/Sampler.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vantora::host {

class CRecordSampler {
public:
	// `selection`: paths, a component "*" matching every child there, a
	// folder standing for everything below it; empty for everything.
	CRecordSampler(CCounterTree& tree, const std::vector<std::string>& selection,
		std::function<bigtime_t()> clock = steady_microseconds);
	~CRecordSampler();
	CRecordSampler(const CRecordSampler&) = delete;
	CRecordSampler& operator=(const CRecordSampler&) = delete;

	// False, with `error`, when a selected path names nothing in the tree.
	bool CheckSelection(std::string& error);

	// Takes the starting points; ticks give values from then on.
	void Start();
	RecordedTick Tick();

private:
	struct Held {
		std::unique_ptr<IDataProvider> provider;
		WatchedLeaf leaf;
		std::shared_ptr<const SeriesKey> key;
		uint64_t walk = 0; // the last walk that found it
	};

	// Whether a node at `path` may hold, or lie below, a selected leaf.
	bool _Leads(const std::vector<std::string>& path) const;
	bool _Selected(const std::vector<std::string>& path) const;
	void _Gather();
	// The held leaf for `node`, found again or held now; null when its
	// provider cannot be copied.
	Held* _Hold(IPerformanceCounter* node);
	// The teams running into `tick`; true when they are not those of the
	// tick before.
	bool _ListTeams(RecordedTick& tick);
	const std::string& _UserName(uid_t uid);
	RecordedTick _Sample();

	CCounterTree& fTree;
	std::vector<CPathPattern> fSelection;
	CSampler fSampler;
	std::map<std::string, Held, std::less<>> fHeld;
	std::vector<Held*> fOrder; // the tree's order
	uint64_t fWalk = 0;
	std::map<int32, int64_t> fTeamStarts; // to tell a reused id
	std::map<int32, std::string> fTeamNames; // as the walk found them
	std::map<uid_t, std::string> fUserNames;
	bigtime_t fPreviousTick = -1;
	bigtime_t fLastGathering = -1;
	int32 fGatheredThreads = -1;
};

} // namespace vantora::host

#endif
