#include "host/overview/Overview.h"

#include "host/core/ThreadState.h"
#include "host/overview/RowSelection.h"
#include "host/overview/TeamOrder.h"
#include "host/overview/TeamTree.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vantora::host {

namespace {

// At most one gathering of the teams in this time, in microseconds.
const bigtime_t kRescanSpacing = 3000000;

// The kits' priority is 10 - nice, one to one.
int32 nice_of(int32 priority)
{
	return 10 - priority;
}

template <typename Rows>
std::vector<int32> ids_of(const Rows& rows)
{
	std::vector<int32> ids;
	ids.reserve(rows.size());
	for (const auto& row : rows)
		ids.push_back(row.first.id);
	return ids;
}

// Places the selection among the rows for the frame; the window of rows
// to show.
template <typename Rows>
RowWindow place_rows(const Rows& rows, const OverviewQuery& query, OverviewFrame& frame)
{
	std::vector<int32> ids = ids_of(rows);
	RowWindow window = place_selection(
		ids, query.selected, query.selectedIndex, query.move, query.top, query.shown);
	frame.firstShown = window.first;
	frame.selectedIndex = window.selected;
	frame.selected = ids.empty() ? -1 : ids[window.selected];
	return window;
}

} // namespace

struct COverview::Volume {
	std::unique_ptr<IPerformanceCounter> node;
	std::string name;
	std::optional<WatchedLeaf> used;
	std::optional<WatchedLeaf> capacity;
	std::optional<WatchedLeaf> usage;
};

COverview::COverview(CCounterTree& tree, CSampler& sampler) :
	fTree(tree),
	fSampler(sampler),
	fRoster(tree, sampler, _RosterOptions()),
	// The branches the screen has a layout of its own for.
	fBranches(tree, sampler, {"Total", "Volumes", "Teams"})
{
	// The totals' providers take their starting points as they are made: from
	// one snapshot, not from a reading of the system each.
	fSampler.BeginTick();
	fTotals = find_total_leaves(fTree);
	_RescanVolumes();
}

COverview::~COverview() = default;

RosterOptions COverview::_RosterOptions()
{
	RosterOptions options;
	// Gathering builds and names teams, so while processes come and go it
	// waits a while after the last.
	options.rescanSpacing = kRescanSpacing;
	options.takeRecords = true;
	// A team is named and its record read when it is shown, or when a
	// filter or the sort needs its name, owner or command line.
	options.describeWhenAsked = true;
	return options;
}

void COverview::_RescanVolumes()
{
	BList found;
	fTree.Namespace()->EnumChildren("/Volumes", &found);
	std::vector<Volume> volumes;
	for (int32 i = 0; i < found.CountItems(); i++) {
		Volume volume;
		volume.node.reset(static_cast<IPerformanceCounter*>(found.ItemAt(i)));
		if (volume.node)
			volumes.push_back(std::move(volume));
	}
	fLastVolumeScan = fSampler.TickTime();
	auto same = [](const Volume& held, const Volume& fresh) {
		return strcmp(held.node->InternalName(), fresh.node->InternalName()) == 0
			&& held.name == fresh.node->Name();
	};
	if (std::equal(fVolumes.begin(), fVolumes.end(), volumes.begin(), volumes.end(), same))
		return;
	for (Volume& volume : volumes) {
		volume.name = volume.node->Name();
		volume.used = child_leaf(volume.node.get(), "Used Bytes");
		volume.capacity = child_leaf(volume.node.get(), "Capacity");
		volume.usage = child_leaf(volume.node.get(), "Usage (%)");
	}
	fVolumes = std::move(volumes);
}

std::vector<RosterTeam*> COverview::_Matching(const OverviewQuery& query)
{
	bool describe = !query.nameFilter.empty() || !query.user.empty();
	std::vector<RosterTeam*> matching;
	for (auto& [id, team] : fRoster.Teams()) {
		if (describe)
			fRoster.Describe(*team);
		if (team->ended)
			continue;
		const std::string* user = team->uid ? &fUserNames.Of(*team->uid) : nullptr;
		if (team_matches(id, team->name, team->commandLine, user, query)
			&& (query.groupOf.empty() || _InGroup(id, query.groupOf)))
			matching.push_back(team.get());
	}
	return matching;
}

