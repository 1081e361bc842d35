/*
 * Samples the counter tree and the system once a tick and turns the result into a ServedTick.
 * Start takes the samples that later ones are measured against; each Tick then samples totals,
 * teams and branches, ranks the teams and serves what the rankings and selected paths let through.
 * CPU seconds are summed in fields that last from tick to tick. Teams hand their time on to their
 * programs, and programs without a seat are gathered under "other".
 */
#include "host/serve/ServeSampler.h"

#include "host/core/PathPattern.h"
#include "host/format/ReadingFormat.h"
#include "host/format/SystemText.h"
#include "host/serve/LabelValue.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vantora::host {

// Kept from one search of the tree to the next while its device stays, so that its leaves keep
// their earlier samples.
struct CServeSampler::Volume {
	std::string name;
	std::string label;
	std::optional<OwnedLeaf> used;
	std::optional<OwnedLeaf> capacity;
	std::optional<OwnedLeaf> usage;
};

// A thread whose CPU leaf is sampled at each tick while its team follows it. `cpuSeconds` runs
// from when it was first followed, not from the thread's own start.
struct CServeSampler::Thread {
	thread_id id = -1;
	std::string name;
	std::string rawName;
	OwnedLeaf cpu;
	double cpuSeconds = 0;
	std::optional<double> cpuPercent;
	bool selected = false; // named by --select this tick
};

// The roster makes its teams through the `makeTeam` option, which is why a RosterTeam it hands
// back can be cast to Team.
struct CServeSampler::Team : RosterTeam {
	std::string program; // its name as every output shows it
	std::string label; // its name as a label value
	ProgramKey key;
	// Of cpuSeconds: in user and in system mode, split as the kits' usage
	// record grew; and what of them its program has counted.
	double userSeconds = 0;
	double systemSeconds = 0;
	std::optional<team_usage_info> usage;
	// A program is given only what lies beyond these, after which they catch up: with 12 s used
	// and 10 s counted, 2 s are handed on. Without them each tick would add the team's whole time
	// again.
	double countedUser = 0;
	double countedSystem = 0;
	bool selected = false; // this tick
	Reading memoryReading; // this tick's, as sampled
	Reading threadsReading;
	std::map<thread_id, Thread> followed;
	uint64_t since = 0; // the tick that found it; 0 at the start
	double smoothedCPU = 0; // percent
};

// The program seats are split between the two rankings, CPU taking the odd one: 5 seats give 3 by
// CPU and 2 by memory. _RosterOptions runs while fields are still being built, so it only captures
// `this`, and its callbacks read them later.
CServeSampler::CServeSampler(
	CCounterTree& tree, ServeSelection selection, std::function<bigtime_t()> clock) :
	fTree(tree),
	fSelection(std::move(selection)),
	fSampler(std::move(clock)),
	fRoster(tree, fSampler, _RosterOptions()),
	// The branches this server has families of its own for.
	fBranches(tree, fSampler, {"Total", "Volumes", "Teams"}),
	fTotals(find_total_leaves(tree)),
	fCPUBusySeconds(fTotals.cpus.size(), 0),
	fTeamsByCPU(fSelection.topTeams, fSelection.seats),
	fTeamsByMemory(fSelection.topTeams, fSelection.seats),
	fProgramsByCPU((fSelection.topPrograms + 1) / 2, fSelection.seats),
	fProgramsByMemory(fSelection.topPrograms / 2, fSelection.seats)
{
}

RosterOptions CServeSampler::_RosterOptions()
{
	RosterOptions options;
	// The owner, for the user label, and the start time.
	options.takeRecords = true;
	options.makeTeam = [] { return std::make_unique<Team>(); };
	options.held = [this](RosterTeam& held) {
		Team& team = static_cast<Team&>(held);
		team.program = valid_utf8(team.name);
		team.label = label_value(team.name);
		team.key = program_key(team.id, team.name);
		team.since = fSequence;
		// The starting record for _SplitByMode, which can tell the modes apart only by the growth
		// since an earlier one.
		team_usage_info usage;
		if (get_team_usage_info(team.id, B_TEAM_USAGE_SELF, &usage) == B_OK)
			team.usage = usage;
		if (team.memory)
			team.memoryReading = fSampler.Sample(team.memory->leaf);
	};
	// An ended team's last CPU time is its program's in the tick it ends.
	options.ended = [this](RosterTeam& ended) {
		// Several teams of one program may end in the same tick, so their remainders add up in one
		// entry, which _ServePrograms merges and then clears.
		Team& team = static_cast<Team&>(ended);
		ProgramTick& program = fEndedThisTick[team.key];
		program.label = team.label;
		program.userSeconds += team.userSeconds - team.countedUser;
		program.systemSeconds += team.systemSeconds - team.countedSystem;
	};
	return options;
}

