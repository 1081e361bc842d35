// The adapter on a loopback port of its own, with handlers that fail.
#include "host/serve/HttpAdapter.h"
#include "host/serve/ListenAddress.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// A connected socket, or -1.
int connect_to(int port)
{
	int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	timeval timeout{10, 0};
	setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_port = htons(static_cast<uint16_t>(port));
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
		close(fd);
		return -1;
	}
	return fd;
}

std::string ask(int port, const std::string& request)
{
	int fd = connect_to(port);
	std::string answer;
	if (fd >= 0
		&& write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
		char buffer[4096];
		ssize_t got = read(fd, buffer, sizeof(buffer));
		if (got > 0)
			answer.assign(buffer, static_cast<size_t>(got));
	}
	if (fd >= 0)
		close(fd);
	return answer;
}

} // namespace

// A handler short of memory is a 503, one that fails otherwise a 500: the
// server answers and goes on.
TEST(HttpAdapter, AHandlerThatThrowsIsAnsweredAndTheServerGoesOn)
{
	std::string error;
	int listener = vantora::host::listen_socket("127.0.0.1", 0, error);
	ASSERT_GE(listener, 0) << error;
	int port = vantora::host::bound_port(listener);
	vantora::host::CHttpAdapter http;
	ASSERT_TRUE(http.Start(
		listener, vantora::host::HttpLimits(), {},
		[](const vantora::host::HttpRequest& request) {
			if (request.path == "/memory")
				throw std::bad_alloc();
			if (request.path == "/fault")
				throw std::runtime_error("fault");
			return vantora::host::HttpAnswer(200, "text/plain", "fine");
		},
		error))
		<< error;
	const struct {
		const char* path;
		const char* status;
	} cases[] = {{"/memory", "HTTP/1.1 503 "}, {"/fault", "HTTP/1.1 500 "}, {"/", "HTTP/1.1 200 "}};
	for (const auto& test : cases) {
		std::string answer = ask(port,
			std::string("GET ") + test.path
				+ " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
		EXPECT_EQ(answer.rfind(test.status, 0), 0u) << test.path << ": " << answer;
	}
	http.Stop();
}

// Stopped while clients crowd every thread to its share of the connections,
// the adapter ends them all and gives the port back, whatever the threads
// were doing.
TEST(HttpAdapter, StopsWhileClientsCrowdItAndGivesThePortBack)
{
	for (int round = 0; round < 50; round++) {
		std::string error;
		int listener = vantora::host::listen_socket("127.0.0.1", 0, error);
		ASSERT_GE(listener, 0) << error;
		int port = vantora::host::bound_port(listener);
		vantora::host::HttpLimits limits;
		limits.connections = limits.threads;
		vantora::host::CHttpAdapter http;
		ASSERT_TRUE(http.Start(
			listener, limits, {},
			[](const vantora::host::HttpRequest&) {
				return vantora::host::HttpAnswer(200, "text/plain", "fine");
			},
			error))
			<< error;
		std::atomic<bool> crowding{true};
		std::thread crowd([&] {
			while (crowding) {
				int fd = connect_to(port);
				if (fd >= 0)
					close(fd);
			}
		});
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
		http.Stop();
		crowding = false;
		crowd.join();
		EXPECT_LT(connect_to(port), 0) << "the port is still served";
	}
}
