/*
 * Turns the counter tree and the list of running teams into one RecordedTick a call. Held leaves
 * live in a map by path, and fOrder points into that map in tree order; a tick lists the teams,
 * brings the held leaves up to date from templates or by a walk, then samples along fOrder.
 * Removal takes two steps, marking a leaf gone and later dropping it from order and map together,
 * so that sampling meets no pointer to an erased entry. The sampler's tick has to begin first, as
 * the listing and the choice of a walk read its snapshot and its time.
 */
#include "host/record/RecordSampler.h"

#include "host/core/TreeLeaves.h"

#include <pwd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

namespace vantora::host {

namespace {

// The folder the kits' teams are published under, by their ids.
const char kTeamsFolder[] = "Teams";
// The longest the tree goes without a walk, in microseconds.
const bigtime_t kGatherSpacing = 60000000;
// The teams asked for templates before the recorder walks at every change.
const int kTemplateTries = 16;

// The team a "/Teams/<id>" folder stands for; -1 for any other path.
int32 team_of(const char* path)
{
	// Both slashes are counted: for "/Teams/12" the prefix is 7, path[6] is the second slash and
	// the id starts at path[7]. The name is compared before path[6] is read, so a shorter path is
	// never read past its end.
	size_t prefix = strlen(kTeamsFolder) + 2;
	if (path[0] != '/' || strncmp(path + 1, kTeamsFolder, prefix - 2) != 0
		|| path[prefix - 1] != '/')
		return -1;
	return id_of(path + prefix);
}

std::string team_folder(int32 team)
{
	return std::string("/") + kTeamsFolder + "/" + std::to_string(team);
}

// A team without a node of its own is named by its program's file.
std::string name_from_arguments(const std::string& arguments)
{
	// Without a space, find gives npos and the whole text is the program: "/bin/sh -c ls" gives
	// "/bin/sh", then "sh".
	std::string program = arguments.substr(0, arguments.find(' '));
	size_t slash = program.rfind('/');
	return slash == std::string::npos ? program : program.substr(slash + 1);
}

// As ps and top show a process's state.
char team_state_letter(team_state state)
{
	switch (state) {
		case B_TEAM_RUNNING:
			return 'R';
		case B_TEAM_SLEEPING:
			return 'S';
		case B_TEAM_DISK_WAIT:
			return 'D';
		case B_TEAM_STOPPED:
			return 'T';
		case B_TEAM_ZOMBIE:
			return 'Z';
	}
	return '?';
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
	// Stops at the first pattern that matches nothing. A pattern without components is looked up
	// as the root, and an empty selection passes.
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

// Stricter than _Leads: a leaf that merely lies on the way to a pattern was not asked for and is
// not held.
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

CRecordSampler::Held* CRecordSampler::_Hold(IPerformanceCounter* node, size_t place)
{
	std::string_view path = node->Path();
	auto held = fHeld.find(path);
	// Found again: the same path, not yet met in this walk, and an equal provider. The old
	// provider stays, since a new one would have to take its starting point anew.
	if (held != fHeld.end() && held->second.walk != fWalk
		&& held->second.provider->Equal(node->DataProvider())) {
		held->second.walk = fWalk;
		held->second.place = place;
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
	// Shared with the values of every tick this leaf gives, so a tick copies a pointer and not the
	// strings, and may outlive the held leaf.
	fresh.key = std::make_shared<const SeriesKey>(SeriesKey{fresh.leaf.path, fresh.leaf.name,
		fresh.leaf.displayName, fresh.leaf.flags, fresh.leaf.unit});
	fresh.walk = fWalk;
	fresh.place = place;
	// Below a team: its place is the team's, then the leaf's among the
	// team's, then the thread's.
	std::vector<std::string> components = split_counter_path(fresh.leaf.path);
	// Three components are a team's own leaf, as in /Teams/12/<leaf>; five are a thread's, as in
	// /Teams/12/Threads/40/CPU Usage, where the fourth is the thread.
	if (components.size() >= 3 && components[0] == kTeamsFolder
		&& (fresh.team = id_of(components[1].c_str())) >= 0) {
		// One past the last template, unless a name matches below: so the threads' leaves, and
		// those no template is known for, sort after the team's own. _FollowThreads gives the same
		// rank.
		fresh.rank = fTeamLeaves.size();
		for (size_t rank = 0; rank < fTeamLeaves.size(); rank++) {
			if (components.size() == 3 && fTeamLeaves[rank].name == components[2])
				fresh.rank = rank;
		}
		if (components.size() == 5)
			fresh.thread = id_of(components[3].c_str());
	}
	// Another provider at a known path is written over the old one in place. The map's entry keeps
	// its address.
	if (held != fHeld.end()) {
		held->second = std::move(fresh);
		return &held->second;
	}
	return &fHeld.emplace(std::string(path), std::move(fresh)).first->second;
}

// Takes templates from one team, all or none: they are gathered in locals, and any child that does
// not fit returns with the fields as they were, so that another team can be tried. What fits is
// leaves directly below the team and a "Threads" folder whose first thread has CPU Usage as its
// one child.
void CRecordSampler::_TakeTemplates(IPerformanceCounter* teamNode)
{
	int32 id = id_of(teamNode->InternalName());
	std::vector<TeamLeaf> leaves;
	std::optional<CProviderTemplate> thread;
	for (long i = 0; i < teamNode->CountChildren(); i++) {
		IPerformanceCounter* child = teamNode->ChildAt(i);
		if (child == nullptr)
			return;
		if (child->DataProvider() != nullptr) {
			CProviderTemplate made(child->DataProvider(), id, teamNode->Name());
			// Names() is asked of a team's leaves, as _FollowTeams reads the team's name out of a
			// display name; a thread's leaf is made without a node name and does without.
			if (!made.IsValid() || !made.Names())
				return;
			leaves.push_back({child->InternalName(), std::move(made)});
			continue;
		}
		// The threads' folder, each thread's CPU Usage alone in its own.
		IPerformanceCounter* threads = child;
		if (strcmp(threads->InternalName(), "Threads") != 0 || threads->CountChildren() == 0)
			return;
		IPerformanceCounter* first = threads->ChildAt(0);
		IPerformanceCounter* cpu = child_named(first, "CPU Usage");
		if (cpu == nullptr || cpu->DataProvider() == nullptr || first->CountChildren() != 1)
			return;
		CProviderTemplate made(cpu->DataProvider(), id_of(first->InternalName()), first->Name());
		if (!made.IsValid())
			return;
		thread = std::move(made);
	}
	if (leaves.empty() || !thread)
		return;
	fTeamLeaves = std::move(leaves);
	fThreadCPU = std::move(thread);
}

void CRecordSampler::_Gather(bool teams)
{
	CPointerList<IPerformanceCounter> roots;
	fTree.Namespace()->EnumChildren("/", &roots);
	std::vector<IPerformanceCounter*> pending;
	// Pushed last to first, here and for children below, so that the stack gives them back first
	// to last: a node and all below it get their places before its next sibling.
	for (int32 i = roots.CountItems() - 1; i >= 0; i--)
		pending.push_back(static_cast<IPerformanceCounter*>(roots.ItemAt(i)));
	// Before the walk, as _Hold could otherwise take up an entry already marked gone, which would
	// then be dropped all the same.
	_DropGone();
	fWalk++;
	if (teams)
		fTeamNames.clear();
	std::vector<std::string> path;
	size_t place = 0;
	const std::string teamsPath = std::string("/") + kTeamsFolder;
	while (!pending.empty()) {
		IPerformanceCounter* node = pending.back();
		pending.pop_back();
		if (node == nullptr)
			continue;
		// Counted before the selection is asked, so places follow the tree and not what was
		// selected.
		place++;
		// Without a selection, every node leads somewhere.
		if (!fSelection.empty()) {
			path = split_counter_path(node->Path());
			if (!_Leads(path))
				continue;
		}
		// The place of /Teams is taken on either kind of walk, as the branches before it may have
		// grown. When its teams are not walked, their leaves are stamped as found; the sweep at
		// the end would drop them otherwise.
		if (node->Path() == teamsPath) {
			fTeamsPlace = place;
			if (!teams) {
				for (auto& [heldPath, held] : fHeld) {
					if (held.team >= 0)
						held.walk = fWalk;
				}
				continue;
			}
		}
		int32 team = team_of(node->Path());
		if (team >= 0) {
			fTeamNames[team] = node->Name();
			// A few teams tell whether the add-on's leaves can be made so.
			if (fTeamLeaves.empty() && fTemplateTries < kTemplateTries) {
				fTemplateTries++;
				_TakeTemplates(node);
			}
		}
		// `path` is filled only when there is a selection, so the empty selection has to be tested
		// before _Selected is asked.
		if (node->DataProvider() != nullptr && (fSelection.empty() || _Selected(path)))
			_Hold(node, place);
		for (long i = node->CountChildren() - 1; i >= 0; i--)
			pending.push_back(node->ChildAt(i));
	}
	// Erased straight from the map, which leaves fOrder pointing at freed entries until _Order
	// rebuilds it. Nothing was marked gone since the drop above, so nothing reads fOrder in
	// between.
	std::erase_if(fHeld, [this](const auto& held) { return held.second.walk != fWalk; });
	_Order();
}

// Leaves below /Teams all take the place of that folder, then sort by team, rank and thread;
// others sort by their own place. With /Teams at place 10, a leaf at 3 comes first, then team 5,
// then team 12, then a leaf at 40. Team leaves made from templates have no place of their own, and
// need none.
bool CRecordSampler::_Before(const Held* a, const Held* b) const
{
	auto key = [this](const Held* held) {
		return std::make_tuple(
			held->team >= 0 ? fTeamsPlace : held->place, held->team, held->rank, held->thread);
	};
	return key(a) < key(b);
}

void CRecordSampler::_Order()
{
	_DropGone();
	fAdded.clear();
	fOrder.clear();
	for (auto& [path, held] : fHeld)
		fOrder.push_back(&held);
	std::sort(fOrder.begin(), fOrder.end(),
		[this](const Held* a, const Held* b) { return _Before(a, b); });
}

// Relies on fOrder being sorted already: only the added leaves are sorted, then the two runs are
// merged.
void CRecordSampler::_Merge()
{
	_DropGone();
	if (fAdded.empty())
		return;
	auto before = [this](const Held* a, const Held* b) { return _Before(a, b); };
	std::sort(fAdded.begin(), fAdded.end(), before);
	// Where the second run starts, kept as an index because the insert may move the storage.
	size_t held = fOrder.size();
	fOrder.insert(fOrder.end(), fAdded.begin(), fAdded.end());
	std::inplace_merge(fOrder.begin(), fOrder.begin() + held, fOrder.end(), before);
	fAdded.clear();
}

// Puts a leaf at its path, replacing one held there; only a path new to the map has to be merged
// into the order.
void CRecordSampler::_Add(const std::string& path, Held&& held)
{
	auto [placed, added] = fHeld.try_emplace(path);
	placed->second = std::move(held);
	// One held already is in the order where it is.
	if (added)
		fAdded.push_back(&placed->second);
}

void CRecordSampler::_Let(std::map<std::string, Held, std::less<>>::iterator held)
{
	// An entry enters fGoing once at most: erasing the same iterator twice would be undefined.
	if (held->second.gone)
		return;
	held->second.gone = true;
	fGoing.push_back(held);
}

void CRecordSampler::_DropGone()
{
	if (fGoing.empty())
		return;
	// The order first: the test reads `gone` through the pointers, which the erase below leaves
	// dangling.
	std::erase_if(fOrder, [](const Held* held) { return held->gone; });
	for (auto held : fGoing)
		fHeld.erase(held);
	fGoing.clear();
}

// Paths with a common prefix lie side by side in the sorted map. The prefix should end in a slash,
// so that "/Teams/1/" does not take in team 12. Leaves are only marked here, which keeps the
// iteration valid.
void CRecordSampler::_Forget(const std::string& prefix)
{
	for (auto held = fHeld.lower_bound(prefix);
		 held != fHeld.end() && held->first.compare(0, prefix.size(), prefix) == 0; ++held)
		_Let(held);
}

bool CRecordSampler::_Make(const CProviderTemplate& made, int32 id, const std::string& path,
	const char* name, const std::optional<std::string>& nodeName, Held& held)
{
	std::optional<OwnedLeaf> leaf = owned_leaf(made.For(id), path, name);
	if (!leaf)
		return false;
	held.provider = std::move(leaf->provider);
	held.leaf = std::move(leaf->leaf);
	// With a node name the display name is put together from it; without one the provider is
	// asked.
	held.leaf.displayName = nodeName ? made.DisplayName(*nodeName).value_or("")
									 : std::string(held.provider->DisplayName().String());
	held.key = std::make_shared<const SeriesKey>(SeriesKey{
		held.leaf.path, held.leaf.name, held.leaf.displayName, held.leaf.flags, held.leaf.unit});
	// As if the last walk had found it. The next walk raises fWalk, and _Hold can then find this
	// entry again instead of passing it over as a duplicate.
	held.walk = fWalk;
	return true;
}

bool CRecordSampler::_FollowTeams(const std::vector<int32>& teams)
{
	for (int32 id : teams) {
		std::string number = std::to_string(id);
		if (!_Leads({kTeamsFolder, number}))
			continue;
		std::string folder = team_folder(id);
		// The first leaf's display name names the team, as its node would.
		std::optional<std::string> name;
		for (size_t rank = 0; rank < fTeamLeaves.size(); rank++) {
			const TeamLeaf& made = fTeamLeaves[rank];
			Held held;
			if (!_Make(made.made, id, folder + "/" + made.name, made.name.c_str(), name, held))
				return false;
			if (!name && !(name = made.made.NodeName(held.leaf.displayName)))
				return false;
			// Asked only after the leaf is made: the first leaf gives the team its name even when
			// it is not selected itself.
			if (!_Selected({kTeamsFolder, number, made.name}))
				continue;
			held.team = id;
			held.rank = rank;
			// A copy, as the leaf that owns the path is moved from in the same call.
			std::string path = held.leaf.path;
			_Add(path, std::move(held));
		}
		fTeamNames[id] = name.value_or("");
	}
	return true;
}

// Compares the threads running now with those held: leaves of threads no longer listed are marked
// gone, missing ones are made, and the rest keep their providers. A selection that does not reach
// the threads is no failure.
bool CRecordSampler::_FollowThreads(int32 team)
{
	std::string number = std::to_string(team);
	if (!_Leads({kTeamsFolder, number, "Threads"}))
		return true;
	std::set<thread_id> listed;
	int32 cookie = 0;
	thread_info info;
	while (get_next_thread_info(team, &cookie, &info) == B_OK)
		listed.insert(info.thread);
	std::string folder = team_folder(team) + "/Threads/";
	for (auto held = fHeld.lower_bound(folder);
		 held != fHeld.end() && held->first.compare(0, folder.size(), folder) == 0; ++held) {
		if (listed.count(held->second.thread) == 0)
			_Let(held);
	}
	for (thread_id thread : listed) {
		std::string path = folder + std::to_string(thread) + "/CPU Usage";
		auto known = fHeld.find(path);
		if ((known != fHeld.end() && !known->second.gone)
			|| !_Selected({kTeamsFolder, number, "Threads", std::to_string(thread), "CPU Usage"}))
			continue;
		Held held;
		if (!_Make(*fThreadCPU, thread, path, "CPU Usage", std::nullopt, held))
			return false;
		held.team = team;
		held.rank = fTeamLeaves.size();
		held.thread = thread;
		_Add(path, std::move(held));
	}
	return true;
}

const std::string& CRecordSampler::_UserName(uid_t uid)
{
	auto known = fUserNames.find(uid);
	if (known != fUserNames.end())
		return known->second;
	struct passwd entry;
	struct passwd* found = nullptr;
	char buffer[4096];
	// The number stands in for a user without an entry, and is kept like a found name, so each
	// user is looked up once.
	std::string name = std::to_string(uid);
	if (getpwuid_r(uid, &entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr)
		name = found->pw_name;
	return fUserNames.emplace(uid, name).first->second;
}

bool CRecordSampler::_ListTeams(
	RecordedTick& tick, std::vector<int32>& came, std::vector<int32>& changed)
{
	bigtime_t boot = fSampler.HasSnapshot() ? fSampler.Snapshot().boot_time : 0;
	fListed.clear();
	int32 cookie = 0;
	team_info info;
	while (get_next_team_info(&cookie, &info) == B_OK) {
		fListed.push_back({info.team, info.start_time, info.thread_count});
		auto known = fTeamsSeen.find(info.team);
		bool fresh = known == fTeamsSeen.end() || known->second.startTime != info.start_time;
		if (fresh)
			came.push_back(info.team);
		// `known` may be the end of the map, but then `fresh` is true and it is not read.
		if (fresh || known->second.threads != info.thread_count)
			changed.push_back(info.team);
		// The team was noted as seen above, so its changes are told even when the selection leaves
		// it out of the tick.
		if (!fSelection.empty() && !_Leads({kTeamsFolder, std::to_string(info.team)}))
			continue;
		TeamEntry& team = tick.teams.emplace_back();
		team.id = info.team;
		team.startTime = boot + info.start_time;
		team.user = _UserName(info.uid);
		team.commandLine = info.args;
		// The main thread's state, from what the tick read of the team.
		team_state state;
		if (get_team_state(info.team, &state) == B_OK)
			team.state = team_state_letter(state);
	}
	// A reused id is another team: what was held for the one before goes,
	// so that no value is a difference across the two; so does what was
	// held for a team that ended.
	std::unordered_map<int32, TeamSeen> seen;
	seen.reserve(fListed.size());
	for (const TeamSeen& listed : fListed)
		seen.emplace(listed.id, listed);
	// The size tells of teams that only came; the loop below finds those that ended or whose id
	// was reused. If one ends and another comes, 80 teams stay 80, and the loop still finds the
	// one missing.
	bool differ = seen.size() != fTeamsSeen.size();
	for (const auto& [id, before] : fTeamsSeen) {
		auto now = seen.find(id);
		if (now == seen.end() || now->second.startTime != before.startTime) {
			_Forget(team_folder(id) + "/");
			fTeamNames.erase(id);
			differ = true;
		}
	}
	fTeamsSeen = std::move(seen);
	// Before any leaf is held anew at a forgotten one's path.
	_DropGone();
	return differ;
}

RecordedTick CRecordSampler::_Sample()
{
	RecordedTick tick;
	fSampler.BeginTick();
	// The time is the wall clock's and the interval the sampler's own, so setting the system's
	// clock moves the one and leaves the other. The first sample has no tick before it and sets no
	// interval.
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
	// The teams that came and the threads that changed are followed from
	// templates, and the other branches walked now and then for what they
	// gained; without templates, the whole tree is walked at every change.
	std::vector<int32> came, changed;
	tick.teams.reserve(fTeamsSeen.size());
	bool teamsChanged = _ListTeams(tick, came, changed);
	// A thread that ended gives nothing, where another may have come in its
	// place without the count changing: its team's threads are listed.
	for (int32 team : fThreadsEnded) {
		// Noted while the tick before was sampled. A team that ended since has nothing to follow,
		// and one already in `changed` would be listed twice.
		if (fTeamsSeen.count(team) != 0
			&& std::find(changed.begin(), changed.end(), team) == changed.end())
			changed.push_back(team);
	}
	fThreadsEnded.clear();
	int32 threads = fSampler.HasSnapshot() ? fSampler.Snapshot().used_threads : -1;
	bool templates = !fTeamLeaves.empty() && fThreadCPU;
	bool due = fSampler.TickTime() - fLastGathering >= kGatherSpacing;
	bool whole = fLastGathering < 0
		|| (!templates && (due || teamsChanged || threads != fGatheredThreads));
	// Before the changes are followed, so that new leaves are merged into an order already
	// rebuilt.
	if (!whole && due) {
		_Gather(false);
		fLastGathering = fSampler.TickTime();
	}
	if (!whole && !changed.empty()) {
		// A template that fails turns this into a whole walk: the remaining teams are skipped, and
		// the walk finds again or drops what was added so far.
		whole = !_FollowTeams(came);
		for (size_t i = 0; i < changed.size() && !whole; i++)
			whole = !_FollowThreads(changed[i]);
		if (!whole)
			_Merge();
	}
	if (whole) {
		_Gather(true);
		fLastGathering = fSampler.TickTime();
		fGatheredThreads = threads;
	}
	// Only now, as both the templates and the walk fill fTeamNames.
	for (TeamEntry& team : tick.teams) {
		auto named = fTeamNames.find(team.id);
		team.name
			= named != fTeamNames.end() ? named->second : name_from_arguments(team.commandLine);
	}
	// An ended team's leaves are forgotten without any other change to follow.
	_DropGone();
	tick.values.reserve(fOrder.size());
	for (Held* held : fOrder) {
		Reading reading = fSampler.Sample(held->leaf);
		SeriesValue value;
		value.key = held->key;
		// A first sample without a value is a starting point, not an end, hence `sampled`. A
		// team's leaves lie together in the order, so comparing with the last team noted is enough
		// to note each once.
		if (reading.value)
			value.raw = static_cast<float>(*reading.value);
		else if (held->sampled && held->thread >= 0
			&& (fThreadsEnded.empty() || fThreadsEnded.back() != held->team))
			fThreadsEnded.push_back(held->team);
		held->sampled = true;
		value.interval = std::llround(reading.intervalSeconds * 1e6);
		tick.values.push_back(std::move(value));
	}
	return tick;
}

// The values are thrown away; what counts is that the leaves are held and sampled once, and that
// the next tick has an interval.
void CRecordSampler::Start()
{
	_Sample();
}

RecordedTick CRecordSampler::Tick()
{
	return _Sample();
}

} // namespace vantora::host
