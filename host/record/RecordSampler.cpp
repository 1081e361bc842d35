#include "host/record/RecordSampler.h"

#include "host/core/ThreadState.h"
#include "host/core/TreeLeaves.h"

#include <pwd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vantora::host {

namespace {

// The folder the kits' teams are published under, by their ids.
const char kTeamsFolder[] = "Teams";
// The longest the tree goes without a walk, in microseconds.
const bigtime_t kGatherSpacing = 60000000;

// The team a "/Teams/<id>" folder stands for; -1 for any other path.
int32 team_of(const char* path)
{
	size_t prefix = strlen(kTeamsFolder) + 2;
	if (path[0] != '/' || strncmp(path + 1, kTeamsFolder, prefix - 2) != 0
		|| path[prefix - 1] != '/')
		return -1;
	return id_of(path + prefix);
}

// A team without a node of its own is named by its program's file.
std::string name_from_arguments(const std::string& arguments)
{
	std::string program = arguments.substr(0, arguments.find(' '));
	size_t slash = program.rfind('/');
	return slash == std::string::npos ? program : program.substr(slash + 1);
}

} // namespace

CRecordSampler::CRecordSampler(CCounterTree& tree, const std::vector<std::string>& selection,
	std::function<bigtime_t()> clock) :
	fTree(tree),
	fSampler(std::move(clock))
{
	for (const std::string& path : selection)
		fSelection.emplace_back(path);
}

CRecordSampler::~CRecordSampler() = default;

bool CRecordSampler::CheckSelection(std::string& error)
{
	for (const CPathPattern& pattern : fSelection) {
		std::string path;
		for (const std::string& component : pattern.Components())
			path += "/" + component;
		if (fTree.Match(path.empty() ? "/" : path).empty()) {
			error = "no counter at path \"" + (path.empty() ? "/" : path) + "\"";
			return false;
		}
	}
	return true;
}

bool CRecordSampler::_Leads(const std::vector<std::string>& path) const
{
	if (fSelection.empty())
		return true;
	for (const CPathPattern& pattern : fSelection) {
		if (pattern.Covers(path))
			return true;
		// Above what the pattern names: on the way to it.
		bool above = path.size() < pattern.Components().size();
		for (size_t depth = 0; above && depth < path.size(); depth++)
			above = pattern.TakesAt(depth, path[depth]);
		if (above)
			return true;
	}
	return false;
}

bool CRecordSampler::_Selected(const std::vector<std::string>& path) const
{
	if (fSelection.empty())
		return true;
	for (const CPathPattern& pattern : fSelection) {
		if (pattern.Covers(path))
			return true;
	}
	return false;
}

CRecordSampler::Held* CRecordSampler::_Hold(IPerformanceCounter* node)
{
	std::string_view path = node->Path();
	auto held = fHeld.find(path);
	if (held != fHeld.end() && held->second.walk != fWalk
		&& held->second.provider->Equal(node->DataProvider())) {
		held->second.walk = fWalk;
		return &held->second;
	}
	if (held != fHeld.end() && held->second.walk == fWalk)
		return nullptr; // a path two add-ons both publish is sampled once
	// A copy, so that it outlives this walk's nodes.
	std::optional<OwnedLeaf> copied = copied_leaf(node);
	if (!copied || !copied->provider)
		return nullptr;
	Held fresh;
	fresh.provider = std::move(copied->provider);
	fresh.leaf = std::move(copied->leaf);
	fresh.leaf.displayName = fresh.provider->DisplayName().String();
	fresh.key = std::make_shared<const SeriesKey>(SeriesKey{fresh.leaf.path, fresh.leaf.name,
		fresh.leaf.displayName, fresh.leaf.flags, fresh.leaf.unit});
	fresh.walk = fWalk;
	if (held != fHeld.end()) {
		held->second = std::move(fresh);
		return &held->second;
	}
	return &fHeld.emplace(std::string(path), std::move(fresh)).first->second;
}

