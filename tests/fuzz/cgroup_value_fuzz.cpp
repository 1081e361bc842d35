// Any control group's one-value file is refused or read without a read out
// of bounds.
#include "platform/linux/CgroupValue.h"

#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string_view text(reinterpret_cast<const char*>(data), size);
	uint64 value;
	vantora::parse_cgroup_value(text, value);
	return 0;
}
