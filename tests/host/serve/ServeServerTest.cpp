// The server over the real add-on and a scripted system, on a loopback port
// of its own: a request that browses the tree must not stop the ticks.
#include "host/serve/ServeServer.h"
#include "host/core/CounterTree.h"

#include "host/record/RecordFolder.h"
#include "host/record/RecordWriter.h"

#include "framework/DataProvider.h"
#include "tests/support/ScriptedSystemSource.h"
#include "tests/support/TestSystemInfo.h"
#include "tests/support/VantoraRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <thread>

namespace {

using namespace std::chrono_literals;

int connect_to(int port, int timeoutSeconds)
{
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	timeval timeout{timeoutSeconds, 0};
	setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_port = htons(static_cast<uint16_t>(port));
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
		close(fd);
		return -1;
	}
	return fd;
}

// The answer to one request on a connection of its own, headers included;
// `more` is called with what came so far and says whether to read on.
std::string fetch(int port, const std::string& target, int timeoutSeconds,
	const std::function<bool(const std::string&)>& more = {})
{
	int fd = connect_to(port, timeoutSeconds);
	if (fd < 0)
		return std::string();
	std::string ask = "GET " + target + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
	std::string answer;
	if (write(fd, ask.data(), ask.size()) == static_cast<ssize_t>(ask.size())) {
		char buffer[4096];
		ssize_t got;
		while ((got = read(fd, buffer, sizeof(buffer))) > 0) {
			answer.append(buffer, static_cast<size_t>(got));
			if (more && !more(answer))
				break;
		}
	}
	close(fd);
	return answer;
}

int status_of(const std::string& answer)
{
	return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : -1;
}

// The server's tick count, as /metrics gives it; -1 when it cannot be read.
long ticks_of(int port)
{
	std::string answer = fetch(port, "/metrics", 10);
	std::smatch match;
	if (status_of(answer) != 200
		|| !std::regex_search(answer, match, std::regex("\nvantora_serve_ticks_total (\\d+)")))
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
	std::thread request(
		[&] { status = status_of(fetch(server.Port(), "/api/tree?path=/Teams", 60)); });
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
	explicit CQuickServer(size_t streams, const std::string& historyFolder = {})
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
		options.historyFolder = historyFolder;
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
	return status_of(fetch(port, "/api/stream", 5, [](const std::string&) { return false; }));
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
	auto start = std::chrono::steady_clock::now();
	auto last = start;
	fetch(quick.server->Port(), "/api/stream", 5, [&](const std::string&) {
		last = std::chrono::steady_clock::now();
		return last - start < 6s;
	});
	EXPECT_GE(last - start, 6s) << "the stream ended before the reader let go";
}

// The body of an answer, parsed; null when it is no JSON.
nlohmann::json json_body(const std::string& answer)
{
	size_t start = answer.find("\r\n\r\n");
	if (start == std::string::npos)
		return nullptr;
	return nlohmann::json::parse(answer.substr(start + 4), nullptr, false);
}

