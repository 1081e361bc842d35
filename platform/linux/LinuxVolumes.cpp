#include "LinuxVolumes.h"

#include <utility>

namespace vantora {

// Placeholder until the mount table reader lands: every query fails cleanly.
CLinuxVolumes::CLinuxVolumes(std::string root) :
	fRoot(std::move(root))
{
}

CLinuxVolumes::~CLinuxVolumes() = default;

status_t CLinuxVolumes::List(std::vector<VolumeEntry>&)
{
	return B_NOT_SUPPORTED;
}

status_t CLinuxVolumes::Get(device_id, VolumeEntry&)
{
	return B_NOT_SUPPORTED;
}

status_t CLinuxVolumes::Space(device_id, VolumeSpace&)
{
	return B_NOT_SUPPORTED;
}

} // namespace vantora
