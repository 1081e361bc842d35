// /proc/diskstats (Documentation/admin-guide/iostats.rst), one block device
// a line: major, minor, name, then reads completed, reads merged, sectors
// read, ms reading, writes completed, writes merged, sectors written, ms
// writing, I/Os in progress, ms doing I/O, weighted ms; later kernels add
// four discard and two flush fields:
//      8       0 sda 5132 1563 375018 2236 9014 6433 525938 7652 0 9472 11196
#ifndef VANTORA_LINUX_DISK_STATS_H
#define VANTORA_LINUX_DISK_STATS_H

#include <SupportDefs.h>

#include <string>
#include <string_view>
#include <vector>

namespace vantora {

struct DiskStat {
	std::string name; // as /sys/block spells it: "/" becomes "!"
	uint64 reads = 0;
	uint64 sectorsRead = 0; // of 512 bytes, whatever the device's sector size
	uint64 writes = 0;
	uint64 sectorsWritten = 0;
	uint64 inFlight = 0;
	uint64 busyMilliseconds = 0;
};

// Every line, in the kernel's order. B_BAD_DATA when a line is malformed;
// `disks` is then empty.
status_t parse_diskstats(std::string_view text, std::vector<DiskStat>& disks);

// Keeps the whole disks: drops RAM disks, loop devices and floppies, whose
// I/O no disk does, and the partitions of a disk in the list ("sda1" of
// "sda", "nvme0n1p2" of "nvme0n1"), whose I/O their disk already counts.
void keep_whole_disks(std::vector<DiskStat>& disks);

} // namespace vantora

#endif
