#include "host/serve/ServeServer.h"

#include <gtest/gtest.h>

// Binding anywhere but loopback without TLS or auth is warned about, so
// what counts as loopback matters.
TEST(ServeAddress, LoopbackIsOnlyThisMachine)
{
	const struct {
		const char* host;
		bool loopback;
	} cases[] = {
		{"127.0.0.1", true},
		{"127.1.2.3", true},
		{"::1", true},
		{"localhost", true},
		{"0.0.0.0", false},
		{"::", false},
		{"192.168.1.10", false},
		{"128.0.0.1", false},
		{"::ffff:127.0.0.1", false},
		{"example.com", false},
		{"", false},
	};
	for (const auto& test : cases)
		EXPECT_EQ(vantora::host::is_loopback(test.host), test.loopback) << test.host;
}