// Defined here, where Volume is a complete type, since a unique_ptr cannot destroy an incomplete
// one.
CServeSampler::~CServeSampler() = default;

// Builds the list anew from the tree's "Volumes" folder, moving over the volumes already held.
// Those not found again go with the old list, and without the folder the list becomes empty.
void CServeSampler::_FindVolumes()
{
	CPointerList<IPerformanceCounter> roots;
	fTree.Namespace()->EnumChildren("/", &roots);
	IPerformanceCounter* folder = nullptr;
	for (int32 i = 0; folder == nullptr && i < roots.CountItems(); i++) {
		auto* root = static_cast<IPerformanceCounter*>(roots.ItemAt(i));
		if (root != nullptr && strcmp(root->InternalName(), "Volumes") == 0)
			folder = root;
	}
	std::vector<std::unique_ptr<Volume>> found;
	for (long i = 0; folder != nullptr && i < folder->CountChildren(); i++) {
		IPerformanceCounter* node = folder->ChildAt(i);
		IPerformanceCounter* used = child_named(node, "Used Bytes");
		if (used == nullptr || used->DataProvider() == nullptr)
			continue;
		// A volume held already is the one whose providers watch the same
		// device; its name may have changed.
		auto held = std::find_if(fVolumes.begin(), fVolumes.end(), [&](const auto& volume) {
			// The pointer is tested first because volumes moved out earlier in this loop leave
			// null entries behind in fVolumes.
			return volume && volume->used && volume->used->provider->Equal(used->DataProvider());
		});
		std::unique_ptr<Volume> volume;
		if (held != fVolumes.end()) {
			volume = std::move(*held);
		} else {
			volume = std::make_unique<Volume>();
			volume->used = copied_leaf(used);
			volume->capacity = copied_leaf(child_named(node, "Capacity"));
			volume->usage = copied_leaf(child_named(node, "Usage (%)"));
		}
		volume->name = valid_utf8(node->InternalName());
		volume->label = label_value(node->InternalName());
		found.push_back(std::move(volume));
	}
	fVolumes = std::move(found);
}

// The display name is asked of the provider when a leaf is first recorded and then kept, so leaves
// that are never served do not pay for it.
void CServeSampler::_Record(WatchedLeaf& leaf, const Reading& reading, ServedTick& tick)
{
	if (leaf.displayName.empty())
		leaf.displayName = leaf.provider->DisplayName().String();
	tick.readings.push_back(reading_json(leaf, reading));
}

// A leaf that is absent gives an empty Reading and adds nothing to the tick, so callers can take
// `.bytes` or `.value` from the result without a test.
Reading CServeSampler::_Sample(std::optional<WatchedLeaf>& leaf, ServedTick& tick)
{
	if (!leaf)
		return Reading();
	Reading reading = fSampler.Sample(*leaf);
	_Record(*leaf, reading, tick);
	return reading;
}

Reading CServeSampler::_Sample(std::optional<OwnedLeaf>& owned, ServedTick& tick)
{
	if (!owned)
		return Reading();
	Reading reading = fSampler.Sample(owned->leaf);
	_Record(owned->leaf, reading, tick);
	return reading;
}

// Must run before the first Tick, as CPU use is measured between two samples; the readings taken
// here are dropped. The tick returned names the CPUs without a percentage and with 0 busy seconds,
// and holds no teams or programs.
ServedTick CServeSampler::Start()
{
	fSampler.BeginTick();
	for (auto& [name, cpu] : fTotals.cpus)
		fSampler.Sample(cpu);
	if (fTotals.average)
		fSampler.Sample(*fTotals.average);
	fRoster.Start(std::nullopt);
	// The programs running at the start are known from the first tick on.
	for (auto& [id, team] : fRoster.Teams())
		fPrograms.emplace(static_cast<Team&>(*team).key, ProgramTotal());
	// The other branches' starting points.
	fBranches.Sample();
	// A team's start time counts from boot, so the boot time is added to place it on the calendar;
	// both are in microseconds.
	team_info team;
	if (fSampler.HasSnapshot() && get_team_info(B_CURRENT_TEAM, &team) == B_OK)
		fStartTime = static_cast<double>(fSampler.Snapshot().boot_time + team.start_time) / 1e6;
	ServedTick tick;
	tick.time = std::chrono::system_clock::now();
	for (size_t i = 0; i < fTotals.cpus.size(); i++)
		tick.cpus.push_back({fTotals.cpus[i].first, std::to_string(i), std::nullopt, 0});
	_ServeProcess(tick);
	return tick;
}

