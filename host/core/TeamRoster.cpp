/*
 * Keeps the table of running teams, each with its CPU, memory and thread count leaves. Start()
 * fills it, from provider templates or from the tree's nodes; afterwards RescanDue() tells when
 * the team count calls for a Rescan(), which lists through the templates and falls back to
 * gathering nodes. Both ways add teams through _Hold(), which samples the CPU leaf at once, so the
 * sampler's tick must have begun. Teams that go are first marked `ended`, then reported and erased
 * by DropEnded().
 */
#include "host/core/TeamRoster.h"

#include "platform/internal/TeamWalkScope.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vantora::host {

namespace {

// A leaf below a team or thread made from a template: at the path its node
// would have.
std::optional<OwnedLeaf> made_leaf(const std::optional<CProviderTemplate>& from, int32 id,
	const std::string& folder, const char* name)
{
	if (!from)
		return std::nullopt;
	// For id 42 in "/Teams" and the name "CPU Usage" the path is "/Teams/42/CPU Usage".
	return owned_leaf(from->For(id), folder + "/" + std::to_string(id) + "/" + name, name);
}

} // namespace

CTeamRoster::CTeamRoster(CCounterTree& tree, CSampler& sampler, RosterOptions options) :
	fTree(tree),
	fSampler(sampler),
	fOptions(std::move(options))
{
}

CTeamRoster::~CTeamRoster() = default;

void CTeamRoster::Start(std::optional<double> teamCount)
{
	// Templates alone give no team names, so this start serves only when describing can wait.
	// Teams it held before giving up stay, and _Gather() passes over ids already held.
	if ((fOptions.describeWhenAsked && _StartFromTemplates()) || _Gather() == Listing::kDone)
		_Listed(teamCount);
	ReleaseNodes();
}

bool CTeamRoster::_StartFromTemplates()
{
	{
		vantora::CTeamWalkScope one(B_CURRENT_TEAM);
		CPointerList<IPerformanceCounter> gathered;
		fTree.Namespace()->EnumChildren("/Teams", &gathered);
		// Ends at the first team that yields the templates; the scope above closes with this
		// block, before the walk over all teams.
		for (int32 i = 0; i < gathered.CountItems() && !fTeamCPU; i++) {
			auto* node = static_cast<IPerformanceCounter*>(gathered.ItemAt(i));
			RosterTeam team;
			team.id = node != nullptr ? id_of(node->InternalName()) : -1;
			if (team.id < 0)
				continue;
			team.cpu = copied_leaf(child_named(node, "CPU Usage"));
			team.memory = copied_leaf(child_named(node, "Memory Usage"));
			team.threads = copied_leaf(child_named(node, "Thread Count"));
			_TakeTemplates(node, team);
		}
	}
	if (!fTeamCPU)
		return false;
	std::vector<team_id> listed;
	int32 cookie = 0;
	team_id id;
	status_t end;
	while ((end = get_next_team_id(&cookie, &id)) == B_OK)
		listed.push_back(id);
	// A walk ends with B_BAD_VALUE; any other end is a listing that could
	// not be read.
	if (end != B_BAD_VALUE || listed.empty())
		return false;
	for (team_id team : listed) {
		std::optional<OwnedLeaf> cpu = made_leaf(fTeamCPU, team, "/Teams", "CPU Usage");
		if (!cpu)
			return false;
		// The name stays empty until Describe() fills it in. Only the CPU leaf is required; memory
		// and thread count may be none.
		_Hold(team, "", std::move(cpu), made_leaf(fTeamMemory, team, "/Teams", "Memory Usage"),
			made_leaf(fTeamThreads, team, "/Teams", "Thread Count"));
	}
	return true;
}

void CTeamRoster::SampleCPU(RosterTeam& team)
{
	// One sample a tick: a second would span an interval of 0 and lose the percentage. _Hold()
	// sets cpuTick too, so a new team has its first share in the next tick.
	if (team.cpuTick == fSampler.TickTime())
		return;
	team.cpuTick = fSampler.TickTime();
	team.cpuPercent.reset();
	team.cpuReading = Reading();
	if (!team.cpu)
		return;
	team.cpuReading = fSampler.Sample(team.cpu->leaf);
	if (team.cpuReading.value) {
		team.cpuSeconds += fSampler.CPUSeconds(team.cpuReading);
		// A total that shrank (its threads' times, where the team's own
		// record cannot be read) is a team that used nothing.
		if (team.cpuReading.percent)
			team.cpuPercent = std::max(*team.cpuReading.percent, 0.0);
		// Only a team that has answered before can end by falling silent: a first silence may just
		// be the starting point, and without a snapshot silence tells nothing.
		team.answered = true;
	} else if (team.answered && fSampler.HasSnapshot()) {
		team.ended = true;
	}
}

