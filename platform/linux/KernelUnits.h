// The kernel's units turned into the kits': USER_HZ ticks (not CONFIG_HZ)
// into microseconds, KiB into pages, both saturating instead of wrapping.
#ifndef VANTORA_LINUX_KERNEL_UNITS_H
#define VANTORA_LINUX_KERNEL_UNITS_H

#include <SupportDefs.h>

namespace vantora {

bigtime_t ticks_to_microseconds(uint64 ticks);
bigtime_t nanoseconds_to_microseconds(uint64 nanoseconds);
// Whole USER_HZ ticks, as /proc truncates the kernel's nanoseconds.
uint64 nanoseconds_to_ticks(uint64 nanoseconds);
int32 page_size();
int32 kib_to_pages(uint64 kib);

} // namespace vantora

#endif
