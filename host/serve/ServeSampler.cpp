#include "host/serve/ServeSampler.h"

#include "host/format/SystemText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

namespace vantora::host {

namespace {

IPerformanceCounter* child_named(IPerformanceCounter* folder, const char* name)
{
	if (folder == nullptr)
		return nullptr;
	for (long i = 0; i < folder->CountChildren(); i++) {
		IPerformanceCounter* child = folder->ChildAt(i);
		if (child != nullptr && strcmp(child->InternalName(), name) == 0)
			return child;
	}
	return nullptr;
}

std::optional<WatchedLeaf> child_leaf(IPerformanceCounter* folder, const char* name)
{
	IPerformanceCounter* child = child_named(folder, name);
	if (child == nullptr || child->DataProvider() == nullptr)
		return std::nullopt;
	WatchedLeaf leaf = watched_leaf(child);
	leaf.displayName = leaf.provider->DisplayName().String();
	return leaf;
}

// An id that names a team or thread node; -1 for anything else.
int32 id_of(const char* name)
{
	char* end = nullptr;
	long id = strtol(name, &end, 10);
	if (end == name || *end != '\0' || id < 0 || id > INT32_MAX)
		return -1;
	return static_cast<int32>(id);
}

// The provider held at `path`; its display name, which costs the team's
// name, is taken when a reading is first recorded.
std::optional<OwnedLeaf> owned_leaf(
	std::unique_ptr<IDataProvider> provider, const std::string& path, const char* name)
{
	if (!provider)
		return std::nullopt;
	OwnedLeaf owned;
	owned.provider = std::move(provider);
	owned.leaf = watched_leaf(path, owned.provider.get());
	owned.leaf.name = name;
	return owned;
}

// The counter's provider copied, so that it outlives this tick's tree; a
// copy starts without a sampling history, as a new node's would.
std::optional<OwnedLeaf> copied_leaf(IPerformanceCounter* node)
{
	if (node == nullptr || node->DataProvider() == nullptr)
		return std::nullopt;
	return owned_leaf(std::unique_ptr<IDataProvider>(node->DataProvider()->Clone()), node->Path(),
		node->InternalName());
}

// A leaf below a team made from a template: at the path its node would have.
std::optional<OwnedLeaf> made_leaf(const std::optional<CProviderTemplate>& from, int32 id,
	const std::string& folder, const char* name)
{
	if (!from)
		return std::nullopt;
	return owned_leaf(from->For(id), folder + "/" + std::to_string(id) + "/" + name, name);
}

bool matches(const std::vector<std::string>& pattern, const std::vector<std::string>& path)
{
	if (pattern.size() > path.size())
		return false;
	for (size_t i = 0; i < pattern.size(); i++) {
		if (pattern[i] != "*" && pattern[i] != path[i])
			return false;
	}
	return true;
}

} // namespace

struct CServeSampler::Volume {
	std::string name;
	std::optional<OwnedLeaf> used;
	std::optional<OwnedLeaf> capacity;
	std::optional<OwnedLeaf> usage;
};

struct CServeSampler::Thread {
	thread_id id = -1;
	std::string name;
	OwnedLeaf cpu;
	double cpuSeconds = 0;
	std::optional<double> cpuPercent;
	bool selected = false; // named by --select this tick
};

struct CServeSampler::Team {
	team_id id = -1;
	std::string name;
	std::optional<OwnedLeaf> cpu;
	std::optional<OwnedLeaf> memory;
	std::optional<OwnedLeaf> threadCount;
	double cpuSeconds = 0;
	bool answered = false; // a CPU value came at the last tick
	bool selected = false; // this tick
	std::optional<double> cpuPercent;
	Reading cpuReading; // this tick's, as sampled
	Reading memoryReading;
	Reading threadsReading;
	std::map<thread_id, Thread> followed;
};

CServeSampler::CServeSampler(
	CCounterTree& tree, ServeSelection selection, std::function<bigtime_t()> clock) :
	fTree(tree),
	fSelection(std::move(selection)),
	fSampler(std::move(clock))
{
	_FindTotals();
}

CServeSampler::~CServeSampler() = default;

void CServeSampler::_FindTotals()
{
	if (IPerformanceCounter* cpus = fTree.Find("/Total/CPU Usage")) {
		for (long i = 0; i < cpus->CountChildren(); i++) {
			IPerformanceCounter* cpu = cpus->ChildAt(i);
			if (cpu == nullptr || cpu->DataProvider() == nullptr)
				continue;
			WatchedLeaf leaf = watched_leaf(cpu);
			leaf.displayName = leaf.provider->DisplayName().String();
			if (strcmp(cpu->InternalName(), "Average") == 0)
				fAverage = leaf;
			else
				fCPUs.emplace_back(cpu->InternalName(), leaf);
		}
	}
	fCPUBusySeconds.assign(fCPUs.size(), 0);
	IPerformanceCounter* total = fTree.Find("/Total");
	fMemory = child_leaf(total, "Memory Usage");
	fThreadCount = child_leaf(total, "Thread Count");
	fTeamCount = child_leaf(total, "Team Count");
}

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
		found.push_back(std::move(volume));
	}
	fVolumes = std::move(found);
}

