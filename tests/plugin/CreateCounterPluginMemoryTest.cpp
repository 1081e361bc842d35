// Out of memory in the entry point, played by a no-throw allocation that
// fails on demand.
#include "framework/Plugin.h"

#include <gtest/gtest.h>

#include <new>

namespace {

thread_local bool sFailNothrowNew = false;

} // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
	if (sFailNothrowNew)
		return nullptr;
	// What it gives is released with the ordinary delete, so it comes from
	// the ordinary new.
	try {
		return ::operator new(size);
	} catch (const std::bad_alloc&) {
		return nullptr;
	}
}

void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
	::operator delete(pointer);
}

namespace {

TEST(CreateCounterPlugin, ReportsNoMemoryWithANullPlugin)
{
	IPerformanceCounterPlugin* plugin = reinterpret_cast<IPerformanceCounterPlugin*>(0x1);
	sFailNothrowNew = true;
	status_t status = CreateCounterPlugin(&plugin);
	sFailNothrowNew = false;
	EXPECT_EQ(static_cast<uint32>(status), 0x80000000u);
	EXPECT_EQ(plugin, nullptr);
}

} // namespace
