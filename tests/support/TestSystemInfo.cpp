/*
 * Backs CSystemInfo with one static object that callers must not delete, and counts its calls in a
 * script shared by the whole executable.
 */
#include "tests/support/TestSystemInfo.h"

#include "framework/SystemInfo.h"

namespace vantora::test {

SystemInfoScript& system_info_script()
{
	static SystemInfoScript sScript;
	return sScript;
}

} // namespace vantora::test

CSystemInfo* CSystemInfo::CreateInstance()
{
	static CSystemInfo sInstance;
	vantora::test::system_info_script().createCalls++;
	return &sInstance;
}

CSystemInfo::~CSystemInfo() = default;

status_t CSystemInfo::GetSystemInfo(system_info* info, long long*)
{
	vantora::test::SystemInfoScript& script = vantora::test::system_info_script();
	// Counted before the failure check, so scripted failures add to it too.
	script.getCalls++;
	if (script.failWith != B_OK)
		return script.failWith;
	return get_system_info(info);
}
