#include "host/serve/HostCheck.h"
#include "host/serve/ListenAddress.h"

#include <gtest/gtest.h>

#include <unistd.h>

// Binding anywhere but loopback decides the default exposure and a warning,
// so what counts as loopback matters, in every spelling.
TEST(ServeAddress, LoopbackIsOnlyThisMachine)
{
	const struct {
		const char* host;
		bool loopback;
	} cases[] = {
		{"127.0.0.1", true},
		{"127.1.2.3", true},
		{"127.1", true},
		{"0x7f000001", true},
		{"2130706433", true},
		{"::1", true},
		{"::ffff:127.0.0.1", true},
		{"localhost", true},
		{"0.0.0.0", false},
		{"::", false},
		{"192.168.1.10", false},
		{"128.0.0.1", false},
		{"::ffff:10.0.0.1", false},
		{"no-such-name.invalid", false},
		{"", false},
	};
	for (const auto& test : cases)
		EXPECT_EQ(vantora::host::is_loopback(test.host), test.loopback) << test.host;
}

// A second server on a port taken is refused, as no process of the same
// user may answer a share of the scrapes.
TEST(ServeAddress, APortTakenIsRefused)
{
	std::string error;
	int first = vantora::host::listen_socket("127.0.0.1", 0, error);
	ASSERT_GE(first, 0) << error;
	int port = vantora::host::bound_port(first);
	int second = vantora::host::listen_socket("127.0.0.1", port, error);
	EXPECT_LT(second, 0);
	EXPECT_NE(error.find("in use"), std::string::npos) << error;
	if (second >= 0)
		close(second);
	close(first);
}

// DNS rebinding: a name the browser resolved to this machine is refused;
// addresses, localhost and names allowed are served.
TEST(ServeAddress, HostHeadersNameThisServer)
{
	vantora::host::CHostCheck check("0.0.0.0", {"db1.example.org"});
	const struct {
		const char* host;
		bool allowed;
	} cases[] = {
		{"", true},
		{"localhost", true},
		{"LOCALHOST:9631", true},
		{"127.0.0.1:9631", true},
		{"10.1.2.3", true},
		{"[::1]:9631", true},
		{"db1.example.org:9631", true},
		{"db1.example.org.", true},
		{"attacker.example", false},
		{"attacker.example:9631", false},
		{"localhost.attacker.example", false},
		{"localhost:x", false},
		{"[::1", false},
		{"[not-an-address]", false},
		{"127.0.0.1:99999999", false},
	};
	for (const auto& test : cases)
		EXPECT_EQ(check.Allows(test.host), test.allowed) << test.host;
}