void CTeamRoster::DropEnded()
{
	for (auto it = fTeams.begin(); it != fTeams.end();) {
		if (!it->second->ended) {
			++it;
			continue;
		}
		// The callback runs while the team still exists; the erase after it destroys the team.
		if (fOptions.ended)
			fOptions.ended(*it->second);
		it = fTeams.erase(it);
	}
}

bool CTeamRoster::RescanDue(std::optional<double> teamCount) const
{
	std::optional<double> unheld;
	if (teamCount)
		unheld = *teamCount - static_cast<double>(fTeams.size());
	// What counts is a change in the difference, not the difference itself. With 120 counted and
	// 118 held at the last listing, 2 stay unheld without a rescan; a count of 121 makes it 3 and
	// a rescan due. A team that ends and leaves both numbers changes nothing.
	return unheld != fUnheld && fSampler.TickTime() - fLastListing >= fOptions.rescanSpacing;
}

CTeamRoster::Listing CTeamRoster::Rescan(std::optional<double> teamCount, bool gather)
{
	ReleaseNodes();
	// How many came is known when the last listing held every team counted.
	std::optional<size_t> came;
	// With 48 held, none unheld and 50 now counted, 2 came. No gain, or an earlier remainder,
	// leaves `came` unset, and _List() then walks every team.
	if (teamCount && fUnheld == 0.0) {
		double unheld = *teamCount - static_cast<double>(fTeams.size());
		if (unheld > 0)
			came = static_cast<size_t>(unheld);
	}
	Made made = gather ? Made::kUnmade : _List(came);
	Listing listing = made == Made::kFailed ? Listing::kFailed : Listing::kDone;
	if (made == Made::kUnmade)
		listing = _Gather();
	// Set after a failure too, so that the next try waits out the spacing; fUnheld keeps its old
	// value, so the change still counts as unanswered.
	fLastListing = fSampler.TickTime();
	if (listing == Listing::kDone)
		_Listed(teamCount);
	return listing;
}

void CTeamRoster::_Listed(std::optional<double> teamCount)
{
	fUnheld.reset();
	if (teamCount)
		fUnheld = *teamCount - static_cast<double>(fTeams.size());
	fLastListing = fSampler.TickTime();
}

void CTeamRoster::ReleaseNodes()
{
	// The map's plain pointers go before the list they were taken from.
	fNodes.clear();
	fGathered.reset();
}

CTeamRoster::Listing CTeamRoster::_Gather()
{
	fNodes.clear();
	fGathered = std::make_unique<CPointerList<IPerformanceCounter>>();
	fTree.Namespace()->EnumChildren("/Teams", fGathered.get());
	for (int32 i = 0; i < fGathered->CountItems(); i++) {
		auto* node = static_cast<IPerformanceCounter*>(fGathered->ItemAt(i));
		team_id id = node != nullptr ? id_of(node->InternalName()) : -1;
		// Nodes not named by an id are passed over, and of two nodes with one id the first is
		// kept.
		if (id < 0 || fNodes.count(id) != 0)
			continue;
		fNodes[id] = node;
		if (fTeams.count(id) != 0)
			continue;
		// A team keeps the name it had when first seen, so that what is
		// kept under its name never moves.
		_Hold(id, node->Name(), copied_leaf(child_named(node, "CPU Usage")),
			copied_leaf(child_named(node, "Memory Usage")),
			copied_leaf(child_named(node, "Thread Count")));
		if (!fTeamCPU || !fThreadCPU)
			_TakeTemplates(node, *fTeams[id]);
	}
	// The host is a team itself: a gathering that finds none had its
	// listing fail.
	if (fNodes.empty() && !fTeams.empty())
		return Listing::kFailed;
	std::set<team_id> found;
	for (auto& [id, node] : fNodes)
		found.insert(id);
	_EndTeamsNotIn(found);
	return Listing::kDone;
}