// The counts are cumulative, as a Prometheus histogram has them: a duration adds to every bound it
// does not exceed. With bounds of, say, 0.1, 0.5 and 1, a tick of 0.3 s adds to the last two. One
// past the last bound shows only in `count` and `sum`.
void TickDurations::Observe(double seconds)
{
	for (size_t i = 0; i < kBounds.size(); i++) {
		if (seconds <= kBounds[i])
			atMost[i]++;
	}
	count++;
	sum += seconds;
}

// A team whose state cannot be read is counted nowhere, so the states may add up to less than the
// number of teams held.
void CServeSampler::_CountStates(ServedTick& tick)
{
	TeamStates states;
	for (auto& [id, team] : fRoster.Teams()) {
		team_state state;
		if (get_team_state(id, &state) != B_OK)
			continue;
		// A state below B_TEAM_RUNNING wraps round to a huge size_t, so the one range test turns
		// away values at both ends.
		size_t index = static_cast<size_t>(state) - B_TEAM_RUNNING;
		if (index < states.teams.size())
			states.teams[index]++;
	}
	tick.teamStates = states;
}

// Each call stands alone: when one fails, its fields keep their defaults and the others are still
// filled in.
void CServeSampler::_ServeProcess(ServedTick& tick)
{
	ServedProcess& process = tick.process;
	team_usage_info usage;
	if (get_team_usage_info(B_CURRENT_TEAM, B_TEAM_USAGE_SELF, &usage) == B_OK)
		process.cpuSeconds = static_cast<double>(usage.user_time + usage.kernel_time) / 1e6;
	team_memory_info memory;
	if (get_team_memory_info(B_CURRENT_TEAM, &memory) == B_OK)
		process.residentBytes = static_cast<double>(memory.resident_size);
	team_descriptor_info descriptors;
	if (get_team_descriptor_info(B_CURRENT_TEAM, &descriptors) == B_OK) {
		process.openDescriptors = descriptors.open_count;
		process.maxDescriptors = descriptors.max_count;
	}
	process.startTime = fStartTime;
}

void CServeSampler::_SampleTotals(ServedTick& tick)
{
	// fCPUBusySeconds runs parallel to fTotals.cpus, index for index. Only positive values are
	// added, so the busy time served for a CPU does not fall.
	for (size_t i = 0; i < fTotals.cpus.size(); i++) {
		auto& [name, leaf] = fTotals.cpus[i];
		Reading reading = fSampler.Sample(leaf);
		_Record(leaf, reading, tick);
		// One CPU's value is that CPU's own time.
		if (reading.value && *reading.value > 0)
			fCPUBusySeconds[i] += *reading.value / 1e6;
		ServedCPU cpu;
		cpu.name = name;
		// Numbered from 0, as the kernel and other exporters number them.
		cpu.label = std::to_string(i);
		cpu.percent = reading.percent;
		cpu.busySeconds = fCPUBusySeconds[i];
		tick.cpus.push_back(cpu);
	}
	Reading average = _Sample(fTotals.average, tick);
	fAllBusySeconds += fSampler.CPUSeconds(average);
	tick.averagePercent = average.percent;
	tick.allBusySeconds = fAllBusySeconds;
	tick.memoryUsedBytes = _Sample(fTotals.memory, tick).bytes;
	if (fSampler.HasSnapshot()) {
		const system_info& info = fSampler.Snapshot();
		// The cast comes first so that the product is worked out as a double and cannot overflow
		// an integer type.
		tick.memoryTotalBytes = static_cast<double>(info.max_pages) * info.page_size;
	}
	tick.threadCount = _Sample(fTotals.threadCount, tick).value;
	tick.teamCount = _Sample(fTotals.teamCount, tick).value;
	// Volumes mounted or unmounted since the last tick show at this one.
	_FindVolumes();
	for (auto& volume : fVolumes) {
		// The braces evaluate their elements from left to right, so the readings are recorded as
		// used, capacity, usage. With a call in parentheses that order would be open.
		tick.volumes.push_back({volume->name, volume->label, _Sample(volume->used, tick).bytes,
			_Sample(volume->capacity, tick).bytes, _Sample(volume->usage, tick).value});
	}
}

