// Any /proc/PID/status is refused or gives a positive thread group id.
#include "platform/linux/TaskStatus.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	int32 group = 0;
	if (vantora::parse_status_group(
			std::string_view(reinterpret_cast<const char*>(data), size), group)
			== B_OK
		&& group <= 0)
		abort();
	return 0;
}
