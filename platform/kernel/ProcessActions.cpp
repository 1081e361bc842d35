#include "platform/internal/SystemSource.h"
#include <OS.h>

#include <signal.h>

status_t send_signal(thread_id thread, uint32 signal)
{
	// 0 tests that a signal could be sent; the kernel's highest is SIGRTMAX.
	if (signal > static_cast<uint32>(SIGRTMAX))
		return B_BAD_VALUE;
	return vantora::system_source().SendSignal(thread, static_cast<int>(signal));
}

status_t kill_team(team_id team)
{
	status_t status = vantora::system_source().SendSignal(team, SIGKILL);
	return status == B_BAD_THREAD_ID ? B_BAD_TEAM_ID : status;
}

status_t set_thread_priority(thread_id thread, int32 priority)
{
	return vantora::system_source().SetThreadPriority(thread, priority);
}