double CServeSampler::_CPUSeconds(const Reading& reading) const
{
	// A CPU-time value is per CPU of those it covers: multiplied back, it
	// is CPU seconds. A negative one (a total that shrank) adds nothing.
	if (!reading.value || *reading.value <= 0 || !fSampler.HasSnapshot())
		return 0;
	return *reading.value * std::max<int32>(fSampler.Snapshot().cpu_count, 1) / 1e6;
}

void CServeSampler::_Record(WatchedLeaf& leaf, const Reading& reading, ServedTick& tick)
{
	if (leaf.displayName.empty())
		leaf.displayName = leaf.provider->DisplayName().String();
	tick.readings.push_back(reading_json(leaf, reading));
}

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

void CServeSampler::Start()
{
	fSampler.BeginTick();
	for (auto& [name, cpu] : fCPUs)
		fSampler.Sample(cpu);
	if (fAverage)
		fSampler.Sample(*fAverage);
	CPointerList<IPerformanceCounter> roots;
	fTree.Namespace()->EnumChildren("/", &roots);
	for (int32 i = 0; i < roots.CountItems(); i++) {
		auto* root = static_cast<IPerformanceCounter*>(roots.ItemAt(i));
		if (root != nullptr && strcmp(root->InternalName(), "Teams") == 0)
			_GatherTeams(root);
	}
	fTeamNodes.clear();
}

void CServeSampler::_SampleTotals(ServedTick& tick)
{
	for (size_t i = 0; i < fCPUs.size(); i++) {
		auto& [name, leaf] = fCPUs[i];
		Reading reading = fSampler.Sample(leaf);
		_Record(leaf, reading, tick);
		// One CPU's value is that CPU's own time.
		if (reading.value && *reading.value > 0)
			fCPUBusySeconds[i] += *reading.value / 1e6;
		ServedCPU cpu;
		cpu.name = name;
		cpu.label = name.rfind("CPU ", 0) == 0 ? name.substr(4) : name;
		cpu.percent = reading.percent;
		cpu.busySeconds = fCPUBusySeconds[i];
		tick.cpus.push_back(cpu);
	}
	Reading average = _Sample(fAverage, tick);
	fAllBusySeconds += _CPUSeconds(average);
	tick.averagePercent = average.percent;
	tick.allBusySeconds = fAllBusySeconds;
	tick.memoryUsedBytes = _Sample(fMemory, tick).bytes;
	if (fSampler.HasSnapshot()) {
		const system_info& info = fSampler.Snapshot();
		tick.memoryTotalBytes = static_cast<double>(info.max_pages) * info.page_size;
	}
	tick.threadCount = _Sample(fThreadCount, tick).value;
	tick.teamCount = _Sample(fTeamCount, tick).value;
	// Volumes mounted or unmounted since the last tick show at this one.
	_FindVolumes();
	for (auto& volume : fVolumes) {
		tick.volumes.push_back({volume->name, _Sample(volume->used, tick).bytes,
			_Sample(volume->capacity, tick).bytes, _Sample(volume->usage, tick).value});
	}
}

void CServeSampler::_Hold(team_id id, std::string name, std::optional<OwnedLeaf> cpu,
	std::optional<OwnedLeaf> memory, std::optional<OwnedLeaf> threadCount)
{
	auto team = std::make_unique<Team>();
	team->id = id;
	team->name = std::move(name);
	team->cpu = std::move(cpu);
	team->memory = std::move(memory);
	team->threadCount = std::move(threadCount);
	if (team->cpu)
		fSampler.Sample(team->cpu->leaf);
	if (team->memory)
		team->memoryReading = fSampler.Sample(team->memory->leaf);
	fTeams[id] = std::move(team);
}

