/*
 * Takes the count of all tasks from a loadavg line: three fields are skipped, then "1/80" is split
 * at the slash and yields 80. The runnable count must parse too, though it is dropped.
 */
#include "platform/linux/LoadAvg.h"

#include "platform/linux/TextFields.h"

namespace vantora {

status_t parse_loadavg_tasks(std::string_view text, uint64& tasks)
{
	std::string_view line = next_line(text);
	for (int i = 0; i < 3; i++) {
		if (next_field(line).empty())
			return B_BAD_DATA;
	}
	std::string_view counts = next_field(line);
	size_t slash = counts.find('/');
	uint64 runnable;
	if (slash == std::string_view::npos || !parse_uint64(counts.substr(0, slash), runnable)
		|| !parse_uint64(counts.substr(slash + 1), tasks))
		return B_BAD_DATA;
	return B_OK;
}

} // namespace vantora
