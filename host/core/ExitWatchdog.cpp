#include "host/core/ExitWatchdog.h"

#include "host/core/Sampler.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace vantora::host {

// Shared with the thread, which may outlive the object.
struct CExitWatchdog::State {
	State()
	{
		sigset_t interrupts;
		sigemptyset(&interrupts);
		sigaddset(&interrupts, SIGINT);
		sigaddset(&interrupts, SIGTERM);
		wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
		this->interrupts = signalfd(-1, &interrupts, SFD_CLOEXEC | SFD_NONBLOCK);
	}
	~State()
	{
		for (int fd : {wake, interrupts}) {
			if (fd >= 0)
				close(fd);
		}
	}
	State(const State&) = delete;
	State& operator=(const State&) = delete;

	// Tells the thread to look at the state again.
	void Wake() const
	{
		uint64_t one = 1;
		// A failed write leaves the counter readable: the thread looks anyway.
		[[maybe_unused]] ssize_t written = write(wake, &one, sizeof(one));
	}

	std::mutex lock;
	bool stop = false;
	bigtime_t finishBy = -1;
	int exitCode = 0;
	int wake = -1; // an eventfd, written on each change
	// Readable while SIGINT or SIGTERM is pending, and never read: the tick
	// wait stays the one that takes them.
	int interrupts = -1;
};

namespace {

// Without the descriptors (none left to open), the thread looks this often.
constexpr bigtime_t kLookInterval = 50000;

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
		// It sleeps until a change, an interrupt or a deadline: an idle
		// command wakes it never.
		bool blocking = state->wake >= 0 && state->interrupts >= 0;
		bigtime_t pendingSince = -1;
		for (;;) {
			bigtime_t now = steady_microseconds();
			bigtime_t deadline = -1;
			bool watching = false;
			{
				std::lock_guard<std::mutex> hold(state->lock);
				if (state->finishBy >= 0) {
					if (now >= state->finishBy)
						_exit(state->exitCode);
					deadline = state->finishBy;
				} else if (state->stop) {
					return;
				} else {
					watching = true;
				}
			}
			if (watching && !interrupt_pending()) {
				pendingSince = -1;
			} else if (watching) {
				if (pendingSince < 0)
					pendingSince = now;
				if (now - pendingSince >= patience) {
					if (tidy)
						tidy();
					fflush(stdout);
					_exit(0);
				}
				deadline = pendingSince + patience;
			}
			if (!blocking)
				deadline
					= deadline < 0 ? now + kLookInterval : std::min(deadline, now + kLookInterval);
			// A pending interrupt keeps its descriptor readable: it is
			// waited on only while none is.
			pollfd fds[] = {{state->wake, POLLIN, 0}, {state->interrupts, POLLIN, 0}};
			nfds_t count = !blocking ? 0 : watching && pendingSince < 0 ? 2 : 1;
			int timeout = deadline < 0
				? -1
				: static_cast<int>(std::max<bigtime_t>((deadline - now + 999) / 1000, 0));
			if (poll(fds, count, timeout) > 0 && (fds[0].revents & POLLIN) != 0) {
				uint64_t changes;
				[[maybe_unused]] ssize_t drained = read(state->wake, &changes, sizeof(changes));
			}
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
	fState->Wake();
	fThread.join();
}

void CExitWatchdog::Finish(int exitCode)
{
	std::lock_guard<std::mutex> hold(fState->lock);
	fState->exitCode = exitCode;
	fState->finishBy = steady_microseconds() + fPatience;
	fState->Wake();
}

} // namespace vantora::host
