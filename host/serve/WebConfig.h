// The web configuration file Prometheus exporters take (--web-config):
// TLS from tls_server_config (cert_file, key_file) and basic auth from
// basic_auth_users (user: bcrypt hash), so an operator's file works as is.
#ifndef VANTORA_HOST_SERVE_WEB_CONFIG_H
#define VANTORA_HOST_SERVE_WEB_CONFIG_H

#include "host/serve/TlsFiles.h"

#include <map>
#include <string>
#include <vector>

namespace vantora::host {

struct WebConfig {
	std::string certFile; // both set, or TLS is off
	std::string keyFile;
	TlsFiles tls; // their content
	std::map<std::string, std::string> users; // name to bcrypt hash
	std::vector<std::string> warnings; // what does not stop the server

	bool Tls() const { return !certFile.empty(); }
	bool Auth() const { return !users.empty(); }
};

// The file's text checked whole: false, with `error` naming the key, for
// text that is not such YAML, a key this server does not know, a value of
// the wrong type, a section present but empty, or a user without a bcrypt
// hash. `file` names it in messages; relative paths are taken from its
// folder. The TLS files are not read.
bool parse_web_config(
	const std::string& text, const std::string& file, WebConfig& config, std::string& error);

// The file read, parsed, and its TLS files read and checked.
bool read_web_config(const std::string& file, WebConfig& config, std::string& error);

} // namespace vantora::host

#endif
