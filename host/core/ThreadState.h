// A thread's state as one letter, as ps and top show it: R running, S
// asleep, T stopped, D waiting.
#ifndef VANTORA_HOST_CORE_THREAD_STATE_H
#define VANTORA_HOST_CORE_THREAD_STATE_H

#include <OS.h>

namespace vantora::host {

char state_letter(thread_state state);

} // namespace vantora::host

#endif
