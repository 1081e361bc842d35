// What the recorder samples at each tick: every leaf of every loaded
// add-on (or those the selection names), and the teams running with what
// the overview shows of them. The tree is walked whole at the start; after
// that a team that came gets its leaves, and a team whose threads changed
// its threads' leaves, made from templates of those held, without building
// a node for every team; the other branches are walked again every minute
// for what they gained. Where templates cannot be made, every change of
// teams or threads walks the whole tree. A leaf found again keeps its
// provider, and with it its starting point; a new one takes its starting
// point at its first tick.
#ifndef VANTORA_HOST_RECORD_RECORD_SAMPLER_H
#define VANTORA_HOST_RECORD_RECORD_SAMPLER_H

#include "host/record/RecordedTick.h"

#include "host/core/CounterTree.h"
#include "host/core/PathPattern.h"
#include "host/core/ProviderTemplate.h"
#include "host/core/Sampler.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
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
		// Where it lies in the tree: its place in the walk that found it;
		// below /Teams, the team, its leaf and its thread.
		size_t place = 0;
		int32 team = -1;
		size_t rank = 0;
		int32 thread = -1;
		bool gone = false; // forgotten, to leave the order and the held
		bool sampled = false; // past its starting point, it gives a value while it runs
	};
	// A leaf directly below a team's folder, made for any team.
	struct TeamLeaf {
		std::string name;
		CProviderTemplate made;
	};

	// Whether a node at `path` may hold, or lie below, a selected leaf.
	bool _Leads(const std::vector<std::string>& path) const;
	bool _Selected(const std::vector<std::string>& path) const;
	// Walks the tree; below /Teams only with `teams` (the teams held stay
	// otherwise).
	void _Gather(bool teams);
	// The held leaf for `node`, found again or held now; null when its
	// provider cannot be copied.
	Held* _Hold(IPerformanceCounter* node, size_t place);
	void _TakeTemplates(IPerformanceCounter* teamNode);
	// Holds a leaf made for `id`; false when it cannot be made or named.
	bool _Make(const CProviderTemplate& made, int32 id, const std::string& path, const char* name,
		const std::optional<std::string>& nodeName, Held& held);
	// The leaves of the teams that came, and of the threads of those whose
	// threads changed; false when a template could not make one.
	bool _FollowTeams(const std::vector<int32>& teams);
	bool _FollowThreads(int32 team);
	// Whether `a` comes before `b` in the tree's order.
	bool _Before(const Held* a, const Held* b) const;
	// Orders every held leaf afresh.
	void _Order();
	// Takes the leaves held since the last ordering into the order, and
	// the forgotten ones out: the order is kept without sorting it whole.
	void _Merge();
	void _Add(const std::string& path, Held&& held);
	void _Let(std::map<std::string, Held, std::less<>>::iterator held);
	void _DropGone();
	void _Forget(const std::string& prefix);
	// The teams running into `tick`; the teams that came (a reused id
	// too) into `came`, and they and those whose thread count changed into
	// `changed`; true when the teams are not those of the tick before.
	bool _ListTeams(RecordedTick& tick, std::vector<int32>& came, std::vector<int32>& changed);
	const std::string& _UserName(uid_t uid);
	RecordedTick _Sample();

	CCounterTree& fTree;
	std::vector<CPathPattern> fSelection;
	CSampler fSampler;
	std::map<std::string, Held, std::less<>> fHeld;
	std::vector<Held*> fOrder; // the tree's order
	std::vector<Held*> fAdded; // held since the last ordering
	std::vector<int32> fThreadsEnded; // teams of which a thread gave nothing
	std::vector<std::map<std::string, Held, std::less<>>::iterator> fGoing; // gone, not yet dropped
	uint64_t fWalk = 0;
	struct TeamSeen {
		int32 id;
		int64_t startTime; // to tell a reused id
		int32 threads; // as listed
	};
	std::unordered_map<int32, TeamSeen> fTeamsSeen;
	std::vector<TeamSeen> fListed; // this tick's listing, kept for its room
	std::map<int32, std::string> fTeamNames; // as their nodes show them
	std::vector<TeamLeaf> fTeamLeaves;
	std::optional<CProviderTemplate> fThreadCPU;
	int fTemplateTries = 0;
	size_t fTeamsPlace = 0; // where /Teams lies in the walk
	std::map<uid_t, std::string> fUserNames;
	bigtime_t fPreviousTick = -1;
	bigtime_t fLastGathering = -1;
	int32 fGatheredThreads = -1;
};

} // namespace vantora::host

#endif
