/*
 * Answers system queries from records a test has put in memory, and can fail or change them on
 * demand. Builders fill the records; a query is first counted in Count, which also runs onQuery,
 * then finds its record and copies it out or answers a scripted status. Hooks run before the
 * lookup, so what they remove is already gone for the query that triggered them. Only the call
 * counts are locked, so records must not be changed while another thread queries.
 * CScopedScriptedSource installs such a source and restores the one before it.
 */
#include "tests/support/ScriptedSystemSource.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace vantora::test {

namespace {

// Taking the array by reference lets N follow the field's real size. Longer text is cut to N - 1
// characters, and null counts as empty.
template <size_t N>
void copy_text(char (&target)[N], const char* text)
{
	strncpy(target, text != nullptr ? text : "", N - 1);
	target[N - 1] = '\0';
}

} // namespace

// A usable machine before a test sets anything: one CPU and 2^20 pages of 4096 bytes, which is 4
// GiB.
CScriptedSystemSource::CScriptedSystemSource()
{
	fSystem.cpu_count = 1;
	fSystem.page_size = 4096;
	fSystem.max_pages = 1 << 20;
}

// Active times that an earlier, longer call filled in stay behind past the new count.
void CScriptedSystemSource::SetCPUs(const std::vector<bigtime_t>& activeTimes)
{
	fSystem.cpu_count = static_cast<int32>(activeTimes.size());
	for (size_t i = 0; i < activeTimes.size() && i < B_MAX_CPU_COUNT; i++)
		fSystem.cpu_infos[i].active_time = activeTimes[i];
}

// Calling this again for a known team keeps its threads, areas and images and only rewrites the
// arguments. The reference stays valid until the team is removed, because map nodes don't move.
ScriptedTeam& CScriptedSystemSource::AddTeam(team_id team, const char* args)
{
	ScriptedTeam& scripted = fTeams[team];
	scripted.info.team = team;
	copy_text(scripted.info.args, args);
	return scripted;
}

thread_info& CScriptedSystemSource::AddThread(
	team_id team, thread_id thread, const char* name, bigtime_t userTime, bigtime_t kernelTime)
{
	// AddTeam is called only for a missing team; on a known one its default argument would wipe
	// the team's args.
	ScriptedTeam& scripted = fTeams.count(team) ? fTeams[team] : AddTeam(team);
	thread_info info{};
	info.thread = thread;
	info.team = team;
	copy_text(info.name, name);
	info.state = B_THREAD_RUNNING;
	info.user_time = userTime;
	info.kernel_time = kernelTime;
	scripted.threads.push_back(info);
	// Threads stay in id order, so ListThreads answers ascending ids whatever order a test adds
	// them in.
	std::sort(scripted.threads.begin(), scripted.threads.end(),
		[](const thread_info& a, const thread_info& b) { return a.thread < b.thread; });
	scripted.info.thread_count = static_cast<int32>(scripted.threads.size());
	// The sort may have moved the new record, so it is looked up again by id. The reference holds
	// only until this team's threads change next.
	return *std::find_if(scripted.threads.begin(), scripted.threads.end(),
		[thread](const thread_info& t) { return t.thread == thread; });
}

// Ids count up from 1 within a team, so two teams can hold areas with the same id. The area is
// fully resident, as size and ram_size are equal. Adding another area to the team may invalidate
// the returned reference.
area_info& CScriptedSystemSource::AddArea(team_id team, uint64 ramSize, const char* name)
{
	ScriptedTeam& scripted = fTeams.count(team) ? fTeams[team] : AddTeam(team);
	area_info info{};
	info.area = static_cast<area_id>(scripted.areas.size() + 1);
	copy_text(info.name, name);
	info.size = ramSize;
	info.ram_size = ramSize;
	info.team = team;
	scripted.areas.push_back(info);
	scripted.info.area_count = static_cast<int32>(scripted.areas.size());
	return scripted.areas.back();
}

// The path goes into the image's name field. As with areas, ids start at 1 per team and the
// reference may not outlive the next addition.
image_info& CScriptedSystemSource::AddImage(team_id team, image_type type, const char* path)
{
	ScriptedTeam& scripted = fTeams.count(team) ? fTeams[team] : AddTeam(team);
	image_info info{};
	info.id = static_cast<image_id>(scripted.images.size() + 1);
	info.type = type;
	copy_text(info.name, path);
	scripted.images.push_back(info);
	scripted.info.image_count = static_cast<int32>(scripted.images.size());
	return scripted.images.back();
}

