// Any /proc/PID/stat is refused or gives a positive id and a name that lies
// within the text, between its parentheses.
#include "platform/linux/TaskStat.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string_view text(reinterpret_cast<const char*>(data), size);
	vantora::TaskStat stat;
	if (vantora::parse_task_stat(text, stat) != B_OK)
		return 0;
	if (stat.id <= 0 || stat.name.data() < text.data()
		|| stat.name.data() + stat.name.size() > text.data() + text.size()
		|| stat.name.data()[-1] != '(' || stat.name.data()[stat.name.size()] != ')')
		abort();
	return 0;
}
