// The component the host supplies to the add-ons it loads. The add-on only
// declares it; the host's executable defines and exports it.
#ifndef VANTORA_FRAMEWORK_SYSTEM_INFO_H
#define VANTORA_FRAMEWORK_SYSTEM_INFO_H

#include <OS.h>
#include <SupportDefs.h>

// The host's shared source of the kernel's system_info snapshot.
class _EXPORT CSystemInfo {
public:
	// Always a usable object that lives as long as the add-on is loaded.
	static CSystemInfo* CreateInstance();

	virtual ~CSystemInfo();
	// 0 and a filled *info, or a failure after which *info is not read.
	// `second` is unused by the add-ons and may be null.
	virtual status_t GetSystemInfo(system_info* info, long long* second);
};

#endif
