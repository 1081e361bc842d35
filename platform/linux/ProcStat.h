// /proc/stat (proc_stat(5)): per-CPU times in USER_HZ ticks and the boot
// time. Only online CPUs have a line, so their numbers may have holes:
//   cpu  10132153 290696 3084719 46828483 16683 0 25195 0 175628 0
//   cpu0 1393280 32966 572056 13343292 6130 0 17875 0 23933 0
//   cpu3 1393280 32966 572056 13343292 6130 0 17875 0 23933 0
//   btime 1062191376
#ifndef VANTORA_LINUX_PROC_STAT_H
#define VANTORA_LINUX_PROC_STAT_H

#include <SupportDefs.h>

#include <string_view>
#include <vector>

namespace vantora {

struct CpuTicks {
	uint32 number = 0; // the kernel's CPU number, from the line's label
	uint64 active = 0; // user + nice + system + irq + softirq + steal
};

struct ProcStat {
	std::vector<CpuTicks> cpus; // online CPUs, ascending by number
	uint64 bootTime = 0; // seconds since the epoch; 0 when absent
};

// B_BAD_DATA for a malformed CPU line, a CPU listed twice, or no CPU.
status_t parse_proc_stat(std::string_view text, ProcStat& stat);

} // namespace vantora

#endif
