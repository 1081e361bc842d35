// A system filled in memory, for the cases no live machine shows on demand:
// teams that end between two queries, areas past 4 GiB, failing queries.
#ifndef VANTORA_TESTS_SCRIPTED_SYSTEM_SOURCE_H
#define VANTORA_TESTS_SCRIPTED_SYSTEM_SOURCE_H

#include "platform/internal/SystemSource.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vantora::test {

struct ScriptedTeam {
	team_info info{};
	team_usage_info usage{};
	std::vector<thread_info> threads;
	std::vector<area_info> areas;
	std::vector<image_info> images;
	uint64 residentBytes = 0; // what GetTeamMemory answers
	team_state state = B_TEAM_SLEEPING;
	team_descriptor_info descriptors{3, 1024};
	status_t memoryStatus = B_OK; // what GetTeamMemory answers instead, if not B_OK
	status_t areasStatus = B_OK; // what ListAreas answers instead, if not B_OK
	status_t imagesStatus = B_OK; // likewise for ListImages
	std::string group = "/"; // what GetTeamGroup answers
	status_t groupStatus = B_OK; // what it answers instead, if not B_OK
};

struct ScriptedVolume {
	VolumeEntry entry;
	VolumeSpace space;
};

struct ScriptedGroup {
	group_usage_info usage{};
	status_t status = B_OK; // what GetGroupUsage answers instead, if not B_OK
	std::map<pressure_resource, pressure_info> pressure; // a resource missing has none
};

class CScriptedSystemSource : public ISystemSource {
public:
	CScriptedSystemSource();

	// Building the scripted system.
	system_info& System() { return fSystem; }
	void SetCPUs(const std::vector<bigtime_t>& activeTimes);
	ScriptedTeam& AddTeam(team_id team, const char* args = "");
	thread_info& AddThread(team_id team, thread_id thread, const char* name, bigtime_t userTime = 0,
		bigtime_t kernelTime = 0);
	area_info& AddArea(team_id team, uint64 ramSize, const char* name = "area");
	image_info& AddImage(team_id team, image_type type, const char* path);
	ScriptedVolume& AddVolume(device_id device, const char* name, off_t capacity, off_t freeBytes,
		bool persistent = true, const char* mountPoint = "");
	void RemoveTeam(team_id team);
	void RemoveThread(thread_id thread);
	void RemoveVolume(device_id device);
	ScriptedTeam* Team(team_id team);
	disk_info& AddDisk(const char* name);
	network_info& AddInterface(const char* name);
	void RemoveDisk(const char* name);
	void RemoveInterface(const char* name);
	// `path` from the root group ("/a/b"); its parents need not be added.
	ScriptedGroup& AddGroup(const char* path);
	void RemoveGroup(const char* path);

	// The machine's totals: what the queries of load, pressure, disks,
	// interfaces and groups answer. A resource missing from `pressure` has
	// no accounting.
	bigtime_t now = 0;
	system_load_info load{};
	std::map<pressure_resource, pressure_info> pressure;
	std::vector<disk_info> disks;
	std::vector<network_info> interfaces;
	std::map<std::string, ScriptedGroup> groups;

	// Failing on demand: a non-B_OK status makes that query answer it.
	status_t systemStatus = B_OK;
	status_t listTeamsStatus = B_OK;
	status_t loadStatus = B_OK;
	status_t disksStatus = B_OK;
	status_t interfacesStatus = B_OK;
	status_t listGroupsStatus = B_OK;
	// What the actions answer, and the signals they sent (nothing is sent
	// to a live process); a priority set is the scripted thread's.
	status_t actionStatus = B_OK;
	std::vector<std::pair<thread_id, int>> signalsSent;
	// Called before each team or thread query; a test may remove the team
	// or thread here to play one that ends mid-walk.
	std::function<void(team_id)> beforeTeamQuery;
	std::function<void(thread_id)> beforeThreadQuery;

	// Called with each query's name as it runs; a test may throw
	// std::bad_alloc here to play memory running short inside a walk.
	std::function<void(const char* query)> onQuery;

	// How often each query ran, for tests of what a walk costs; counted
	// under a lock, since a server's tick and its requests query at once.
	std::map<std::string, int> calls;

	status_t GetSystemInfo(system_info& info) override;
	status_t ListTeams(std::vector<team_id>& teams) override;
	status_t GetTeamInfo(team_id team, team_info& info) override;
	status_t GetTeamInfoWithoutCounts(team_id team, team_info& info) override;
	status_t GetTeamUsage(team_id team, team_usage_info& info) override;
	status_t GetTeamMemory(team_id team, team_memory_info& info) override;
	status_t GetTeamThreadCount(team_id team, int32& count) override;
	status_t GetTeamState(team_id team, team_state& state) override;
	status_t GetTeamParent(team_id team, team_id& parent) override;
	status_t SendSignal(thread_id thread, int signal) override;
	status_t SetThreadPriority(thread_id thread, int32 priority) override;
	status_t GetTeamDescriptors(team_id team, team_descriptor_info& info) override;
	status_t ListThreads(team_id team, std::vector<thread_id>& threads) override;
	status_t GetThreadInfo(team_id team, thread_id thread, thread_info& info) override;
	status_t GetThreadCPUTime(team_id team, thread_id thread, bigtime_t& cpuTime) override;
	status_t ListAreas(team_id team, std::vector<area_info>& areas) override;
	status_t ListImages(team_id team, std::vector<image_info>& images) override;
	status_t GetTeamAppImage(team_id team, image_info& image) override;
	status_t ListVolumes(std::vector<VolumeEntry>& volumes) override;
	status_t GetVolume(device_id device, VolumeEntry& volume) override;
	status_t GetVolumeSpace(device_id device, VolumeSpace& space) override;
	bigtime_t SystemTime() override;
	status_t GetSystemLoad(system_load_info& info) override;
	status_t GetPressure(pressure_resource resource, pressure_info& info) override;
	status_t ListDisks(std::vector<disk_info>& list) override;
	status_t ListNetworkInterfaces(std::vector<network_info>& list) override;
	status_t ListGroups(const char* parent, std::vector<group_info>& list) override;
	status_t GetGroupUsage(const char* path, group_usage_info& info) override;
	status_t GetGroupPressure(
		const char* path, pressure_resource resource, pressure_info& info) override;
	status_t GetTeamGroup(team_id team, std::string& path) override;

private:
	void Count(const char* query);
	status_t FindThread(team_id team, thread_id thread, thread_info& info);

	std::mutex fCallsLock;
	system_info fSystem{};
	std::map<team_id, ScriptedTeam> fTeams;
	std::vector<ScriptedVolume> fVolumes;
};

// Installs a scripted source for the life of the object (a test's scope)
// and puts the previous one back afterwards.
class CScopedScriptedSource {
public:
	CScopedScriptedSource();
	~CScopedScriptedSource();
	CScriptedSystemSource& operator*() { return *fSource; }
	CScriptedSystemSource* operator->() { return fSource.get(); }

private:
	std::shared_ptr<CScriptedSystemSource> fSource;
	std::shared_ptr<ISystemSource> fPrevious;
};

} // namespace vantora::test

#endif
