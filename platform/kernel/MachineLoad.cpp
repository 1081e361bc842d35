#include "platform/internal/SystemSource.h"
#include "platform/internal/TickMemo.h"

#include <OS.h>

namespace {

// The averages and a resource's two totals are each one file, which every
// leaf that shows one of them asks for in the same tick.
vantora::CTickMemo<system_load_info> sLoadMemo;
vantora::CTickMemo<pressure_info> sPressureMemo;

} // namespace

bigtime_t system_time(void)
{
	return vantora::system_source().SystemTime();
}

status_t get_system_load(system_load_info* info)
{
	if (info == nullptr)
		return B_BAD_VALUE;
	vantora::ISystemSource& source = vantora::system_source();
	return sLoadMemo.Get(
		&source, 0, *info, [&](system_load_info& record) { return source.GetSystemLoad(record); });
}

status_t get_pressure_info(pressure_resource resource, pressure_info* info)
{
	if (info == nullptr || resource < B_PRESSURE_CPU || resource > B_PRESSURE_IRQ)
		return B_BAD_VALUE;
	vantora::ISystemSource& source = vantora::system_source();
	return sPressureMemo.Get(&source, resource, *info,
		[&](pressure_info& record) { return source.GetPressure(resource, record); });
}
