// The kernel's query of a process's mappings by address (ioctl
// PROCMAP_QUERY on /proc/PID/maps, Linux 6.11): the executable mappings
// one by one, where the text of maps formats every mapping, and most of a
// process's are data. The same fields and the same path as maps prints
// them, a newline written as "\012" and " (deleted)" kept.
#ifndef VANTORA_LINUX_MAPS_QUERY_H
#define VANTORA_LINUX_MAPS_QUERY_H

#include "platform/linux/ProcMaps.h"

#include <string>
#include <vector>

namespace vantora {

// The executable mappings of the process whose maps `fd` is open on, in
// address order; `entries` point into `names`. B_NOT_SUPPORTED where the
// kernel has no such query (then from now on without asking), B_ENTRY_NOT_FOUND
// for a process without an address space (a kernel thread, a zombie, one
// that has ended), B_BAD_DATA for a path that does not fit.
status_t query_executable_mappings(int fd, std::string& names, std::vector<MapEntry>& entries);

// The one mapping that covers `address`, its path in `path` (which
// `entry.path` views). B_ENTRY_NOT_FOUND where none does or the process
// has no address space; otherwise as above.
status_t query_mapping(int fd, uint64 address, std::string& path, MapEntry& entry);

} // namespace vantora

#endif
