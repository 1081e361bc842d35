// /proc/loadavg (proc_loadavg(5)): three load averages, runnable/all tasks,
// the last pid:
//   0.20 0.18 0.12 1/80 11206
#ifndef VANTORA_LINUX_LOAD_AVG_H
#define VANTORA_LINUX_LOAD_AVG_H

#include <SupportDefs.h>

#include <string_view>

namespace vantora {

struct LoadAvg {
	// Hundredths, as the kernel prints them: exact, and no locale's decimal
	// point to trip over.
	uint64 hundredths[3] = {};
	uint64 runnable = 0;
	// The kernel's nr_threads: every task, kernel threads included. Unlike
	// sysinfo(2)'s 16-bit procs it does not wrap.
	uint64 tasks = 0;
};

// B_BAD_DATA when malformed.
status_t parse_loadavg(std::string_view text, LoadAvg& load);

} // namespace vantora

#endif