void CServeSampler::_TakeTemplates(IPerformanceCounter* teamNode, const Team& team)
{
	if (!fTeamCPU && team.cpu && team.memory && team.threadCount) {
		CProviderTemplate cpu(team.cpu->provider.get(), team.id, teamNode->Name());
		CProviderTemplate memory(team.memory->provider.get(), team.id, teamNode->Name());
		CProviderTemplate threads(team.threadCount->provider.get(), team.id, teamNode->Name());
		if (cpu.IsValid() && memory.IsValid() && threads.IsValid() && cpu.Names() && memory.Names()
			&& threads.Names()) {
			fTeamCPU = std::move(cpu);
			fTeamMemory = std::move(memory);
			fTeamThreads = std::move(threads);
		}
	}
	if (fThreadCPU)
		return;
	IPerformanceCounter* threads = child_named(teamNode, "Threads");
	for (long i = 0; threads != nullptr && i < threads->CountChildren(); i++) {
		IPerformanceCounter* thread = threads->ChildAt(i);
		IPerformanceCounter* cpu = child_named(thread, "CPU Usage");
		int32 id = thread != nullptr ? id_of(thread->InternalName()) : -1;
		if (cpu == nullptr || cpu->DataProvider() == nullptr || id < 0)
			continue;
		CProviderTemplate made(cpu->DataProvider(), id, thread->Name());
		if (made.IsValid() && made.Names())
			fThreadCPU = std::move(made);
		return;
	}
}

void CServeSampler::_GatherTeams(IPerformanceCounter* teamsFolder)
{
	fTeamNodes.clear();
	for (long i = 0; i < teamsFolder->CountChildren(); i++) {
		IPerformanceCounter* node = teamsFolder->ChildAt(i);
		team_id id = node != nullptr ? id_of(node->InternalName()) : -1;
		if (id < 0 || fTeamNodes.count(id) != 0)
			continue;
		fTeamNodes[id] = node;
		if (fTeams.count(id) != 0)
			continue;
		// The program a team's CPU time is kept under is the name it had
		// when first seen, so that its total never moves between programs.
		_Hold(id, valid_utf8(node->Name()), copied_leaf(child_named(node, "CPU Usage")),
			copied_leaf(child_named(node, "Memory Usage")),
			copied_leaf(child_named(node, "Thread Count")));
		if (!fTeamCPU || !fThreadCPU)
			_TakeTemplates(node, *fTeams[id]);
	}
}

bool CServeSampler::_FindNewcomers(size_t came, std::vector<team_id>& fresh)
{
	if (fNewestTeam < 0)
		return false;
	team_info info;
	int32 cookie = fNewestTeam == INT32_MAX ? -1 : fNewestTeam + 1;
	while (fresh.size() < came && cookie > 0 && get_next_team_info(&cookie, &info) == B_OK) {
		if (fTeams.count(info.team) == 0)
			fresh.push_back(info.team);
	}
	cookie = 0;
	while (fresh.size() < came && get_next_team_info(&cookie, &info) == B_OK
		&& info.team <= fNewestTeam) {
		if (fTeams.count(info.team) == 0)
			fresh.push_back(info.team);
	}
	if (fresh.size() != came)
		return false;
	if (!fresh.empty())
		fNewestTeam = fresh.back();
	return true;
}

CServeSampler::TeamListing CServeSampler::_ListTeams(std::optional<size_t> came)
{
	if (!fTeamCPU)
		return TeamListing::kUnmade;
	std::vector<team_id> fresh;
	bool whole = !came || !_FindNewcomers(*came, fresh);
	std::set<team_id> listed;
	if (whole) {
		fresh.clear();
		bigtime_t newest = -1;
		int32 cookie = 0;
		team_info info;
		status_t end;
		while ((end = get_next_team_info(&cookie, &info)) == B_OK) {
			listed.insert(info.team);
			if (fTeams.count(info.team) == 0)
				fresh.push_back(info.team);
			if (info.start_time >= newest) {
				newest = info.start_time;
				fNewestTeam = info.team;
			}
		}
		// A walk ends with B_BAD_VALUE; any other end is a listing that could
		// not be read, which tells nothing of the teams held.
		if (end != B_BAD_VALUE)
			return TeamListing::kFailed;
	}
	struct Made {
		team_id id;
		std::string rawName; // as the team's node would show it
		std::optional<OwnedLeaf> cpu;
	};
	std::vector<Made> made;
	for (team_id id : fresh) {
		std::optional<OwnedLeaf> cpu = made_leaf(fTeamCPU, id, "/Teams", "CPU Usage");
		if (!cpu)
			return TeamListing::kUnmade;
		cpu->leaf.displayName = cpu->provider->DisplayName().String();
		std::optional<std::string> name = fTeamCPU->NodeName(cpu->leaf.displayName);
		if (!name)
			return TeamListing::kUnmade;
		made.push_back({id, *name, std::move(cpu)});
	}
	for (Made& team : made) {
		std::optional<OwnedLeaf> memory = made_leaf(fTeamMemory, team.id, "/Teams", "Memory Usage");
		std::optional<OwnedLeaf> threads
			= made_leaf(fTeamThreads, team.id, "/Teams", "Thread Count");
		if (memory)
			memory->leaf.displayName = fTeamMemory->DisplayName(team.rawName).value_or("");
		if (threads)
			threads->leaf.displayName = fTeamThreads->DisplayName(team.rawName).value_or("");
		_Hold(team.id, valid_utf8(team.rawName), std::move(team.cpu), std::move(memory),
			std::move(threads));
	}
	if (whole)
		_EndTeamsNotIn(listed);
	return TeamListing::kDone;
}

