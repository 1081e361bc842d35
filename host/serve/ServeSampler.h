// The sampling behind `vantora serve`: one tick reads the totals and volumes,
// every team's CPU time and memory, and the threads asked for, and
// accumulates CPU time into totals that never go back. Teams are listed
// afresh at every tick that the team count says some came, so new ones are
// sampled from their first tick on.
#ifndef VANTORA_HOST_SERVE_SERVE_SAMPLER_H
#define VANTORA_HOST_SERVE_SERVE_SAMPLER_H

#include "host/serve/ProviderTemplate.h"
#include "host/serve/ServedTick.h"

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
	size_t pageTeams = 10; // the busiest, whose threads the page shows
	size_t tableTeams = 20; // the busiest, in the page's table with their thread counts
};

// A counter's provider held by the server, so that it outlives the tree it
// came from.
struct OwnedLeaf {
	std::unique_ptr<IDataProvider> provider;
	WatchedLeaf leaf;
};

class CServeSampler {
public:
	CServeSampler(CCounterTree& tree, ServeSelection selection,
		std::function<bigtime_t()> clock = steady_microseconds);
	~CServeSampler();

	CServeSampler(const CServeSampler&) = delete;
	CServeSampler& operator=(const CServeSampler&) = delete;

	// Takes the starting points; ticks give values from then on.
	void Start();
	ServedTick Tick();

private:
	struct Thread;
	struct Team;
	struct Volume;

	void _FindTotals();
	void _SampleTotals(ServedTick& tick);
	// The volumes of now: those held keep their providers.
	void _FindVolumes();
	// Gathers "/Teams" of this tick's tree: teams already held keep their
	// providers and totals, new ones take their starting points, and those
	// gone leave, their CPU time kept in their program's total.
	void _GatherTeams(IPerformanceCounter* teamsFolder);
	enum class TeamListing {
		kDone,
		kFailed, // the system's listing could not be read: nothing changed
		kUnmade, // the templates cannot make the teams' providers
	};
	// Lists the teams with the kits' walk and makes the new ones' providers
	// from the templates, without building a node for every team; having
	// changed nothing when the listing fails or the templates cannot make
	// the providers.
	// `came`: how many teams the team count says came since the last
	// listing, when it is known; then only those are looked for.
	TeamListing _ListTeams(std::optional<size_t> came);
	// Ids are handed out in rising order from the newest team's, wrapping
	// at the system's limit: the teams that came since lie after it, and a
	// walk from there finds them without asking for every team's record.
	// False when it does not find as many as came (then every team must
	// be listed).
	bool _FindNewcomers(size_t came, std::vector<team_id>& fresh);
	// Holds a new team, its CPU time and memory sampled from this tick on.
	void _Hold(team_id id, std::string name, std::optional<OwnedLeaf> cpu,
		std::optional<OwnedLeaf> memory, std::optional<OwnedLeaf> threadCount);
	// Templates from a team gathered in the tree, those not made yet.
	void _TakeTemplates(IPerformanceCounter* teamNode, const Team& team);
	// The display names of a team's leaves, taken when first shown: each
	// names the team, so one is asked and the others follow from it.
	void _NameOnce(Team& team);
	// The held teams not listed have ended; their CPU time stays in their
	// program's total.
	void _EndTeamsNotIn(const std::set<team_id>& listed);
	// A team ends when its CPU time stops coming, or when a gathering no
	// longer finds it.
	void _SampleTeams();
	// The threads whose CPU time this tick follows, by team: those below the
	// selected paths and those of the teams the page shows.
	void _FollowThreads(const std::vector<Team*>& pageTeams);
	void _Record(WatchedLeaf& leaf, const Reading& reading, ServedTick& tick);
	Reading _Sample(std::optional<WatchedLeaf>& leaf, ServedTick& tick);
	Reading _Sample(std::optional<OwnedLeaf>& owned, ServedTick& tick);
	double _CPUSeconds(const Reading& reading) const;

	CCounterTree& fTree;
	ServeSelection fSelection;
	CSampler fSampler;
	uint64_t fSequence = 0;
	std::vector<std::pair<std::string, WatchedLeaf>> fCPUs;
	std::vector<double> fCPUBusySeconds;
	std::optional<WatchedLeaf> fAverage;
	double fAllBusySeconds = 0;
	std::optional<WatchedLeaf> fMemory;
	std::optional<WatchedLeaf> fThreadCount;
	std::optional<WatchedLeaf> fTeamCount;
	std::vector<std::unique_ptr<Volume>> fVolumes;
	std::map<team_id, std::unique_ptr<Team>> fTeams;
	std::map<team_id, IPerformanceCounter*> fTeamNodes; // this tick's, when it gathers
	// Made from the first teams gathered: a team's CPU, memory and thread
	// count providers, and a thread's CPU provider.
	std::optional<CProviderTemplate> fTeamCPU;
	std::optional<CProviderTemplate> fTeamMemory;
	std::optional<CProviderTemplate> fTeamThreads;
	std::optional<CProviderTemplate> fThreadCPU;
	bool fGathered = false;
	// The system's team count less the teams held, after the last
	// gathering; none when the count was unknown.
	std::optional<double> fUnheldTeams;
	// The team that came last as the listings saw it; -1 before the first.
	team_id fNewestTeam = -1;
	// The CPU time of each program's ended teams.
	std::map<std::string, double> fEndedPrograms;
};

} // namespace vantora::host

#endif
