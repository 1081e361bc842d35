// The server over the real add-on and a scripted system, on a loopback port
// of its own: a request that browses the tree must not stop the ticks.
#include "host/serve/ServeServer.h"
#include "host/core/CounterTree.h"

#include "tests/support/ScriptedSystemSource.h"
#include "tests/support/TestSystemInfo.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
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

// A server over the scripted system with a quick tick and `streams` stream
// slots.
struct CQuickServer {
	explicit CQuickServer(size_t streams)
	{
		vantora::test::system_info_script() = {};
		source->SetCPUs({1000, 1000});
		source->AddTeam(10, "worker").usage = {1000, 1000};
		source->AddThread(10, 1000, "main");
		std::vector<std::string> problems;
		loaded = tree.Load(problems);
		options.port = 0;
		options.intervalSeconds = 0.05;
		options.maxStreams = streams;
		server = std::make_unique<vantora::host::CServeServer>(tree, options);
		std::string error;
		started = loaded && server->Start(error);
	}
	~CQuickServer()
	{
		if (started)
			server->Stop();
	}

	vantora::test::CScopedScriptedSource source;
	vantora::host::CCounterTree tree;
	vantora::host::ServeOptions options;
	std::unique_ptr<vantora::host::CServeServer> server;
	bool loaded = false;
	bool started = false;
};

// The status of a stream request; the request ends with it.
int stream_status(int port)
{
	httplib::Client client("127.0.0.1", port);
	client.set_read_timeout(5, 0);
	int status = -1;
	client.Get(
		"/api/stream",
		[&](const httplib::Response& response) {
			status = response.status;
			return false;
		},
		[](const char*, size_t) { return false; });
	return status;
}

// A client that asks for the stream and never reads frees its slot a few
// seconds after its buffer is full; one that reads keeps its stream.
TEST(ServeServerTest, AStreamWhoseClientStopsReadingIsDropped)
{
	CQuickServer quick(1);
	ASSERT_TRUE(quick.started);
	int port = quick.server->Port();

	int stalled = socket(AF_INET, SOCK_STREAM, 0);
	ASSERT_GE(stalled, 0);
	int small = 2048;
	setsockopt(stalled, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_port = htons(static_cast<uint16_t>(port));
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	ASSERT_EQ(connect(stalled, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
	const char ask[] = "GET /api/stream HTTP/1.1\r\nHost: localhost\r\n\r\n";
	ASSERT_EQ(write(stalled, ask, sizeof(ask) - 1), static_cast<ssize_t>(sizeof(ask) - 1));

	// The one slot is the stalled client's once it is served, until it is
	// dropped.
	auto wait_for_status = [port](int wanted) {
		int status = -1;
		for (auto deadline = std::chrono::steady_clock::now() + 30s;
			 status != wanted && std::chrono::steady_clock::now() < deadline;) {
			std::this_thread::sleep_for(100ms);
			status = stream_status(port);
		}
		return status;
	};
	int held = wait_for_status(503);
	int freed = held == 503 ? wait_for_status(200) : -1;
	close(stalled);
	EXPECT_EQ(held, 503) << "the stalled client never held the stream";
	EXPECT_EQ(freed, 200) << "the stalled stream kept its slot";
}

TEST(ServeServerTest, AStreamWhoseClientReadsIsKeptPastThePatience)
{
	CQuickServer quick(1);
	ASSERT_TRUE(quick.started);
	httplib::Client client("127.0.0.1", quick.server->Port());
	client.set_read_timeout(5, 0);
	auto start = std::chrono::steady_clock::now();
	auto last = start;
	auto answer = client.Get("/api/stream", [&](const char*, size_t) {
		last = std::chrono::steady_clock::now();
		return last - start < 6s;
	});
	EXPECT_GE(last - start, 6s) << "the stream ended before the reader let go";
	EXPECT_EQ(answer.error(), httplib::Error::Canceled);
}

} // namespace