void CServeSampler::_NameOnce(Team& team)
{
	if (!fTeamCPU || !team.cpu || !team.cpu->leaf.displayName.empty())
		return;
	team.cpu->leaf.displayName = team.cpu->provider->DisplayName().String();
	std::optional<std::string> name = fTeamCPU->NodeName(team.cpu->leaf.displayName);
	if (!name)
		return;
	if (team.memory && team.memory->leaf.displayName.empty())
		team.memory->leaf.displayName = fTeamMemory->DisplayName(*name).value_or("");
	if (team.threadCount && team.threadCount->leaf.displayName.empty())
		team.threadCount->leaf.displayName = fTeamThreads->DisplayName(*name).value_or("");
}

void CServeSampler::_EndTeamsNotIn(const std::set<team_id>& listed)
{
	for (auto it = fTeams.begin(); it != fTeams.end();) {
		if (listed.count(it->first) != 0) {
			++it;
			continue;
		}
		fEndedPrograms[it->second->name] += it->second->cpuSeconds;
		it = fTeams.erase(it);
	}
}

void CServeSampler::_SampleTeams()
{
	for (auto it = fTeams.begin(); it != fTeams.end();) {
		Team& team = *it->second;
		bool gone = false;
		team.cpuPercent.reset();
		team.cpuReading = Reading();
		if (!gone && team.cpu && team.cpu->leaf.lastSample != fSampler.TickTime()) {
			Reading reading = fSampler.Sample(team.cpu->leaf);
			team.cpuReading = reading;
			if (reading.value) {
				team.cpuSeconds += _CPUSeconds(reading);
				team.cpuPercent = reading.percent ? std::max(*reading.percent, 0.0) : 0.0;
				team.answered = true;
			} else if (team.answered && fSampler.HasSnapshot()) {
				gone = true;
			}
		}
		if (gone) {
			fEndedPrograms[team.name] += team.cpuSeconds;
			it = fTeams.erase(it);
			continue;
		}
		team.memoryReading = team.memory ? fSampler.Sample(team.memory->leaf) : Reading();
		++it;
	}
}

