// A control group's cpu.stat (Documentation/admin-guide/cgroup-v2.rst), one
// "key value" a line; the usage lines are there without the cpu controller,
// its throttling lines only with it:
//   usage_usec 1403922
//   user_usec 935841
//   system_usec 468081
#ifndef VANTORA_LINUX_CGROUP_CPU_STAT_H
#define VANTORA_LINUX_CGROUP_CPU_STAT_H

#include <SupportDefs.h>

#include <string_view>

namespace vantora {

struct CgroupCpuStat {
	uint64 usageMicroseconds = 0;
	uint64 userMicroseconds = 0;
	uint64 systemMicroseconds = 0;
};

// B_BAD_DATA when usage_usec is missing, or a usage line is malformed or
// twice.
status_t parse_cgroup_cpu_stat(std::string_view text, CgroupCpuStat& stat);

} // namespace vantora

#endif
