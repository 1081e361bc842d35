// The server over the real add-on and a scripted system, on a loopback port
// of its own: a request that browses the tree must not stop the ticks.
#include <host/CounterTree.h>
#include <host/serve/ServeServer.h>

#include <support/ScriptedSystemSource.h>
#include <support/TestSystemInfo.h>

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The server's tick count, as /metrics gives it; -1 when it cannot be read.
long ticks_of(int port)
{
	httplib::Client client("127.0.0.1", port);
	auto answer = client.Get("/metrics");
	std::smatch match;
	if (!answer || answer->status != 200
		|| !std::regex_search(
			answer->body, match, std::regex("\nvantora_serve_ticks_total (\\d+)")))
		return -1;
	return std::stol(match[1]);
}

TEST(ServeServerTest, ATickIsTakenWhileARequestBuildsItsTree)
{
	vantora::test::system_info_script() = {};
	vantora::test::CScopedScriptedSource source;
	source->SetCPUs({1000, 1000});
	source->AddTeam(10, "worker").usage = {1000, 1000};
	source->AddThread(10, 1000, "main");
	vantora::host::CCounterTree tree;
	std::vector<std::string> problems;
	ASSERT_TRUE(tree.Load(problems));

	// The tree's first thread query waits here, in the middle of the
	// request, until the test has seen ticks go on.
	std::mutex lock;
	std::condition_variable changed;
	bool armed = false;
	bool inside = false;
	bool released = false;
	source->beforeThreadQuery = [&](thread_id) {
		std::unique_lock<std::mutex> hold(lock);
		if (!armed)
			return;
		inside = true;
		changed.notify_all();
		changed.wait_for(hold, 30s, [&] { return released; });
	};
	auto release = [&] {
		std::lock_guard<std::mutex> hold(lock);
		released = true;
		changed.notify_all();
	};

	vantora::host::ServeOptions options;
	options.port = 0;
	options.intervalSeconds = 0.05;
	// No thread of the tick's own: only the request asks for threads.
	options.selection.pageTeams = 0;
	vantora::host::CServeServer server(tree, options);
	std::string error;
	ASSERT_TRUE(server.Start(error)) << error;
	{
		std::lock_guard<std::mutex> hold(lock);
		armed = true;
	}
	int status = -1;
	std::thread request([&] {
		httplib::Client client("127.0.0.1", server.Port());
		client.set_read_timeout(60, 0);
		auto answer = client.Get("/api/tree?path=/Teams");
		status = answer ? answer->status : -1;
	});
	bool entered = false;
	{
		std::unique_lock<std::mutex> hold(lock);
		entered = changed.wait_for(hold, 30s, [&] { return inside; });
	}
	long before = entered ? ticks_of(server.Port()) : -1;
	long after = before;
	for (auto deadline = std::chrono::steady_clock::now() + 20s;
		 entered && after <= before + 2 && std::chrono::steady_clock::now() < deadline;) {
		std::this_thread::sleep_for(50ms);
		after = ticks_of(server.Port());
	}
	release();
	request.join();
	server.Stop();
	ASSERT_TRUE(entered) << "the request never asked for a thread";
	EXPECT_GE(before, 0);
	EXPECT_GT(after, before + 2) << "the ticks stopped while the request built its tree";
	EXPECT_EQ(status, 200);
}

} // namespace
