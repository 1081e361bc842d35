#include "host/format/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace vantora::host {

void append_json_number(std::string& out, double value)
{
	if (!std::isfinite(value)) {
		out += "null";
		return;
	}
	char buffer[32];
	char* end = std::to_chars(buffer, buffer + sizeof(buffer), value).ptr;
	// A reader that keeps whole numbers apart from others still sees one
	// that is not.
	if (std::memchr(buffer, '.', end - buffer) == nullptr
		&& std::memchr(buffer, 'e', end - buffer) == nullptr) {
		*end++ = '.';
		*end++ = '0';
	}
	out.append(buffer, end);
}

void append_fixed(std::string& out, double value, int decimals)
{
	// A double's fixed form may hold 309 digits before the point.
	char buffer[400];
	auto result
		= std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
	out.append(buffer, result.ptr);
}

void append_integer(std::string& out, int64_t value)
{
	char buffer[24];
	out.append(buffer, std::to_chars(buffer, buffer + sizeof(buffer), value).ptr);
}

} // namespace vantora::host
