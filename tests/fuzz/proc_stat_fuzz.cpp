// Any /proc/stat is refused or gives distinct CPUs in ascending order.
#include "platform/linux/ProcStat.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	vantora::ProcStat stat;
	if (vantora::parse_proc_stat(std::string_view(reinterpret_cast<const char*>(data), size), stat)
		!= B_OK)
		return 0;
	if (stat.cpus.empty())
		abort();
	for (size_t i = 1; i < stat.cpus.size(); i++) {
		if (stat.cpus[i - 1].number >= stat.cpus[i].number)
			abort();
	}
	return 0;
}
