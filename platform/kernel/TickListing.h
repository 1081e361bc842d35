// The ids the open sampling tick's last listing found, so that a query
// within the tick may take an id's presence there as known without a read
// of its own. Outside ticks it holds nothing.
#ifndef VANTORA_KERNEL_TICK_LISTING_H
#define VANTORA_KERNEL_TICK_LISTING_H

#include <SupportDefs.h>
#include <SystemSource.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace vantora {

class CTickListing {
public:
	void Remember(const std::vector<int32>& ids)
	{
		uint64 tick = sampling_tick();
		if (tick == 0)
			return;
		std::lock_guard<std::mutex> hold(fLock);
		fIds = ids;
		std::sort(fIds.begin(), fIds.end());
		fTick = tick;
	}

	// False outside ticks and when the open tick has listed nothing.
	bool Holds(int32 id)
	{
		uint64 tick = sampling_tick();
		std::lock_guard<std::mutex> hold(fLock);
		return tick != 0 && tick == fTick && std::binary_search(fIds.begin(), fIds.end(), id);
	}

private:
	std::mutex fLock;
	uint64 fTick = 0;
	std::vector<int32> fIds; // sorted
};

} // namespace vantora

#endif
