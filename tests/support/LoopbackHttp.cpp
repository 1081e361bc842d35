#include "tests/support/LoopbackHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace vantora::test {

std::optional<HttpAnswer> http_get(int port, const std::string& path)
{
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	if (fd < 0)
		return std::nullopt;
	// This limits a single read, not the whole exchange. A read that times out ends the loop, and
	// what came so far is parsed.
	timeval timeout{10, 0};
	setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_port = htons(static_cast<uint16_t>(port));
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	std::string request
		= "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
	std::string answer;
	// A failed connect or short write leaves the answer empty, which the HTTP/ check below turns
	// into none.
	if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
		&& write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
		char buffer[65536];
		ssize_t got;
		while ((got = read(fd, buffer, sizeof(buffer))) > 0)
			answer.append(buffer, static_cast<size_t>(got));
	}
	close(fd);
	// "HTTP/1.1 200 OK", headers, a blank line, the body.
	size_t headersEnd = answer.find("\r\n\r\n");
	if (answer.compare(0, 5, "HTTP/") != 0 || headersEnd == std::string::npos)
		return std::nullopt;
	HttpAnswer parsed;
	parsed.status = std::atoi(answer.c_str() + answer.find(' ') + 1);
	parsed.body = answer.substr(headersEnd + 4);
	// A chunked body is taken apart: a length in hex, its bytes, until 0.
	if (answer.substr(0, headersEnd).find("chunked") != std::string::npos) {
		// For "5\r\nhello\r\n0\r\n\r\n", lineEnd is 1, five bytes are taken from 3, and the next
		// length is read at 10, where 0 ends the loop.
		std::string body;
		size_t at = 0;
		while (at < parsed.body.size()) {
			size_t lineEnd = parsed.body.find("\r\n", at);
			if (lineEnd == std::string::npos)
				break;
			size_t length = std::strtoul(parsed.body.c_str() + at, nullptr, 16);
			if (length == 0)
				break;
			body += parsed.body.substr(lineEnd + 2, length);
			at = lineEnd + 2 + length + 2;
		}
		parsed.body = body;
	}
	return parsed;
}

} // namespace vantora::test
