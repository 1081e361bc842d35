// Any schedstat is refused or read without a read out of bounds.
#include "platform/linux/SchedStat.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	uint64 runtime;
	vantora::parse_schedstat_runtime(
		std::string_view(reinterpret_cast<const char*>(data), size), runtime);
	return 0;
}