// Devices aren't checked for duplicates: the lookups answer the first match, while ListVolumes
// shows both. The reference may go stale with the next added volume.
ScriptedVolume& CScriptedSystemSource::AddVolume(device_id device, const char* name, off_t capacity,
	off_t freeBytes, bool persistent, const char* mountPoint)
{
	ScriptedVolume volume;
	volume.entry.device = device;
	copy_text(volume.entry.name, name);
	copy_text(volume.entry.mountPoint, mountPoint);
	volume.entry.persistent = persistent;
	volume.space.capacity = capacity;
	volume.space.freeBytes = freeBytes;
	fVolumes.push_back(volume);
	return fVolumes.back();
}

// Takes the team's threads, areas and images with it, and leaves pointers from Team() dangling. An
// unknown id does nothing.
void CScriptedSystemSource::RemoveTeam(team_id team)
{
	fTeams.erase(team);
}

// The id comes without its team, so the search covers all of them. Recomputing thread_count keeps
// the count queries in step with ListThreads.
void CScriptedSystemSource::RemoveThread(thread_id thread)
{
	for (auto& [id, team] : fTeams) {
		auto& threads = team.threads;
		threads.erase(std::remove_if(threads.begin(), threads.end(),
						  [thread](const thread_info& t) { return t.thread == thread; }),
			threads.end());
		team.info.thread_count = static_cast<int32>(threads.size());
	}
}

void CScriptedSystemSource::RemoveVolume(device_id device)
{
	fVolumes.erase(std::remove_if(fVolumes.begin(), fVolumes.end(),
					   [device](const ScriptedVolume& v) { return v.entry.device == device; }),
		fVolumes.end());
}

ScriptedTeam* CScriptedSystemSource::Team(team_id team)
{
	auto it = fTeams.find(team);
	return it != fTeams.end() ? &it->second : nullptr;
}

// The lock is released before onQuery runs, because the mutex isn't recursive and a hook that
// queries again would otherwise deadlock. The call is counted even if the hook throws or the query
// then fails.
void CScriptedSystemSource::Count(const char* query)
{
	{
		std::lock_guard<std::mutex> hold(fCallsLock);
		calls[query]++;
	}
	if (onQuery)
		onQuery(query);
}

status_t CScriptedSystemSource::GetSystemInfo(system_info& info)
{
	Count("GetSystemInfo");
	if (systemStatus != B_OK)
		return systemStatus;
	info = fSystem;
	// Taken from the teams present, so a used_teams value set through System() is overridden.
	info.used_teams = static_cast<int32>(fTeams.size());
	return B_OK;
}

status_t CScriptedSystemSource::ListTeams(std::vector<team_id>& teams)
{
	Count("ListTeams");
	if (listTeamsStatus != B_OK)
		return listTeamsStatus;
	teams.clear();
	// The map is ordered by id, so teams come out ascending.
	for (const auto& [id, team] : fTeams)
		teams.push_back(id);
	return B_OK;
}

status_t CScriptedSystemSource::GetTeamInfo(team_id team, team_info& info)
{
	Count("GetTeamInfo");
	// The hook must come before the lookup: if it removes the team, this query answers
	// B_BAD_TEAM_ID, and no pointer to the erased record is held.
	if (beforeTeamQuery)
		beforeTeamQuery(team);
	ScriptedTeam* scripted = Team(team);
	if (scripted == nullptr)
		return B_BAD_TEAM_ID;
	info = scripted->info;
	return B_OK;
}

status_t CScriptedSystemSource::GetTeamInfoWithoutCounts(team_id team, team_info& info)
{
	Count("GetTeamInfoWithoutCounts");
	if (beforeTeamQuery)
		beforeTeamQuery(team);
	ScriptedTeam* scripted = Team(team);
	if (scripted == nullptr)
		return B_BAD_TEAM_ID;
	info = scripted->info;
	// -1 marks the two counts as not taken; thread_count is still filled in.
	info.image_count = -1;
	info.area_count = -1;
	return B_OK;
}

status_t CScriptedSystemSource::GetTeamUsage(team_id team, team_usage_info& info)
{
	Count("GetTeamUsage");
	if (beforeTeamQuery)
		beforeTeamQuery(team);
	ScriptedTeam* scripted = Team(team);
	if (scripted == nullptr)
		return B_BAD_TEAM_ID;
	info = scripted->usage;
	return B_OK;
}

