// The filesystem types the kernel knows, from /proc/filesystems
// (proc_filesystems(5)): "nodev" marks those that need no block device.
//   nodev	tmpfs
//   	ext4
#ifndef VANTORA_LINUX_MOUNT_FILESYSTEM_TYPES_H
#define VANTORA_LINUX_MOUNT_FILESYSTEM_TYPES_H

#include <SupportDefs.h>

#include <set>
#include <string>
#include <string_view>

namespace vantora {

class CFilesystemTypes {
public:
	// B_BAD_DATA for a malformed line; the types known before are dropped.
	status_t Parse(std::string_view text);

	// True for a type registered without "nodev". A FUSE subtype such as
	// "fuse.sshfs" is judged by its base type; an unknown type needs none.
	bool NeedsDevice(std::string_view fsType) const;

private:
	std::set<std::string, std::less<>> fDeviceTypes;
};

} // namespace vantora

#endif
