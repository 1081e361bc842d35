// Device ids for volumes: 32-bit and never negative, since a negative id
// reads as an error. A device's id is its st_dev (linux/kdev_t.h
// new_encode_dev, as glibc's makedev) whenever that fits; a device whose
// encoding does not (a minor of 2^19 or more) gets one from a small table
// instead, and keeps it for as long as it stays mounted.
#ifndef VANTORA_LINUX_VOLUME_DEVICE_IDS_H
#define VANTORA_LINUX_VOLUME_DEVICE_IDS_H

#include "platform/linux/MountInfo.h"

#include <map>
#include <vector>

namespace vantora {

uint64 encode_device_number(DeviceNumber device);

class CVolumeDeviceIds {
public:
	// The ids of the devices mounted now, in their order. Table entries of
	// devices no longer mounted are forgotten.
	std::vector<device_id> Assign(const std::vector<DeviceNumber>& mounted);

private:
	std::map<DeviceNumber, device_id> fTable;
};

} // namespace vantora

#endif
