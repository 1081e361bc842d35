// Any /proc/PID/cgroup is refused or read without a read out of bounds.
#include "platform/linux/ProcCgroup.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	vantora::ProcCgroup group;
	vantora::parse_proc_cgroup(std::string_view(reinterpret_cast<const char*>(data), size), group);
	return 0;
}
