/*
 * Folds six thread states into four letters, ready and receiving counting as asleep; any other
 * value gives '?'.
 */
#include "host/core/ThreadState.h"

namespace vantora::host {

char state_letter(thread_state state)
{
	switch (state) {
		case B_THREAD_RUNNING:
			return 'R';
		case B_THREAD_READY:
		case B_THREAD_RECEIVING:
		case B_THREAD_ASLEEP:
			return 'S';
		case B_THREAD_SUSPENDED:
			return 'T';
		case B_THREAD_WAITING:
			return 'D';
	}
	return '?';
}

} // namespace vantora::host
