// A listing of named records (disks, network interfaces) read once per
// sampling tick: every provider of every device asks for its own record in
// the same tick, and one read of the kernel's file answers them all. Outside
// ticks every question reads afresh.
#ifndef VANTORA_KERNEL_TICK_LISTING_H
#define VANTORA_KERNEL_TICK_LISTING_H

#include "platform/internal/SystemSource.h"

#include <SupportDefs.h>

#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantora {

template <typename Record>
class CTickListing {
public:
	// The whole listing; `list(records)` reads it.
	template <typename List>
	status_t Read(const void* scope, std::vector<Record>& records, List list)
	{
		std::lock_guard<std::mutex> hold(fLock);
		status_t status = _Fresh(scope, list);
		if (status == B_OK)
			records = fRecords;
		return status;
	}

	// The record whose name is `name`; B_ENTRY_NOT_FOUND when none has it.
	template <typename List>
	status_t Find(const void* scope, const char* name, Record& record, List list)
	{
		std::lock_guard<std::mutex> hold(fLock);
		status_t status = _Fresh(scope, list);
		if (status != B_OK)
			return status;
		auto found = fIndex.find(name);
		if (found == fIndex.end())
			return B_ENTRY_NOT_FOUND;
		record = fRecords[found->second];
		return B_OK;
	}

private:
	template <typename List>
	status_t _Fresh(const void* scope, List list)
	{
		uint64 tick = sampling_tick();
		if (tick != 0 && tick == fTick && scope == fScope)
			return fStatus;
		fIndex.clear();
		fRecords.clear();
		fStatus = list(fRecords);
		if (fStatus != B_OK)
			fRecords.clear();
		for (size_t i = 0; i < fRecords.size(); i++)
			fIndex.emplace(fRecords[i].name, i);
		fTick = tick;
		fScope = scope;
		return fStatus;
	}

	std::mutex fLock;
	uint64 fTick = 0;
	const void* fScope = nullptr;
	status_t fStatus = B_OK;
	std::vector<Record> fRecords;
	// Views of the records' names.
	std::unordered_map<std::string_view, size_t> fIndex;
};

} // namespace vantora

#endif