status_t CScriptedSystemSource::GetTeamMemory(team_id team, team_memory_info& info)
{
	Count("GetTeamMemory");
	if (beforeTeamQuery)
		beforeTeamQuery(team);
	ScriptedTeam* scripted = Team(team);
	if (scripted == nullptr)
		return B_BAD_TEAM_ID;
	if (scripted->memoryStatus != B_OK)
		return scripted->memoryStatus;
	// Only resident_size is written; other fields keep what the caller had in them.
	info.resident_size = scripted->residentBytes;
	return B_OK;
}

// beforeTeamQuery isn't run here, nor in the queries for descriptors, parent, group, thread list,
// areas or images. To end a team at one of these, a test uses onQuery, which Count runs before the
// lookup.
status_t CScriptedSystemSource::GetTeamState(team_id team, team_state& state)
{
	Count("GetTeamState");
	ScriptedTeam* scripted = Team(team);
	if (scripted == nullptr)
		return B_BAD_TEAM_ID;
	state = scripted->state;
	return B_OK;
}

status_t CScriptedSystemSource::GetTeamDescriptors(team_id team, team_descriptor_info& info)
{
	Count("GetTeamDescriptors");
	ScriptedTeam* scripted = Team(team);
	if (scripted == nullptr)
		return B_BAD_TEAM_ID;
	info = scripted->descriptors;
	return B_OK;
}

status_t CScriptedSystemSource::GetTeamParent(team_id team, team_id& parent)
{
	Count("GetTeamParent");
	ScriptedTeam* scripted = Team(team);
	if (scripted == nullptr)
		return B_BAD_TEAM_ID;
	parent = scripted->info.parent;
	return B_OK;
}

status_t CScriptedSystemSource::GetTeamGroup(team_id team, std::string& path)
{
	Count("GetTeamGroup");
	ScriptedTeam* scripted = Team(team);
	if (scripted == nullptr)
		return B_BAD_TEAM_ID;
	if (scripted->groupStatus != B_OK)
		return scripted->groupStatus;
	path = scripted->group;
	return B_OK;
}

status_t CScriptedSystemSource::SendSignal(thread_id thread, int signal)
{
	Count("SendSignal");
	// Recorded even when actionStatus is a failure, and without checking that the thread exists.
	signalsSent.emplace_back(thread, signal);
	return actionStatus;
}

// The priority changes only if the action is set to succeed. An unknown thread still gets
// actionStatus, not B_BAD_THREAD_ID.
status_t CScriptedSystemSource::SetThreadPriority(thread_id thread, int32 priority)
{
	Count("SetThreadPriority");
	for (auto& [id, team] : fTeams) {
		for (thread_info& info : team.threads) {
			if (info.thread == thread && actionStatus == B_OK)
				info.priority = priority;
		}
	}
	return actionStatus;
}

status_t CScriptedSystemSource::GetTeamThreadCount(team_id team, int32& count)
{
	Count("GetTeamThreadCount");
	if (beforeTeamQuery)
		beforeTeamQuery(team);
	ScriptedTeam* scripted = Team(team);
	if (scripted == nullptr)
		return B_BAD_TEAM_ID;
	// Read from the info record, not the thread list, so a test can script a differing count.
	// Adding or removing threads sets it again.
	count = scripted->info.thread_count;
	return B_OK;
}

status_t CScriptedSystemSource::ListThreads(team_id team, std::vector<thread_id>& threads)
{
	Count("ListThreads");
	ScriptedTeam* scripted = Team(team);
	if (scripted == nullptr)
		return B_BAD_TEAM_ID;
	threads.clear();
	for (const thread_info& thread : scripted->threads)
		threads.push_back(thread.thread);
	return B_OK;
}

status_t CScriptedSystemSource::GetThreadCPUTime(team_id team, thread_id thread, bigtime_t& cpuTime)
{
	Count("GetThreadCPUTime");
	thread_info info;
	status_t status = FindThread(team, thread, info);
	if (status != B_OK)
		return status;
	// A bogus record gives no total, as no kernel's could.
	if (info.user_time < 0 || info.kernel_time < 0
		|| __builtin_add_overflow(info.user_time, info.kernel_time, &cpuTime))
		return B_BAD_DATA;
	return B_OK;
}

status_t CScriptedSystemSource::GetThreadInfo(team_id team, thread_id thread, thread_info& info)
{
	Count("GetThreadInfo");
	return FindThread(team, thread, info);
}

