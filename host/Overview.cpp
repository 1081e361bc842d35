/*
 * Samples the figures of the live overview and picks the busiest teams. The constructor looks up
 * the system-wide counters and the volumes once, while the teams sit in a map that changes as they
 * come and go. Start comes before the first Tick, so that CPU times have an earlier sample to be
 * measured from. Tick then opens a new sampler tick, fills a frame, drops ended teams, gathers new
 * ones when the team count calls for it, and ranks the result by CPU.
 */
#include "Overview.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vantora::host {

namespace {

// Looks at direct children only and passes over a folder of that name, since a match needs a data
// provider. A null folder gives no leaf, so the result of a failed Find can be handed in
// unchecked.
std::optional<WatchedLeaf> child_leaf(IPerformanceCounter* folder, const char* name)
{
	if (folder == nullptr)
		return std::nullopt;
	for (long i = 0; i < folder->CountChildren(); i++) {
		IPerformanceCounter* child = folder->ChildAt(i);
		if (child != nullptr && child->DataProvider() != nullptr
			&& strcmp(child->InternalName(), name) == 0)
			return watched_leaf(child);
	}
	return std::nullopt;
}

// The team id a "/Teams" child is named by; -1 for anything else.
team_id team_of(IPerformanceCounter* node)
{
	const char* name = node->InternalName();
	char* end = nullptr;
	long id = strtol(name, &end, 10);
	// The whole name must be a number: "123" gives 123, while "12a", "-5" and an empty name give
	// -1. The upper bound is tested on the long, before the cast could change the value.
	if (end == name || *end != '\0' || id < 0 || id > INT32_MAX)
		return -1;
	return static_cast<team_id>(id);
}

// At most one gathering of the teams in this time, in microseconds.
const bigtime_t kRescanSpacing = 3000000;

} // namespace

struct COverview::Volume {
	std::string name;
	std::optional<WatchedLeaf> used;
	std::optional<WatchedLeaf> capacity;
	std::optional<WatchedLeaf> usage;
};

struct COverview::Team {
	team_id id = -1;
	// Declared ahead of the leaves found below it, so it is destroyed after them.
	std::unique_ptr<IPerformanceCounter> node;
	std::optional<WatchedLeaf> cpu;
	std::optional<WatchedLeaf> memory;
	std::optional<WatchedLeaf> threads;
	std::optional<double> cpuPercent; // this tick's
	bool answered = false; // the previous tick gave a CPU value
};

COverview::COverview(CCounterTree& tree, CSampler& sampler) :
	fTree(tree),
	fSampler(sampler)
{
	_FindTotals();
	_FindVolumes();
}

COverview::~COverview() = default;

void COverview::_FindTotals()
{
	if (IPerformanceCounter* cpus = fTree.Find("/Total/CPU Usage")) {
		for (long i = 0; i < cpus->CountChildren(); i++) {
			IPerformanceCounter* cpu = cpus->ChildAt(i);
			if (cpu == nullptr || cpu->DataProvider() == nullptr)
				continue;
			// The average sits in the same folder as the CPUs; kept apart, it does not show up as
			// one more CPU in the frame.
			if (strcmp(cpu->InternalName(), "Average") == 0)
				fAverage = watched_leaf(cpu);
			else
				fCPUs.emplace_back(cpu->InternalName(), watched_leaf(cpu));
		}
	}
	IPerformanceCounter* total = fTree.Find("/Total");
	fMemory = child_leaf(total, "Memory Usage");
	fThreadCount = child_leaf(total, "Thread Count");
	fTeamCount = child_leaf(total, "Team Count");
}

void COverview::_FindVolumes()
{
	IPerformanceCounter* volumes = fTree.Find("/Volumes");
	if (volumes == nullptr)
		return;
	for (long i = 0; i < volumes->CountChildren(); i++) {
		IPerformanceCounter* node = volumes->ChildAt(i);
		if (node == nullptr)
			continue;
		Volume volume;
		volume.name = node->Name();
		volume.used = child_leaf(node, "Used Bytes");
		volume.capacity = child_leaf(node, "Capacity");
		volume.usage = child_leaf(node, "Usage (%)");
		fVolumes.push_back(std::move(volume));
	}
}

void COverview::_RescanTeams(std::optional<double> teamCount)
{
	BList found;
	fTree.Namespace()->EnumChildren("/Teams", &found);
	// Built beside the old map: known teams are moved over, and whatever is left in fTeams is no
	// longer listed and goes when the map is replaced.
	std::map<team_id, std::unique_ptr<Team>> teams;
	std::vector<Team*> added;
	for (int32 i = 0; i < found.CountItems(); i++) {
		// Owned from here on, so a node that is passed over, because its name is no id, its id
		// came twice or its team is already held, is deleted at the end of its turn.
		std::unique_ptr<IPerformanceCounter> node(
			static_cast<IPerformanceCounter*>(found.ItemAt(i)));
		team_id id = node ? team_of(node.get()) : -1;
		if (id < 0 || teams.count(id) != 0)
			continue;
		auto known = fTeams.find(id);
		if (known != fTeams.end()) {
			teams[id] = std::move(known->second);
			continue;
		}
		auto team = std::make_unique<Team>();
		team->id = id;
		team->cpu = child_leaf(node.get(), "CPU Usage");
		team->memory = child_leaf(node.get(), "Memory Usage");
		team->threads = child_leaf(node.get(), "Thread Count");
		team->node = std::move(node);
		added.push_back(team.get());
		teams[id] = std::move(team);
	}
	fTeams = std::move(teams);
	// Only new teams are sampled here, to give the next tick something to measure from. Tick has
	// already sampled the known ones in this same tick.
	for (Team* team : added) {
		if (team->cpu)
			fSampler.Sample(*team->cpu);
	}
	// With 50 teams reported and 48 held this is 2, and Tick gathers again only once the
	// difference is no longer 2. Teams the listing does not give thus cause no endless gathering.
	fUnheldTeams.reset();
	if (teamCount)
		fUnheldTeams = *teamCount - static_cast<double>(fTeams.size());
	fLastScan = fSampler.TickTime();
}

