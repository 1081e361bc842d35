// /proc/PID/cgroup (cgroups(7)): a line per hierarchy,
// "hierarchy-ID:controllers:path". The unified (v2) tree's line is "0::"
// and its path is the group's from the tree's root, as the reader's cgroup
// namespace sees it; first-version hierarchies add lines of their own:
//   12:memory:/user.slice
//   0::/user.slice/user-1000.slice/app session.scope
// The path is printed raw, so a space stays a space and a ':' may follow;
// a group removed while the task is still in it (the task is ending)
// reads with " (deleted)" after its path.
#ifndef VANTORA_LINUX_PROC_CGROUP_H
#define VANTORA_LINUX_PROC_CGROUP_H

#include <SupportDefs.h>

#include <string>
#include <string_view>

namespace vantora {

struct ProcCgroup {
	std::string path; // of the unified tree's group
	bool removed = false; // " (deleted)" followed it
};

// B_NOT_SUPPORTED without a unified line (first-version hierarchies only, or
// none); B_BAD_DATA for a line of no hierarchy (a group name holding a line
// end splits its line) or a second unified line.
status_t parse_proc_cgroup(std::string_view text, ProcCgroup& group);

} // namespace vantora

#endif
