// The live overview's sampling: what the main screen shows, read through the
// namespace and the providers like any host reads them. Only what is shown
// is sampled: every team's CPU time (one read each), but memory and thread
// counts only for the busiest teams. A team that ends leaves at once; new
// teams are gathered when the team count says some came, at most every
// three seconds.
#ifndef VANTORA_HOST_OVERVIEW_H
#define VANTORA_HOST_OVERVIEW_H

#include "CounterTree.h"
#include "ReadingFormat.h"
#include "Sampler.h"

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
	std::string name;
	std::optional<double> cpuPercent;
	std::optional<double> memoryBytes;
	std::optional<double> threads;
};

struct OverviewFrame {
	WallTime time;
	double intervalSeconds = 0;
	std::vector<OverviewCPU> cpus;
	std::optional<double> averagePercent;
	std::optional<double> memoryUsedBytes;
	std::optional<double> memoryTotalBytes;
	std::optional<double> threadCount;
	std::optional<double> teamCount;
	std::vector<OverviewVolume> volumes;
	size_t teamsSampled = 0;
	std::vector<OverviewTeam> busiest; // by CPU, the busiest first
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
	// One tick, with the `shownTeams` busiest teams.
	OverviewFrame Tick(size_t shownTeams);

private:
	struct Team;
	struct Volume;

	void _FindTotals();
	void _FindVolumes();
	// Gathers "/Teams" afresh through the namespace; teams already known
	// keep their nodes, and with them their CPU starting points, and new
	// ones take theirs.
	void _RescanTeams(std::optional<double> teamCount);
	// An empty reading for a value the tree does not have.
	Reading _Sample(std::optional<WatchedLeaf>& leaf);

	CCounterTree& fTree;
	CSampler& fSampler;
	std::vector<std::pair<std::string, WatchedLeaf>> fCPUs;
	std::optional<WatchedLeaf> fAverage;
	std::optional<WatchedLeaf> fMemory;
	std::optional<WatchedLeaf> fThreadCount;
	std::optional<WatchedLeaf> fTeamCount;
	std::vector<Volume> fVolumes;
	std::map<team_id, std::unique_ptr<Team>> fTeams;
	// The system's team count less the teams held, after the last
	// gathering; none when the count was unknown.
	std::optional<double> fUnheldTeams;
	bigtime_t fLastScan = 0;
};

} // namespace vantora::host

#endif