void CServeSampler::_FollowThreads(const std::vector<Team*>& pageTeams)
{
	// Thread nodes, by team, with whether a selected path named them.
	struct Wanted {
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
					entry.selected = entry.selected || selected;
				}
				if (path.size() == 4 || node->DataProvider() != nullptr)
					continue;
			}
			for (long i = node->CountChildren() - 1; i >= 0; i--) {
				if (IPerformanceCounter* child = node->ChildAt(i))
					pending.push_back(child);
			}
		}
	};
	for (auto& [id, team] : fTeams)
		team->selected = false;
	for (const std::string& pattern : fSelection.paths) {
		std::vector<std::string> components = split_counter_path(pattern);
		if (components.size() < 2 || components[0] != "Teams")
			continue;
		for (auto& [id, node] : fTeamNodes) {
			auto team = fTeams.find(id);
			if (team == fTeams.end()
				|| !matches(
					{components.begin(), components.begin() + 2}, {"Teams", node->InternalName()}))
				continue;
			std::vector<IPerformanceCounter*> level{node};
			for (size_t depth = 2; depth < components.size() && !level.empty(); depth++) {
				std::vector<IPerformanceCounter*> next;
				for (IPerformanceCounter* folder : level) {
					for (long i = 0; i < folder->CountChildren(); i++) {
						IPerformanceCounter* child = folder->ChildAt(i);
						if (child != nullptr
							&& (components[depth] == "*"
								|| components[depth] == child->InternalName()))
							next.push_back(child);
					}
				}
				level = std::move(next);
			}
			// A team is selected when the path names something of it; its
			// threads when the path reaches them.
			if (level.empty())
				continue;
			team->second->selected = true;
			if (components.size() >= 3 && components[2] == "Threads") {
				for (IPerformanceCounter* matched : level)
					want_threads_of(id, matched, true);
			}
		}
	}
	for (Team* team : pageTeams) {
		auto node = fTeamNodes.find(team->id);
		if (node != fTeamNodes.end()) {
			want_threads_of(team->id, child_named(node->second, "Threads"), false);
			continue;
		}
		int32 cookie = 0;
		thread_info info;
		while (get_next_thread_info(team->id, &cookie, &info) == B_OK)
			wanted[team->id][info.thread];
	}

	for (auto& [id, team] : fTeams) {
		auto found = wanted.find(id);
		for (auto it = team->followed.begin(); it != team->followed.end();) {
			if (found == wanted.end() || found->second.count(it->first) == 0)
				it = team->followed.erase(it);
			else
				++it;
		}
		if (found == wanted.end())
			continue;
		for (auto& [threadId, entry] : found->second) {
			auto known = team->followed.find(threadId);
			if (known != team->followed.end()) {
				known->second.selected = entry.selected;
				continue;
			}
			IPerformanceCounter* node = entry.node;
			std::optional<OwnedLeaf> cpu;
			std::optional<std::string> name;
			if (node != nullptr) {
				cpu = copied_leaf(child_named(node, "CPU Usage"));
				name = node->Name();
			} else {
				cpu = made_leaf(
					fThreadCPU, threadId, "/Teams/" + std::to_string(id) + "/Threads", "CPU Usage");
				if (cpu) {
					cpu->leaf.displayName = cpu->provider->DisplayName().String();
					name = fThreadCPU->NodeName(cpu->leaf.displayName);
				}
			}
			if (!cpu || !name)
				continue;
			Thread thread;
			thread.id = threadId;
			thread.name = valid_utf8(*name);
			thread.cpu = std::move(*cpu);
			thread.selected = entry.selected;
			fSampler.Sample(thread.cpu.leaf);
			team->followed.emplace(threadId, std::move(thread));
		}
	}
}

