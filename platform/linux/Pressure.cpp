/*
 * Reads the stall totals and converts them for the system's pressure_info. The parser goes line by
 * line, picks the flag and total by the first word, and passes over the averages unparsed.
 */
#include "platform/linux/Pressure.h"

#include "platform/linux/TextFields.h"

#include <algorithm>

namespace vantora {

status_t parse_pressure(std::string_view text, PressureTotals& totals)
{
	totals = PressureTotals();
	while (!text.empty()) {
		std::string_view line = next_line(text);
		std::string_view kind = next_field(line);
		if (kind.empty())
			continue;
		bool some = kind == "some";
		if (!some && kind != "full")
			return B_BAD_DATA;
		bool& seen = some ? totals.hasSome : totals.hasFull;
		if (seen)
			return B_BAD_DATA;
		// The total is the one field the averages' smoothing has not touched.
		bool found = false;
		for (std::string_view field = next_field(line); !field.empty(); field = next_field(line)) {
			if (field.substr(0, 6) != "total=")
				continue;
			if (found
				|| !parse_uint64(
					field.substr(6), some ? totals.someMicroseconds : totals.fullMicroseconds))
				return B_BAD_DATA;
			found = true;
		}
		if (!found)
			return B_BAD_DATA;
		// Set only once the total has parsed, so a flag vouches for its number even when a later
		// line fails and `totals` stays partly filled.
		seen = true;
	}
	return totals.hasSome || totals.hasFull ? B_OK : B_BAD_DATA;
}

pressure_info pressure_from_totals(const PressureTotals& totals)
{
	pressure_info info{};
	// bigtime_t is signed: a total above INT64_MAX would turn negative without the clamp.
	info.some_total = static_cast<bigtime_t>(std::min<uint64>(totals.someMicroseconds, INT64_MAX));
	info.full_total = static_cast<bigtime_t>(std::min<uint64>(totals.fullMicroseconds, INT64_MAX));
	info.has_some = totals.hasSome;
	info.has_full = totals.hasFull;
	return info;
}

} // namespace vantora
