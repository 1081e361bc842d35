// /proc/PID/stat and /proc/PID/task/TID/stat (proc_pid_stat(5)). The name
// in parentheses is the task's own and may hold spaces, ")" or a newline,
// so the fields after it are found from the last ")":
//   4242 (a) b
//   (c) S 1 4242 4242 0 -1 4194560 120 0 0 0 7 3 0 0 20 0 2 0 51234 ...
#ifndef VANTORA_LINUX_TASK_STAT_H
#define VANTORA_LINUX_TASK_STAT_H

#include <SupportDefs.h>

#include <string_view>

namespace vantora {

constexpr uint64 kKernelThreadFlag = 0x00200000; // PF_KTHREAD

struct TaskStat {
	int32 id = 0; // pid or tid (1)
	std::string_view name; // (2), points into the parsed text
	char state = '?'; // (3)
	int32 parent = 0; // (4), 0 where the parent is outside the reader's PID namespace
	uint64 flags = 0; // (9)
	uint64 userTicks = 0; // (14); the whole group's in /proc/PID/stat
	uint64 systemTicks = 0; // (15)
	int64 nice = 0; // (19)
	int64 threadCount = 0; // (20)
	uint64 startTicks = 0; // (22), since boot
	// (38): -1 for a thread that is not its group's leader (CLONE_THREAD).
	int64 exitSignal = 17;
};

// B_BAD_DATA when a field up to (22) is missing or malformed.
status_t parse_task_stat(std::string_view text, TaskStat& stat);

} // namespace vantora

#endif
