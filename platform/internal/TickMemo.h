// What the open sampling tick has already learned of each team, so that a
// second query of the same team in that tick costs no kernel read. An
// answer of an earlier tick is never given: another tick (or another scope:
// a source that replaced the one it was filled from) asks afresh; outside
// ticks nothing is answered, so every query reads afresh. The entries stay
// for the next tick to write over in place, which spares an allocation per
// team and tick; those of teams no tick asks for any more are dropped when
// they come to outnumber the live ones.
#ifndef VANTORA_KERNEL_TICK_MEMO_H
#define VANTORA_KERNEL_TICK_MEMO_H

#include "platform/internal/SystemSource.h"
#include <SupportDefs.h>

#include <iterator>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace vantora {

template <typename Record, typename Key = int32>
class CTickMemo {
public:
	// True with the remembered status (and, when B_OK, the record) if the
	// open tick holds an answer for `key`.
	bool Find(const void* scope, const Key& key, Record& record, status_t& status)
	{
		return _Look(scope, key, [&](const Entry& entry) {
			status = entry.status;
			if (status == B_OK)
				record = entry.record;
			return true;
		});
	}

	// True if the open tick holds a successful answer for `key` of which
	// `test` is true; the record is looked at in place, not copied.
	template <typename Test>
	bool Matches(const void* scope, const Key& key, Test test)
	{
		return _Look(scope, key, [&](const Entry& entry) {
			return entry.status == B_OK && test(std::as_const(entry.record));
		});
	}

	void Remember(const void* scope, const Key& key, const Record& record, status_t status)
	{
		uint64 tick = sampling_tick();
		if (tick == 0)
			return;
		std::lock_guard<std::mutex> hold(fLock);
		_Follow(tick, scope);
		Entry& entry = fEntries[key];
		if (entry.tick != tick)
			fRemembered++;
		entry.tick = tick;
		entry.status = status;
		entry.record = record;
	}

	// The remembered answer, or `query`'s, remembered for the rest of the
	// tick.
	template <typename Query>
	status_t Get(const void* scope, const Key& key, Record& record, Query query)
	{
		status_t status;
		if (Find(scope, key, record, status))
			return status;
		status = query(record);
		Remember(scope, key, record, status);
		return status;
	}

private:
	struct Entry {
		uint64 tick = 0;
		status_t status = B_OK;
		Record record{};
	};

	// `look` at the open tick's entry for `key`, under the lock; false
	// outside ticks or without one.
	template <typename Look>
	bool _Look(const void* scope, const Key& key, Look look)
	{
		uint64 tick = sampling_tick();
		if (tick == 0)
			return false;
		std::lock_guard<std::mutex> hold(fLock);
		_Follow(tick, scope);
		auto found = fEntries.find(key);
		return found != fEntries.end() && found->second.tick == tick
			&& look(std::as_const(found->second));
	}

	void _Follow(uint64 tick, const void* scope)
	{
		if (tick == fTick && scope == fScope)
			return;
		if (scope != fScope) {
			fEntries.clear();
		} else if (fEntries.size() > 2 * fRemembered + 64) {
			for (auto it = fEntries.begin(); it != fEntries.end();)
				it = it->second.tick == fTick ? std::next(it) : fEntries.erase(it);
		}
		fRemembered = 0;
		fTick = tick;
		fScope = scope;
	}

	std::mutex fLock;
	uint64 fTick = 0;
	const void* fScope = nullptr;
	size_t fRemembered = 0; // entries written in fTick
	std::unordered_map<Key, Entry> fEntries;
};

} // namespace vantora

#endif
