/*
 * Each look compares the kernel's count of acknowledged bytes with that of the look before.
 * fWaitingSince runs only while data waits and that count stands still; -1 means no wait has
 * begun.
 */
#include "host/serve/ConnectionStall.h"

#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstddef>

namespace vantora {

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
	// The kernel may fill in less of tcp_info than asked; the returned size shows whether the
	// acknowledged count was reached.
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
	// After an idle spell the count is unchanged, so the wait starts at this look.
	if (fWaitingSince < 0)
		fWaitingSince = now;
	return now - fWaitingSince >= fPatience;
}

} // namespace vantora
