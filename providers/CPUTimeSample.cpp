/*
 * Stateless arithmetic for CPU samples: the caller keeps the previous total and passes it in with
 * the new one.
 */
#include "providers/CPUTimeSample.h"

#include "providers/SystemDataProviders.h"

bool snapshot_cpu_count(int32& cpuCount)
{
	system_info info;
	if (!take_system_snapshot(info) || info.cpu_count <= 0)
		return false;
	cpuCount = info.cpu_count;
	return true;
}

bool cpu_time_total(bigtime_t user, bigtime_t kernel, bigtime_t& total)
{
	if (user < 0 || kernel < 0)
		return false;
	return !__builtin_add_overflow(user, kernel, &total);
}

float cpu_time_per_cpu(bigtime_t total, bigtime_t previous, int32 cpuCount)
{
	// With 4 CPUs, totals of 1000 and then 1010 give 10 / 4, truncated to 2.
	if (total <= previous)
		return 0;
	// Whole microseconds per CPU, as the kernel's own counts are.
	bigtime_t perCPU = (total - previous) / static_cast<int64>(cpuCount);
	return static_cast<float>(perCPU);
}