// A record of the last hour up to 20 minutes ago, one tick a minute, joined
// in order before the ring's ticks; a range past the bound is refused.
TEST(ServeServerTest, HistoryJoinsTheRecordBeforeTheRing)
{
	using namespace vantora::host;
	vantora::test::CScratch folder;
	const int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
		std::chrono::system_clock::now().time_since_epoch())
							.count();
	std::map<std::string, std::unique_ptr<CRecordWriter>> writers; // one a day
	std::string error;
	for (int i = 0; i < 40; i++) {
		RecordedTick tick;
		tick.time = now - 3600000000LL + i * 60000000LL;
		tick.interval = 60000000;
		tick.pageSize = 4096;
		SeriesValue memory;
		memory.key = std::make_shared<SeriesKey>(SeriesKey{"/Total/Memory Usage", "Memory Usage",
			"Memory Usage", DATA_PROVIDER_FLAG_ABSOLUTE, DATA_PROVIDER_UNIT_PAGES});
		memory.raw = 5.0f;
		tick.values.push_back(memory);
		auto& writer = writers[day_file_name(tick.time)];
		if (!writer) {
			writer = std::make_unique<CRecordWriter>();
			ASSERT_TRUE(writer->Open(folder / day_file_name(tick.time), error)) << error;
		}
		ASSERT_TRUE(writer->Append(tick, error)) << error;
	}
	for (auto& [name, writer] : writers)
		ASSERT_TRUE(writer->Finish(error)) << error;

	CQuickServer quick(1, folder.Path());
	ASSERT_TRUE(quick.started);
	const int port = quick.server->Port();
	const std::string ask = "/api/history?path=/Total/Memory%20Usage&from=-7200";
	nlohmann::json answer;
	auto ringPoints = [&] {
		if (!answer.is_object() || answer["series"].size() != 1)
			return size_t(0);
		size_t count = 0;
		for (const auto& point : answer["series"][0]["points"])
			count += point[0].get<double>() > static_cast<double>(now) / 1e6 - 60;
		return count;
	};
	for (auto deadline = std::chrono::steady_clock::now() + 20s;
		 ringPoints() < 2 && std::chrono::steady_clock::now() < deadline;) {
		std::this_thread::sleep_for(50ms);
		answer = json_body(fetch(port, ask, 10));
	}
	ASSERT_GE(ringPoints(), 2u) << answer.dump();
	const auto& points = answer["series"][0]["points"];
	ASSERT_EQ(points.size(), 40 + ringPoints());
	for (size_t i = 0; i < points.size(); i++) {
		if (i < 40) {
			EXPECT_EQ(points[i][1].get<double>(), 5.0 * 4096);
		}
		if (i > 0) {
			EXPECT_LT(points[i - 1][0].get<double>(), points[i][0].get<double>());
		}
	}
	EXPECT_FALSE(answer.contains("warnings"));

	EXPECT_EQ(status_of(fetch(port, "/api/history?path=/Total/*&from=-2764800", 10)), 400);
}

} // namespace

namespace {

// A tick stuck in a read the kernel does not interrupt must not keep the
// port: stopping closes it at once, and the rest waits for the tick (the
// program's watchdog ends the process past its patience).
TEST(ServeServerTest, StoppingReleasesThePortWhileATickIsStuck)
{
	vantora::test::system_info_script() = {};
	vantora::test::CScopedScriptedSource source;
	source->SetCPUs({1000, 1000});
	source->AddTeam(10, "worker").usage = {1000, 1000};
	source->AddThread(10, 1000, "main");
	vantora::host::CCounterTree tree;
	std::vector<std::string> problems;
	ASSERT_TRUE(tree.Load(problems));
	std::mutex lock;
	std::condition_variable changed;
	bool armed = false, inside = false, released = false;
	source->beforeThreadQuery = [&](thread_id) {
		std::unique_lock<std::mutex> hold(lock);
		if (!armed)
			return;
		inside = true;
		changed.notify_all();
		changed.wait_for(hold, 30s, [&] { return released; });
	};
	vantora::host::ServeOptions options;
	options.port = 0;
	options.intervalSeconds = 0.05;
	vantora::host::CServeServer server(tree, options);
	std::string error;
	ASSERT_TRUE(server.Start(error)) << error;
	const int port = server.Port();
	{
		std::unique_lock<std::mutex> hold(lock);
		armed = true;
		ASSERT_TRUE(changed.wait_for(hold, 30s, [&] { return inside; }))
			<< "no tick asked for threads";
	}
	std::thread stopping([&] { server.Stop(); });
	bool refused = false;
	for (auto deadline = std::chrono::steady_clock::now() + 10s;
		 !refused && std::chrono::steady_clock::now() < deadline;) {
		int fd = connect_to(port, 1);
		refused = fd < 0;
		if (fd >= 0)
			close(fd);
		std::this_thread::sleep_for(20ms);
	}
	{
		std::lock_guard<std::mutex> hold(lock);
		released = true;
		changed.notify_all();
	}
	stopping.join();
	EXPECT_TRUE(refused) << "the port stayed open while the tick was stuck";
}

} // namespace
