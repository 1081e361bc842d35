// Any control group's cpu.stat is refused or read without a read out of
// bounds.
#include "platform/linux/CgroupCpuStat.h"

#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string_view text(reinterpret_cast<const char*>(data), size);
	vantora::CgroupCpuStat stat;
	vantora::parse_cgroup_cpu_stat(text, stat);
	return 0;
}
