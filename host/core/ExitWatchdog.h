// A tick can be held in a read the kernel does not interrupt (a /proc file of
// a process in uninterruptible sleep waits for that process's memory lock),
// and while it runs SIGINT and SIGTERM are held back for the tick wait to
// take. The watchdog ends the process when such a signal has waited longer
// than its patience, and, once told the command is finishing, when the
// teardown after the last frame takes longer than that: no stuck read or
// slow destructor can hold the command.
#ifndef VANTORA_HOST_EXIT_WATCHDOG_H
#define VANTORA_HOST_EXIT_WATCHDOG_H

#include <SupportDefs.h>

#include <functional>
#include <memory>
#include <thread>

namespace vantora::host {

// How long an interrupt may wait for a tick to end, and the teardown for
// the process to end: longer than any tick that reads, short enough for a
// user who asked to stop.
const bigtime_t kStuckTickPatience = 1000000;

class CExitWatchdog {
public:
	// `tidy` runs on the watchdog's thread just before the process ends with
	// exit code 0 on an interrupt, while the main thread is stuck: it puts
	// the terminal back.
	explicit CExitWatchdog(bigtime_t patience, std::function<void()> tidy = {});
	// Once Finish was called the watch goes on past the object's end, until
	// the process ends.
	~CExitWatchdog();

	CExitWatchdog(const CExitWatchdog&) = delete;
	CExitWatchdog& operator=(const CExitWatchdog&) = delete;

	// The last frame is out: a process still here after the patience ends
	// with `exitCode`. Interrupts are no longer watched (`tidy` could reach
	// what the teardown has deleted).
	void Finish(int exitCode);

private:
	struct State;

	bigtime_t fPatience;
	std::shared_ptr<State> fState;
	std::thread fThread;
};

} // namespace vantora::host

#endif
