// The address the server listens on: whether it reaches only this machine,
// and its socket, bound so that no other process can share the port.
#ifndef VANTORA_HOST_SERVE_LISTEN_ADDRESS_H
#define VANTORA_HOST_SERVE_LISTEN_ADDRESS_H

#include <string>

namespace vantora::host {

// Whether every address `host` names is a loopback one: any spelling of an
// IPv4 address ("127.1", "0x7f000001"), IPv6 ones mapped from them, and
// names, which are resolved.
bool is_loopback(const std::string& host);

// A listening socket on `host`:`port` (0: any free port), or -1 with
// `error`. Without SO_REUSEPORT: a port already taken is refused, so no
// other server can answer a share of the scrapes.
int listen_socket(const std::string& host, int port, std::string& error);

// The port a socket is bound to, -1 when it cannot be told.
int bound_port(int socket);

} // namespace vantora::host

#endif