ServedTick CServeSampler::Tick()
{
	ServedTick tick;
	tick.sequence = ++fSequence;
	bigtime_t previous = fSampler.TickTime();
	fSampler.BeginTick();
	tick.time = std::chrono::system_clock::now();
	tick.intervalSeconds = (fSampler.TickTime() - previous) / 1e6;
	_SampleTotals(tick);

	// Teams are listed only when the team count says some came (more on the
	// system than held, beyond those unheld at the last listing: a team
	// that ended is seen by its CPU time, so a team that comes as another
	// ends is seen too), and at every tick when paths are selected, which
	// must be resolved afresh in the tree. Without those, only the new
	// teams' providers are made, from templates: gathering "/Teams" would
	// build and name a node for every team.
	fTeamNodes.clear();
	_SampleTeams();
	std::optional<double> unheld;
	if (tick.teamCount)
		unheld = *tick.teamCount - static_cast<double>(fTeams.size());
	bool gather = !fSelection.paths.empty() || !fGathered || unheld != fUnheldTeams;
	CPointerList<IPerformanceCounter> roots;
	// How many came is known when the last listing held every team counted.
	std::optional<size_t> came;
	if (unheld && *unheld > 0 && fUnheldTeams == 0.0)
		came = static_cast<size_t>(*unheld);
	TeamListing listing = TeamListing::kUnmade;
	if (gather && fSelection.paths.empty())
		listing = _ListTeams(came);
	if (gather && listing == TeamListing::kUnmade) {
		fTree.Namespace()->EnumChildren("/", &roots);
		for (int32 i = 0; i < roots.CountItems(); i++) {
			auto* root = static_cast<IPerformanceCounter*>(roots.ItemAt(i));
			if (root != nullptr && strcmp(root->InternalName(), "Teams") == 0)
				_GatherTeams(root);
		}
		// Those the gathering no longer finds have ended. The server is a
		// team itself: a gathering that finds none had its listing fail.
		std::set<team_id> found;
		for (auto& [id, node] : fTeamNodes)
			found.insert(id);
		listing = found.empty() && !fTeams.empty() ? TeamListing::kFailed : TeamListing::kDone;
		if (listing == TeamListing::kDone)
			_EndTeamsNotIn(found);
	}
	// After a listing that failed, the next tick lists again.
	gather = gather && listing != TeamListing::kFailed;
	if (gather) {
		fGathered = true;
		fUnheldTeams.reset();
		if (tick.teamCount)
			fUnheldTeams = *tick.teamCount - static_cast<double>(fTeams.size());
	}

	std::vector<Team*> byCPU;
	for (auto& [id, team] : fTeams)
		byCPU.push_back(team.get());
	std::vector<Team*> byMemory = byCPU;
	auto busier = [](const Team* a, const Team* b) {
		double left = a->cpuPercent.value_or(-1);
		double right = b->cpuPercent.value_or(-1);
		return left != right ? left > right : a->id < b->id;
	};
	auto larger = [](const Team* a, const Team* b) {
		double left = a->memoryReading.bytes.value_or(-1);
		double right = b->memoryReading.bytes.value_or(-1);
		return left != right ? left > right : a->id < b->id;
	};
	std::sort(byCPU.begin(), byCPU.end(), busier);
	size_t top = std::min(fSelection.topTeams, byMemory.size());
	std::partial_sort(
		byMemory.begin(), byMemory.begin() + static_cast<long>(top), byMemory.end(), larger);
	std::set<team_id> exported;
	for (size_t i = 0; i < top; i++) {
		exported.insert(byCPU[i]->id);
		exported.insert(byMemory[i]->id);
	}
	std::vector<Team*> pageTeams(byCPU.begin(),
		byCPU.begin() + static_cast<long>(std::min(fSelection.pageTeams, byCPU.size())));
	if (gather)
		_FollowThreads(pageTeams);

	std::map<std::string, ServedProgram> programs;
	for (auto& [name, seconds] : fEndedPrograms) {
		programs[name].name = name;
		programs[name].cpuSeconds = seconds;
	}
	for (size_t rank = 0; rank < byCPU.size(); rank++) {
		Team* team = byCPU[rank];
		ServedTeam served;
		served.id = team->id;
		served.name = team->name;
		served.program = team->name;
		served.cpuPercent = team->cpuPercent;
		served.cpuSeconds = team->cpuSeconds;
		served.memoryBytes = team->memoryReading.bytes;
		served.selected = team->selected;
		served.exported = team->selected || exported.count(team->id) != 0;
		// A thread count is shown only for the teams exported and those in
		// the page's table.
		bool shown = served.exported || rank < fSelection.tableTeams;
		team->threadsReading
			= shown && team->threadCount ? fSampler.Sample(team->threadCount->leaf) : Reading();
		served.threads = team->threadsReading.value;
		for (auto it = team->followed.begin(); it != team->followed.end();) {
			auto& [threadId, thread] = *it;
			// A thread followed since this tick has only its starting point.
			Reading reading;
			if (thread.cpu.leaf.lastSample != fSampler.TickTime()) {
				reading = fSampler.Sample(thread.cpu.leaf);
				// One that answers nothing while the system can be read has ended.
				if (!reading.value && fSampler.HasSnapshot()) {
					it = team->followed.erase(it);
					continue;
				}
			}
			thread.cpuSeconds += _CPUSeconds(reading);
			thread.cpuPercent = reading.percent;
			served.threadList.push_back(
				{threadId, thread.name, thread.cpuPercent, thread.cpuSeconds, thread.selected});
			_Record(thread.cpu.leaf, reading, tick);
			++it;
		}
		if (served.exported) {
			tick.health.teamsExported++;
			_NameOnce(*team);
			if (team->cpu)
				_Record(team->cpu->leaf, team->cpuReading, tick);
			if (team->memory)
				_Record(team->memory->leaf, team->memoryReading, tick);
			if (team->threadCount)
				_Record(team->threadCount->leaf, team->threadsReading, tick);
		}
		ServedProgram& program = programs[team->name];
		program.name = team->name;
		program.cpuSeconds += team->cpuSeconds;
		program.memoryBytes += team->memoryReading.bytes.value_or(0);
		program.teams++;
		tick.teams.push_back(std::move(served));
	}
	for (auto& [name, program] : programs)
		tick.programs.push_back(program);
	tick.health.teamsSampled = fTeams.size();
	fTeamNodes.clear();
	return tick;
}

} // namespace vantora::host
