// The mount table as /proc/self/mountinfo prints it (proc_pid_mountinfo(5)),
// one mount a line, optional fields up to the lone "-":
//   36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue
#ifndef VANTORA_LINUX_MOUNT_INFO_H
#define VANTORA_LINUX_MOUNT_INFO_H

#include <SupportDefs.h>

#include <compare>
#include <string>
#include <string_view>
#include <vector>

namespace vantora {

struct DeviceNumber {
	uint32 major = 0;
	uint32 minor = 0;

	auto operator<=>(const DeviceNumber&) const = default;
};

struct MountEntry {
	uint32 mountId = 0;
	uint32 parentId = 0;
	DeviceNumber device;
	std::string root; // the directory of the filesystem seen here: "/" unless a bind mount
	std::string mountPoint;
	std::string options; // per-mount options, "rw,relatime"
	std::string fsType;
	std::string source;
};

// B_BAD_DATA when any line is malformed; `mounts` is then empty. Text
// fields come back unescaped.
status_t parse_mountinfo(std::string_view text, std::vector<MountEntry>& mounts);

// Undoes the kernel's octal escapes ("\040" for a space, "\134" for a
// backslash); anything else, a NUL escape included, stays as written.
std::string unescape_mount_field(std::string_view field);

} // namespace vantora

#endif