// Looks for `came` unheld teams without walking the whole list: first the ids above fNewest, then,
// as ids start over, those from the bottom up to it. With fNewest 900, new teams 905 and 12 are
// found in that order, so the last one found becomes fNewest. False when fewer turn up; `fresh`
// may then be partly filled.
bool CTeamRoster::_FindNewcomers(size_t came, std::vector<Listed>& fresh)
{
	if (fNewest < 0)
		return false;
	team_info info;
	// Adding 1 to the highest id would overflow; -1 skips the first walk instead.
	int32 cookie = fNewest == INT32_MAX ? -1 : fNewest + 1;
	while (fresh.size() < came && cookie > 0 && get_next_team_info_etc(&cookie, &info, 0) == B_OK) {
		if (fTeams.count(info.team) == 0)
			fresh.push_back({info.team, info.start_time});
	}
	cookie = 0;
	while (fresh.size() < came && get_next_team_info_etc(&cookie, &info, 0) == B_OK
		&& info.team <= fNewest) {
		if (fTeams.count(info.team) == 0)
			fresh.push_back({info.team, info.start_time});
	}
	if (fresh.size() != came)
		return false;
	if (!fresh.empty())
		fNewest = fresh.back().id;
	return true;
}

// kUnmade means that the templates could not make or name a newcomer, and sends Rescan() to the
// nodes; kFailed means that the kernel's list could not be read.
CTeamRoster::Made CTeamRoster::_List(std::optional<size_t> came)
{
	if (!fTeamCPU)
		return Made::kUnmade;
	std::vector<Listed> fresh;
	bool whole = !came || !_FindNewcomers(*came, fresh);
	std::set<team_id> listed;
	std::set<team_id> reused;
	if (whole) {
		fresh.clear();
		bigtime_t newest = -1;
		int32 cookie = 0;
		team_info info;
		status_t end;
		while ((end = get_next_team_info_etc(&cookie, &info, 0)) == B_OK) {
			listed.insert(info.team);
			auto held = fTeams.find(info.team);
			// An id handed out again: the team held under it has ended.
			if (held != fTeams.end() && held->second->startTime < 0)
				held->second->startTime = info.start_time;
			else if (held != fTeams.end() && held->second->startTime != info.start_time)
				reused.insert(info.team);
			if (held == fTeams.end() || reused.count(info.team) != 0)
				fresh.push_back({info.team, info.start_time});
			// The newest team is the one that started last, not the one with the highest id, since
			// ids start over.
			if (info.start_time >= newest) {
				newest = info.start_time;
				fNewest = info.team;
			}
		}
		// A walk ends with B_BAD_VALUE; any other end is a listing that could
		// not be read, which tells nothing of the teams held.
		if (end != B_BAD_VALUE)
			return Made::kFailed;
	}
	struct Newcomer {
		Listed listed;
		std::string name; // as the team's node would show it
		std::optional<OwnedLeaf> cpu;
	};
	// All newcomers get their CPU leaves before any team is held or ended, so a kUnmade return
	// leaves the table's teams in place for _Gather().
	std::vector<Newcomer> newcomers;
	for (const Listed& team : fresh) {
		std::optional<OwnedLeaf> cpu = made_leaf(fTeamCPU, team.id, "/Teams", "CPU Usage");
		if (!cpu)
			return Made::kUnmade;
		if (fOptions.describeWhenAsked) {
			newcomers.push_back({team, "", std::move(cpu)});
			continue;
		}
		cpu->leaf.displayName = cpu->provider->DisplayName().String();
		std::optional<std::string> name = fTeamCPU->NodeName(cpu->leaf.displayName);
		if (!name)
			return Made::kUnmade;
		newcomers.push_back({team, *name, std::move(cpu)});
	}
	// The old team must go before its id is held again: _Hold() assigns over the entry, and the
	// `ended` callback would not run for it.
	for (team_id id : reused)
		fTeams[id]->ended = true;
	DropEnded();
	for (Newcomer& team : newcomers) {
		team_id id = team.listed.id;
		std::optional<OwnedLeaf> memory = made_leaf(fTeamMemory, id, "/Teams", "Memory Usage");
		std::optional<OwnedLeaf> threads = made_leaf(fTeamThreads, id, "/Teams", "Thread Count");
		if (memory && !team.name.empty())
			memory->leaf.displayName = fTeamMemory->DisplayName(team.name).value_or("");
		if (threads && !team.name.empty())
			threads->leaf.displayName = fTeamThreads->DisplayName(team.name).value_or("");
		_Hold(id, std::move(team.name), std::move(team.cpu), std::move(memory), std::move(threads),
			team.listed.startTime);
	}
	// Only a whole walk can show that a team is missing; the short search did not look at every
	// id.
	if (whole)
		_EndTeamsNotIn(listed);
	return Made::kDone;
}