// The CPU time before and after sampling gives what a team gained in this tick, which _SplitByMode
// then shares out. Ended teams are passed over in the loop and dropped after it, so no entry goes
// while the map is walked.
void CServeSampler::_SampleTeams()
{
	for (auto& [id, held] : fRoster.Teams()) {
		Team& team = static_cast<Team&>(*held);
		double before = team.cpuSeconds;
		fRoster.SampleCPU(team);
		if (team.ended)
			continue;
		team.memoryReading = team.memory ? fSampler.Sample(team.memory->leaf) : Reading();
		if (team.cpuPercent)
			team.smoothedCPU = _Smoothed(team.smoothedCPU, *team.cpuPercent);
		_SplitByMode(team, team.cpuSeconds - before);
	}
	fRoster.DropEnded();
}

// An exponential average weighted by the time passed, so its pace does not hang on the tick's
// length. With 10 s of smoothing and a 5 s interval the weight is 1 - e^-0.5, about 0.39, and an
// average of 0 moves to about 39 when the new value is 100. Smoothing of 0 s takes the new value
// alone.
double CServeSampler::_Smoothed(double average, double now) const
{
	double weight = fSelection.cpuSmoothingSeconds > 0
		? 1 - std::exp(-fIntervalSeconds / fSelection.cpuSmoothingSeconds)
		: 1;
	return average + weight * (now - average);
}

// The CPU leaf says how much time was gained and the usage record only in what proportion, so the
// two modes add up to the leaf's time. A gain of 2 s while the record grew by 3 s user and 1 s
// system becomes 1.5 s and 0.5 s.
void CServeSampler::_SplitByMode(Team& team, double gained)
{
	// The record was read for the CPU leaf in this tick already.
	team_usage_info usage;
	double user = 0;
	double system = 0;
	if (get_team_usage_info(team.id, B_TEAM_USAGE_SELF, &usage) == B_OK) {
		if (team.usage) {
			user = static_cast<double>(
				std::max<bigtime_t>(usage.user_time - team.usage->user_time, 0));
			system = static_cast<double>(
				std::max<bigtime_t>(usage.kernel_time - team.usage->kernel_time, 0));
		}
		// Kept even when the team gained nothing, so that the next split measures growth from this
		// tick.
		team.usage = usage;
	}
	if (gained <= 0)
		return;
	// A gain without any growth in the record goes wholly to user mode, which also avoids dividing
	// by zero.
	double userShare = user + system > 0 ? user / (user + system) : 1;
	team.userSeconds += gained * userShare;
	team.systemSeconds += gained * (1 - userShare);
}

// True only when a listing was carried through. Tick follows threads only then, because
// _FollowThreads works on the nodes of that listing.
bool CServeSampler::_ListTeams(std::optional<double> teamCount)
{
	// Teams are listed only when the team count says some came (more on the
	// system than held, beyond those unheld at the last listing: a team
	// that ended is seen by its CPU time, so a team that comes as another
	// ends is seen too), and at every tick when paths are selected, which
	// must be resolved afresh in the tree's nodes.
	bool selecting = std::any_of(fSelection.paths.begin(), fSelection.paths.end(),
		[](const std::string& path) { return CPathPattern(path).TakesAt(0, "Teams"); });
	if (!selecting && !fRoster.RescanDue(teamCount))
		return false;
	return fRoster.Rescan(teamCount, selecting) == CTeamRoster::Listing::kDone;
}

