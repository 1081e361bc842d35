// /proc/PID/maps and /proc/PID/smaps (proc_pid_maps(5), proc_pid_smaps(5)):
// one line per mapping, address order; smaps adds "Key: value" lines after
// each, of which Rss (resident kB) is read here:
//   55d0c8a00000-55d0c8a28000 r-xp 00002000 fe:00 1835093    /usr/bin/app
//   7ffd2b3fe000-7ffd2b400000 r-xp 00000000 00:00 0          [vdso]
//   Rss:                   8 kB
// The path may hold spaces; the kernel writes a newline in it as "\012"
// and appends " (deleted)" to a replaced file, both kept as written.
#ifndef VANTORA_LINUX_PROC_MAPS_H
#define VANTORA_LINUX_PROC_MAPS_H

#include <SupportDefs.h>

#include <string_view>
#include <vector>

namespace vantora {

struct MapEntry {
	uint64 start = 0;
	uint64 end = 0;
	uint32 protection = 0; // B_READ_AREA, B_WRITE_AREA, B_EXECUTE_AREA
	uint64 offset = 0;
	uint32 major = 0;
	uint32 minor = 0;
	uint64 inode = 0;
	std::string_view path; // into the parsed text; empty when anonymous
	uint64 residentBytes = 0; // from smaps only
};

// x86_64's [vsyscall] line is left out: it is a fixed kernel page, no
// mapping of the process. B_BAD_DATA when a line is malformed; `entries`
// point into `text`.
status_t parse_maps(std::string_view text, std::vector<MapEntry>& entries);
status_t parse_smaps(std::string_view text, std::vector<MapEntry>& entries);

} // namespace vantora

#endif
