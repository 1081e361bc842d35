/*
 * Gets the resident page count, a statm line's second number, and requires the first to parse too.
 */
#include "platform/linux/ProcStatm.h"

#include "platform/linux/TextFields.h"

namespace vantora {

status_t parse_statm_resident(std::string_view text, uint64& pages)
{
	std::string_view line = next_line(text);
	uint64 size;
	if (!parse_uint64(next_field(line), size) || !parse_uint64(next_field(line), pages))
		return B_BAD_DATA;
	return B_OK;
}

} // namespace vantora