Reading COverview::_Sample(std::optional<WatchedLeaf>& leaf)
{
	return leaf ? fSampler.Sample(*leaf) : Reading();
}

Reading COverview::_Sample(std::optional<OwnedLeaf>& leaf)
{
	return leaf ? fSampler.Sample(leaf->leaf) : Reading();
}

void COverview::Start()
{
	fSampler.BeginTick();
	for (auto& [name, cpu] : fTotals.cpus)
		fSampler.Sample(cpu);
	if (fTotals.average)
		fSampler.Sample(*fTotals.average);
	fRoster.Start(_Sample(fTotals.teamCount).value);
	// The other branches' starting points.
	fBranches.Sample();
}

OverviewFrame COverview::Tick(const OverviewQuery& query)
{
	bigtime_t started = steady_microseconds();
	OverviewFrame frame;
	bigtime_t previousTick = fSampler.TickTime();
	fSampler.BeginTick();
	frame.time = std::chrono::system_clock::now();
	frame.intervalSeconds = (fSampler.TickTime() - previousTick) / 1e6;

	for (auto& [name, cpu] : fTotals.cpus)
		frame.cpus.push_back({name, fSampler.Sample(cpu).percent});
	frame.averagePercent = _Sample(fTotals.average).percent;
	frame.memoryUsedBytes = _Sample(fTotals.memory).bytes;
	if (fSampler.HasSnapshot()) {
		const system_info& info = fSampler.Snapshot();
		frame.memoryTotalBytes = static_cast<double>(info.max_pages) * info.page_size;
		frame.cpuCount = info.cpu_count;
		frame.bootTime = info.boot_time;
	}
	frame.threadCount = _Sample(fTotals.threadCount).value;
	frame.teamCount = _Sample(fTotals.teamCount).value;
	if (fSampler.TickTime() - fLastVolumeScan >= kRescanSpacing)
		_RescanVolumes();
	for (Volume& volume : fVolumes) {
		frame.volumes.push_back({volume.name, _Sample(volume.used).bytes,
			_Sample(volume.capacity).bytes, _Sample(volume.usage).percent});
	}

	_SampleBranches(frame);

	// Sorted by CPU, every team the filters let through is read; sorted by
	// another key, only the teams shown are, below; in the group view none.
	if (query.sort == OverviewSort::kCPU && !query.groups) {
		for (RosterTeam* team : _Matching(query))
			fRoster.SampleCPU(*team);
	}
	fRoster.DropEnded();
	if (fRoster.RescanDue(frame.teamCount))
		fRoster.Rescan(frame.teamCount);
	frame.teamsSampled = fRoster.Count();

	_Rank(query, frame, true);
	fRoster.DropEnded();
	frame.tickSeconds = (steady_microseconds() - started) / 1e6;
	return frame;
}

OverviewBranchLeaf overview_branch_leaf(
	const std::vector<std::string>& between, const WatchedLeaf& leaf, const Reading& reading)
{
	OverviewBranchLeaf shown;
	for (const std::string& component : between)
		shown.folder += (shown.folder.empty() ? "" : "/") + component;
	shown.name = leaf.name;
	shown.label = (shown.folder.empty() ? "" : shown.folder + "/") + leaf.name;
	// A rate reads as one: its bytes (or figure) a second.
	if (is_rate(leaf.flags) && reading.value && !reading.percent)
		shown.value
			= (reading.bytes ? human_bytes(*reading.bytes) : human_number(*reading.value)) + "/s";
	else
		shown.value = reading_text(leaf, reading);
	bool moving = (leaf.flags & DATA_PROVIDER_FLAG_TIME) != 0 || is_rate(leaf.flags);
	shown.busy = moving && reading.value.value_or(0) > 0;
	return shown;
}

void COverview::_SampleBranches(OverviewFrame& frame)
{
	fBranches.Sample();
	for (const BranchLeaf& leaf : fBranches.Leaves()) {
		if (frame.branches.empty() || frame.branches.back().name != leaf.branch)
			frame.branches.push_back({leaf.branch, {}});
		frame.branches.back().leaves.push_back(
			overview_branch_leaf(leaf.between, leaf.owned.leaf, leaf.reading));
	}
}

