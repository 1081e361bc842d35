// Any bytes sent to the HTTP adapter on loopback: the handler sees only
// requests within the bounds (a method, headers of bounded size), and the
// adapter goes on serving the next connection.
#include "host/serve/HttpAdapter.h"
#include "host/serve/ListenAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

int gPort = -1;

vantora::host::CHttpAdapter& adapter()
{
	static std::unique_ptr<vantora::host::CHttpAdapter> served = [] {
		// As the server: a client gone is an error of a write, not a signal.
		signal(SIGPIPE, SIG_IGN);
		auto http = std::make_unique<vantora::host::CHttpAdapter>();
		std::string error;
		int listener = vantora::host::listen_socket("127.0.0.1", 0, error);
		gPort = vantora::host::bound_port(listener);
		vantora::host::HttpLimits limits;
		limits.requestSeconds = 1;
		limits.idleSeconds = 1;
		limits.threads = 2;
		bool started = http->Start(
			listener, limits, {},
			[](const vantora::host::HttpRequest& request) {
				if (request.method.empty())
					abort();
				size_t bytes = 0;
				for (const auto& [name, value] : request.headers)
					bytes += name.size() + value.size();
				if (bytes > 16384 || request.headers.size() > 64)
					abort();
				std::string body = request.path;
				for (const std::string& value : request.Params("path"))
					body += "\n" + value;
				return vantora::host::HttpAnswer(200, "text/plain", body);
			},
			error);
		if (!started)
			abort();
		return http;
	}();
	return *served;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	adapter();
	int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_port = htons(static_cast<uint16_t>(gPort));
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
		abort();
	if (size > 0 && send(fd, data, size, MSG_NOSIGNAL) < 0) {
		close(fd);
		return 0;
	}
	shutdown(fd, SHUT_WR);
	// Whatever comes until a pause: the answers, or the close.
	char buffer[65536];
	pollfd wait{fd, POLLIN, 0};
	while (poll(&wait, 1, 20) > 0 && read(fd, buffer, sizeof(buffer)) > 0) { }
	close(fd);
	return 0;
}
