#include "host/core/EndingSignals.h"

#include <pthread.h>

namespace vantora::host {

namespace {

const int kEnding[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
sigset_t gStartMask;
bool gHeld = false;

// An ignored one was ignored by who started the program (nohup ignores
// SIGHUP): it ends nothing, and is not held, so it stays ignored.
bool ignored(int signal)
{
	struct sigaction action;
	return sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

} // namespace

sigset_t ending_signals()
{
	sigset_t ending;
	sigemptyset(&ending);
	for (int signal : kEnding) {
		if (!ignored(signal))
			sigaddset(&ending, signal);
	}
	return ending;
}

void hold_ending_signals()
{
	sigset_t ending = ending_signals();
	pthread_sigmask(SIG_BLOCK, &ending, &gStartMask);
	gHeld = true;
}

void release_ending_signals()
{
	if (gHeld)
		pthread_sigmask(SIG_SETMASK, &gStartMask, nullptr);
}

bool ending_signal_pending()
{
	sigset_t pending;
	sigpending(&pending);
	sigset_t ending = ending_signals();
	for (int signal : kEnding) {
		if (sigismember(&pending, signal) == 1 && sigismember(&ending, signal) == 1)
			return true;
	}
	return false;
}

} // namespace vantora::host
