#include "host/core/TickWait.h"

#include "host/core/Sampler.h"

#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace vantora::host {

CTickWait::CTickWait(bool watchResize)
{
	sigemptyset(&fWaitedFor);
	sigaddset(&fWaitedFor, SIGINT);
	sigaddset(&fWaitedFor, SIGTERM);
	if (watchResize)
		sigaddset(&fWaitedFor, SIGWINCH);
	pthread_sigmask(SIG_BLOCK, &fWaitedFor, &fPrevious);
}

CTickWait::~CTickWait()
{
	if (fSignals >= 0)
		close(fSignals);
	// A signal taken here was answered; one still pending would otherwise
	// strike as soon as the mask is lifted.
	if (!fInterrupted)
		pthread_sigmask(SIG_SETMASK, &fPrevious, nullptr);
}

void CTickWait::WatchTerminal(int fd)
{
	for (int signal : {SIGTSTP, SIGCONT, SIGHUP, SIGQUIT})
		sigaddset(&fWaitedFor, signal);
	pthread_sigmask(SIG_BLOCK, &fWaitedFor, nullptr);
	// Waiting for a key and a signal at once needs the signals as a file.
	fSignals = signalfd(-1, &fWaitedFor, SFD_NONBLOCK | SFD_CLOEXEC);
	fInput = fd;
}

CTickWait::Result CTickWait::_Taken(int signal)
{
	switch (signal) {
		case SIGWINCH:
			return kResized;
		case SIGTSTP:
			return kStopAsked;
		case SIGCONT:
			return kContinued;
		default:
			fInterrupted = true;
			return kInterrupted;
	}
}

int CTickWait::_PollSignalsAndInput(bigtime_t left)
{
	struct pollfd watched[2] = {{fSignals, POLLIN, 0}, {fInput, POLLIN, 0}};
	int milliseconds = static_cast<int>((left + 999) / 1000);
	if (poll(watched, 2, milliseconds) <= 0)
		return -1;
	// Signals first: a pending interrupt is answered however busy the keys.
	if (watched[0].revents & POLLIN) {
		struct signalfd_siginfo taken;
		if (read(fSignals, &taken, sizeof(taken)) == sizeof(taken))
			return static_cast<int>(taken.ssi_signo);
	}
	// A terminal that went away is a hang-up.
	if (watched[1].revents & (POLLHUP | POLLERR | POLLNVAL))
		return SIGHUP;
	return watched[1].revents & POLLIN ? 0 : -1;
}

CTickWait::Result CTickWait::Until(bigtime_t until)
{
	if (fInterrupted)
		return kInterrupted;
	for (;;) {
		bigtime_t left = until - steady_microseconds();
		if (fSignals >= 0) {
			// Looked at even when the time is up, so a late tick still
			// hears its signals and keys.
			int taken = _PollSignalsAndInput(left > 0 ? left : 0);
			if (taken > 0)
				return _Taken(taken);
			if (taken == 0)
				return kInput;
			if (left <= 0 || until - steady_microseconds() <= 0)
				return kTimeUp;
			continue;
		}
		// A late tick still takes what is pending: with a zero timeout the
		// wait only looks.
		left = std::max<bigtime_t>(left, 0);
		struct timespec timeout;
		timeout.tv_sec = static_cast<time_t>(left / 1000000);
		timeout.tv_nsec = static_cast<long>(left % 1000000) * 1000;
		int signal = sigtimedwait(&fWaitedFor, nullptr, &timeout);
		if (signal > 0)
			return _Taken(signal);
		if (signal < 0 && errno == EAGAIN)
			return kTimeUp;
		// EINTR from a signal we do not wait for: wait on.
	}
}

} // namespace vantora::host
