/*
 * Walks the lines until one starts with the field "Tgid:"; that first match decides the result, so
 * a bad value there fails at once.
 */
#include "platform/linux/TaskStatus.h"

#include "platform/linux/TextFields.h"

namespace vantora {

status_t parse_status_group(std::string_view text, int32& group)
{
	while (!text.empty()) {
		std::string_view line = next_line(text);
		if (next_field(line) != "Tgid:")
			continue;
		uint64 value;
		if (!parse_uint64(next_field(line), value) || value == 0 || value > INT32_MAX)
			return B_BAD_DATA;
		group = static_cast<int32>(value);
		return B_OK;
	}
	return B_BAD_DATA;
}

} // namespace vantora
