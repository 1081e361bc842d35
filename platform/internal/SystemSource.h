// The one door through which every kernel and volume query of the kits
// passes. The Linux source reads the running system under a root directory;
// tests install a scripted one to replay cases a live machine will not show
// on demand. The kits turn the facts given here into their records; the
// walks' cookies live in the kits, not here.
#ifndef VANTORA_SYSTEM_SOURCE_H
#define VANTORA_SYSTEM_SOURCE_H

#include <OS.h>
#include <StorageDefs.h>
#include <SupportDefs.h>

#include <memory>
#include <string>
#include <vector>

namespace vantora {

struct VolumeEntry {
	device_id device = -1;
	char name[B_FILE_NAME_LENGTH] = {};
	char mountPoint[B_PATH_NAME_LENGTH] = {};
	bool persistent = false;
	bool readOnly = false;
};

struct VolumeSpace {
	off_t capacity = 0; // bytes
	off_t freeBytes = 0; // bytes
};

class ISystemSource {
public:
	virtual ~ISystemSource() = default;

	virtual status_t GetSystemInfo(system_info& info) = 0;

	// Every team id, ascending.
	virtual status_t ListTeams(std::vector<team_id>& teams) = 0;
	// B_BAD_TEAM_ID when the team does not (or no longer) exist.
	virtual status_t GetTeamInfo(team_id team, team_info& info) = 0;
	// The record without its image and area counts (-1), which cost a read
	// of the team's mappings.
	virtual status_t GetTeamInfoWithoutCounts(team_id team, team_info& info) = 0;
	virtual status_t GetTeamUsage(team_id team, team_usage_info& info) = 0;
	// B_BAD_TEAM_ID when the team does not (or no longer) exist.
	virtual status_t GetTeamMemory(team_id team, team_memory_info& info) = 0;
	// B_BAD_TEAM_ID when the team does not (or no longer) exist.
	virtual status_t GetTeamThreadCount(team_id team, int32& count) = 0;
	virtual status_t GetTeamState(team_id team, team_state& state) = 0;
	virtual status_t GetTeamDescriptors(team_id team, team_descriptor_info& info) = 0;
	// From the record the team's usage reads; failures as for GetTeamInfo.
	virtual status_t GetTeamParent(team_id team, team_id& parent) = 0;

	// Acting on processes, only where the system read is the running one
	// (B_NOT_ALLOWED for a recorded or scripted tree, whose ids are no live
	// process's). A signal to any thread of a team is the team's.
	virtual status_t SendSignal(thread_id thread, int signal) = 0;
	// On thread_info's scale.
	virtual status_t SetThreadPriority(thread_id thread, int32 priority) = 0;

	// The team's thread ids, ascending; B_BAD_TEAM_ID for an unknown team.
	virtual status_t ListThreads(team_id team, std::vector<thread_id>& threads) = 0;
	// `team` is the thread's team when the caller knows it, else -1.
	// B_BAD_THREAD_ID when the thread does not (or no longer) exist.
	virtual status_t GetThreadInfo(team_id team, thread_id thread, thread_info& info) = 0;
	// The thread's user and kernel time together, in microseconds; `team`
	// and the failures as for GetThreadInfo.
	virtual status_t GetThreadCPUTime(team_id team, thread_id thread, bigtime_t& cpuTime) = 0;

	// A team's areas and images in the kernel's order. B_BAD_TEAM_ID for an
	// unknown team, B_PERMISSION_DENIED when they may not be read.
	virtual status_t ListAreas(team_id team, std::vector<area_info>& areas) = 0;
	virtual status_t ListImages(team_id team, std::vector<image_info>& images) = 0;
	virtual status_t GetTeamAppImage(team_id team, image_info& image) = 0;

	// Mounted volumes in mount order; one entry per device.
	virtual status_t ListVolumes(std::vector<VolumeEntry>& volumes) = 0;
	// B_DEV_BAD_DRIVE_NUM when no mounted volume has that device id.
	virtual status_t GetVolume(device_id device, VolumeEntry& volume) = 0;
	virtual status_t GetVolumeSpace(device_id device, VolumeSpace& space) = 0;

	// The monotonic clock, in microseconds.
	virtual bigtime_t SystemTime() = 0;
	virtual status_t GetSystemLoad(system_load_info& info) = 0;
	// B_NOT_SUPPORTED where the kernel keeps no pressure accounting for the
	// resource.
	virtual status_t GetPressure(pressure_resource resource, pressure_info& info) = 0;
	// Whole disks and network interfaces, in the kernel's order.
	virtual status_t ListDisks(std::vector<disk_info>& disks) = 0;
	virtual status_t ListNetworkInterfaces(std::vector<network_info>& interfaces) = 0;
	// The groups directly below `parent`, by name; the statuses are
	// get_next_group_info's.
	virtual status_t ListGroups(const char* parent, std::vector<group_info>& groups) = 0;
	virtual status_t GetGroupUsage(const char* path, group_usage_info& info) = 0;
	virtual status_t GetGroupPressure(
		const char* path, pressure_resource resource, pressure_info& info)
		= 0;
	// The unified tree's group the team is in; the statuses are
	// get_team_group's.
	virtual status_t GetTeamGroup(team_id team, std::string& path) = 0;
};

// The source every kit query uses. Until one is installed, the Linux source
// under VANTORA_SYSROOT (default "/") is made on first use.
ISystemSource& system_source();
// Which Linux source the default is and why it was chosen, for --version.
std::string system_source_description();
// Installs a source (null: back to the default) and returns the previous
// one, so that a test can restore it.
std::shared_ptr<ISystemSource> set_system_source(std::shared_ptr<ISystemSource> source);

// A host that samples in ticks opens each one here. Within a tick every
// value is meant to describe the system at that tick, so repeated queries
// of one team may be answered from what the tick has already read; until
// the first tick, and after end_sampling_ticks, every query reads afresh.
void begin_sampling_tick();
void end_sampling_ticks();
// The open tick's number, new for each tick; 0 when none is open.
uint64 sampling_tick();

} // namespace vantora

#endif
