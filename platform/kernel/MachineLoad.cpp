#include "platform/internal/SystemSource.h"

#include <OS.h>

bigtime_t system_time(void)
{
	return vantora::system_source().SystemTime();
}

status_t get_system_load(system_load_info* info)
{
	if (info == nullptr)
		return B_BAD_VALUE;
	return vantora::system_source().GetSystemLoad(*info);
}

status_t get_pressure_info(pressure_resource resource, pressure_info* info)
{
	if (info == nullptr || resource < B_PRESSURE_CPU || resource > B_PRESSURE_IRQ)
		return B_BAD_VALUE;
	return vantora::system_source().GetPressure(resource, *info);
}
