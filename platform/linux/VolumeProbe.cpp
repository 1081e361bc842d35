/*
 * Asks the kernel about a mounted filesystem by path, each call on its own; Stats leaves its
 * result untouched on failure, and Label turns a failure into an empty string.
 */
#include "platform/linux/VolumeProbe.h"

#include "platform/linux/ProcFiles.h"

#include <Errors.h>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vantora {

status_t CLinuxVolumeProbe::Stats(const std::string& path, VolumeStats& stats)
{
	struct statvfs buffer;
	if (statvfs(path.c_str(), &buffer) != 0)
		return status_from_errno(errno);
	stats.blocks = buffer.f_blocks;
	stats.freeBlocks = buffer.f_bfree;
	stats.fragmentSize = buffer.f_frsize;
	return B_OK;
}

// Works unprivileged, on the mount point's directory; filesystems without
// labels answer ENOTTY.
std::string CLinuxVolumeProbe::Label(const std::string& path)
{
	int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
	if (fd < 0)
		return "";
	// The extra zeroed byte keeps the label terminated even if the kernel fills all FSLABEL_MAX
	// bytes.
	char label[FSLABEL_MAX + 1] = {};
	int result = ioctl(fd, FS_IOC_GETFSLABEL, label);
	close(fd);
	return result == 0 ? std::string(label) : std::string();
}

} // namespace vantora
