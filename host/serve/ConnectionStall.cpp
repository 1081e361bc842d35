#include "host/serve/ConnectionStall.h"

#include <dirent.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdlib>

namespace vantora {

namespace {

// An end as numeric host and port, as HTTP libraries give them.
bool end_is(const sockaddr_storage& end, socklen_t size, const std::string& address, int port)
{
	char host[NI_MAXHOST];
	char service[NI_MAXSERV];
	if (getnameinfo(reinterpret_cast<const sockaddr*>(&end), size, host, sizeof(host), service,
			sizeof(service), NI_NUMERICHOST | NI_NUMERICSERV)
		!= 0)
		return false;
	return address == host && port == atoi(service);
}

} // namespace

int find_connection(const std::string& localAddress, int localPort,
	const std::string& remoteAddress, int remotePort)
{
	DIR* descriptors = opendir("/proc/self/fd");
	if (descriptors == nullptr)
		return -1;
	int found = -1;
	while (dirent* entry = readdir(descriptors)) {
		char* end = nullptr;
		long fd = strtol(entry->d_name, &end, 10);
		struct stat info;
		if (end == entry->d_name || *end != '\0' || fd == dirfd(descriptors)
			|| fstat(static_cast<int>(fd), &info) != 0 || !S_ISSOCK(info.st_mode))
			continue;
		sockaddr_storage local, remote;
		socklen_t localSize = sizeof(local), remoteSize = sizeof(remote);
		if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localSize) == 0
			&& getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&remote), &remoteSize)
				== 0
			&& end_is(local, localSize, localAddress, localPort)
			&& end_is(remote, remoteSize, remoteAddress, remotePort)) {
			found = static_cast<int>(fd);
			break;
		}
	}
	closedir(descriptors);
	return found;
}

CConnectionStall::CConnectionStall(int socket, bigtime_t patience) :
	fSocket(socket),
	fPatience(patience)
{
}

bool CConnectionStall::Stalled(bigtime_t now)
{
	if (fSocket < 0)
		return false;
	int waiting = 0;
	tcp_info info = {};
	socklen_t size = sizeof(info);
	if (ioctl(fSocket, SIOCOUTQ, &waiting) != 0
		|| getsockopt(fSocket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0
		|| size < offsetof(tcp_info, tcpi_bytes_acked) + sizeof(info.tcpi_bytes_acked))
		return false;
	// Nothing waiting, or something taken since: the client reads.
	if (waiting == 0 || info.tcpi_bytes_acked != fAcknowledged) {
		fAcknowledged = info.tcpi_bytes_acked;
		fWaitingSince = waiting == 0 ? -1 : now;
		return false;
	}
	if (fWaitingSince < 0)
		fWaitingSince = now;
	return now - fWaitingSince >= fPatience;
}

} // namespace vantora
