#include "platform/linux/LoadAvg.h"

#include "platform/linux/TextFields.h"

namespace vantora {

namespace {

// "12.34" into 1234. The kernel prints two decimals; fewer are read too.
bool parse_hundredths(std::string_view field, uint64& value)
{
	size_t point = field.find('.');
	std::string_view decimals
		= point == std::string_view::npos ? std::string_view() : field.substr(point + 1);
	uint64 whole, fraction = 0;
	if (!parse_uint64(field.substr(0, point), whole) || whole > UINT64_MAX / 100 - 1
		|| decimals.size() > 2 || (point != std::string_view::npos && decimals.empty())
		|| (!decimals.empty() && !parse_uint64(decimals, fraction)))
		return false;
	value = whole * 100 + (decimals.size() == 1 ? fraction * 10 : fraction);
	return true;
}

} // namespace

status_t parse_loadavg(std::string_view text, LoadAvg& load)
{
	load = LoadAvg();
	std::string_view line = next_line(text);
	for (uint64& average : load.hundredths) {
		if (!parse_hundredths(next_field(line), average))
			return B_BAD_DATA;
	}
	std::string_view counts = next_field(line);
	size_t slash = counts.find('/');
	if (slash == std::string_view::npos || !parse_uint64(counts.substr(0, slash), load.runnable)
		|| !parse_uint64(counts.substr(slash + 1), load.tasks))
		return B_BAD_DATA;
	return B_OK;
}

} // namespace vantora
