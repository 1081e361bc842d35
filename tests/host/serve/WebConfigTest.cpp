/*
 * Checks who gets past the login of the server: how the web config is parsed, how an Authorization
 * header is matched against the configured users, and how long an address must wait after failed
 * tries. Each part is driven directly, with no server or socket. Config text goes in as a string,
 * headers are built by a small helper, and the backoff is handed its clock value, so its waits are
 * tested without sleeping. The header tests share one bcrypt hash, which the config test also uses
 * as its accepted value.
 */
#include "host/serve/WebConfig.h"
#include "host/serve/AuthBackoff.h"
#include "host/serve/BasicAuth.h"

#include <gtest/gtest.h>

#include <ctime>

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// bcrypt of "secret", cost 10.
const std::string kHash = "$2b$10$wL8Rj1mQn9hZt0m6qP3jOe7DKKtsWylfvRqoaA58/EEapNICpzSiW";

std::string basic(const std::string& credentials, const std::string& scheme = "Basic")
{
	// Base64 makes 4 characters of every 3 bytes begun, and EVP_EncodeBlock also writes a closing
	// NUL, hence the + 1. For the 12 bytes of "alice:secret" that is 17, and the returned length
	// of 16 then cuts the NUL off, which would otherwise end up in the header.
	std::string encoded(4 * ((credentials.size() + 2) / 3) + 1, '\0');
	int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
		reinterpret_cast<const unsigned char*>(credentials.data()),
		static_cast<int>(credentials.size()));
	encoded.resize(static_cast<size_t>(length));
	return scheme + " " + encoded;
}

} // namespace

// A config that does not say plainly who may log in starts nothing: an
// error naming the key, never a server without authentication.
TEST(WebConfig, AMalformedConfigIsRefusedWhole)
{
	const struct {
		const char* text;
		// Looked for as a substring, so a row naming just the section is also met by an error that
		// names a key below it.
		const char* named; // in the error
	} cases[] = {
		{"basic_auth_users:\n", "basic_auth_users"},
		{"basic_auth_users: {}\n", "basic_auth_users"},
		{"basic_auth_users: []\n", "basic_auth_users"},
		{"basic_auth_users: 12\n", "basic_auth_users"},
		{"basic_auth_users:\n  alice:\n", "basic_auth_users.alice"},
		{"basic_auth_users:\n  alice: ''\n", "basic_auth_users.alice"},
		{"basic_auth_users:\n  alice: 12\n", "basic_auth_users.alice"},
		{"basic_auth_users:\n  alice: [a]\n", "basic_auth_users.alice"},
		{"basic_auth_users:\n  alice: plain\n", "basic_auth_users.alice"},
		{"basic_auth_users:\n  [a]: x\n", "basic_auth_users"},
		{"tls_server_config:\n", "tls_server_config"},
		{"tls_server_config:\n  cert_file: a.crt\n", "tls_server_config"},
		{"tls_server_config:\n  cert_file: [a]\n  key_file: b\n", "tls_server_config.cert_file"},
		{"tls_server_config:\n  cert_file: a\n  key_file: b\n  min_version: TLS13\n",
			"tls_server_config.min_version"},
		{"http_server_config:\n  http2: false\n", "http_server_config"},
		{"- a\n- b\n", "mapping"},
		{"basic_auth_users: {alice: [\n", "web.yml"},
	};
	for (const auto& test : cases) {
		vantora::host::WebConfig config;
		std::string error;
		EXPECT_FALSE(vantora::host::parse_web_config(test.text, "web.yml", config, error))
			<< test.text;
		EXPECT_NE(error.find(test.named), std::string::npos) << test.text << ": " << error;
		// Even a refused config must not be left asking for authentication with nobody able to log
		// in.
		EXPECT_FALSE(config.Auth() && config.users.empty());
	}
	vantora::host::WebConfig config;
	std::string error;
	// The same key with a bcrypt hash is accepted, so the rows above fail for their values and not
	// for the key.
	ASSERT_TRUE(vantora::host::parse_web_config(
		"basic_auth_users:\n  alice: '" + kHash + "'\n", "web.yml", config, error))
		<< error;
	EXPECT_EQ(config.users.size(), 1u);
}

