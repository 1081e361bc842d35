// The live overview's sampling: what the main screen shows, read through the
// namespace and the providers like any host reads them. Only what is shown
// is sampled: the key the teams are sorted by for every team the filters
// let through (CPU time, memory or thread count; one read each), the other
// figures only for the teams shown. A team that is seen to end leaves at
// once; new teams and volumes are gathered when the counts say some came
// or went, at most every three seconds.
#ifndef VANTORA_HOST_OVERVIEW_H
#define VANTORA_HOST_OVERVIEW_H

#include "host/core/BranchLeaves.h"
#include "host/core/CounterTree.h"
#include "host/core/Sampler.h"
#include "host/core/TeamRoster.h"
#include "host/core/UserNames.h"
#include "host/format/ReadingFormat.h"
#include "host/overview/GroupRows.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantora::host {

struct OverviewCPU {
	std::string name;
	std::optional<double> percent;
};

struct OverviewVolume {
	std::string name;
	std::optional<double> usedBytes;
	std::optional<double> capacityBytes;
	std::optional<double> usedPercent;
};

struct OverviewTeam {
	team_id id = -1;
	std::string user; // the owner's name, else the uid in decimal
	char state = '?'; // of the main thread: R running, S asleep, T stopped, D waiting
	std::string name;
	std::string commandLine;
	std::optional<double> cpuPercent; // of the whole machine
	std::optional<double> memoryBytes;
	std::optional<double> threads;
	team_id parent = -1; // -1 when not asked for
	std::optional<int32> nice;
	bigtime_t startTime = -1; // microseconds since boot
	std::optional<double> cpuSeconds; // used since it started
	// In the tree: the guides before its name ("│  ├─ "), whether it has
	// children and whether they are folded away.
	std::string guides;
	bool hasChildren = false;
	bool folded = false;
};

// A thread of the team the thread view shows.
struct OverviewThread {
	thread_id id = -1;
	std::string name;
	char state = '?';
	std::optional<double> cpuPercent; // of the whole machine
	std::optional<int32> nice;
	std::optional<double> cpuSeconds;
};

// A leaf of a branch that another add-on publishes, shown as it is.
struct OverviewBranchLeaf {
	std::string label; // its path below the branch
	std::string value; // with its unit
	std::string folder; // the path between the branch and the leaf's name
	std::string name;
	bool busy = false; // a rate or time above zero
};

// A leaf of a branch as the overview shows it, from the components of its
// path between the branch and its name.
OverviewBranchLeaf overview_branch_leaf(
	const std::vector<std::string>& between, const WatchedLeaf& leaf, const Reading& reading);

struct OverviewBranch {
	std::string name;
	std::vector<OverviewBranchLeaf> leaves;
};

enum class OverviewSort { kCPU, kMemory, kThreads, kId, kName };

// Which teams a tick shows, and in which order.
struct OverviewQuery {
	size_t shown = 10;
	OverviewSort sort = OverviewSort::kCPU;
	bool reversed = false; // against the key's own order
	std::string nameFilter; // a part of the name, or of the command line
	bool matchCommandLine = false;
	std::string user; // only this user's teams when not empty
	std::vector<team_id> ids; // only these teams when not empty
	// The tree of parents and children, each level in the key's order; the
	// children of `folded` teams are left out.
	bool tree = false;
	std::vector<team_id> folded;
	// The figures of a wide table for the rows shown: parent, start and
	// CPU time (nice and state come with every row).
	bool details = false;
	// The threads of this team in place of the teams, when not -1.
	team_id threadsOf = -1;
	// The control groups in place of the teams, each level in the group
	// key's order; or, when `groupOf` names one, only the teams in that
	// group and below it.
	bool groups = false;
	GroupSort groupSort = GroupSort::kCPU;
	bool groupReversed = false;
	std::string groupOf;
	// The selected row, by its id; where it is gone, the row at its index.
	// `move` rows further (kToFirst, kToLast: the ends) and the view's
	// first row `top` moved the least that keeps the selection in view.
	int32 selected = -1;
	size_t selectedIndex = 0;
	size_t top = 0;
	int64 move = 0;
};

