/*
 * Converts a task's raw scheduler values to the kits' states, priorities and times; the functions
 * share no state, so they can be called in any order.
 */
#include "platform/linux/ThreadFacts.h"

#include "platform/linux/KernelUnits.h"

#include <algorithm>

namespace vantora {

thread_state thread_state_of(char state)
{
	switch (state) {
		case 'R':
			return B_THREAD_RUNNING;
		case 'S':
		case 'I':
			return B_THREAD_ASLEEP;
		case 'T':
		case 't':
			return B_THREAD_SUSPENDED;
		default: // D (uninterruptible), Z, X and the rest
			return B_THREAD_WAITING;
	}
}

team_state team_state_of(char state)
{
	switch (state) {
		case 'R':
			return B_TEAM_RUNNING;
		case 'D':
			return B_TEAM_DISK_WAIT;
		case 'T':
		case 't':
			return B_TEAM_STOPPED;
		case 'Z':
		case 'X':
			return B_TEAM_ZOMBIE;
		default: // S, I (an idle kernel thread), and the old W, P
			return B_TEAM_SLEEPING;
	}
}

int32 thread_priority(int64 nice)
{
	// The scale is turned round 10: nice 0 gives 10, -20 gives 30 and 19 gives -9.
	return static_cast<int32>(10 - std::clamp<int64>(nice, -20, 19));
}

int32 thread_nice(int32 priority)
{
	return static_cast<int32>(std::clamp<int64>(10 - int64(priority), -20, 19));
}

void split_times(uint64 userTicks, uint64 systemTicks, bool kernelThread, uint64 runtimeNanoseconds,
	thread_info& info)
{
	bigtime_t total = nanoseconds_to_microseconds(runtimeNanoseconds);
	uint64 ticks = userTicks + systemTicks;
	if (ticks == 0) {
		info.user_time = kernelThread ? 0 : total;
		info.kernel_time = kernelThread ? total : 0;
		return;
	}
	// The product is taken in 128 bits so it cannot overflow: a total of 1000 with 3 user and 1
	// system ticks gives 750.
	info.user_time
		= static_cast<bigtime_t>(static_cast<unsigned __int128>(total) * userTicks / ticks);
	// Taking the remainder keeps the two parts adding up to the total despite rounding.
	info.kernel_time = total - info.user_time;
}

} // namespace vantora
