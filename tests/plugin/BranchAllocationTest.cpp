// Every branch with each of its allocations failing in turn: whatever was
// built before the failure is either in the list or deleted, never lost.
#include "plugin/DefaultPlugin.h"

#include "tests/support/PluginNamespace.h"
#include "tests/support/ScriptedSystemSource.h"
#include "tests/support/TestSystemInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>

namespace {

// While tracking, the allocation after `sAllocationsLeft` more fails, and
// what is allocated and not yet freed is remembered.
thread_local bool sTracking = false;
thread_local int sAllocationsLeft = -1;
constexpr size_t kMostLive = 4096;
thread_local void* sLive[kMostLive];
thread_local size_t sLiveCount = 0;

void forget(void* pointer)
{
	if (!sTracking)
		return;
	for (size_t i = 0; i < sLiveCount; i++) {
		if (sLive[i] == pointer) {
			sLive[i] = sLive[--sLiveCount];
			return;
		}
	}
}

} // namespace

void* operator new(std::size_t size)
{
	if (sTracking && sAllocationsLeft == 0)
		throw std::bad_alloc();
	if (sTracking && sAllocationsLeft > 0)
		sAllocationsLeft--;
	void* pointer = std::malloc(size > 0 ? size : 1);
	if (pointer == nullptr)
		throw std::bad_alloc();
	if (sTracking && sLiveCount < kMostLive)
		sLive[sLiveCount++] = pointer;
	return pointer;
}

void operator delete(void* pointer) noexcept
{
	forget(pointer);
	std::free(pointer);
}

void operator delete(void* pointer, std::size_t) noexcept
{
	forget(pointer);
	std::free(pointer);
}

namespace {

using vantora::test::CPluginNamespace;

class BranchAllocation : public testing::Test {
protected:
	void SetUp() override
	{
		vantora::test::system_info_script() = {};
		fSource->SetCPUs({10, 20});
		fSource->AddTeam(7, "/bin/seven");
		fSource->AddThread(7, 70, "main");
		fSource->AddVolume(3, "disk", 1 << 30, 1 << 29);
	}

	// Gathers `path` and the children of what it gives, with the first,
	// second, ... allocation failing, until a run needs no more.
	void ExpectNothingLost(const char* path)
	{
		auto gather = [&](BList& list) {
			fPlugin.EnumChildren(&fNamespace, path, &list);
			for (int32 i = 0; i < list.CountItems(); i++)
				static_cast<IPerformanceCounter*>(list.ItemAt(i))->CountChildren();
		};
		// Whatever is made once and kept (the snapshot's instance) is made now.
		{
			CPointerList<IPerformanceCounter> warmUp;
			gather(warmUp);
		}
		for (int failing = 0;; failing++) {
			bool failed = false;
			{
				CPointerList<IPerformanceCounter> list;
				sLiveCount = 0;
				sAllocationsLeft = failing;
				sTracking = true;
				try {
					gather(list);
				} catch (const std::bad_alloc&) {
					failed = true;
				}
				sAllocationsLeft = -1;
			}
			sTracking = false;
			EXPECT_EQ(sLiveCount, 0u) << path << ": allocation " << failing << " failing";
			if (!failed)
				break;
		}
	}

	vantora::test::CScopedScriptedSource fSource;
	CDefaultPlugin fPlugin;
	CPluginNamespace fNamespace{&fPlugin};
};

TEST_F(BranchAllocation, NoProviderIsLeftOwnedByNobody)
{
	for (const char* path : {"/", "/Total", "/Total/CPU Usage", "/Teams", "/Volumes"})
		ExpectNothingLost(path);
}

} // namespace