const int64 kToFirst = INT64_MIN;
const int64 kToLast = INT64_MAX;

struct OverviewFrame {
	WallTime time;
	double intervalSeconds = 0;
	double tickSeconds = 0; // what the previous tick took to sample
	int32 cpuCount = 0;
	std::vector<OverviewCPU> cpus;
	std::optional<double> averagePercent;
	std::optional<double> memoryUsedBytes;
	std::optional<double> memoryTotalBytes;
	std::optional<double> threadCount;
	std::optional<double> teamCount;
	std::vector<OverviewVolume> volumes;
	std::vector<OverviewBranch> branches; // of the other add-ons, in the tree's order
	bigtime_t bootTime = 0; // microseconds since the epoch
	size_t teamsSampled = 0;
	size_t teamsMatching = 0; // of those, the ones the filters let through
	// The rows from `firstShown` on, at most the query's `shown`, in its
	// order; `selected` (an id, -1 with no rows) at `selectedIndex`.
	std::vector<OverviewTeam> teams;
	size_t firstShown = 0;
	int32 selected = -1;
	size_t selectedIndex = 0;
	// The thread view: its team (-1 when the teams are shown), its name,
	// and the rows of its threads, chosen as the teams are.
	team_id threadsOf = -1;
	std::string threadsOfName;
	size_t threadsMatching = 0;
	std::vector<OverviewThread> threads;
	// The group view's rows, chosen as the teams are; the group the teams
	// shown are narrowed to.
	bool groups = false;
	size_t groupsMatching = 0;
	std::vector<OverviewGroup> groupRows;
	std::string groupOf;
};

class COverview {
public:
	// Finds the overview's values in `tree`, which must outlive it.
	COverview(CCounterTree& tree, CSampler& sampler);
	~COverview();

	COverview(const COverview&) = delete;
	COverview& operator=(const COverview&) = delete;

	// Takes the starting points of the CPU times; frames follow from the
	// next tick on.
	void Start();
	OverviewFrame Tick(const OverviewQuery& query);
	// The last tick's teams chosen and sorted anew into `frame`; what the
	// query needs beyond the CPU times is sampled now.
	void Rank(const OverviewQuery& query, OverviewFrame& frame);

private:
	struct Volume;

	RosterOptions _RosterOptions();
	// Gathers "/Volumes" afresh; the list changes only when the volumes
	// did.
	void _RescanVolumes();
	void _SampleBranches(OverviewFrame& frame);
	void _Rank(const OverviewQuery& query, OverviewFrame& frame, bool sampleCPU);
	std::vector<RosterTeam*> _Matching(const OverviewQuery& query);
	// An empty reading for a value the tree does not have.
	Reading _Sample(std::optional<WatchedLeaf>& leaf);
	Reading _Sample(std::optional<OwnedLeaf>& leaf);
	void _RankThreads(const OverviewQuery& query, OverviewFrame& frame, bool sampleCPU);
	void _RankGroups(const OverviewQuery& query, OverviewFrame& frame);
	// Whether the team is in `group` or below it; asked only while the
	// teams are narrowed to a group.
	bool _InGroup(team_id team, const std::string& group);

	CCounterTree& fTree;
	CSampler& fSampler;
	CTeamRoster fRoster;
	CBranchLeaves fBranches;
	TotalLeaves fTotals;
	std::vector<Volume> fVolumes;
	CUserNames fUserNames;
	bigtime_t fLastVolumeScan = 0;
	// The thread view's CPU times at the last tick, for its shares.
	struct ThreadTime {
		bigtime_t cpuTime = 0;
		std::optional<double> percent;
	};
	team_id fThreadsOf = -1;
	bigtime_t fThreadsTick = -1;
	std::map<thread_id, ThreadTime> fThreadTimes;
	CGroupIds fGroupIds;
};

} // namespace vantora::host

#endif