// Works in two passes. The first gathers the wanted threads by team, from the selected paths and
// from the page's teams; the second brings each team's `followed` into line, dropping threads no
// longer wanted, keeping known ones with their sums, and making leaves for new ones.
void CServeSampler::_FollowThreads(const std::vector<Team*>& pageTeams)
{
	// Thread nodes, by team, with whether a selected path named them.
	struct Wanted {
		// Stays null when a path matched only the leaf below a thread, or when the thread came
		// from the system's list; the roster then makes its CPU counter.
		IPerformanceCounter* node = nullptr;
		bool selected = false;
	};
	std::map<team_id, std::map<thread_id, Wanted>> wanted;
	auto want_threads_of = [&](team_id team, IPerformanceCounter* below, bool selected) {
		std::vector<IPerformanceCounter*> pending{below};
		while (!pending.empty()) {
			IPerformanceCounter* node = pending.back();
			pending.pop_back();
			if (node == nullptr)
				continue;
			std::vector<std::string> path = split_counter_path(node->Path());
			// /Teams/T/Threads/H, or its one leaf
			if (path.size() >= 4 && path[2] == "Threads") {
				thread_id thread = id_of(path[3].c_str());
				if (thread >= 0) {
					Wanted& entry = wanted[team][thread];
					if (path.size() == 4)
						entry.node = node;
					// A thread named by a selected path stays selected when the page's teams ask
					// for it again below.
					entry.selected = entry.selected || selected;
				}
				// The search stops at a thread's own node or at a leaf. The "Threads" folder
				// itself has only three components, so its children are still visited.
				if (path.size() == 4 || node->DataProvider() != nullptr)
					continue;
			}
			// Pushed from last to first so that the stack hands the children back in their own
			// order.
			for (long i = node->CountChildren() - 1; i >= 0; i--) {
				if (IPerformanceCounter* child = node->ChildAt(i))
					pending.push_back(child);
			}
		}
	};
	// The flags are cleared only here, so they stand until the next listing that is carried
	// through.
	for (auto& [id, team] : fRoster.Teams())
		static_cast<Team&>(*team).selected = false;
	for (const std::string& path : fSelection.paths) {
		CPathPattern pattern(path);
		const std::vector<std::string>& components = pattern.Components();
		if (components.size() < 2 || components[0] != "Teams")
			continue;
		for (auto& [id, node] : fRoster.Nodes()) {
			auto team = fRoster.Teams().find(id);
			if (team == fRoster.Teams().end() || !pattern.TakesAt(1, node->InternalName()))
				continue;
			std::vector<IPerformanceCounter*> level{node};
			for (size_t depth = 2; depth < components.size() && !level.empty(); depth++) {
				std::vector<IPerformanceCounter*> next;
				for (IPerformanceCounter* folder : level) {
					for (long i = 0; i < folder->CountChildren(); i++) {
						IPerformanceCounter* child = folder->ChildAt(i);
						if (child != nullptr && pattern.TakesAt(depth, child->InternalName()))
							next.push_back(child);
					}
				}
				level = std::move(next);
			}
			// A team is selected when the path names something of it; its
			// threads when the path reaches them.
			if (level.empty())
				continue;
			static_cast<Team&>(*team->second).selected = true;
			if (components.size() >= 3 && components[2] == "Threads") {
				for (IPerformanceCounter* matched : level)
					want_threads_of(id, matched, true);
			}
		}
	}
	for (Team* team : pageTeams) {
		auto node = fRoster.Nodes().find(team->id);
		if (node != fRoster.Nodes().end()) {
			want_threads_of(team->id, child_named(node->second, "Threads"), false);
			continue;
		}
		// Without a node for the team, the system's own list gives the ids. The bare subscript
		// below enters a thread unselected and with a null node, or leaves an existing entry as it
		// is.
		int32 cookie = 0;
		thread_info info;
		while (get_next_thread_info(team->id, &cookie, &info) == B_OK)
			wanted[team->id][info.thread];
	}

	for (auto& [id, held] : fRoster.Teams()) {
		Team& team = static_cast<Team&>(*held);
		auto found = wanted.find(id);
		// Erasing returns the next position, so the iterator is stepped only when the thread
		// stays. A team with no wanted threads loses every one it followed.
		for (auto it = team.followed.begin(); it != team.followed.end();) {
			if (found == wanted.end() || found->second.count(it->first) == 0)
				it = team.followed.erase(it);
			else
				++it;
		}
		if (found == wanted.end())
			continue;
		for (auto& [threadId, entry] : found->second) {
			auto known = team.followed.find(threadId);
			if (known != team.followed.end()) {
				known->second.selected = entry.selected;
				continue;
			}
			std::optional<std::pair<OwnedLeaf, std::string>> made;
			if (entry.node != nullptr) {
				if (std::optional<OwnedLeaf> cpu
					= copied_leaf(child_named(entry.node, "CPU Usage")))
					made.emplace(std::move(*cpu), entry.node->Name());
			} else {
				made = fRoster.MakeThreadCPU(id, threadId);
			}
			if (!made)
				continue;
			Thread thread;
			thread.id = threadId;
			thread.name = valid_utf8(made->second);
			thread.rawName = made->second;
			thread.cpu = std::move(made->first);
			thread.selected = entry.selected;
			// The thread's starting point. It marks the leaf as sampled in this tick, by which
			// _ServeThreads knows not to sample it again and to serve it without a percentage.
			fSampler.Sample(thread.cpu.leaf);
			team.followed.emplace(threadId, std::move(thread));
		}
	}
}