// The whole header is checked: any case of the scheme, no NUL, no bytes
// past the password ignored.
TEST(BasicAuth, TheWholeHeaderIsChecked)
{
	vantora::host::CBasicAuth auth({{"alice", kHash}});
	EXPECT_TRUE(auth.Allows(basic("alice:secret")));
	EXPECT_TRUE(auth.Allows(basic("alice:secret", "basic")));
	EXPECT_TRUE(auth.Allows(basic("alice:secret", "BASIC")));
	// The explicit length of 17 carries the NUL and "more" along; without it the string would end
	// at the NUL and be the right credentials.
	EXPECT_FALSE(auth.Allows(basic(std::string("alice:secret\0more", 17))));
	// As long as the right credentials, 12 bytes, and different in the last one only.
	EXPECT_FALSE(auth.Allows(basic(std::string("alice:secre\0", 12))));
	EXPECT_FALSE(auth.Allows(basic("alice:secretx")));
	EXPECT_FALSE(auth.Allows(basic("bob:secret")));
	EXPECT_FALSE(auth.Allows(basic("alice:secret", "Bearer")));
	EXPECT_FALSE(auth.Allows("Basic !!!!"));
	EXPECT_FALSE(auth.Allows(""));
}

// An unknown user costs what a wrong password costs: the medians of both
// are within a fifth of each other. The work is counted in this thread's
// CPU time, asked in turn, so that a busy machine moves both alike.
TEST(BasicAuth, AnUnknownUserTakesAsLongAsAKnownOne)
{
	vantora::host::CBasicAuth auth({{"alice", kHash}});
	auto cpu_seconds = [] {
		timespec now{};
		// Counts the calling thread alone, so the comparison holds only while Allows does its
		// hashing on that thread.
		clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
		return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
	};
	std::vector<double> known;
	std::vector<double> unknown;
	for (int i = 0; i < 9; i++) {
		for (const char* user : {"alice", "mallory"}) {
			double start = cpu_seconds();
			// The password changes with each round, so no pair of user and password is tried
			// twice.
			EXPECT_FALSE(auth.Allows(basic(std::string(user) + ":wrong" + std::to_string(i))));
			(user[0] == 'a' ? known : unknown).push_back(cpu_seconds() - start);
		}
	}
	auto median = [](std::vector<double> times) {
		std::sort(times.begin(), times.end());
		// The middle of nine sorted times is index 4, so a few outliers do not move it.
		return times[times.size() / 2];
	};
	double knownMedian = median(known);
	double unknownMedian = median(unknown);
	EXPECT_LT(std::abs(knownMedian - unknownMedian), 0.2 * knownMedian)
		<< knownMedian << " against " << unknownMedian;
}

TEST(AuthBackoff, AGuesserWaitsAndOthersDoNot)
{
	vantora::host::CAuthBackoff backoff;
	bigtime_t now = 1000000000;
	for (int i = 0; i < 3; i++) {
		// Asked before each failure is recorded: after none, one and two failures there is still
		// no wait.
		EXPECT_EQ(backoff.Wait("10.0.0.1", now), 0) << "try " << i;
		backoff.Failed("10.0.0.1", now);
	}
	bigtime_t previous = 0;
	for (int i = 0; i < 12; i++) {
		// The clock stands still here, so the wait can grow only through the count of failures; it
		// may level off but not shrink, up to 30 seconds in microseconds.
		backoff.Failed("10.0.0.1", now);
		bigtime_t wait = backoff.Wait("10.0.0.1", now);
		EXPECT_GE(wait, previous);
		EXPECT_LE(wait, 30000000);
		previous = wait;
	}
	EXPECT_EQ(previous, 30000000);
	EXPECT_EQ(backoff.Wait("10.0.0.2", now), 0);
	// The wait is over exactly at its end, not one microsecond later.
	EXPECT_EQ(backoff.Wait("10.0.0.1", now + 30000000), 0);
	backoff.Succeeded("10.0.0.1");
	backoff.Failed("10.0.0.1", now);
	// Asked at the old time, when the 30 seconds would still be running: a success clears both the
	// wait and the count, so one new failure costs nothing.
	EXPECT_EQ(backoff.Wait("10.0.0.1", now), 0);
}