void COverview::Rank(const OverviewQuery& query, OverviewFrame& frame)
{
	_Rank(query, frame, false);
}

bool COverview::_InGroup(team_id team, const std::string& group)
{
	char path[B_PATH_NAME_LENGTH];
	return get_team_group(team, path, sizeof(path)) == B_OK && in_group(path, group);
}

void COverview::_Rank(const OverviewQuery& query, OverviewFrame& frame, bool sampleCPU)
{
	if (query.threadsOf >= 0) {
		_RankThreads(query, frame, sampleCPU);
		return;
	}
	if (query.groups) {
		_RankGroups(query, frame);
		return;
	}
	frame.groupOf = query.groupOf;
	std::vector<RosterTeam*> matching = _Matching(query);
	frame.teamsMatching = matching.size();
	frame.teams.clear();
	// Only the key sorted by is sampled for every team; the rest only for
	// the teams shown.
	auto row = [&](RosterTeam& team) {
		OverviewTeam shown;
		shown.id = team.id;
		if (query.sort == OverviewSort::kName)
			fRoster.Describe(team);
		shown.name = team.name;
		if (team.cpuTick == fSampler.TickTime())
			shown.cpuPercent = team.cpuPercent;
		if (query.sort == OverviewSort::kMemory)
			shown.memoryBytes = _Sample(team.memory).bytes;
		if (query.sort == OverviewSort::kThreads)
			shown.threads = _Sample(team.threads).value;
		// The tree's parents come from the stat the CPU time has read.
		if (query.tree && get_team_parent(team.id, &shown.parent) != B_OK)
			shown.parent = -1;
		return shown;
	};
	std::vector<std::pair<OverviewTeam, RosterTeam*>> rows;
	rows.reserve(matching.size());
	for (RosterTeam* team : matching)
		rows.emplace_back(row(*team), team);
	std::sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
		return team_comes_before(a.first, b.first, query.sort, query.reversed);
	});
	if (query.tree) {
		std::vector<int32> parents;
		parents.reserve(rows.size());
		for (const auto& [team, held] : rows)
			parents.push_back(team.parent);
		std::vector<std::pair<OverviewTeam, RosterTeam*>> ordered;
		ordered.reserve(rows.size());
		for (TreeRow& place : tree_rows(ids_of(rows), parents, query.folded)) {
			OverviewTeam& team = rows[place.index].first;
			team.guides = std::move(place.guides);
			team.hasChildren = place.hasChildren;
			team.folded = place.folded;
			ordered.push_back(std::move(rows[place.index]));
		}
		rows = std::move(ordered);
	}
	RowWindow window = place_rows(rows, query, frame);
	for (size_t i = window.first; i < rows.size(); i++) {
		auto& [team, held] = rows[i];
		if (frame.teams.size() == query.shown)
			break;
		// A team shown by another key than CPU is read now; its share
		// covers the time since it was last read. Between ticks (keys
		// choosing anew) it has none until the next tick.
		if (sampleCPU && held->cpuTick != fSampler.TickTime()) {
			fRoster.SampleCPU(*held);
			if (held->ended)
				continue;
			team.cpuPercent = held->cpuPercent;
		}
		fRoster.Describe(*held);
		if (held->ended)
			continue;
		team.name = held->name;
		if (query.sort != OverviewSort::kMemory)
			team.memoryBytes = _Sample(held->memory).bytes;
		if (query.sort != OverviewSort::kThreads)
			team.threads = _Sample(held->threads).value;
		if (held->uid)
			team.user = fUserNames.Of(*held->uid);
		team.commandLine = held->commandLine;
		team.startTime = held->startTime;
		if (query.details) {
			// The stat the CPU time has read tells both.
			if (!query.tree && get_team_parent(team.id, &team.parent) != B_OK)
				team.parent = -1;
			team_usage_info usage;
			if (get_team_usage_info(team.id, B_TEAM_USAGE_SELF, &usage) == B_OK)
				team.cpuSeconds = (usage.user_time + usage.kernel_time) / 1e6;
		}
		thread_info main;
		if (get_thread_info(held->id, &main) == B_OK) {
			team.state = state_letter(main.state);
			team.nice = nice_of(main.priority);
		}
		frame.teams.push_back(std::move(team));
	}
}

