// Waiting for the next tick in a way that SIGINT and SIGTERM end cleanly:
// while the object lives those signals are held back and only taken while
// waiting, so a tick is never cut in half and the caller can tidy up (the
// terminal above all) before it returns.
#ifndef VANTORA_HOST_TICK_WAIT_H
#define VANTORA_HOST_TICK_WAIT_H

#include <SupportDefs.h>

#include <signal.h>

namespace vantora::host {

class CTickWait {
public:
	enum Result { kTimeUp, kInterrupted, kResized };

	// `watchResize`: a change of the terminal's size ends a wait too.
	explicit CTickWait(bool watchResize = false);
	~CTickWait();

	CTickWait(const CTickWait&) = delete;
	CTickWait& operator=(const CTickWait&) = delete;

	// Waits until the steady clock (steady_microseconds) reaches `until`.
	Result Until(bigtime_t until);
	bool Interrupted() const { return fInterrupted; }

private:
	sigset_t fWaitedFor;
	sigset_t fPrevious;
	bool fInterrupted = false;
};

} // namespace vantora::host

#endif
