// Any pressure file is refused or read without a read out of bounds, and one
// read has a "some" or a "full" line.
#include "platform/linux/Pressure.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string_view text(reinterpret_cast<const char*>(data), size);
	vantora::PressureTotals totals;
	if (vantora::parse_pressure(text, totals) == B_OK && !totals.hasSome && !totals.hasFull)
		abort();
	return 0;
}
