// /proc/PID/statm (proc_pid_statm(5)): sizes in pages of the whole
// program, its resident part, resident shared pages, text, (0), data and
// stack, (0). Readable by every user, and as cheap as a file gets:
//   2436 1330 1088 28 0 212 0
#ifndef VANTORA_LINUX_PROC_STATM_H
#define VANTORA_LINUX_PROC_STATM_H

#include <SupportDefs.h>

#include <string_view>

namespace vantora {

// The resident size in pages; B_BAD_DATA when malformed.
status_t parse_statm_resident(std::string_view text, uint64& pages);

} // namespace vantora

#endif
