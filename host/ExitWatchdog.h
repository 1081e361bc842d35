// A tick can be held in a read the kernel does not interrupt (a /proc file of
// a process in uninterruptible sleep waits for that process's memory lock),
// and while it runs SIGINT and SIGTERM are held back for the tick wait to
// take. The watchdog ends the process when such a signal has waited longer
// than its patience, so no stuck read can hold the command.
#ifndef VANTORA_HOST_EXIT_WATCHDOG_H
#define VANTORA_HOST_EXIT_WATCHDOG_H

#include <SupportDefs.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vantora::host {

// How long an interrupt may wait for a tick to end: longer than any tick
// that reads, short enough for a user who asked to stop.
const bigtime_t kStuckTickPatience = 1000000;

class CExitWatchdog {
public:
	// `tidy` runs on the watchdog's thread just before the process
	// ends with exit code 0, while the main thread is stuck: it puts the
	// terminal back.
	explicit CExitWatchdog(bigtime_t patience, std::function<void()> tidy = {});
	~CExitWatchdog();

	CExitWatchdog(const CExitWatchdog&) = delete;
	CExitWatchdog& operator=(const CExitWatchdog&) = delete;

private:
	void _Watch();

	bigtime_t fPatience;
	std::function<void()> fTidy;
	std::mutex fLock;
	std::condition_variable fStopped;
	bool fStop = false;
	std::thread fThread;
};

} // namespace vantora::host

#endif
