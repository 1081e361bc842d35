#include "host/core/Reading.h"

#include "framework/DataProvider.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vantora::host {

double as_measured(float value)
{
	// Whole numbers below 2^24 (counts, pages, microseconds), the most of
	// what a tick gives, are their own shortest form, as a float and as a
	// double.
	if (!std::isfinite(value) || (value == std::trunc(value) && std::fabs(value) < 0x1p24f))
		return value;
	char text[32];
	char* end = std::to_chars(text, text + sizeof(text), value).ptr;
	double measured = value;
	std::from_chars(text, end, measured);
	return measured;
}

bool is_rate(uint32 flags)
{
	return (flags & (DATA_PROVIDER_FLAG_ABSOLUTE | DATA_PROVIDER_FLAG_TIME)) == 0;
}

Reading make_reading(std::optional<float> raw, uint32 flags, uint32 unit,
	bigtime_t intervalMicroseconds, int32 pageSize)
{
	Reading reading;
	if (!raw)
		return reading;
	double value = as_measured(*raw);
	reading.value = value;
	if ((flags & DATA_PROVIDER_FLAG_TIME) != 0) {
		if (intervalMicroseconds > 0) {
			reading.intervalSeconds = intervalMicroseconds / 1e6;
			// The kernel counts CPU time in ticks of 10 ms, so over a short
			// interval a busy CPU can seem to run a little over 100 %.
			reading.percent
				= std::clamp(value / static_cast<double>(intervalMicroseconds) * 100.0, 0.0, 100.0);
		}
	} else if ((flags & DATA_PROVIDER_FLAG_PERCENT) != 0) {
		reading.percent = value * 100.0;
	}
	switch (unit) {
		case DATA_PROVIDER_UNIT_KB:
			reading.bytes = value * 1024.0;
			break;
		case DATA_PROVIDER_UNIT_MB:
			reading.bytes = value * 1048576.0;
			break;
		case DATA_PROVIDER_UNIT_PAGES:
			if (pageSize > 0)
				reading.bytes = value * pageSize;
			break;
		default:
			break;
	}
	return reading;
}

} // namespace vantora::host
