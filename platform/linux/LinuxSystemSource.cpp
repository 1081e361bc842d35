#include "LinuxSystemSource.h"

#include <utility>

namespace vantora {

// Placeholder until the /proc readers land: every query fails cleanly.
CLinuxSystemSource::CLinuxSystemSource(std::string root) :
	fRoot(std::move(root))
{
}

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
status_t CLinuxSystemSource::ListVolumes(std::vector<VolumeEntry>&)
{
	return B_NOT_SUPPORTED;
}
status_t CLinuxSystemSource::GetVolume(device_id, VolumeEntry&)
{
	return B_NOT_SUPPORTED;
}
status_t CLinuxSystemSource::GetVolumeSpace(device_id, VolumeSpace&)
{
	return B_NOT_SUPPORTED;
}

} // namespace vantora
