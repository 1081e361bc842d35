// The two ways to read every interface's totals, side by side: a dump of
// the links over rtnetlink (RTM_GETLINK, the 64-bit stats attribute) and a
// kept descriptor of /proc/net/dev re-read with pread and parsed for the
// same six numbers. Which the kit reads is the cheaper one.
//   cc -O2 -std=c11 -Wall -Wextra -Werror -o net_counters bench/floor/net_counters.c
//   ./net_counters
#define _GNU_SOURCE
#include <fcntl.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

// Shared by both passes, each of which overwrites what the other left.
static char buffer[1 << 16];

static double seconds(void)
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

// Sends one dump request and adds up six totals for each link that carries 64-bit stats, counting
// those links. A failed send gives 0; a failed receive or an error message ends the pass with the
// sum so far.
static unsigned long long netlink_pass(int fd, int* count)
{
	struct {
		struct nlmsghdr header;
		struct ifinfomsg link;
	} request;
	memset(&request, 0, sizeof(request));
	request.header.nlmsg_len = sizeof(request);
	request.header.nlmsg_type = RTM_GETLINK;
	request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
	request.link.ifi_family = AF_UNSPEC;
	unsigned long long sum = 0;
	*count = 0;
	if (send(fd, &request, sizeof(request), 0) < 0)
		return 0;
	// A dump may arrive in several datagrams, and its end is a message of its own. Stopping sooner
	// would leave replies queued on the socket for the next pass to read as its own.
	for (;;) {
		ssize_t length = recv(fd, buffer, sizeof(buffer), 0);
		if (length <= 0)
			return sum;
		int left = (int)length;
		for (struct nlmsghdr* header = (struct nlmsghdr*)buffer; NLMSG_OK(header, left);
			 header = NLMSG_NEXT(header, left)) {
			if (header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR)
				return sum;
			struct ifinfomsg* link = NLMSG_DATA(header);
			int attributes = (int)IFLA_PAYLOAD(header);
			for (struct rtattr* attribute = IFLA_RTA(link); RTA_OK(attribute, attributes);
				 attribute = RTA_NEXT(attribute, attributes)) {
				if (attribute->rta_type != IFLA_STATS64)
					continue;
				struct rtnl_link_stats64* stats = RTA_DATA(attribute);
				sum += stats->rx_bytes + stats->tx_bytes + stats->rx_errors + stats->tx_errors
					+ stats->rx_dropped + stats->tx_dropped;
				(*count)++;
			}
		}
	}
}

// Reads from offset 0 with pread, so the kept descriptor needs no seek between passes.
static unsigned long long proc_pass(int fd, int* count)
{
	ssize_t length = pread(fd, buffer, sizeof(buffer) - 1, 0);
	unsigned long long sum = 0;
	*count = 0;
	if (length <= 0)
		return 0;
	buffer[length] = '\0';
	// The file opens with two heading lines. This stops at the newline ending the second, so the
	// next colon found is the one after the first interface's name.
	char* line = strchr(buffer, '\n');
	line = line != NULL ? strchr(line + 1, '\n') : NULL;
	while (line != NULL && (line = strchr(line, ':')) != NULL) {
		char* end;
		for (int field = 0; field < 12; field++) {
			unsigned long long value = strtoull(line + 1, &end, 10);
			// Steps back one so that line + 1 is the first character not yet read: after "100" in
			// ": 100 2", line is on the last 0 and the next number starts from the space.
			line = end - 1;
			// Counted from 0, receive fills columns 0 to 7 and send starts at 8: bytes, errors and
			// drops are 0, 2 and 3, then 8, 10 and 11.
			if (field == 0 || field == 2 || field == 3 || field == 8 || field == 10 || field == 11)
				sum += value;
		}
		(*count)++;
		line = strchr(line + 1, '\n');
	}
	return sum;
}

int main(void)
{
	int link = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
	int file = open("/proc/net/dev", O_RDONLY | O_CLOEXEC);
	if (link < 0 || file < 0) {
		perror("net_counters");
		return 1;
	}
	const int passes = 20000;
	int count = 0;
	unsigned long long sink = 0;
	double start = seconds();
	for (int i = 0; i < passes; i++)
		sink += netlink_pass(link, &count);
	// Elapsed time, waiting included: 0.2 seconds for 20000 passes prints as 10 us. The count is
	// the last pass's.
	printf("rtnetlink dump:          %6.2f us a pass, %d interfaces\n",
		(seconds() - start) / passes * 1e6, count);
	start = seconds();
	for (int i = 0; i < passes; i++)
		sink += proc_pass(file, &count);
	printf("/proc/net/dev, kept fd:  %6.2f us a pass, %d interfaces\n",
		(seconds() - start) / passes * 1e6, count);
	// Letting the exit status depend on the sums keeps them in use, so the optimiser cannot drop
	// the adding up.
	return sink == 1 ? 2 : 0;
}
