// Checks "Authorization: Basic ..." against the web config's users, giving
// away nothing by its timing: an unknown user costs the same bcrypt check
// as a wrong password, and every comparison takes the same time whatever
// bytes match.
#ifndef VANTORA_HOST_SERVE_BASIC_AUTH_H
#define VANTORA_HOST_SERVE_BASIC_AUTH_H

#include <array>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vantora::host {

class CBasicAuth {
public:
	explicit CBasicAuth(std::map<std::string, std::string> users);
	bool Allows(const std::string& authorization);

private:
	using Digest = std::array<unsigned char, 32>;

	bool _Remembered(const Digest& digest);

	std::map<std::string, std::string> fUsers;
	// Compared with for a user who does not exist; as costly as the
	// dearest of the real ones.
	std::string fDummyHash;
	std::mutex fLock;
	// A bcrypt check takes tens of milliseconds by design, so header values
	// that passed are kept, as digests.
	std::vector<Digest> fAccepted;
};

} // namespace vantora::host

#endif
