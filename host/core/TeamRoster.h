// The teams every front-end follows, and the one set of rules for them: a
// team found takes its starting point in the tick that finds it; a team
// whose CPU time stops coming while the system can be read, or that a
// listing no longer finds, has ended; teams are listed afresh only when the
// team count says some came or went that are not held. New teams' providers
// are made from templates of those already held, without building and
// naming a node for every team; the tree is gathered when they cannot be.
#ifndef VANTORA_HOST_CORE_TEAM_ROSTER_H
#define VANTORA_HOST_CORE_TEAM_ROSTER_H

#include "host/core/CounterTree.h"
#include "host/core/ProviderTemplate.h"
#include "host/core/Sampler.h"
#include "host/core/TreeLeaves.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <sys/types.h>

namespace vantora::host {

struct RosterTeam {
	virtual ~RosterTeam() = default;

	team_id id = -1;
	std::string name; // as its node shows it, when first found or described
	std::optional<OwnedLeaf> cpu;
	std::optional<OwnedLeaf> memory;
	std::optional<OwnedLeaf> threads;
	// Taken when the team is found, where the roster is asked to.
	std::optional<uid_t> uid;
	std::string commandLine;
	// When the team started, where a listing told; a listing that finds its
	// id with another start time finds another team.
	bigtime_t startTime = -1;

	Reading cpuReading; // at cpuTick
	std::optional<double> cpuPercent; // of the machine, at cpuTick
	bigtime_t cpuTick = -1; // the tick its CPU time was last asked at
	double cpuSeconds = 0; // since its first sample
	bool answered = false; // its CPU time has come at least once
	bool ended = false;
	// Its name and record taken: when found, or when the front-end asked.
	bool described = false;
};

struct RosterOptions {
	// At most one listing in this time (microseconds).
	bigtime_t rescanSpacing = 0;
	// Each team's owner and command line, read once when it is found.
	bool takeRecords = false;
	// Names and records only when asked (Describe), for a front-end that
	// shows a few teams of many: the first listing builds the node of one
	// team, to make the others' providers from, instead of naming them all.
	bool describeWhenAsked = false;
	// The front-end's own kind of team; a RosterTeam when not given.
	std::function<std::unique_ptr<RosterTeam>()> makeTeam;
	// A team held from now on, its starting point taken.
	std::function<void(RosterTeam&)> held;
	// A team about to leave: ended, or no longer listed.
	std::function<void(RosterTeam&)> ended;
};

class CTeamRoster {
public:
	CTeamRoster(CCounterTree& tree, CSampler& sampler, RosterOptions options = {});
	~CTeamRoster();

	CTeamRoster(const CTeamRoster&) = delete;
	CTeamRoster& operator=(const CTeamRoster&) = delete;

	std::map<team_id, std::unique_ptr<RosterTeam>>& Teams() { return fTeams; }
	size_t Count() const { return fTeams.size(); }

	// Gathers the teams of the tree; `teamCount` is the system's, when known.
	void Start(std::optional<double> teamCount);

	// The team's CPU time of this tick; once in a tick.
	void SampleCPU(RosterTeam& team);
	// The ended teams leave.
	void DropEnded();

	// Whether the team count says teams came or went that are not held, and
	// a listing is allowed now.
	bool RescanDue(std::optional<double> teamCount) const;
	enum class Listing { kDone, kFailed };
	// Lists the teams afresh: new ones are held, those gone leave. With
	// `gather`, or when templates cannot make the new teams' providers, the
	// tree's team nodes are gathered and stay at hand until the next
	// listing or ReleaseNodes. A listing that fails changes nothing, and
	// the next call lists again.
	Listing Rescan(std::optional<double> teamCount, bool gather = false);
	const std::map<team_id, IPerformanceCounter*>& Nodes() const { return fNodes; }
	void ReleaseNodes();

	// The display names of a team's leaves, asked once: each names the
	// team, so one is asked and the others follow from it.
	void NameOnce(RosterTeam& team);
	// The team's name and, where the roster takes them, its record, once.
	// A record of another start time than the one listed is another team's:
	// the team held has ended.
	void Describe(RosterTeam& team);
	// A thread's CPU leaf made from a held one's, with the name its node
	// would show; none before a team's threads were gathered, or when the
	// name cannot be told.
	std::optional<std::pair<OwnedLeaf, std::string>> MakeThreadCPU(
		team_id team, thread_id thread) const;

private:
	enum class Made { kDone, kFailed, kUnmade };
	struct Listed {
		team_id id;
		bigtime_t startTime;
	};

	Made _List(std::optional<size_t> came);
	// The first listing without a node for every team: templates from one
	// team's node, every team's providers made from them. False when they
	// cannot be made.
	bool _StartFromTemplates();
	// Ids are handed out in rising order from the newest team's, wrapping
	// at the system's limit: the teams that came since lie after it, and a
	// walk from there finds them without asking for every team's record.
	// False when it does not find as many as came.
	bool _FindNewcomers(size_t came, std::vector<Listed>& fresh);
	Listing _Gather();
	void _Hold(team_id id, std::string name, std::optional<OwnedLeaf> cpu,
		std::optional<OwnedLeaf> memory, std::optional<OwnedLeaf> threads,
		bigtime_t startTime = -1);
	void _TakeTemplates(IPerformanceCounter* teamNode, const RosterTeam& team);
	std::string _NameOf(RosterTeam& team);
	void _EndTeamsNotIn(const std::set<team_id>& listed);
	void _Listed(std::optional<double> teamCount);

	CCounterTree& fTree;
	CSampler& fSampler;
	RosterOptions fOptions;
	std::map<team_id, std::unique_ptr<RosterTeam>> fTeams;
	// This listing's team nodes, when it gathered the tree.
	std::unique_ptr<CPointerList<IPerformanceCounter>> fGathered;
	std::map<team_id, IPerformanceCounter*> fNodes;
	// Made from the first teams gathered.
	std::optional<CProviderTemplate> fTeamCPU;
	std::optional<CProviderTemplate> fTeamMemory;
	std::optional<CProviderTemplate> fTeamThreads;
	std::optional<CProviderTemplate> fThreadCPU;
	// The system's team count less the teams held, after the last
	// listing; none when the count was unknown.
	std::optional<double> fUnheld;
	bigtime_t fLastListing = 0;
	// The team that came last as the listings saw it; -1 before the first.
	team_id fNewest = -1;
};

} // namespace vantora::host

#endif
