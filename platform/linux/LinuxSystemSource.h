// The running Linux system, read from /proc, /sys, the mount table and
// statvfs under a root directory.
#ifndef VANTORA_LINUX_SYSTEM_SOURCE_H
#define VANTORA_LINUX_SYSTEM_SOURCE_H

#include <SystemSource.h>

#include <memory>
#include <string>

namespace vantora {

class CLinuxVolumes;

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
	std::string fRoot;
	std::unique_ptr<CLinuxVolumes> fVolumes;
};

} // namespace vantora

#endif
