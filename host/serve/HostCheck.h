// Which Host headers the server answers. A page that a browser loaded from
// elsewhere can point a name of its own at this machine's address (DNS
// rebinding) and read the answers as its own site's: the name in the Host
// header gives it away. An address written as such is never rebound.
#ifndef VANTORA_HOST_SERVE_HOST_CHECK_H
#define VANTORA_HOST_SERVE_HOST_CHECK_H

#include <string>
#include <vector>

namespace vantora::host {

class CHostCheck {
public:
	// Names allowed besides addresses: `localhost`, the listen host, this
	// machine's name and `allowed` (--allow-host).
	CHostCheck(const std::string& listenHost, const std::vector<std::string>& allowed);

	// `host` is the header's value, with or without a port; empty is a
	// request without one (HTTP/1.0).
	bool Allows(const std::string& host) const;

private:
	std::vector<std::string> fNames; // lower case
};

} // namespace vantora::host

#endif
