// The host's CSystemInfo, which the add-ons it loads resolve from the
// executable.
#include "../framework/SystemInfo.h"

CSystemInfo* CSystemInfo::CreateInstance()
{
	static CSystemInfo sInstance;
	return &sInstance;
}

CSystemInfo::~CSystemInfo() = default;

status_t CSystemInfo::GetSystemInfo(system_info* info, long long*)
{
	return get_system_info(info);
}
