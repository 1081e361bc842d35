/*
 * Resolves host names with getaddrinfo() to judge whether they stay on this machine and to open a
 * listening socket, whose port can be read back. is_loopback() demands that every resolved address
 * passes, while listen_socket() settles for the first it can bind, so a name with several
 * addresses is served on one of them. With port 0 the system picks the port, and bound_port()
 * tells which.
 */
#include "host/serve/ListenAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace vantora::host {

namespace {

struct AddressListFree {
	void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListFree>;

bool loopback_address(const sockaddr* address)
{
	if (address->sa_family == AF_INET) {
		auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
		return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
	}
	if (address->sa_family == AF_INET6) {
		const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
		// A mapped IPv4 address keeps its four bytes at indexes 12 to 15, so the first of them,
		// 127 for loopback, is at 12.
		return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
	}
	return false;
}

AddressList resolve(const std::string& host, int port, int flags, int& status)
{
	addrinfo hints{};
	hints.ai_family = AF_UNSPEC;
	hints.ai_socktype = SOCK_STREAM;
	hints.ai_flags = flags;
	addrinfo* list = nullptr;
	status = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
	return AddressList(status == 0 ? list : nullptr);
}

} // namespace

bool is_loopback(const std::string& host)
{
	int status = 0;
	AddressList list = resolve(host, 0, 0, status);
	// A name that does not resolve is not taken for loopback.
	if (!list)
		return false;
	for (const addrinfo* entry = list.get(); entry != nullptr; entry = entry->ai_next) {
		if (!loopback_address(entry->ai_addr))
			return false;
	}
	return true;
}

int listen_socket(const std::string& host, int port, std::string& error)
{
	int status = 0;
	AddressList list = resolve(host, port, AI_PASSIVE, status);
	if (!list) {
		error = "cannot listen on " + host + ": " + gai_strerror(status);
		return -1;
	}
	int problem = 0;
	for (const addrinfo* entry = list.get(); entry != nullptr; entry = entry->ai_next) {
		int fd = socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
		if (fd < 0) {
			problem = errno;
			continue;
		}
		// SO_REUSEADDR lets a restarted server bind past the last one's
		// TIME_WAIT connections; it never lets two listen at once.
		int on = 1;
		setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
		// Without this an IPv6 wildcard socket could take IPv4 connections too.
		if (entry->ai_family == AF_INET6)
			setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on));
		if (bind(fd, entry->ai_addr, entry->ai_addrlen) == 0 && listen(fd, 1024) == 0)
			return fd;
		// Saved before close(), which may overwrite errno. When no address works, the last failure
		// is the one reported.
		problem = errno;
		close(fd);
	}
	error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + strerror(problem)
		+ (problem == EADDRINUSE ? " (another server has the port)" : "");
	return -1;
}

int bound_port(int socket)
{
	sockaddr_storage address{};
	socklen_t size = sizeof(address);
	if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
		return -1;
	if (address.ss_family == AF_INET)
		return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
	if (address.ss_family == AF_INET6)
		return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
	return -1;
}

} // namespace vantora::host
