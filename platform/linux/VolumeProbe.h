// What a mounted filesystem says about itself: its size (statvfs(3)) and
// its label (ioctl_fslabel(2)), asked through its mount point. Tests put a
// scripted probe in its place to play sizes and labels no machine has.
#ifndef VANTORA_LINUX_VOLUME_PROBE_H
#define VANTORA_LINUX_VOLUME_PROBE_H

#include <SupportDefs.h>

#include <string>

namespace vantora {

struct VolumeStats {
	uint64 blocks = 0;
	uint64 freeBlocks = 0; // f_bfree: free for root too, so used = blocks - freeBlocks
	uint64 fragmentSize = 0; // f_frsize, the unit of both counts
};

class IVolumeProbe {
public:
	virtual ~IVolumeProbe() = default;

	virtual status_t Stats(const std::string& path, VolumeStats& stats) = 0;
	// "" when the filesystem has none or does not tell.
	virtual std::string Label(const std::string& path) = 0;
};

class CLinuxVolumeProbe : public IVolumeProbe {
public:
	status_t Stats(const std::string& path, VolumeStats& stats) override;
	std::string Label(const std::string& path) override;
};

} // namespace vantora

#endif