// Seats go by the smoothed CPU and by memory, while the page's order goes by the latest
// percentage, so a short burst can lead the page without gaining a seat. A seat in either ranking
// is enough to be exported.
CServeSampler::Ranking CServeSampler::_Rank()
{
	Ranking ranking;
	for (auto& [id, team] : fRoster.Teams())
		ranking.byCPU.push_back(static_cast<Team*>(team.get()));
	// A team found in this tick is not ranked yet: one that lives less than
	// an interval, however busy, makes no series of its own.
	std::vector<std::pair<team_id, double>> byCPU;
	std::vector<std::pair<team_id, double>> byMemory;
	for (const Team* team : ranking.byCPU) {
		if (team->since < fSequence) {
			byCPU.emplace_back(team->id, team->smoothedCPU);
			byMemory.emplace_back(team->id, team->memoryReading.bytes.value_or(0));
		}
	}
	const double now = static_cast<double>(fSampler.TickTime()) / 1e6;
	fTeamsByCPU.Seat(std::move(byCPU), now);
	fTeamsByMemory.Seat(std::move(byMemory), now);
	for (const Team* team : ranking.byCPU) {
		if (fTeamsByCPU.Holds(team->id) || fTeamsByMemory.Holds(team->id))
			ranking.exported.insert(team->id);
	}
	// A team without a percentage sorts as -1, behind idle ones at 0. Equal teams go by id, so
	// their order does not change from tick to tick.
	auto busier = [](const Team* a, const Team* b) {
		double left = a->cpuPercent.value_or(-1);
		double right = b->cpuPercent.value_or(-1);
		return left != right ? left > right : a->id < b->id;
	};
	std::sort(ranking.byCPU.begin(), ranking.byCPU.end(), busier);
	ranking.page.assign(ranking.byCPU.begin(),
		ranking.byCPU.begin()
			+ static_cast<long>(std::min(fSelection.pageTeams, ranking.byCPU.size())));
	return ranking;
}

void CServeSampler::_ServeThreads(Team& team, ServedTeam& served, ServedTick& tick)
{
	for (auto it = team.followed.begin(); it != team.followed.end();) {
		auto& [threadId, thread] = *it;
		// A thread followed since this tick has only its starting point.
		Reading reading;
		// An empty reading while there is no snapshot may only mean that the system could not be
		// read, so such a thread is kept.
		if (thread.cpu.leaf.lastSample != fSampler.TickTime()) {
			reading = fSampler.Sample(thread.cpu.leaf);
			// One that answers nothing while the system can be read has ended.
			if (!reading.value && fSampler.HasSnapshot()) {
				it = team.followed.erase(it);
				continue;
			}
		}
		thread.cpuSeconds += fSampler.CPUSeconds(reading);
		thread.cpuPercent = reading.percent;
		// The label is made from the raw name because `name` has already been through valid_utf8.
		served.threadList.push_back({threadId, thread.name, label_value(thread.rawName),
			thread.cpuPercent, thread.cpuSeconds, thread.selected});
		_Record(thread.cpu.leaf, reading, tick);
		++it;
	}
}

// Walks the teams from the busiest down, so tick.teams keeps that order and `rank` tells which
// teams fall within the page's table. On the way each team's figures are added to its program.
void CServeSampler::_ServeTeams(const Ranking& ranking, ServedTick& tick)
{
	std::map<ProgramKey, ProgramTick> programs;
	for (size_t rank = 0; rank < ranking.byCPU.size(); rank++) {
		Team& team = *ranking.byCPU[rank];
		ServedTeam served;
		served.id = team.id;
		served.name = team.program;
		served.label = team.label;
		if (team.uid)
			served.user = label_value(fUserNames.Of(*team.uid));
		served.cpuPercent = team.cpuPercent;
		served.cpuSeconds = team.cpuSeconds;
		served.userSeconds = team.userSeconds;
		served.systemSeconds = team.systemSeconds;
		served.memoryBytes = team.memoryReading.bytes;
		served.selected = team.selected;
		served.exported = team.selected || ranking.exported.count(team.id) != 0;
		// A thread count is shown only for the teams exported and those in
		// the page's table.
		bool shown = served.exported || rank < fSelection.tableTeams;
		team.threadsReading
			= shown && team.threads ? fSampler.Sample(team.threads->leaf) : Reading();
		served.threads = team.threadsReading.value;
		_ServeThreads(team, served, tick);
		if (served.exported) {
			tick.health.teamsExported++;
			fRoster.NameOnce(team);
			if (team.cpu)
				_Record(team.cpu->leaf, team.cpuReading, tick);
			if (team.memory)
				_Record(team.memory->leaf, team.memoryReading, tick);
			if (team.threads)
				_Record(team.threads->leaf, team.threadsReading, tick);
		}
		// CPU time and memory are added for every team, exported or not, so these sums do not
		// depend on which teams hold a seat.
		ProgramTick& program = programs[team.key];
		program.label = team.label;
		program.userSeconds += team.userSeconds - team.countedUser;
		program.systemSeconds += team.systemSeconds - team.countedSystem;
		team.countedUser = team.userSeconds;
		team.countedSystem = team.systemSeconds;
		program.memoryBytes += team.memoryReading.bytes.value_or(0);
		program.teams++;
		if (served.threads)
			program.threads += static_cast<int64_t>(*served.threads);
		if (team.startTime >= 0 && fSampler.HasSnapshot()) {
			double started
				= static_cast<double>(fSampler.Snapshot().boot_time + team.startTime) / 1e6;
			program.oldestStart = std::min(program.oldestStart.value_or(started), started);
		}
		tick.teams.push_back(std::move(served));
	}
	_ServePrograms(programs, tick);
}