void COverview::_RankThreads(const OverviewQuery& query, OverviewFrame& frame, bool sampleCPU)
{
	frame.threadsOf = query.threadsOf;
	frame.threads.clear();
	auto held = fRoster.Teams().find(query.threadsOf);
	if (held != fRoster.Teams().end()) {
		fRoster.Describe(*held->second);
		frame.threadsOfName = held->second->name;
	}
	if (fThreadsOf != query.threadsOf) {
		fThreadsOf = query.threadsOf;
		fThreadTimes.clear();
		fThreadsTick = -1;
	}
	// Shares over the time since the last tick's walk; keys between ticks
	// show the last tick's.
	double interval = fThreadsTick >= 0 ? (fSampler.TickTime() - fThreadsTick) / 1e6 : 0;
	int32 cpus = std::max<int32>(frame.cpuCount, 1);
	std::map<thread_id, ThreadTime> times;
	std::vector<std::pair<OverviewTeam, OverviewThread>> rows;
	int32 cookie = 0;
	thread_info info;
	while (get_next_thread_info(query.threadsOf, &cookie, &info) == B_OK) {
		OverviewThread thread;
		thread.id = info.thread;
		thread.name = info.name;
		thread.state = state_letter(info.state);
		thread.nice = nice_of(info.priority);
		bigtime_t cpuTime = info.user_time + info.kernel_time;
		thread.cpuSeconds = cpuTime / 1e6;
		ThreadTime& time = times[info.thread];
		time.cpuTime = cpuTime;
		auto before = fThreadTimes.find(info.thread);
		if (!sampleCPU) {
			if (before != fThreadTimes.end())
				time.percent = before->second.percent;
		} else if (before != fThreadTimes.end() && interval > 0) {
			double used = std::max<bigtime_t>(cpuTime - before->second.cpuTime, 0) / 1e6;
			time.percent = used / interval / cpus * 100;
		}
		thread.cpuPercent = time.percent;
		// Sorted as teams are, by the figures a thread has.
		OverviewTeam key;
		key.id = thread.id;
		key.name = thread.name;
		key.cpuPercent = thread.cpuPercent;
		rows.emplace_back(std::move(key), std::move(thread));
	}
	// A view opened between ticks takes its starting point there.
	if (sampleCPU || fThreadsTick < 0) {
		fThreadTimes = std::move(times);
		fThreadsTick = fSampler.TickTime();
	}
	frame.threadsMatching = rows.size();
	std::sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
		return team_comes_before(a.first, b.first, query.sort, query.reversed);
	});
	RowWindow window = place_rows(rows, query, frame);
	for (size_t i = window.first; i < rows.size() && frame.threads.size() < query.shown; i++)
		frame.threads.push_back(std::move(rows[i].second));
}

void COverview::_RankGroups(const OverviewQuery& query, OverviewFrame& frame)
{
	frame.groups = true;
	std::vector<OverviewGroup> rows = branch_groups(fBranches.Leaves(), kGroupsBranch);
	fGroupIds.Assign(rows);
	order_groups(rows, query.groupSort, query.groupReversed);
	frame.groupsMatching = rows.size();
	std::vector<int32> ids;
	ids.reserve(rows.size());
	for (const OverviewGroup& group : rows)
		ids.push_back(group.id);
	RowWindow window = place_selection(
		ids, query.selected, query.selectedIndex, query.move, query.top, query.shown);
	frame.firstShown = window.first;
	frame.selectedIndex = window.selected;
	frame.selected = ids.empty() ? -1 : ids[window.selected];
	frame.groupRows.clear();
	for (size_t i = window.first; i < rows.size() && frame.groupRows.size() < query.shown; i++)
		frame.groupRows.push_back(std::move(rows[i]));
}

} // namespace vantora::host
