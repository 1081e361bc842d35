/*
 * Picks five named lines out of meminfo text, in whatever order they come, and derives total and
 * available memory from them. info is reset first and filled last, so a failure leaves it zero.
 */
#include "platform/linux/MemInfo.h"

#include "platform/linux/TextFields.h"

namespace vantora {

status_t parse_meminfo(std::string_view text, MemInfo& info)
{
	info = MemInfo();
	struct Wanted {
		std::string_view name;
		uint64 value = 0;
		bool found = false;
	} wanted[] = {{"MemTotal:"}, {"MemAvailable:"}, {"MemFree:"}, {"Buffers:"}, {"Cached:"}};
	while (!text.empty()) {
		std::string_view line = next_line(text);
		std::string_view name = next_field(line);
		for (Wanted& entry : wanted) {
			if (entry.name != name)
				continue;
			if (entry.found || !parse_uint64(next_field(line), entry.value))
				return B_BAD_DATA;
			entry.found = true;
		}
	}
	const Wanted& total = wanted[0];
	const Wanted& available = wanted[1];
	if (!total.found)
		return B_BAD_DATA;
	info.totalKiB = total.value;
	// Without MemAvailable, 100 free, 20 buffers and 300 cached give 420; a missing line counts as
	// 0.
	info.availableKiB
		= available.found ? available.value : wanted[2].value + wanted[3].value + wanted[4].value;
	if (info.availableKiB > info.totalKiB)
		info.availableKiB = info.totalKiB;
	return B_OK;
}

} // namespace vantora
