// Any /proc/diskstats is refused or read without a read out of bounds, and
// no disk kept has a "/" in its name, which would split its path in the tree.
#include "platform/linux/DiskStats.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string_view text(reinterpret_cast<const char*>(data), size);
	std::vector<vantora::DiskStat> disks;
	if (vantora::parse_diskstats(text, disks) != B_OK)
		return 0;
	vantora::keep_whole_disks(disks);
	for (const vantora::DiskStat& disk : disks) {
		if (disk.name.find('/') != std::string::npos)
			abort();
	}
	return 0;
}
