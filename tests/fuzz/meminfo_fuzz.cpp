// Any /proc/meminfo is refused or gives no more available than total.
#include "platform/linux/MemInfo.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	vantora::MemInfo info;
	if (vantora::parse_meminfo(std::string_view(reinterpret_cast<const char*>(data), size), info)
			== B_OK
		&& info.availableKiB > info.totalKiB)
		abort();
	return 0;
}
