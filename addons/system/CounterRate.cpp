/*
 * Each form builds on the one before: ShareOfTime calls PerSecond, which calls Delta, and all
 * share the last total. Delta leaves the time alone, so one object should keep to one form.
 */
#include "CounterRate.h"

bool CCounterRate::Delta(uint64 total, uint64& delta)
{
	bool started = fStarted;
	delta = started && total >= fLast ? total - fLast : 0;
	fLast = total;
	fStarted = true;
	return started;
}

bool CCounterRate::PerSecond(uint64 total, bigtime_t now, double& rate)
{
	// Leaves before Delta, so the stored total and time stay a pair and this growth counts in the
	// next call.
	if (fStarted && now <= fLastTime)
		return false;
	bigtime_t elapsed = now - fLastTime;
	uint64 delta;
	if (!Delta(total, delta)) {
		fLastTime = now;
		return false;
	}
	fLastTime = now;
	rate = static_cast<double>(delta) * 1e6 / static_cast<double>(elapsed);
	return true;
}

bool CCounterRate::ShareOfTime(uint64 totalMicroseconds, bigtime_t now, double& share)
{
	if (!PerSecond(totalMicroseconds, now, share))
		return false;
	share /= 1e6;
	return true;
}

void CCounterRate::Forget()
{
	fStarted = false;
}
