// One sampled value as the host shows it: the provider's raw figure, and
// what its flags and unit make of it (a percentage, a byte count).
#ifndef VANTORA_HOST_READING_H
#define VANTORA_HOST_READING_H

#include <SupportDefs.h>

#include <optional>

namespace vantora::host {

struct Reading {
	// The provider's float as the double its shortest decimal form names
	// (48.86, not 48.86000061035156): every output, and every figure made
	// from it, shows the number as it was measured. None: the provider gave
	// nothing this time.
	std::optional<double> value;
	std::optional<double> percent;
	std::optional<double> bytes;
	double intervalSeconds = 0; // what a CPU-time value covers
};

// A value that is neither a level (absolute) nor a CPU time is a rate per
// second since the previous sample; with the percent flag, a share of each
// second (a time busy or stalled, 0 to 1), shown as a percentage.
bool is_rate(uint32 flags);

// The double nearest the shortest decimal that reads back as `value`.
double as_measured(float value);

// A CPU-time value (microseconds per CPU since the previous sample) becomes
// a percentage of `intervalMicroseconds` (0 to 100), when that is known; a
// fraction or a share of time (percent) a percentage; pages, KB and MB
// bytes.
Reading make_reading(std::optional<float> raw, uint32 flags, uint32 unit,
	bigtime_t intervalMicroseconds, int32 pageSize);

} // namespace vantora::host

#endif