void CRecordSampler::_Gather()
{
	CPointerList<IPerformanceCounter> roots;
	fTree.Namespace()->EnumChildren("/", &roots);
	std::vector<IPerformanceCounter*> pending;
	for (int32 i = roots.CountItems() - 1; i >= 0; i--)
		pending.push_back(static_cast<IPerformanceCounter*>(roots.ItemAt(i)));
	fWalk++;
	fOrder.clear();
	fTeamNames.clear();
	std::vector<std::string> path;
	while (!pending.empty()) {
		IPerformanceCounter* node = pending.back();
		pending.pop_back();
		if (node == nullptr)
			continue;
		// Without a selection, every node leads somewhere.
		if (!fSelection.empty()) {
			path = split_counter_path(node->Path());
			if (!_Leads(path))
				continue;
		}
		int32 team = team_of(node->Path());
		if (team >= 0)
			fTeamNames[team] = node->Name();
		if (node->DataProvider() != nullptr && (fSelection.empty() || _Selected(path))) {
			if (Held* held = _Hold(node))
				fOrder.push_back(held);
		}
		for (long i = node->CountChildren() - 1; i >= 0; i--)
			pending.push_back(node->ChildAt(i));
	}
	std::erase_if(fHeld, [this](const auto& held) { return held.second.walk != fWalk; });
}

const std::string& CRecordSampler::_UserName(uid_t uid)
{
	auto known = fUserNames.find(uid);
	if (known != fUserNames.end())
		return known->second;
	struct passwd entry;
	struct passwd* found = nullptr;
	char buffer[4096];
	std::string name = std::to_string(uid);
	if (getpwuid_r(uid, &entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr)
		name = found->pw_name;
	return fUserNames.emplace(uid, name).first->second;
}

bool CRecordSampler::_ListTeams(RecordedTick& tick)
{
	bigtime_t boot = fSampler.HasSnapshot() ? fSampler.Snapshot().boot_time : 0;
	std::map<int32, int64_t> starts;
	int32 cookie = 0;
	team_info info;
	while (get_next_team_info(&cookie, &info) == B_OK) {
		starts[info.team] = info.start_time;
		std::vector<std::string> path = {kTeamsFolder, std::to_string(info.team)};
		if (!_Leads(path))
			continue;
		TeamEntry team;
		team.id = info.team;
		team.startTime = boot + info.start_time;
		team.user = _UserName(info.uid);
		team.commandLine = info.args;
		thread_info main;
		if (get_thread_info(info.team, &main) == B_OK)
			team.state = state_letter(main.state);
		tick.teams.push_back(std::move(team));
	}
	// A reused id is another team: what was held for the one before goes,
	// so that no value is a difference across the two.
	for (const auto& [id, start] : starts) {
		auto known = fTeamStarts.find(id);
		if (known == fTeamStarts.end() || known->second == start)
			continue;
		std::string prefix = std::string("/") + kTeamsFolder + "/" + std::to_string(id) + "/";
		for (auto held = fHeld.lower_bound(prefix);
			 held != fHeld.end() && held->first.compare(0, prefix.size(), prefix) == 0;)
			held = fHeld.erase(held);
	}
	bool changed = starts != fTeamStarts;
	fTeamStarts = std::move(starts);
	return changed;
}

RecordedTick CRecordSampler::_Sample()
{
	RecordedTick tick;
	fSampler.BeginTick();
	tick.time = std::chrono::duration_cast<std::chrono::microseconds>(
		std::chrono::system_clock::now().time_since_epoch())
					.count();
	if (fPreviousTick >= 0)
		tick.interval = fSampler.TickTime() - fPreviousTick;
	fPreviousTick = fSampler.TickTime();
	if (fSampler.HasSnapshot()) {
		const system_info& info = fSampler.Snapshot();
		tick.cpuCount = info.cpu_count;
		tick.pageSize = info.page_size;
		tick.maxPages = info.max_pages;
	}
	// The tree is walked again when teams or threads came or went, and now
	// and then for what other branches gained; otherwise the leaves held
	// are all there is.
	bool teamsChanged = _ListTeams(tick);
	int32 threads = fSampler.HasSnapshot() ? fSampler.Snapshot().used_threads : -1;
	if (fLastGathering < 0 || teamsChanged || threads != fGatheredThreads
		|| fSampler.TickTime() - fLastGathering >= kGatherSpacing) {
		_Gather();
		fLastGathering = fSampler.TickTime();
		fGatheredThreads = threads;
	}
	for (TeamEntry& team : tick.teams) {
		auto named = fTeamNames.find(team.id);
		team.name
			= named != fTeamNames.end() ? named->second : name_from_arguments(team.commandLine);
	}
	for (Held* held : fOrder) {
		Reading reading = fSampler.Sample(held->leaf);
		SeriesValue value;
		value.key = held->key;
		if (reading.value)
			value.raw = static_cast<float>(*reading.value);
		value.interval = std::llround(reading.intervalSeconds * 1e6);
		tick.values.push_back(std::move(value));
	}
	return tick;
}

void CRecordSampler::Start()
{
	_Sample();
}

RecordedTick CRecordSampler::Tick()
{
	return _Sample();
}

} // namespace vantora::host