// Merges in the teams that ended, seats the programs, then serves each seated one by itself and
// the rest as a single "other" entry at the end.
void CServeSampler::_ServePrograms(std::map<ProgramKey, ProgramTick>& programs, ServedTick& tick)
{
	// A program whose last team ended gets an entry here with 0 teams, so its final CPU time still
	// reaches a total.
	for (auto& [key, ended] : fEndedThisTick) {
		ProgramTick& program = programs[key];
		program.label = ended.label;
		program.userSeconds += ended.userSeconds;
		program.systemSeconds += ended.systemSeconds;
	}
	fEndedThisTick.clear();
	// Only a program running now and known before this tick is ranked, so
	// that programs that live less than an interval make no series; the
	// others' share goes to "other".
	std::map<ProgramKey, double> smoothed;
	std::vector<std::pair<ProgramKey, double>> byCPU;
	std::vector<std::pair<ProgramKey, double>> byMemory;
	for (const auto& [key, program] : programs) {
		auto held = fPrograms.find(key);
		// CPU seconds per second: 3 s used in a 2 s interval make 1.5, or one and a half CPUs.
		double rate = fIntervalSeconds > 0
			? (program.userSeconds + program.systemSeconds) / fIntervalSeconds
			: 0;
		double average = _Smoothed(held != fPrograms.end() ? held->second.smoothedCPU : 0, rate);
		smoothed.emplace(key, average);
		if (program.teams > 0 && held != fPrograms.end()) {
			byCPU.emplace_back(key, average);
			byMemory.emplace_back(key, program.memoryBytes);
		}
	}
	const double now = static_cast<double>(fSampler.TickTime()) / 1e6;
	fProgramsByCPU.Seat(std::move(byCPU), now);
	fProgramsByMemory.Seat(std::move(byMemory), now);

	std::map<ProgramKey, ProgramTotal> kept;
	// Its memory, teams and threads are gathered afresh for this tick, but its CPU seconds come
	// from fOther, which runs on so that the counter does not fall as programs gain seats or end.
	ServedProgram other;
	other.label = "other";
	other.executable = "other";
	for (const auto& [key, program] : programs) {
		// A program is held as long as it has teams; one that has none and
		// used nothing this tick is let go.
		auto held = fPrograms.find(key);
		ProgramTotal total = held != fPrograms.end() ? held->second : ProgramTotal();
		bool shown = fProgramsByCPU.Holds(key) || fProgramsByMemory.Holds(key);
		// Until a program is first shown, its total gathers all its time. After that, time used
		// without a seat goes to "other" alone: one that lost its seat at 10 s and then used 3 s
		// comes back at 10 s plus the new tick's time. Adding the 3 s at once would look like a
		// burst in that tick.
		if (shown || !total.exported) {
			total.userSeconds += program.userSeconds;
			total.systemSeconds += program.systemSeconds;
		}
		total.exported = total.exported || shown;
		total.smoothedCPU = smoothed.at(key);
		if (program.teams > 0 || program.userSeconds + program.systemSeconds > 0)
			kept.emplace(key, total);
		if (!shown) {
			fOther.userSeconds += program.userSeconds;
			fOther.systemSeconds += program.systemSeconds;
			other.memoryBytes += program.memoryBytes;
			other.teams += program.teams;
			other.threads += program.threads;
			if (program.oldestStart) {
				other.oldestStart = std::min(
					other.oldestStart.value_or(*program.oldestStart), *program.oldestStart);
			}
			continue;
		}
		ServedProgram served;
		served.label = program.label;
		served.executable = key.executable.empty() ? "name" : key.executable;
		served.userSeconds = total.userSeconds;
		served.systemSeconds = total.systemSeconds;
		served.memoryBytes = program.memoryBytes;
		served.teams = program.teams;
		served.threads = program.threads;
		served.oldestStart = program.oldestStart;
		tick.programs.push_back(std::move(served));
	}
	// Replaced only after the loop, which still looks up the earlier totals in it.
	fPrograms = std::move(kept);
	other.userSeconds = fOther.userSeconds;
	other.systemSeconds = fOther.systemSeconds;
	tick.programs.push_back(std::move(other));
}

