// The running Linux system, read from /proc, /sys, the mount table and
// statvfs under a root directory. Outside sampling ticks every query reads
// afresh and keeps nothing open; within one a team's stat and mapping
// counts are read once, and the descriptors of what ticks read again are
// kept for the next tick.
#ifndef VANTORA_LINUX_SYSTEM_SOURCE_H
#define VANTORA_LINUX_SYSTEM_SOURCE_H

#include "platform/linux/KeptFiles.h"
#include "platform/linux/ThreadTeams.h"

#include "platform/internal/TickMemo.h"

#include "platform/internal/SystemSource.h"

#include <memory>
#include <mutex>
#include <string>

namespace vantora {

class CKeptSystemFile;
class CLinuxGroups;
class CLinuxVolumes;
struct MapEntry;
struct TaskStat;

class CLinuxSystemSource : public ISystemSource {
public:
	explicit CLinuxSystemSource(std::string root);
	~CLinuxSystemSource() override;

	status_t GetSystemInfo(system_info& info) override;
	status_t ListTeams(std::vector<team_id>& teams) override;
	status_t GetTeamInfo(team_id team, team_info& info) override;
	status_t GetTeamInfoWithoutCounts(team_id team, team_info& info) override;
	status_t GetTeamUsage(team_id team, team_usage_info& info) override;
	status_t GetTeamMemory(team_id team, team_memory_info& info) override;
	status_t GetTeamThreadCount(team_id team, int32& count) override;
	status_t GetTeamState(team_id team, team_state& state) override;
	status_t GetTeamDescriptors(team_id team, team_descriptor_info& info) override;
	status_t GetTeamParent(team_id team, team_id& parent) override;
	status_t SendSignal(thread_id thread, int signal) override;
	status_t SetThreadPriority(thread_id thread, int32 priority) override;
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
	status_t ListDisks(std::vector<disk_info>& disks) override;
	status_t ListNetworkInterfaces(std::vector<network_info>& interfaces) override;
	status_t ListGroups(const char* parent, std::vector<group_info>& groups) override;
	status_t GetGroupUsage(const char* path, group_usage_info& info) override;
	status_t GetGroupPressure(
		const char* path, pressure_resource resource, pressure_info& info) override;
	status_t GetTeamGroup(team_id team, std::string& path) override;

	// How many descriptors are kept for the next tick, and how many may be.
	size_t KeptDescriptors() { return fKept->KeptCount(); }
	size_t KeptDescriptorCap() { return fKept->Cap(); }

private:
	static constexpr size_t kTeamPathSize = 64;
	// "ID/file" relative to fProcDirectory; false for an id that names no
	// process, or with no /proc to read.
	bool TeamPath(char (&path)[kTeamPathSize], int32 id, const char* file) const;
	// The team's stat through `files`, or the one the open tick read. The
	// query's other files are opened before it, so that they are of the
	// process it describes. B_BAD_TEAM_ID for an id that is no process (gone,
	// never was, or a thread that is not its group's leader).
	status_t ReadTeamStat(
		team_id team, CProcessFiles& files, std::string& statText, TaskStat& stat);
	// The same for a query that needs the stat alone, through the team's
	// kept files; `stat` points into `statText`.
	status_t ReadTeamStatAlone(team_id team, std::string& statText, TaskStat& stat);
	// Whether the ids read are the caller's live processes: the kernel's
	// own /proc at the root.
	bool ActsOnProcesses() const;
	// The open tick has listed the teams, and `team` among them.
	bool TickListed(team_id team);
	struct MappingCounts {
		int32 areas = 0;
		int32 images = 0;
	};
	// The counts a read of maps gave (none when it failed), remembered for
	// the tick.
	MappingCounts CountMappings(
		team_id team, status_t status, const std::vector<MapEntry>& entries);
	// The record; its counts only when `counts` asks for them.
	status_t ReadTeamInfo(team_id team, CProcessFiles& files, team_info& info, bool counts);
	// The team's maps or smaps (`file`, parsed by `parse`) into `text`;
	// the application's path too when `executable` is given.
	status_t ReadTeamMappings(team_id team, ProcFile file,
		status_t (*parse)(std::string_view, std::vector<MapEntry>&), std::string& text,
		std::vector<MapEntry>& entries, std::string* executable);
	status_t ReadThreadInfo(
		team_id team, thread_id thread, team_id seenIn, CProcessFiles& files, thread_info& info);
	// Whether this /proc shows every task of the machine, which loadavg
	// counts: not in a PID namespace of its own, nor where hidepid hides
	// others' processes.
	bool ShowsEveryTask();
	// The threads of the teams this /proc shows.
	uint64 ShownThreads(const std::vector<team_id>& teams);
	// The thread's files under `team`'s task/, or its own when that is -1.
	status_t ReadThreadCPUTime(
		team_id team, thread_id thread, CProcessFiles& files, bigtime_t& cpuTime);
	// `read` with the team the thread was last seen in, and once more
	// without it when the thread is no longer there.
	template <typename Read>
	status_t WithThreadFiles(team_id team, thread_id thread, Read read);

	std::string fRoot;
	std::string fProc; // fRoot's /proc
	int fProcDirectory = -1; // fProc, which the paths of teams' files are relative to
	bool fKernelProc = false; // the kernel's own, not a recorded tree
	std::once_flag fViewJudged;
	bool fWholeView = true;
	std::unique_ptr<CKeptFiles> fKept;
	std::unique_ptr<CLinuxVolumes> fVolumes;
	std::unique_ptr<CLinuxGroups> fGroups;
	std::unique_ptr<CKeptSystemFile> fLoadAvg;
	std::unique_ptr<CKeptSystemFile> fDiskStats;
	std::unique_ptr<CKeptSystemFile> fNetDev;
	std::unique_ptr<CKeptSystemFile> fPressure[B_PRESSURE_IRQ + 1];

	// The tick's listing of /proc: the snapshot counts the teams in it, and a
	// walk of the teams in the same tick walks what was counted.
	CTickMemo<std::vector<team_id>> fTeamListing;
	CTickMemo<std::string> fTeamStats; // each team's stat text
	CTickMemo<MappingCounts> fTeamCounts;
	// The maps a team record of the open tick read last, or its refusal,
	// for the image walk that names the team next when its node is made;
	// guarded by the kept files' lock.
	struct LastMaps {
		team_id team = -1;
		uint64 tick = 0;
		status_t status = B_OK;
		std::string text;
	} fLastMaps;
	CThreadTeams fThreadTeams;
};

} // namespace vantora

#endif
