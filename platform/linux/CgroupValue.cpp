/*
 * Reads a file that holds one number or "max".
 */
#include "platform/linux/CgroupValue.h"

#include "platform/linux/TextFields.h"

namespace vantora {

status_t parse_cgroup_value(std::string_view text, uint64& value)
{
	std::string_view line = next_line(text);
	// Text left after the first line means a second one, which is refused.
	if (!text.empty())
		return B_BAD_DATA;
	std::string_view field = next_field(line);
	if (!next_field(line).empty())
		return B_BAD_DATA;
	if (field == "max") {
		value = UINT64_MAX;
		return B_OK;
	}
	return parse_uint64(field, value) ? B_OK : B_BAD_DATA;
}

} // namespace vantora
