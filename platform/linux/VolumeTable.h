// The volumes of a mount table: one per device, each with its id, name and
// whether it is persistent. A volume is persistent when it has blocks and
// its type needs a block device with a source under /dev/, or it is a zfs
// dataset (so proc, tmpfs, overlay, network and FUSE filesystems are not,
// and statvfs never touches those, where it could mount or hang).
#ifndef VANTORA_LINUX_VOLUME_TABLE_H
#define VANTORA_LINUX_VOLUME_TABLE_H

#include "platform/linux/MountFilesystemTypes.h"
#include "platform/linux/MountInfo.h"
#include "platform/linux/VolumeDeviceIds.h"
#include "platform/linux/VolumeProbe.h"

#include <string>
#include <vector>

namespace vantora {

struct VolumeRecord {
	device_id device = -1;
	std::string name;
	std::string mountPoint; // as the mount table gives it
	std::string probePath; // the mount point under the root directory
	bool reachable = true; // false when later mounts hide every mount of it
	bool persistent = false;
	bool readOnly = false;
};

// Several mounts of one device (bind mounts) give one volume, seen through
// the mount of the filesystem's root "/", else the shortest mount point,
// and never through a mount that a later one hides, since statvfs of that
// path would describe the other filesystem. Volumes come in the order their
// devices first appear.
std::vector<VolumeRecord> build_volume_table(const std::vector<MountEntry>& mounts,
	const CFilesystemTypes& types, IVolumeProbe& probe, CVolumeDeviceIds& ids,
	const std::string& root);

// `path` joined under `root`; "/" leaves it as it is.
std::string path_under_root(const std::string& root, const std::string& path);

} // namespace vantora

#endif
