// Any /proc/net/dev is refused or read without a read out of bounds.
#include "platform/linux/NetDev.h"

#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string_view text(reinterpret_cast<const char*>(data), size);
	std::vector<vantora::NetDevEntry> interfaces;
	vantora::parse_net_dev(text, interfaces);
	return 0;
}
