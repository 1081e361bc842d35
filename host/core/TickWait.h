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
	enum Result { kTimeUp, kInterrupted, kResized, kInput, kStopAsked, kContinued };

	// `watchResize`: a change of the terminal's size ends a wait too.
	explicit CTickWait(bool watchResize = false);
	~CTickWait();

	CTickWait(const CTickWait&) = delete;
	CTickWait& operator=(const CTickWait&) = delete;

	// For a program that owns the terminal: input on `fd` ends a wait
	// (kInput), so do Ctrl-Z (kStopAsked: the caller tidies up and stops)
	// and a continue after a stop (kContinued); a hang-up or SIGQUIT
	// interrupts like SIGINT. Call before the terminal is changed.
	void WatchTerminal(int fd);

	// Waits until the steady clock (steady_microseconds) reaches `until`.
	Result Until(bigtime_t until);
	bool Interrupted() const { return fInterrupted; }

private:
	// The signal taken, 0 for input, -1 when the time is up.
	int _PollSignalsAndInput(bigtime_t left);
	Result _Taken(int signal);

	sigset_t fWaitedFor;
	sigset_t fPrevious;
	int fSignals = -1; // a signalfd once a terminal is watched
	int fInput = -1;
	bool fInterrupted = false;
};

} // namespace vantora::host

#endif
