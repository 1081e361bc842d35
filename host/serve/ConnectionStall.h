// A connection's peer that has stopped taking data. A server that writes
// whether or not anyone reads sees a write fail only once the kernel's
// buffers on both ends are full, which for small writes takes very long;
// the socket's own counts tell sooner: data waits to be sent and none of it
// has been acknowledged for a while.
#ifndef VANTORA_CONNECTION_STALL_H
#define VANTORA_CONNECTION_STALL_H

#include <SupportDefs.h>

namespace vantora {

class CConnectionStall {
public:
	// `socket` may be -1: such a connection is never found stalled.
	CConnectionStall(int socket, bigtime_t patience);

	// True once data has waited unacknowledged for the patience, looked at
	// `now` (steady microseconds); asked at least once a second.
	bool Stalled(bigtime_t now);

private:
	int fSocket;
	bigtime_t fPatience;
	uint64 fAcknowledged = 0;
	bigtime_t fWaitingSince = -1;
};

} // namespace vantora

#endif