// Every leaf gives a reading for the page; the selected paths and the limit for each branch cut
// only the exported branchLeaves.
void CServeSampler::_SampleBranches(ServedTick& tick)
{
	fBranches.Sample();
	std::map<std::string, std::vector<CPathPattern>> selecting;
	for (const std::string& path : fSelection.paths) {
		CPathPattern pattern(path);
		if (!pattern.Components().empty())
			selecting[pattern.Components()[0]].push_back(pattern);
	}
	std::map<std::string, size_t> exported;
	for (const BranchLeaf& leaf : fBranches.Leaves()) {
		const WatchedLeaf& watched = leaf.owned.leaf;
		tick.readings.push_back(reading_json(watched, leaf.reading));
		// A branch that paths select some of exports those alone; "*" as the
		// branch selects in every branch.
		std::vector<CPathPattern> patterns = selecting[leaf.branch];
		patterns.insert(patterns.end(), selecting["*"].begin(), selecting["*"].end());
		if (!patterns.empty()) {
			std::vector<std::string> path = split_counter_path(watched.path);
			if (std::none_of(patterns.begin(), patterns.end(),
					[&](const CPathPattern& pattern) { return pattern.Covers(path); }))
				continue;
		}
		// The count is compared before it goes up: with a limit of 2 the first two leaves pass and
		// the third is dropped and counted. Leaves the patterns turned away use up none of the
		// limit.
		if (exported[leaf.branch]++ >= fSelection.maxSeriesPerBranch) {
			tick.branchSeriesDropped[leaf.branch]++;
			continue;
		}
		ServedBranchLeaf served;
		served.branch = leaf.branch;
		served.between = leaf.between;
		served.name = watched.name;
		served.flags = watched.flags;
		served.unit = watched.unit;
		// Bytes come first. A percentage is served as a ratio, 45 becoming 0.45, except for a leaf
		// flagged as time, which gives its plain value.
		const Reading& reading = leaf.reading;
		if (reading.bytes)
			served.value = reading.bytes;
		else if (reading.percent && (watched.flags & DATA_PROVIDER_FLAG_TIME) == 0)
			served.value = *reading.percent / 100;
		else
			served.value = reading.value;
		served.percent = reading.percent;
		served.summed = leaf.summed;
		tick.branchLeaves.push_back(std::move(served));
	}
	// Adds a 0 for branches that dropped nothing and leaves the other counts alone, so each branch
	// has an entry.
	for (const std::string& branch : fBranches.Branches())
		tick.branchSeriesDropped.emplace(branch, 0);
}

// The order of steps matters. Totals give the team count that _ListTeams needs, and teams are
// sampled before _Rank compares them. _Rank picks the page's teams whose threads are followed, and
// the roster's nodes are released only after _FollowThreads has walked them.
ServedTick CServeSampler::Tick()
{
	auto began = std::chrono::steady_clock::now();
	ServedTick tick;
	// Raised before any team is found, so one found in this tick has `since` equal to it and _Rank
	// passes it over until the next.
	tick.sequence = ++fSequence;
	// Read before BeginTick moves the tick's time on; the difference, in microseconds, is the
	// interval behind the smoothing and the programs' rates.
	bigtime_t previous = fSampler.TickTime();
	fSampler.BeginTick();
	tick.time = std::chrono::system_clock::now();
	tick.intervalSeconds = (fSampler.TickTime() - previous) / 1e6;
	fIntervalSeconds = tick.intervalSeconds;
	_SampleTotals(tick);
	_SampleTeams();
	bool listed = _ListTeams(tick.teamCount);
	Ranking ranking = _Rank();
	if (listed)
		_FollowThreads(ranking.page);
	fRoster.ReleaseNodes();
	_ServeTeams(ranking, tick);
	_SampleBranches(tick);
	_CountStates(tick);
	_ServeProcess(tick);
	tick.health.teamsSampled = fRoster.Count();
	tick.finished = std::chrono::system_clock::now();
	// Measured on the steady clock, which setting the system's time does not move, and observed
	// before the copy below so that this tick's own duration is in what it serves.
	fDurations.Observe(
		std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
	tick.tickDurations = fDurations;
	return tick;
}

} // namespace vantora::host
