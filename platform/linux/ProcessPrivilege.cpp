#include "platform/internal/PrivateArguments.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vantora {

bool reads_other_users_teams()
{
	if (geteuid() == 0)
		return true;
	__user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
	__user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
	if (syscall(SYS_capget, &header, data) != 0)
		return true; // unknown: the safe answer
	auto held = [&](int capability) {
		return (data[capability / 32].effective & (1u << (capability % 32))) != 0;
	};
	// What lets a process past ptrace's checks or hidepid, or read tasks
	// through the kernel's iterators.
	return held(CAP_SYS_PTRACE) || held(CAP_DAC_READ_SEARCH) || held(CAP_SYS_ADMIN) || held(CAP_BPF)
		|| held(CAP_PERFMON);
}

} // namespace vantora
