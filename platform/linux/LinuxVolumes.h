// The volumes of a Linux system: the mount table, /proc/filesystems,
// filesystem labels and statvfs, all under a root directory. The table is
// built again only when the mount table changed, so that the many small
// queries of a roster walk cost a poll each; sizes are asked afresh every
// time.
#ifndef VANTORA_LINUX_VOLUMES_H
#define VANTORA_LINUX_VOLUMES_H

#include "platform/linux/MountTableFile.h"
#include "platform/linux/VolumeDeviceIds.h"
#include "platform/linux/VolumeProbe.h"
#include "platform/linux/VolumeTable.h"

#include "platform/internal/SystemSource.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vantora {

class CLinuxVolumes {
public:
	explicit CLinuxVolumes(std::string root);
	CLinuxVolumes(std::string root, std::unique_ptr<IVolumeProbe> probe);
	~CLinuxVolumes();

	// B_BAD_DATA when the mount table or /proc/filesystems is malformed.
	status_t List(std::vector<VolumeEntry>& volumes);
	// B_DEV_BAD_DRIVE_NUM when no mounted volume has that id.
	status_t Get(device_id device, VolumeEntry& volume);
	// B_ENTRY_NOT_FOUND for a volume that later mounts hide, B_BAD_DATA for
	// a size past 2^63 bytes.
	status_t Space(device_id device, VolumeSpace& space);

private:
	status_t Refresh();
	const VolumeRecord* Find(device_id device) const;

	std::string fRoot;
	std::unique_ptr<IVolumeProbe> fProbe;
	std::mutex fLock;
	CMountTableFile fMountTable;
	CVolumeDeviceIds fIds;
	std::vector<VolumeRecord> fVolumes;
};

} // namespace vantora

#endif
