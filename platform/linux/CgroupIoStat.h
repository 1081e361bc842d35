// A control group's io.stat (Documentation/admin-guide/cgroup-v2.rst), one
// device a line, "key=value" totals after its number; only with the io
// controller, and empty before the group's first I/O:
//   8:16 rbytes=1459200 wbytes=314773504 rios=192 wios=353 dbytes=0 dios=0
#ifndef VANTORA_LINUX_CGROUP_IO_STAT_H
#define VANTORA_LINUX_CGROUP_IO_STAT_H

#include <SupportDefs.h>

#include <string_view>

namespace vantora {

struct CgroupIoStat {
	uint64 readBytes = 0; // over every device
	uint64 writtenBytes = 0;
};

// B_BAD_DATA when a line is malformed. A sum past 64 bits wraps, as the
// kernel's own counters do.
status_t parse_cgroup_io_stat(std::string_view text, CgroupIoStat& stat);

} // namespace vantora

#endif
