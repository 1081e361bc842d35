// The host's CSystemInfo, which the add-ons it loads resolve from the
// executable. A call with a non-null `second` (only the host's sampler
// makes one, at the start of a tick) takes the tick's snapshot; the
// add-ons' calls, always with a null `second`, share it.
#include "host/core/SharedSnapshot.h"

#include "framework/SystemInfo.h"

CSystemInfo* CSystemInfo::CreateInstance()
{
	static CSystemInfo sInstance;
	return &sInstance;
}

CSystemInfo::~CSystemInfo() = default;

status_t CSystemInfo::GetSystemInfo(system_info* info, long long* second)
{
	static vantora::host::CSharedSnapshot sSnapshot;
	return sSnapshot.Get(info, second != nullptr);
}
