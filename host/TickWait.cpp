#include "TickWait.h"

#include "Sampler.h"

#include <pthread.h>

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
	// A signal taken here was answered; one still pending would otherwise
	// strike as soon as the mask is lifted.
	if (!fInterrupted)
		pthread_sigmask(SIG_SETMASK, &fPrevious, nullptr);
}

CTickWait::Result CTickWait::Until(bigtime_t until)
{
	if (fInterrupted)
		return kInterrupted;
	for (;;) {
		// A tick that ran late still looks at what is pending: with a zero
		// timeout the wait only takes what has come.
		bigtime_t left = std::max<bigtime_t>(until - steady_microseconds(), 0);
		struct timespec timeout;
		timeout.tv_sec = static_cast<time_t>(left / 1000000);
		timeout.tv_nsec = static_cast<long>(left % 1000000) * 1000;
		int signal = sigtimedwait(&fWaitedFor, nullptr, &timeout);
		if (signal == SIGINT || signal == SIGTERM) {
			fInterrupted = true;
			return kInterrupted;
		}
		if (signal == SIGWINCH)
			return kResized;
		if (signal < 0 && errno == EAGAIN)
			return kTimeUp;
		// EINTR from a signal we do not wait for: wait on.
	}
}

} // namespace vantora::host
