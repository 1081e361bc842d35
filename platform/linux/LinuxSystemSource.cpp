#include "LinuxSystemSource.h"

#include "LinuxVolumes.h"

#include <utility>

namespace vantora {

// Placeholder until the /proc readers land: every query fails cleanly.
CLinuxSystemSource::CLinuxSystemSource(std::string root) :
	fRoot(std::move(root)),
	fVolumes(std::make_unique<CLinuxVolumes>(fRoot))
{
}

CLinuxSystemSource::~CLinuxSystemSource() = default;

status_t CLinuxSystemSource::GetSystemInfo(system_info&)
{
	return B_NOT_SUPPORTED;
}
status_t CLinuxSystemSource::ListTeams(std::vector<team_id>&)
{
	return B_NOT_SUPPORTED;
}
status_t CLinuxSystemSource::GetTeamInfo(team_id, team_info&)
{
	return B_NOT_SUPPORTED;
}
status_t CLinuxSystemSource::GetTeamUsage(team_id, team_usage_info&)
{
	return B_NOT_SUPPORTED;
}
status_t CLinuxSystemSource::ListThreads(team_id, std::vector<thread_id>&)
{
	return B_NOT_SUPPORTED;
}
status_t CLinuxSystemSource::GetThreadInfo(team_id, thread_id, thread_info&)
{
	return B_NOT_SUPPORTED;
}
status_t CLinuxSystemSource::ListAreas(team_id, std::vector<area_info>&)
{
	return B_NOT_SUPPORTED;
}
status_t CLinuxSystemSource::ListImages(team_id, std::vector<image_info>&)
{
	return B_NOT_SUPPORTED;
}

status_t CLinuxSystemSource::ListVolumes(std::vector<VolumeEntry>& volumes)
{
	return fVolumes->List(volumes);
}

status_t CLinuxSystemSource::GetVolume(device_id device, VolumeEntry& volume)
{
	return fVolumes->Get(device, volume);
}

status_t CLinuxSystemSource::GetVolumeSpace(device_id device, VolumeSpace& space)
{
	return fVolumes->Space(device, space);
}

} // namespace vantora
