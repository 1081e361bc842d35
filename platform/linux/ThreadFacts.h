// What a task's scheduler facts mean in the kits' terms, whichever way they
// were read (stat files or the task iterator).
#ifndef VANTORA_LINUX_THREAD_FACTS_H
#define VANTORA_LINUX_THREAD_FACTS_H

#include <OS.h>

namespace vantora {

// From stat's state letter (R, S, D, I, T, t, Z, X...).
thread_state thread_state_of(char state);
// The same letter of a group's leader, for the team.
team_state team_state_of(char state);
// From the nice value, -20 to 19, and back; one to one.
int32 thread_priority(int64 nice);
int32 thread_nice(int32 priority);
// The scheduler's runtime is exact to the nanosecond where the ticks count
// whole 10 ms; the ticks only tell how it splits into user and kernel time.
// Without ticks a kernel thread's time is kernel time, anyone else's user.
void split_times(uint64 userTicks, uint64 systemTicks, bool kernelThread, uint64 runtimeNanoseconds,
	thread_info& info);

} // namespace vantora

#endif
