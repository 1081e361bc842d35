// The persistent volumes of a Linux system: the mount table, filesystem
// labels and statvfs under a root directory.
#ifndef VANTORA_LINUX_VOLUMES_H
#define VANTORA_LINUX_VOLUMES_H

#include <SystemSource.h>

#include <string>

namespace vantora {

class CLinuxVolumes {
public:
	explicit CLinuxVolumes(std::string root);
	~CLinuxVolumes();

	status_t List(std::vector<VolumeEntry>& volumes);
	status_t Get(device_id device, VolumeEntry& volume);
	status_t Space(device_id device, VolumeSpace& space);

private:
	std::string fRoot;
};

} // namespace vantora

#endif
