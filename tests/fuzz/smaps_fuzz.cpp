// Any /proc/PID/smaps is refused (and leaves nothing) or gives mappings
// whose resident sizes are whole KiB.
#include "platform/linux/ProcMaps.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::vector<vantora::MapEntry> entries;
	status_t status = vantora::parse_smaps(
		std::string_view(reinterpret_cast<const char*>(data), size), entries);
	if (status != B_OK && !entries.empty())
		abort();
	for (const vantora::MapEntry& entry : entries) {
		if (entry.residentBytes % 1024 != 0 || entry.end < entry.start)
			abort();
	}
	return 0;
}
