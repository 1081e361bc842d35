// What the open sampling tick has already learned of each team, so that a
// second query of the same team in that tick costs no kernel read. An
// answer of an earlier tick is never given: another tick (or another scope:
// a source that replaced the one it was filled from) asks afresh; outside
// ticks nothing is answered, so every query reads afresh. The entries stay
// for the next tick to write over in place, which spares an allocation per
// team and tick; those of teams no tick asks for any more are dropped when
// they come to outnumber the live ones. Before the table, the entry last
// looked at is tried, then the one that came after it in the previous tick:
// the leaves of one team or group are sampled one after another, each
// asking for the same key, and a tick samples in the order of the last.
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
		Entry& entry = _Locate(key, true)->second;
		if (entry.tick != tick)
			fRemembered++;
		entry.tick = tick;
		entry.status = status;
		entry.record = record;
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
	struct Entry;
	using Node = std::pair<const Key, Entry>;
	struct Entry {
		uint64 tick = 0;
		status_t status = B_OK;
		Record record{};
		Node* next = nullptr; // looked at after this one; table nodes stay until erased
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
		Node* node = _Locate(key, false);
		return node != nullptr && node->second.tick == tick && look(std::as_const(node->second));
	}

	// The entry of `key`, made when `make` is true; null when there is none.
	template <typename Lookup>
	Node* _Locate(const Lookup& key, bool make)
	{
		if (fLast != nullptr && fLast->first == key)
			return fLast;
		Node* node = fLast != nullptr ? fLast->second.next : nullptr;
		if (node == nullptr || !(node->first == key)) {
			auto found = fEntries.find(key);
			if (found == fEntries.end()) {
				if (!make)
					return nullptr;
				found = fEntries.emplace(Key(key), Entry()).first;
			}
			node = &*found;
			if (fLast != nullptr)
				fLast->second.next = node;
		}
		fLast = node;
		return node;
	}

	void _Follow(uint64 tick, const void* scope)
	{
		if (tick == fTick && scope == fScope)
			return;
		if (scope != fScope) {
			fLast = nullptr;
			fEntries.clear();
		} else if (fEntries.size() > 2 * fRemembered + 64) {
			fLast = nullptr;
			for (auto it = fEntries.begin(); it != fEntries.end();) {
				if (it->second.tick != fTick) {
					it = fEntries.erase(it);
				} else {
					it->second.next = nullptr;
					++it;
				}
			}
		}
		fRemembered = 0;
		fTick = tick;
		fScope = scope;
	}

	std::mutex fLock;
	uint64 fTick = 0;
	const void* fScope = nullptr;
	size_t fRemembered = 0; // entries written in fTick
	static constexpr bool kText = std::is_same_v<Key, std::string>;
	std::unordered_map<Key, Entry, std::conditional_t<kText, CStringViewHash, std::hash<Key>>,
		std::conditional_t<kText, std::equal_to<>, std::equal_to<Key>>>
		fEntries;
	Node* fLast = nullptr;
};

} // namespace vantora

#endif
