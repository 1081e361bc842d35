// /proc/net/dev (proc_net(5)): two header lines, then an interface a line,
// its name and a colon, eight received and eight sent totals (bytes,
// packets, errs, drop, fifo, frame or colls, compressed, multicast or
// carrier, compressed):
//   Inter-|   Receive                                                |  Transmit
//    face |bytes    packets errs drop fifo frame compressed multicast|bytes ...
//     eth0: 1234567    8901    0    2    0     0          0         0 7654321 ...
#ifndef VANTORA_LINUX_NET_DEV_H
#define VANTORA_LINUX_NET_DEV_H

#include <SupportDefs.h>

#include <string>
#include <string_view>
#include <vector>

namespace vantora {

struct NetDevEntry {
	std::string name;
	uint64 receivedBytes = 0;
	uint64 receivedPackets = 0;
	uint64 receivedErrors = 0;
	uint64 receivedDrops = 0;
	uint64 sentBytes = 0;
	uint64 sentPackets = 0;
	uint64 sentErrors = 0;
	uint64 sentDrops = 0;
};

// Every interface, in the kernel's order. B_BAD_DATA when a line after the
// headers is malformed; `interfaces` is then empty.
status_t parse_net_dev(std::string_view text, std::vector<NetDevEntry>& interfaces);

} // namespace vantora

#endif
