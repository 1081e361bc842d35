/*
 * Takes the first field of the first line as the runtime and ignores the rest.
 */
#include "platform/linux/SchedStat.h"

#include "platform/linux/TextFields.h"

namespace vantora {

status_t parse_schedstat_runtime(std::string_view text, uint64& nanoseconds)
{
	std::string_view line = next_line(text);
	return parse_uint64(next_field(line), nanoseconds) ? B_OK : B_BAD_DATA;
}

} // namespace vantora
