/*
 * Samples one control group, looked up by path on each call. Memory, its limit and the process
 * count are passed on as they stand, so they have a value from the first call. CPU time, I/O and
 * memory stall are running totals that go through fRate and need an earlier sample. An object has
 * one quantity for life, so fRate never mixes two totals.
 */
#include "GroupDataProvider.h"

#include <OS.h>
#include <SystemInfo.h>

namespace {

// The CPUs the host's snapshot counts, which a group's CPU time is spread
// over as a team's is; 0 when the snapshot fails.
int32 cpu_count()
{
	system_info info;
	if (CSystemInfo::CreateInstance()->GetSystemInfo(&info, nullptr) != B_OK)
		return 0;
	return info.cpu_count;
}

} // namespace

// GetNextValue switches on the enum and the table is indexed by it, so a new quantity needs an
// enum value, a row in the same place, a higher kQuantityCount and a case of its own before the
// default.
const SystemQuantity CGroupDataProvider::kQuantities[] = {
	{"CPU Usage", "CPU usage", DATA_PROVIDER_FLAG_TIME | DATA_PROVIDER_FLAG_PERCENT,
		DATA_PROVIDER_UNIT_NONE},
	{"Memory Usage", "memory in use", DATA_PROVIDER_FLAG_ABSOLUTE, DATA_PROVIDER_UNIT_KB},
	{"Memory Limit", "memory limit", DATA_PROVIDER_FLAG_ABSOLUTE, DATA_PROVIDER_UNIT_KB},
	{"IO Read Bytes", "bytes read per second", 0, DATA_PROVIDER_UNIT_KB},
	{"IO Written Bytes", "bytes written per second", 0, DATA_PROVIDER_UNIT_KB},
	{"Processes", "processes", DATA_PROVIDER_FLAG_ABSOLUTE, DATA_PROVIDER_UNIT_NONE},
	{"Memory Pressure", "memory pressure, some tasks stalled", kShareOfTime,
		DATA_PROVIDER_UNIT_NONE},
};
const int32 CGroupDataProvider::kQuantityCount = 7;

CGroupDataProvider::CGroupDataProvider(const char* subject, int32 quantity) :
	CSystemDataProvider(subject, quantity, kQuantities, kQuantityCount)
{
}

CGroupDataProvider::CGroupDataProvider(BMessage* archive) :
	CSystemDataProvider(archive, kQuantities, kQuantityCount)
{
}

bool CGroupDataProvider::GetNextValue(float& value)
{
	group_usage_info usage;
	// The usage is asked for first whatever the quantity, even for pressure, so a failed lookup
	// drops the starting point and a group made again under the same path starts afresh.
	if (Quantity() == kNoQuantity || get_group_usage_info(Subject().String(), &usage) != B_OK) {
		fRate.Forget();
		return false;
	}
	uint64 delta;
	double rate;
	switch (Quantity()) {
		case kCPUUsage: {
			int32 cpus = cpu_count();
			// Delta comes last in the test: a sample without a CPU time or CPU count leaves the
			// starting point alone, and the next growth covers both intervals.
			if (!usage.has_cpu || cpus <= 0 || !fRate.Delta(usage.cpu_time, delta))
				return false;
			// The growth itself, not a rate per second: 400000 more on 4 CPUs gives 100000.
			value = static_cast<float>(static_cast<double>(delta) / cpus);
			return true;
		}
		case kMemoryUsage:
			if (!usage.has_memory)
				return false;
			// Whole KB only, as the division is on integers: 1536 bytes gives 1.
			value = static_cast<float>(usage.memory_bytes / 1024);
			return true;
		case kMemoryLimit:
			// No limit is no value, not the largest number there is.
			if (!usage.has_memory_limit || usage.memory_limit == UINT64_MAX)
				return false;
			value = static_cast<float>(usage.memory_limit / 1024);
			return true;
		case kIOReadBytes:
		case kIOWrittenBytes:
			if (!usage.has_io
				|| !fRate.PerSecond(
					Quantity() == kIOReadBytes ? usage.io_read_bytes : usage.io_written_bytes,
					system_time(), rate))
				return false;
			value = static_cast<float>(rate / 1024);
			return true;
		case kProcesses:
			if (!usage.has_process_count)
				return false;
			value = static_cast<float>(usage.process_count);
			return true;
		// Only kMemoryPressure gets here, as the constructors turn a number outside the table into
		// kNoQuantity, which has already returned.
		default: {
			pressure_info pressure;
			if (get_group_pressure_info(Subject().String(), B_PRESSURE_MEMORY, &pressure) != B_OK
				|| !pressure.has_some
				|| !fRate.ShareOfTime(
					static_cast<uint64>(pressure.some_total), system_time(), rate))
				return false;
			value = static_cast<float>(rate);
			return true;
		}
	}
}

IDataProvider* CGroupDataProvider::Clone()
{
	return new CGroupDataProvider(Subject().String(), Quantity());
}

bool CGroupDataProvider::Equal(IDataProvider* other)
{
	return SameAs(other);
}

BArchivable* CGroupDataProvider::Instantiate(BMessage* archive)
{
	return instantiate_system_provider<CGroupDataProvider>(archive, "CGroupDataProvider");
}
