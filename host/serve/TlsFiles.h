// The certificate and key of a TLS server, read and checked at start, never
// prompting: a server started by a service manager has no one to answer.
#ifndef VANTORA_HOST_SERVE_TLS_FILES_H
#define VANTORA_HOST_SERVE_TLS_FILES_H

#include <string>
#include <vector>

namespace vantora::host {

struct TlsFiles {
	std::string certificate; // PEM text
	std::string key;
};

// False, with `error`, for files that cannot be read or parsed, an
// encrypted key, or a key that is not the certificate's. A certificate
// outside its validity period adds a line to `warnings`: the server still
// starts, and clients will refuse it.
bool read_tls_files(const std::string& certificateFile, const std::string& keyFile, TlsFiles& files,
	std::vector<std::string>& warnings, std::string& error);

} // namespace vantora::host

#endif
