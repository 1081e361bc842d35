// Any /proc/loadavg is refused or read without a read out of bounds.
#include "platform/linux/LoadAvg.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	vantora::LoadAvg load;
	vantora::parse_loadavg(std::string_view(reinterpret_cast<const char*>(data), size), load);
	return 0;
}
