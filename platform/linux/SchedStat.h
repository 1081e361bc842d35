// /proc/PID/task/TID/schedstat (Documentation/scheduler/sched-stats.rst):
// time on the CPU in nanoseconds, time waiting to run, timeslices run:
//   1910238 20591 12
#ifndef VANTORA_LINUX_SCHED_STAT_H
#define VANTORA_LINUX_SCHED_STAT_H

#include <SupportDefs.h>

#include <string_view>

namespace vantora {

// The task's sum_exec_runtime; B_BAD_DATA when malformed.
status_t parse_schedstat_runtime(std::string_view text, uint64& nanoseconds);

} // namespace vantora

#endif
