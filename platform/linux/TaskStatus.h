// /proc/PID/task/TID/status (proc_pid_status(5)), "Name:\tvalue" lines; only
// the thread group id is read here:
//   Name:	worker
//   Tgid:	4242
//   Pid:	4250
#ifndef VANTORA_LINUX_TASK_STATUS_H
#define VANTORA_LINUX_TASK_STATUS_H

#include <SupportDefs.h>

#include <string_view>

namespace vantora {

// B_BAD_DATA when there is no well-formed Tgid line.
status_t parse_status_group(std::string_view text, int32& group);

} // namespace vantora

#endif