// A negative team searches all teams; otherwise a thread that belongs to another team isn't found.
// The hook runs before the loop, since removing a team or thread during the walk would invalidate
// its iterators.
status_t CScriptedSystemSource::FindThread(team_id team, thread_id thread, thread_info& info)
{
	if (beforeThreadQuery)
		beforeThreadQuery(thread);
	for (const auto& [id, scripted] : fTeams) {
		if (team >= 0 && id != team)
			continue;
		for (const thread_info& candidate : scripted.threads) {
			if (candidate.thread == thread) {
				info = candidate;
				return B_OK;
			}
		}
	}
	return B_BAD_THREAD_ID;
}

status_t CScriptedSystemSource::ListAreas(team_id team, std::vector<area_info>& areas)
{
	Count("ListAreas");
	ScriptedTeam* scripted = Team(team);
	if (scripted == nullptr)
		return B_BAD_TEAM_ID;
	if (scripted->areasStatus != B_OK)
		return scripted->areasStatus;
	areas = scripted->areas;
	return B_OK;
}

status_t CScriptedSystemSource::ListImages(team_id team, std::vector<image_info>& images)
{
	Count("ListImages");
	ScriptedTeam* scripted = Team(team);
	if (scripted == nullptr)
		return B_BAD_TEAM_ID;
	if (scripted->imagesStatus != B_OK)
		return scripted->imagesStatus;
	images = scripted->images;
	return B_OK;
}

// Shares imagesStatus with ListImages, so both fail together. Of several app images the first one
// added wins, and a team with none answers B_ENTRY_NOT_FOUND, unlike a missing team.
status_t CScriptedSystemSource::GetTeamAppImage(team_id team, image_info& image)
{
	Count("GetTeamAppImage");
	ScriptedTeam* scripted = Team(team);
	if (scripted == nullptr)
		return B_BAD_TEAM_ID;
	if (scripted->imagesStatus != B_OK)
		return scripted->imagesStatus;
	for (const image_info& found : scripted->images) {
		if (found.type == B_APP_IMAGE) {
			image = found;
			return B_OK;
		}
	}
	return B_ENTRY_NOT_FOUND;
}

// Volumes that aren't persistent are listed too, marked by their flag, in the order they were
// added.
status_t CScriptedSystemSource::ListVolumes(std::vector<VolumeEntry>& volumes)
{
	Count("ListVolumes");
	volumes.clear();
	for (const ScriptedVolume& volume : fVolumes)
		volumes.push_back(volume.entry);
	return B_OK;
}

status_t CScriptedSystemSource::GetVolume(device_id device, VolumeEntry& volume)
{
	Count("GetVolume");
	for (const ScriptedVolume& candidate : fVolumes) {
		if (candidate.entry.device == device) {
			volume = candidate.entry;
			return B_OK;
		}
	}
	return B_DEV_BAD_DRIVE_NUM;
}

// Looked up afresh, so a volume removed after ListVolumes fails here with the same error as in
// GetVolume.
status_t CScriptedSystemSource::GetVolumeSpace(device_id device, VolumeSpace& space)
{
	Count("GetVolumeSpace");
	for (const ScriptedVolume& candidate : fVolumes) {
		if (candidate.entry.device == device) {
			space = candidate.space;
			return B_OK;
		}
	}
	return B_DEV_BAD_DRIVE_NUM;
}

// The reference holds only until the list of disks changes, so a test should fill in the record
// before adding another.
disk_info& CScriptedSystemSource::AddDisk(const char* name)
{
	disk_info& disk = disks.emplace_back();
	disk = disk_info();
	copy_text(disk.name, name);
	return disk;
}

network_info& CScriptedSystemSource::AddInterface(const char* name)
{
	network_info& info = interfaces.emplace_back();
	info = network_info();
	copy_text(info.name, name);
	return info;
}

// Removes all disks of that name; names aren't kept unique when added.
void CScriptedSystemSource::RemoveDisk(const char* name)
{
	std::erase_if(disks, [name](const disk_info& disk) { return strcmp(disk.name, name) == 0; });
}

void CScriptedSystemSource::RemoveInterface(const char* name)
{
	std::erase_if(
		interfaces, [name](const network_info& info) { return strcmp(info.name, name) == 0; });
}

// A path already present gives back its existing group, with usage and pressure as they were.
ScriptedGroup& CScriptedSystemSource::AddGroup(const char* path)
{
	return groups[path];
}

