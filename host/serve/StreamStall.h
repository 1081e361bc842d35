// A stream's client that has stopped taking data. The events go out at
// every tick whether or not anyone reads them, so a write fails only once
// the kernel's buffers on both ends are full, which for small events takes
// an hour; the socket's own counts tell sooner: data waits to be sent and
// none of it has been acknowledged for a while. Linux's TCP counts.
#ifndef VANTORA_HOST_SERVE_STREAM_STALL_H
#define VANTORA_HOST_SERVE_STREAM_STALL_H

#include <SupportDefs.h>

#include <string>

namespace vantora::host {

// The descriptor of the connection with these two ends, among the
// process's own (the HTTP library hands a handler no socket); -1 when none
// has them.
int find_connection(const std::string& localAddress, int localPort,
	const std::string& remoteAddress, int remotePort);

class CStreamStall {
public:
	// `socket` may be -1: such a stream is never found stalled.
	CStreamStall(int socket, bigtime_t patience);

	// True once data has waited unacknowledged for the patience, looked at
	// `now` (steady microseconds); asked at least once a second.
	bool Stalled(bigtime_t now);

private:
	int fSocket;
	bigtime_t fPatience;
	uint64 fAcknowledged = 0;
	bigtime_t fWaitingSince = -1;
};

} // namespace vantora::host

#endif
