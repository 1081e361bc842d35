// A control group's one-value files (Documentation/admin-guide/cgroup-v2.rst):
// memory.current and pids.current hold a number, memory.max and pids.max a
// number or "max" for no limit:
//   536870912
#ifndef VANTORA_LINUX_CGROUP_VALUE_H
#define VANTORA_LINUX_CGROUP_VALUE_H

#include <SupportDefs.h>

#include <string_view>

namespace vantora {

// "max" gives UINT64_MAX. B_BAD_DATA for anything but one value and a line
// end.
status_t parse_cgroup_value(std::string_view text, uint64& value);

} // namespace vantora

#endif
