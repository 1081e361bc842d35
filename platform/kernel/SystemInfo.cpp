/*
 * Checks the pointer and passes the question to the system source.
 */
#include "platform/internal/SystemSource.h"
#include <OS.h>

status_t get_system_info(system_info* info)
{
	if (info == nullptr)
		return B_BAD_VALUE;
	return vantora::system_source().GetSystemInfo(*info);
}
