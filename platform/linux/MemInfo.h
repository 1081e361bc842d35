// /proc/meminfo (proc_meminfo(5)), one "Name: value kB" a line:
//   MemTotal:       16384256 kB
//   MemFree:         1234567 kB
//   MemAvailable:    8765432 kB
#ifndef VANTORA_LINUX_MEM_INFO_H
#define VANTORA_LINUX_MEM_INFO_H

#include <SupportDefs.h>

#include <string_view>

namespace vantora {

struct MemInfo {
	uint64 totalKiB = 0;
	// What can be had without swapping: MemAvailable, or on kernels before
	// 3.14 the estimate MemFree + Buffers + Cached.
	uint64 availableKiB = 0;
};

// B_BAD_DATA when MemTotal is missing or a needed value is malformed.
status_t parse_meminfo(std::string_view text, MemInfo& info);

} // namespace vantora

#endif
