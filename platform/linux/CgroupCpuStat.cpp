/*
 * Reads the usage lines of cpu.stat into microsecond totals by matching each line's key against a
 * small table; other keys are passed over.
 */
#include "platform/linux/CgroupCpuStat.h"

#include "platform/linux/TextFields.h"

namespace vantora {

status_t parse_cgroup_cpu_stat(std::string_view text, CgroupCpuStat& stat)
{
	stat = CgroupCpuStat();
	struct Wanted {
		std::string_view key;
		uint64& value;
		bool found = false;
	} wanted[] = {{"usage_usec", stat.usageMicroseconds}, {"user_usec", stat.userMicroseconds},
		{"system_usec", stat.systemMicroseconds}};
	while (!text.empty()) {
		std::string_view line = next_line(text);
		std::string_view key = next_field(line);
		for (Wanted& entry : wanted) {
			if (entry.key != key)
				continue;
			if (entry.found || !parse_uint64(next_field(line), entry.value)
				|| !next_field(line).empty())
				return B_BAD_DATA;
			entry.found = true;
		}
	}
	// Only usage_usec, the first entry, is required; the other two stay 0 when absent.
	return wanted[0].found ? B_OK : B_BAD_DATA;
}

} // namespace vantora
