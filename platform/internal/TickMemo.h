// What the open sampling tick has already learned of each team, so that a
// second query of the same team in that tick costs no kernel read. The
// memo is dropped as soon as another tick (or another scope: a source that
// replaced the one it was filled from) asks; outside ticks it holds
// nothing, so every query reads afresh.
#ifndef VANTORA_KERNEL_TICK_MEMO_H
#define VANTORA_KERNEL_TICK_MEMO_H

#include "platform/internal/SystemSource.h"
#include <SupportDefs.h>

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace vantora {

// Strings looked up by their view: a query makes no string of its own.
struct CStringViewHash {
	using is_transparent = void;
	size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

template <typename Record, typename Key = int32>
class CTickMemo {
public:
	// True with the remembered status (and, when B_OK, the record) if the
	// open tick holds an answer for `key`.
	template <typename Lookup>
	bool Find(const void* scope, const Lookup& key, Record& record, status_t& status)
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
	template <typename Lookup, typename Test>
	bool Matches(const void* scope, const Lookup& key, Test test)
	{
		return _Look(scope, key, [&](const Entry& entry) {
			return entry.status == B_OK && test(std::as_const(entry.record));
		});
	}

	template <typename Lookup>
	void Remember(const void* scope, const Lookup& key, const Record& record, status_t status)
	{
		uint64 tick = sampling_tick();
		if (tick == 0)
			return;
		std::lock_guard<std::mutex> hold(fLock);
		_Follow(tick, scope);
		fEntries.insert_or_assign(Key(key), Entry{status, record});
	}

	// The remembered answer, or `query`'s, remembered for the rest of the
	// tick.
	template <typename Lookup, typename Query>
	status_t Get(const void* scope, const Lookup& key, Record& record, Query query)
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
		status_t status;
		Record record;
	};

	// `look` at the open tick's entry for `key`, under the lock; false
	// outside ticks or without one.
	template <typename Lookup, typename Look>
	bool _Look(const void* scope, const Lookup& key, Look look)
	{
		uint64 tick = sampling_tick();
		if (tick == 0)
			return false;
		std::lock_guard<std::mutex> hold(fLock);
		_Follow(tick, scope);
		auto found = fEntries.find(key);
		return found != fEntries.end() && look(std::as_const(found->second));
	}

	void _Follow(uint64 tick, const void* scope)
	{
		if (tick == fTick && scope == fScope)
			return;
		fEntries.clear();
		fTick = tick;
		fScope = scope;
	}

	std::mutex fLock;
	uint64 fTick = 0;
	const void* fScope = nullptr;
	static constexpr bool kText = std::is_same_v<Key, std::string>;
	std::unordered_map<Key, Entry, std::conditional_t<kText, CStringViewHash, std::hash<Key>>,
		std::conditional_t<kText, std::equal_to<>, std::equal_to<Key>>>
		fEntries;
};

} // namespace vantora

#endif
