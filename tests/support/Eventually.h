// Waiting for a state the kernel reaches a moment after the call that causes
// it: a joined thread leaves /proc only after join returns.
#ifndef VANTORA_TESTS_SUPPORT_EVENTUALLY_H
#define VANTORA_TESTS_SUPPORT_EVENTUALLY_H

#include <chrono>
#include <thread>

namespace vantora::test {

// Polls `reached` until it holds (true) or `limit` has passed (false).
template <typename Predicate>
bool eventually(Predicate reached, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
	auto deadline = std::chrono::steady_clock::now() + limit;
	for (;;) {
		if (reached())
			return true;
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
}

} // namespace vantora::test

#endif
