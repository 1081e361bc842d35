/*
 * Converts kernel counts by multiplying in 128 bits before dividing, so that no product wraps and
 * no precision is lost early; the system's tick rate and page size are asked for once and
 * remembered.
 */
#include "platform/linux/KernelUnits.h"

#include <unistd.h>

#include <limits>

namespace vantora {

namespace {

uint64 ticks_per_second()
{
	static const uint64 sTicks = [] {
		long ticks = sysconf(_SC_CLK_TCK);
		return ticks > 0 ? static_cast<uint64>(ticks) : uint64(100);
	}();
	return sTicks;
}

bigtime_t saturated(unsigned __int128 value)
{
	constexpr auto kMax = static_cast<unsigned __int128>(std::numeric_limits<bigtime_t>::max());
	return value > kMax ? std::numeric_limits<bigtime_t>::max() : static_cast<bigtime_t>(value);
}

} // namespace

// At 100 ticks a second, 250 ticks become 250 * 1000000 / 100 = 2500000.
bigtime_t ticks_to_microseconds(uint64 ticks)
{
	return saturated(static_cast<unsigned __int128>(ticks) * 1000000 / ticks_per_second());
}

bigtime_t nanoseconds_to_microseconds(uint64 nanoseconds)
{
	// Needs no saturation: a 64-bit count divided by 1000 fits bigtime_t.
	return static_cast<bigtime_t>(nanoseconds / 1000);
}

uint64 nanoseconds_to_ticks(uint64 nanoseconds)
{
	return static_cast<uint64>(
		static_cast<unsigned __int128>(nanoseconds) * ticks_per_second() / 1000000000);
}

int32 page_size()
{
	static const int32 sSize = [] {
		long size = sysconf(_SC_PAGESIZE);
		return size > 0 && size <= INT32_MAX ? static_cast<int32>(size) : 4096;
	}();
	return sSize;
}

int32 kib_to_pages(uint64 kib)
{
	unsigned __int128 pages = static_cast<unsigned __int128>(kib) * 1024 / page_size();
	return pages > INT32_MAX ? INT32_MAX : static_cast<int32>(pages);
}

} // namespace vantora
