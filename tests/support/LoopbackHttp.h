// A GET on loopback as a test asks it of the server: one request a
// connection, the whole answer read until the server closes.
#ifndef VANTORA_TESTS_LOOPBACK_HTTP_H
#define VANTORA_TESTS_LOOPBACK_HTTP_H

#include <optional>
#include <string>

namespace vantora::test {

struct HttpAnswer {
	int status = 0;
	std::string body;
};

// None when nothing answered within 10 s.
std::optional<HttpAnswer> http_get(int port, const std::string& path);

} // namespace vantora::test

#endif
