// The sampling behind `vantora serve`: one tick reads the totals and volumes,
// every team's CPU time and memory, and the threads asked for, and
// accumulates CPU time into totals that never go back. Teams are listed
// afresh at every tick that the team count says some came, so new ones are
// sampled from their first tick on.
#ifndef VANTORA_HOST_SERVE_SERVE_SAMPLER_H
#define VANTORA_HOST_SERVE_SERVE_SAMPLER_H

#include "host/core/BranchLeaves.h"
#include "host/core/TeamRoster.h"
#include "host/core/UserNames.h"
#include "host/serve/ProgramKey.h"
#include "host/serve/ServedTick.h"
#include "host/serve/TopSeats.h"

#include "host/core/CounterTree.h"
#include "host/core/Sampler.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vantora::host {

struct ServeSelection {
	std::vector<std::string> paths; // tree paths, "*" matching any child
	size_t topTeams = 20; // by CPU and by memory
	// Programs exported, half the top by CPU and half by memory; the rest
	// are summed as "other".
	size_t topPrograms = 20;
	// CPU is ranked by its average over about this long, so that a burst
	// or a process that lives seconds does not take a place in the top.
	double cpuSmoothingSeconds = 60;
	SeatRules seats; // how seldom the top changes hands
	size_t pageTeams = 10; // the busiest, whose threads the page shows
	size_t tableTeams = 20; // the busiest, in the page's table with their thread counts
	// Of each branch without families of its own, at most this many leaves
	// are exported: the selected ones where paths select some of it.
	size_t maxSeriesPerBranch = 200;
};

class CServeSampler {
public:
	CServeSampler(CCounterTree& tree, ServeSelection selection,
		std::function<bigtime_t()> clock = steady_microseconds);
	~CServeSampler();

	CServeSampler(const CServeSampler&) = delete;
	CServeSampler& operator=(const CServeSampler&) = delete;

	// Takes the starting points; ticks give values from then on. What it
	// returns holds what needs no interval (the CPUs, the server's process).
	ServedTick Start();
	ServedTick Tick();

private:
	struct Thread;
	struct Team;
	struct Volume;
	// What a program's teams gave in one tick.
	struct ProgramTick {
		std::string label;
		double userSeconds = 0;
		double systemSeconds = 0;
		double memoryBytes = 0;
		int64_t teams = 0;
		int64_t threads = 0;
		std::optional<double> oldestStart;
	};
	// A program's counters: what it used until it was first exported, then
	// what it used while exported, so that a program back in the top does
	// not count again what "other" counted meanwhile.
	struct ProgramTotal {
		double userSeconds = 0;
		double systemSeconds = 0;
		bool exported = false; // ever
		double smoothedCPU = 0; // CPU seconds a second
	};
	// The teams in the orders a tick shows them.
	struct Ranking {
		std::vector<Team*> byCPU; // every team held, the busiest first
		std::set<team_id> exported; // the top ones by CPU and by memory
		std::vector<Team*> page; // the busiest, whose threads the page shows
	};

	RosterOptions _RosterOptions();
	void _SampleTotals(ServedTick& tick);
	// The volumes of now: those held keep their providers.
	void _FindVolumes();
	// Each team's CPU time and memory; a team whose CPU time stops coming
	// has ended.
	void _SampleTeams();
	// Lists the teams when the roster's rules ask for it; true when it did.
	bool _ListTeams(std::optional<double> teamCount);
	// The CPU time a team gained this tick, split as its usage record grew.
	void _SplitByMode(Team& team, double gained);
	Ranking _Rank();
	// `average` moved towards `now` as the smoothing asks over this tick.
	double _Smoothed(double average, double now) const;
	// The threads whose CPU time this tick follows, by team: those below the
	// selected paths and those of the teams the page shows.
	void _FollowThreads(const std::vector<Team*>& pageTeams);
	void _ServeTeams(const Ranking& ranking, ServedTick& tick);
	void _ServeThreads(Team& team, ServedTeam& served, ServedTick& tick);
	void _CountStates(ServedTick& tick);
	void _ServeProcess(ServedTick& tick);
	void _ServePrograms(std::map<ProgramKey, ProgramTick>& programs, ServedTick& tick);
	// Every leaf of the other branches: sampled, and those exported kept.
	void _SampleBranches(ServedTick& tick);
	void _Record(WatchedLeaf& leaf, const Reading& reading, ServedTick& tick);
	Reading _Sample(std::optional<WatchedLeaf>& leaf, ServedTick& tick);
	Reading _Sample(std::optional<OwnedLeaf>& owned, ServedTick& tick);

	CCounterTree& fTree;
	ServeSelection fSelection;
	CSampler fSampler;
	CTeamRoster fRoster;
	CBranchLeaves fBranches;
	CUserNames fUserNames;
	uint64_t fSequence = 0;
	double fIntervalSeconds = 0; // since the previous tick
	TotalLeaves fTotals;
	std::vector<double> fCPUBusySeconds;
	double fAllBusySeconds = 0;
	std::vector<std::unique_ptr<Volume>> fVolumes;
	// The programs that have teams, or had in the last tick.
	std::map<ProgramKey, ProgramTotal> fPrograms;
	// What the teams that ended in this tick gave since last counted.
	std::map<ProgramKey, ProgramTick> fEndedThisTick;
	// What the programs outside the top gave while they were.
	ProgramTotal fOther;
	CTopSeats<team_id> fTeamsByCPU;
	CTopSeats<team_id> fTeamsByMemory;
	CTopSeats<ProgramKey> fProgramsByCPU;
	CTopSeats<ProgramKey> fProgramsByMemory;
	TickDurations fDurations;
	std::optional<double> fStartTime; // the server's, in seconds since the epoch
};

} // namespace vantora::host

#endif
