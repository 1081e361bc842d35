// The tests' CSystemInfo: the snapshot comes from get_system_info (so from
// the installed system source) unless a test makes it fail.
#ifndef VANTORA_TESTS_TEST_SYSTEM_INFO_H
#define VANTORA_TESTS_TEST_SYSTEM_INFO_H

#include <SupportDefs.h>

namespace vantora::test {

struct SystemInfoScript {
	status_t failWith = B_OK; // non-B_OK: every GetSystemInfo answers it
	int createCalls = 0;
	int getCalls = 0;
};

// The script all CSystemInfo calls of the test executable follow; reset it
// at the start of a test.
SystemInfoScript& system_info_script();

} // namespace vantora::test

#endif
