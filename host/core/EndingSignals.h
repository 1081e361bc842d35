// The signals that end a command: interrupt, terminate, hang-up, quit and a
// broken pipe, less any that the program was started with ignored. Held
// back from the first line of main, they are taken only where a command
// waits, so that no output is ever cut mid-line.
#ifndef VANTORA_HOST_ENDING_SIGNALS_H
#define VANTORA_HOST_ENDING_SIGNALS_H

#include <signal.h>

namespace vantora::host {

sigset_t ending_signals();

// Blocks the ending signals in the calling thread and every thread it
// starts later; call first in main, before any thread exists.
void hold_ending_signals();

// The mask the program started with again: an ending signal still pending
// then takes its default course, after everything before it was written.
void release_ending_signals();

bool ending_signal_pending();

} // namespace vantora::host

#endif
