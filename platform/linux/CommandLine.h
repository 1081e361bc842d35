// /proc/PID/cmdline (proc_pid_cmdline(5)): the arguments, each ended by a
// NUL, as the process last left them:
//   /usr/bin/app\0one\0two\0
#ifndef VANTORA_LINUX_COMMAND_LINE_H
#define VANTORA_LINUX_COMMAND_LINE_H

#include <string>
#include <string_view>

namespace vantora {

// The arguments joined by spaces. Kernel threads and zombies have none and
// are shown as ps(1) shows them, "[name]".
std::string team_args(std::string_view cmdline, std::string_view name);

} // namespace vantora

#endif
