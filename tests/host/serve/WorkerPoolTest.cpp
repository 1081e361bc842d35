#include "host/serve/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using vantora::host::CWorkerPool;

namespace {

// Waits, bounded, for what a job on another thread is to make true.
bool eventually(const std::function<bool()>& check)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	while (!check()) {
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return true;
}

} // namespace

// Streams hold their threads for as long as they run: with both workers'
// worth of streams open, ordinary jobs still run, and the cap refuses more.
TEST(WorkerPool, StreamsNeverTakeOrdinaryWorkersAndHaveACap)
{
	CWorkerPool pool(2, 3);
	std::atomic<bool> release{false};
	std::atomic<int> streams{0};
	std::atomic<int> refused{0};
	for (int i = 0; i < 4; i++) {
		pool.enqueue([&] {
			if (!pool.BecomeStream()) {
				refused++;
				return;
			}
			streams++;
			while (!release)
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
		});
	}
	ASSERT_TRUE(eventually([&] { return streams + refused == 4; }));
	EXPECT_EQ(streams, 3);
	EXPECT_EQ(refused, 1);
	EXPECT_EQ(pool.Streams(), 3u);

	std::atomic<int> ordinary{0};
	for (int i = 0; i < 10; i++)
		pool.enqueue([&] { ordinary++; });
	EXPECT_TRUE(eventually([&] { return ordinary == 10; }));

	release = true;
	EXPECT_TRUE(eventually([&] { return pool.Streams() == 0; }));
	// The threads that were streams are gone, and the pool still works.
	std::atomic<int> after{0};
	for (int i = 0; i < 5; i++)
		pool.enqueue([&] { after++; });
	EXPECT_TRUE(eventually([&] { return after == 5; }));
	pool.shutdown();
}

TEST(WorkerPool, OnlyAWorkerBecomesAStream)
{
	CWorkerPool pool(1, 4);
	EXPECT_FALSE(pool.BecomeStream());
	EXPECT_EQ(pool.Streams(), 0u);
}

// A shutdown waits for the jobs queued and ends streams' threads too.
TEST(WorkerPool, ShutdownRunsWhatWasQueued)
{
	std::atomic<int> ran{0};
	{
		CWorkerPool pool(2, 2);
		pool.enqueue([&] {
			pool.BecomeStream();
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
			ran++;
		});
		for (int i = 0; i < 20; i++)
			pool.enqueue([&] { ran++; });
		pool.shutdown();
	}
	EXPECT_EQ(ran, 21);
}
