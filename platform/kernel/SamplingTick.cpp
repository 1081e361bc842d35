#include "platform/internal/SystemSource.h"

#include <atomic>

namespace vantora {

namespace {

std::atomic<uint64> sTick{0};
std::atomic<uint64> sLastTick{0};

} // namespace

// Numbers are never handed out twice, so a memo of an ended run of ticks
// cannot pass for one of a new run.
void begin_sampling_tick()
{
	sTick = ++sLastTick;
}

void end_sampling_ticks()
{
	sTick = 0;
}

uint64 sampling_tick()
{
	return sTick;
}

} // namespace vantora