// Groups below this path stay, and ListGroups still shows the removed one as their parent.
void CScriptedSystemSource::RemoveGroup(const char* path)
{
	groups.erase(path);
}

// Not counted and without a hook. Time stands still until the test moves now forward.
bigtime_t CScriptedSystemSource::SystemTime()
{
	return now;
}

status_t CScriptedSystemSource::GetSystemLoad(system_load_info& info)
{
	Count("GetSystemLoad");
	if (loadStatus != B_OK)
		return loadStatus;
	info = load;
	return B_OK;
}

status_t CScriptedSystemSource::GetPressure(pressure_resource resource, pressure_info& info)
{
	Count("GetPressure");
	auto found = pressure.find(resource);
	if (found == pressure.end())
		return B_NOT_SUPPORTED;
	info = found->second;
	return B_OK;
}

status_t CScriptedSystemSource::ListDisks(std::vector<disk_info>& list)
{
	Count("ListDisks");
	if (disksStatus != B_OK)
		return disksStatus;
	list = disks;
	return B_OK;
}

status_t CScriptedSystemSource::ListNetworkInterfaces(std::vector<network_info>& list)
{
	Count("ListNetworkInterfaces");
	if (interfacesStatus != B_OK)
		return interfacesStatus;
	list = interfaces;
	return B_OK;
}

// The groups whose path is `parent`'s and one more name; a group whose
// parent was never added still shows through it.
status_t CScriptedSystemSource::ListGroups(const char* parent, std::vector<group_info>& list)
{
	Count("ListGroups");
	list.clear();
	if (listGroupsStatus != B_OK)
		return listGroupsStatus;
	// The closing slash keeps "/ab" from passing as a child of "/a". The root is already a slash,
	// and adding one would give "//", which matches nothing.
	std::string prefix = strcmp(parent, "/") == 0 ? "/" : std::string(parent) + "/";
	// A parent exists if it was added or if some group lies below it; the root exists even with no
	// groups.
	if (prefix != "/" && groups.count(parent) == 0) {
		bool below = std::any_of(groups.begin(), groups.end(),
			[&](const auto& group) { return group.first.compare(0, prefix.size(), prefix) == 0; });
		if (!below)
			return B_ENTRY_NOT_FOUND;
	}
	std::set<std::string> names;
	for (const auto& [path, group] : groups) {
		// Cuts out the one name after the prefix. Under "/a", both "/a/b" and "/a/b/c" give "b",
		// which the set keeps once. With no further slash the length is huge, and substr stops at
		// the end of the path.
		if (path.compare(0, prefix.size(), prefix) == 0 && path.size() > prefix.size())
			names.insert(path.substr(prefix.size(), path.find('/', prefix.size()) - prefix.size()));
	}
	for (const std::string& name : names) {
		group_info& info = list.emplace_back();
		copy_text(info.path, (prefix + name).c_str());
		copy_text(info.name, name.c_str());
	}
	return B_OK;
}

status_t CScriptedSystemSource::GetGroupUsage(const char* path, group_usage_info& info)
{
	Count("GetGroupUsage");
	auto found = groups.find(path);
	if (found == groups.end())
		return B_ENTRY_NOT_FOUND;
	if (found->second.status != B_OK)
		return found->second.status;
	info = found->second.usage;
	return B_OK;
}

// The group's own status is not consulted, so pressure can still be read while GetGroupUsage is
// made to fail.
status_t CScriptedSystemSource::GetGroupPressure(
	const char* path, pressure_resource resource, pressure_info& info)
{
	Count("GetGroupPressure");
	auto found = groups.find(path);
	if (found == groups.end())
		return B_ENTRY_NOT_FOUND;
	auto pressure = found->second.pressure.find(resource);
	if (pressure == found->second.pressure.end())
		return B_NOT_SUPPORTED;
	info = pressure->second;
	return B_OK;
}

// fSource is declared first and so exists before it is installed; set_system_source hands back the
// source it replaces.
CScopedScriptedSource::CScopedScriptedSource() :
	fSource(std::make_shared<CScriptedSystemSource>()),
	fPrevious(set_system_source(fSource))
{
}

// Nested scopes must end in reverse order, as locals do, or an inner source would be put back.
CScopedScriptedSource::~CScopedScriptedSource()
{
	set_system_source(fPrevious);
}

} // namespace vantora::test
