#include "ExitWatchdog.h"

#include "Sampler.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace vantora::host {

// Shared with the thread, which may outlive the object.
struct CExitWatchdog::State {
	std::mutex lock;
	std::condition_variable changed;
	bool stop = false;
	bigtime_t finishBy = -1;
	int exitCode = 0;
};

namespace {

bool interrupt_pending()
{
	sigset_t pending;
	sigpending(&pending);
	return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1;
}

} // namespace

CExitWatchdog::CExitWatchdog(bigtime_t patience, std::function<void()> tidy) :
	fPatience(patience),
	fState(std::make_shared<State>())
{
	// Every signal blocked from the thread's first instruction: none may be
	// delivered to it, which would end the process untidied.
	sigset_t all, previous;
	sigfillset(&all);
	pthread_sigmask(SIG_BLOCK, &all, &previous);
	fThread = std::thread([state = fState, patience, tidy = std::move(tidy)] {
		// Looked at, never taken: the tick wait stays the one that answers.
		bigtime_t pendingSince = -1;
		std::unique_lock<std::mutex> hold(state->lock);
		for (;;) {
			state->changed.wait_for(hold, std::chrono::milliseconds(50));
			bigtime_t now = steady_microseconds();
			if (state->finishBy >= 0) {
				if (now >= state->finishBy)
					_exit(state->exitCode);
				continue;
			}
			if (state->stop)
				return;
			if (!interrupt_pending()) {
				pendingSince = -1;
				continue;
			}
			if (pendingSince < 0)
				pendingSince = now;
			if (now - pendingSince < patience)
				continue;
			if (tidy)
				tidy();
			fflush(stdout);
			_exit(0);
		}
	});
	pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

CExitWatchdog::~CExitWatchdog()
{
	std::unique_lock<std::mutex> hold(fState->lock);
	if (fState->finishBy >= 0) {
		hold.unlock();
		fThread.detach();
		return;
	}
	fState->stop = true;
	hold.unlock();
	fState->changed.notify_all();
	fThread.join();
}

void CExitWatchdog::Finish(int exitCode)
{
	std::lock_guard<std::mutex> hold(fState->lock);
	fState->exitCode = exitCode;
	fState->finishBy = steady_microseconds() + fPatience;
}

} // namespace vantora::host