void CTeamRoster::_Hold(team_id id, std::string name, std::optional<OwnedLeaf> cpu,
	std::optional<OwnedLeaf> memory, std::optional<OwnedLeaf> threads, bigtime_t startTime)
{
	std::unique_ptr<RosterTeam> team
		= fOptions.makeTeam ? fOptions.makeTeam() : std::make_unique<RosterTeam>();
	team->id = id;
	team->name = std::move(name);
	team->cpu = std::move(cpu);
	team->memory = std::move(memory);
	team->threads = std::move(threads);
	team->startTime = startTime;
	if (!fOptions.describeWhenAsked)
		Describe(*team);
	// The starting point, taken in this tick, which so has no share to
	// give it.
	if (team->cpu)
		fSampler.Sample(team->cpu->leaf);
	team->cpuTick = fSampler.TickTime();
	// The callback sees the team described and with its starting point taken, but not yet in
	// fTeams.
	if (fOptions.held)
		fOptions.held(*team);
	fTeams[id] = std::move(team);
}

void CTeamRoster::_TakeTemplates(IPerformanceCounter* teamNode, const RosterTeam& team)
{
	// The three team templates are set together or not at all, so code that has checked fTeamCPU
	// may use the other two.
	if (!fTeamCPU && team.cpu && team.memory && team.threads) {
		CProviderTemplate cpu(team.cpu->provider.get(), team.id, teamNode->Name());
		CProviderTemplate memory(team.memory->provider.get(), team.id, teamNode->Name());
		CProviderTemplate threads(team.threads->provider.get(), team.id, teamNode->Name());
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
		// The first thread with a usable CPU node settles it for this team, even if it gave no
		// template; another team's node may be tried later.
		return;
	}
}

void CTeamRoster::_EndTeamsNotIn(const std::set<team_id>& listed)
{
	// Marks first and erases afterwards, since erasing inside this loop would invalidate its
	// iterator.
	for (auto& [id, team] : fTeams) {
		if (listed.count(id) == 0)
			team->ended = true;
	}
	DropEnded();
}

void CTeamRoster::NameOnce(RosterTeam& team)
{
	// A display name already there means the provider has been asked; asking once is enough for
	// all three leaves, as the other two names are built from the CPU leaf's.
	if (!fTeamCPU || !team.cpu || !team.cpu->leaf.displayName.empty())
		return;
	team.cpu->leaf.displayName = team.cpu->provider->DisplayName().String();
	std::optional<std::string> name = fTeamCPU->NodeName(team.cpu->leaf.displayName);
	if (!name)
		return;
	if (team.memory && team.memory->leaf.displayName.empty())
		team.memory->leaf.displayName = fTeamMemory->DisplayName(*name).value_or("");
	if (team.threads && team.threads->leaf.displayName.empty())
		team.threads->leaf.displayName = fTeamThreads->DisplayName(*name).value_or("");
}

void CTeamRoster::Describe(RosterTeam& team)
{
	if (team.described)
		return;
	// Set before anything is read, so a failed read is not tried again.
	team.described = true;
	if (team.name.empty())
		team.name = _NameOf(team);
	// The owner and command line are read once: they are what filters
	// match, and reading them every tick would cost a file per team.
	team_info info;
	if (!fOptions.takeRecords || get_team_info_etc(team.id, &info, 0) != B_OK)
		return;
	// Another start time under the same id is another team: the held one has ended, and the
	// newcomer's owner and command line must not be put under its name.
	if (team.startTime >= 0 && info.start_time != team.startTime) {
		team.ended = true;
		return;
	}
	team.uid = info.uid;
	team.commandLine = info.args;
	team.startTime = info.start_time;
}

std::string CTeamRoster::_NameOf(RosterTeam& team)
{
	// A node still held from a gathering names the team directly; otherwise the name is what
	// remains of the CPU display name without the template's prefix.
	auto node = fNodes.find(team.id);
	if (node != fNodes.end())
		return node->second->Name();
	NameOnce(team);
	if (!fTeamCPU || !team.cpu)
		return "";
	return fTeamCPU->NodeName(team.cpu->leaf.displayName).value_or("");
}

std::optional<std::pair<OwnedLeaf, std::string>> CTeamRoster::MakeThreadCPU(
	team_id team, thread_id thread) const
{
	// Thread 31 of team 7 gets the path "/Teams/7/Threads/31/CPU Usage". The leaf goes to the
	// caller with the thread's name; the roster keeps no record of it and takes no starting point
	// for it.
	std::optional<OwnedLeaf> cpu
		= made_leaf(fThreadCPU, thread, "/Teams/" + std::to_string(team) + "/Threads", "CPU Usage");
	if (!cpu)
		return std::nullopt;
	cpu->leaf.displayName = cpu->provider->DisplayName().String();
	std::optional<std::string> name = fThreadCPU->NodeName(cpu->leaf.displayName);
	if (!name)
		return std::nullopt;
	return std::make_pair(std::move(*cpu), std::move(*name));
}

} // namespace vantora::host
