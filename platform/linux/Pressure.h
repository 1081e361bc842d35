// A pressure stall file (/proc/pressure/{cpu,memory,io,irq}, a control
// group's cpu.pressure and the like; Documentation/accounting/psi.rst): a
// "some" and a "full" line, each ending with the stalled microseconds since
// the accounting began:
//   some avg10=0.00 avg60=0.00 avg300=0.00 total=12345
//   full avg10=0.00 avg60=0.00 avg300=0.00 total=6789
// irq has the "full" line only.
#ifndef VANTORA_LINUX_PRESSURE_H
#define VANTORA_LINUX_PRESSURE_H

#include <OS.h>
#include <SupportDefs.h>

#include <string_view>

namespace vantora {

struct PressureTotals {
	uint64 someMicroseconds = 0;
	uint64 fullMicroseconds = 0;
	bool hasSome = false;
	bool hasFull = false;
};

// B_BAD_DATA when neither line is there, or one is malformed or twice.
status_t parse_pressure(std::string_view text, PressureTotals& totals);

pressure_info pressure_from_totals(const PressureTotals& totals);

} // namespace vantora

#endif
