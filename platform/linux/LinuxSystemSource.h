// The running Linux system, read from /proc, /sys, the mount table and
// statvfs under a root directory. No query keeps a handle open once it
// returns; outside sampling ticks every query reads afresh, and within one
// a team's stat and mapping counts are read once.
#ifndef VANTORA_LINUX_SYSTEM_SOURCE_H
#define VANTORA_LINUX_SYSTEM_SOURCE_H

#include "ThreadTeams.h"

#include "../kernel/TickMemo.h"

#include <SystemSource.h>

#include <memory>
#include <string>

namespace vantora {

class CDirectoryHandle;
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
	status_t GetTeamUsage(team_id team, team_usage_info& info) override;
	status_t ListThreads(team_id team, std::vector<thread_id>& threads) override;
	status_t GetThreadInfo(team_id team, thread_id thread, thread_info& info) override;
	status_t ListAreas(team_id team, std::vector<area_info>& areas) override;
	status_t ListImages(team_id team, std::vector<image_info>& images) override;
	status_t ListVolumes(std::vector<VolumeEntry>& volumes) override;
	status_t GetVolume(device_id device, VolumeEntry& volume) override;
	status_t GetVolumeSpace(device_id device, VolumeSpace& space) override;

private:
	// Opens the team's /proc directory and reads its stat through it, so
	// that whatever else is read through `directory` is the same process.
	// B_BAD_TEAM_ID for an id that is no process (gone, never was, or a
	// thread that is not its group's leader).
	status_t OpenTeam(
		team_id team, CDirectoryHandle& directory, std::string& statText, TaskStat& stat);
	// The team's stat read through `directory` (AT_FDCWD: `path` is whole),
	// or the one the open tick read.
	status_t ReadTeamStat(
		team_id team, int directory, const char* path, std::string& statText, TaskStat& stat);
	struct MappingCounts {
		int32 areas = 0;
		int32 images = 0;
	};
	// The counts a read of maps or smaps gave (none when it failed),
	// remembered for the tick.
	MappingCounts CountMappings(
		team_id team, status_t status, const std::vector<MapEntry>& entries);
	// The team's maps or smaps (`file`, parsed by `parse`), read through
	// `directory`, which stays open for the caller's further reads; inside a
	// tick its counts are remembered. The entries' paths point into `text`,
	// which the caller keeps for as long as it uses them.
	status_t ReadTeamMappings(team_id team, const char* file,
		status_t (*parse)(std::string_view, std::vector<MapEntry>&), CDirectoryHandle& directory,
		std::string& text, std::vector<MapEntry>& entries);

	std::string fRoot;
	std::string fProc; // fRoot's /proc
	std::unique_ptr<CLinuxVolumes> fVolumes;

	CTickMemo<std::string> fTeamStats; // each team's stat text
	CTickMemo<MappingCounts> fTeamCounts;
	CThreadTeams fThreadTeams;
};

} // namespace vantora

#endif
