// Any control group's io.stat is refused or read without a read out of
// bounds.
#include "platform/linux/CgroupIoStat.h"

#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string_view text(reinterpret_cast<const char*>(data), size);
	vantora::CgroupIoStat stat;
	vantora::parse_cgroup_io_stat(text, stat);
	return 0;
}
