#include "plugin/Branches.h"

#include "providers/SystemDataProviders.h"

#include <OS.h>

#include <algorithm>
#include <cstdio>

void enum_total(IPerformanceCounterNamespace* ns, const char* path, BList* list)
{
	// The folder's path is the one enum_cpu_usage answers, so its children
	// arrive through the namespace.
	append_counter(list, new CPerformanceCounter(ns, path, "CPU Usage", nullptr));
	append_leaf(list, ns, path, "Memory Usage", new CMemoryDataProvider);
	append_leaf(list, ns, path, "Thread Count", new CThreadCountDataProvider);
	append_leaf(list, ns, path, "Team Count", new CTeamCountDataProvider);
}

void enum_cpu_usage(IPerformanceCounterNamespace* ns, const char* path, BList* list)
{
	// Without a filled record there is no CPU count to trust; the average
	// still stands and yields once snapshots work again.
	system_info info;
	int32 count = 0;
	if (get_system_info(&info) == B_OK)
		count = std::min<int32>(info.cpu_count, B_MAX_CPU_COUNT);

	char name[32];
	for (int32 cpu = 0; cpu < count; cpu++) {
		snprintf(name, sizeof(name), "CPU %ld", static_cast<long>(cpu) + 1);
		append_leaf(list, ns, path, name, new CCPUDataProvider(cpu));
	}
	append_leaf(list, ns, path, "Average", new CCPUDataProvider(CCPUDataProvider::kAverage));
}
