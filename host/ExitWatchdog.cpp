#include "ExitWatchdog.h"

#include "Sampler.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace vantora::host {

CExitWatchdog::CExitWatchdog(bigtime_t patience, std::function<void()> tidy) :
	fPatience(patience),
	fTidy(std::move(tidy))
{
	// Every signal blocked from the thread's first instruction: none may be
	// delivered to it, which would end the process untidied.
	sigset_t all, previous;
	sigfillset(&all);
	pthread_sigmask(SIG_BLOCK, &all, &previous);
	fThread = std::thread([this] { _Watch(); });
	pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

CExitWatchdog::~CExitWatchdog()
{
	{
		std::lock_guard<std::mutex> hold(fLock);
		fStop = true;
	}
	fStopped.notify_all();
	fThread.join();
}

void CExitWatchdog::_Watch()
{
	// Looked at, never taken: the tick wait stays the one that answers.
	bigtime_t pendingSince = -1;
	std::unique_lock<std::mutex> hold(fLock);
	while (!fStopped.wait_for(hold, std::chrono::milliseconds(50), [this] { return fStop; })) {
		sigset_t pending;
		sigpending(&pending);
		if (sigismember(&pending, SIGINT) != 1 && sigismember(&pending, SIGTERM) != 1) {
			pendingSince = -1;
			continue;
		}
		bigtime_t now = steady_microseconds();
		if (pendingSince < 0)
			pendingSince = now;
		if (now - pendingSince < fPatience)
			continue;
		if (fTidy)
			fTidy();
		fflush(stdout);
		_exit(0);
	}
}

} // namespace vantora::host
