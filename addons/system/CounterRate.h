// A kernel total turned into "how much since the previous sample". The
// first sample has nothing to compare with and gives no value; a total
// that went backwards (a counter that wrapped, a device or interface made
// anew, a group re-created) gives 0 and becomes the new starting point,
// never a negative or huge rate.
#ifndef VANTORA_SYSTEM_COUNTER_RATE_H
#define VANTORA_SYSTEM_COUNTER_RATE_H

#include <SupportDefs.h>

class CCounterRate {
public:
	// The growth since the previous call; false on the first.
	bool Delta(uint64 total, uint64& delta);
	// The growth per second of `now` (system_time()) since the previous
	// call; false on the first, and when no time has passed, which keeps
	// the starting point.
	bool PerSecond(uint64 total, bigtime_t now, double& rate);
	// For a total of microseconds (a time busy or stalled): the share of
	// the time since the previous call it grew by, 0 to about 1.
	bool ShareOfTime(uint64 totalMicroseconds, bigtime_t now, double& share);
	// The thing counted is gone: its next total starts afresh.
	void Forget();

private:
	bool fStarted = false;
	uint64 fLast = 0;
	bigtime_t fLastTime = 0;
};

#endif
