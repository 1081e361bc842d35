// The web configuration file Prometheus exporters take (--web-config):
// TLS from tls_server_config (cert_file, key_file) and basic auth from
// basic_auth_users (user: bcrypt hash), so an operator's file works as is.
#ifndef VANTORA_HOST_SERVE_WEB_CONFIG_H
#define VANTORA_HOST_SERVE_WEB_CONFIG_H

#include <map>
#include <mutex>
#include <set>
#include <string>

namespace vantora::host {

struct WebConfig {
	std::string certFile; // both set, or TLS is off
	std::string keyFile;
	std::map<std::string, std::string> users; // name to bcrypt hash

	bool Tls() const { return !certFile.empty(); }
	bool Auth() const { return !users.empty(); }
};

// False, with `error` saying what and where, for a file that cannot be
// read, is not such YAML, holds a key this server does not know, names TLS
// files that cannot be read, or a hash that is not bcrypt. Relative paths are
// taken from the file's folder.
bool read_web_config(const std::string& file, WebConfig& config, std::string& error);

// Checks "Authorization: Basic ..." against the users. A bcrypt check takes
// tens of milliseconds by design, so answers already checked are kept.
class CBasicAuth {
public:
	explicit CBasicAuth(std::map<std::string, std::string> users);
	bool Allows(const std::string& authorization);

private:
	std::map<std::string, std::string> fUsers;
	std::mutex fLock;
	std::set<std::string> fAccepted; // header values that passed
};

} // namespace vantora::host

#endif
