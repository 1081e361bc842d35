#include "host/core/EndingSignals.h"

#include <pthread.h>

namespace vantora::host {

namespace {

const int kEnding[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
sigset_t gStartMask;
bool gHeld = false;

} // namespace

sigset_t ending_signals()
{
	sigset_t ending;
	sigemptyset(&ending);
	for (int signal : kEnding)
		sigaddset(&ending, signal);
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
	for (int signal : kEnding)
		if (sigismember(&pending, signal) == 1)
			return true;
	return false;
}

} // namespace vantora::host