Reading COverview::_Sample(std::optional<WatchedLeaf>& leaf)
{
	return leaf ? fSampler.Sample(*leaf) : Reading();
}

void COverview::Start()
{
	fSampler.BeginTick();
	for (auto& [name, cpu] : fCPUs)
		fSampler.Sample(cpu);
	if (fAverage)
		fSampler.Sample(*fAverage);
	_RescanTeams(_Sample(fTeamCount).value);
}

OverviewFrame COverview::Tick(size_t shownTeams)
{
	OverviewFrame frame;
	// Read before BeginTick moves the tick time on, or the interval would come out as zero.
	bigtime_t previousTick = fSampler.TickTime();
	fSampler.BeginTick();
	frame.time = std::chrono::system_clock::now();
	frame.intervalSeconds = (fSampler.TickTime() - previousTick) / 1e6;

	for (auto& [name, cpu] : fCPUs)
		frame.cpus.push_back({name, fSampler.Sample(cpu).percent});
	frame.averagePercent = _Sample(fAverage).percent;
	frame.memoryUsedBytes = _Sample(fMemory).bytes;
	if (fSampler.HasSnapshot()) {
		const system_info& info = fSampler.Snapshot();
		// The cast comes before the product, so it is worked out in floating point and cannot
		// overflow an integer.
		frame.memoryTotalBytes = static_cast<double>(info.max_pages) * info.page_size;
	}
	frame.threadCount = _Sample(fThreadCount).value;
	frame.teamCount = _Sample(fTeamCount).value;
	for (Volume& volume : fVolumes) {
		frame.volumes.push_back({volume.name, _Sample(volume.used).bytes,
			_Sample(volume.capacity).bytes, _Sample(volume.usage).percent});
	}

	// A team whose CPU time stops coming while the system can be read has
	// ended, and goes at once.
	for (auto it = fTeams.begin(); it != fTeams.end();) {
		Team& team = *it->second;
		team.cpuPercent.reset();
		if (team.cpu) {
			Reading reading = fSampler.Sample(*team.cpu);
			// A negative time is a team whose threads ended.
			if (reading.percent && *reading.value >= 0)
				team.cpuPercent = reading.percent;
			else if (team.answered && fSampler.HasSnapshot()) {
				// erase gives the next entry, so ++it must be skipped. A team that has not yet
				// given a percent has `answered` false and stays, so a first sample without a
				// result is not taken for an end.
				it = fTeams.erase(it);
				continue;
			}
			team.answered = team.cpuPercent.has_value();
		}
		++it;
	}
	// More teams on the system than held, beyond those unheld at the last
	// gathering, means teams came. Gathering builds and names every team's
	// node, so while processes come and go it waits a while after the last.
	std::optional<double> unheld;
	if (frame.teamCount)
		unheld = *frame.teamCount - static_cast<double>(fTeams.size());
	// Comparing the optionals also notices a count that became known or unknown. A change one
	// second after the last gathering is not lost: fUnheldTeams keeps its old value, so the
	// difference is seen again at later ticks until the spacing has passed.
	if (unheld != fUnheldTeams && fSampler.TickTime() - fLastScan >= kRescanSpacing)
		_RescanTeams(frame.teamCount);
	// Ranked after the gathering, so teams just found are included, though without a percent until
	// the next tick.
	std::vector<Team*> ranked;
	for (auto& [id, team] : fTeams)
		ranked.push_back(team.get());
	frame.teamsSampled = ranked.size();
	auto busier = [](const Team* a, const Team* b) {
		// A team without a percent ranks as -1, below an idle one at 0. Equal loads go by the
		// lower id, which fixes the order, as partial_sort does not keep that of equal elements.
		double left = a->cpuPercent.value_or(-1);
		double right = b->cpuPercent.value_or(-1);
		return left != right ? left > right : a->id < b->id;
	};
	size_t shown = std::min(shownTeams, ranked.size());
	std::partial_sort(
		ranked.begin(), ranked.begin() + static_cast<long>(shown), ranked.end(), busier);
	for (size_t i = 0; i < shown; i++) {
		Team* team = ranked[i];
		frame.busiest.push_back({team->id, team->node->Name(), team->cpuPercent,
			_Sample(team->memory).bytes, _Sample(team->threads).value});
	}
	return frame;
}

} // namespace vantora::host
