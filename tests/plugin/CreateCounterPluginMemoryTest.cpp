// Out of memory in the entry point: the only allocation the add-on makes
// without throwing.
#include <framework/Plugin.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

thread_local bool sFailNothrowNew = false;

} // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
	if (sFailNothrowNew)
		return nullptr;
	return malloc(size != 0 ? size : 1);
}

void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
	free(pointer);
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
