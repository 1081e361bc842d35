// Signals (kill(2)) and nice levels (setpriority(2)) of the running system.
// On Linux PRIO_PROCESS names one thread: a process's other threads keep
// their own nice.
#include "platform/linux/LinuxSystemSource.h"

#include "platform/linux/ProcFiles.h"
#include "platform/linux/ThreadFacts.h"

#include <signal.h>
#include <sys/resource.h>

#include <cerrno>

namespace vantora {

namespace {

status_t action_status(int error)
{
	return error == ESRCH ? B_BAD_THREAD_ID : status_from_errno(error);
}

} // namespace

bool CLinuxSystemSource::ActsOnProcesses() const
{
	return fKernelProc && fProc == "/proc";
}

status_t CLinuxSystemSource::SendSignal(thread_id thread, int signal)
{
	// 0 and below would name process groups or every process.
	if (thread <= 0)
		return B_BAD_THREAD_ID;
	if (!ActsOnProcesses())
		return B_NOT_ALLOWED;
	return kill(thread, signal) == 0 ? B_OK : action_status(errno);
}

status_t CLinuxSystemSource::SetThreadPriority(thread_id thread, int32 priority)
{
	if (thread <= 0)
		return B_BAD_THREAD_ID;
	int32 nice = thread_nice(priority);
	if (thread_priority(nice) != priority)
		return B_BAD_VALUE;
	if (!ActsOnProcesses())
		return B_NOT_ALLOWED;
	return setpriority(PRIO_PROCESS, static_cast<id_t>(thread), nice) == 0 ? B_OK
																		   : action_status(errno);
}

} // namespace vantora
