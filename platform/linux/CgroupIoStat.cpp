/*
 * Sums the bytes read and written over the device lines of io.stat, refusing the text at the first
 * malformed line.
 */
#include "platform/linux/CgroupIoStat.h"

#include "platform/linux/TextFields.h"

namespace vantora {

status_t parse_cgroup_io_stat(std::string_view text, CgroupIoStat& stat)
{
	stat = CgroupIoStat();
	while (!text.empty()) {
		std::string_view line = next_line(text);
		std::string_view device = next_field(line);
		if (device.empty())
			continue;
		size_t colon = device.find(':');
		uint64 major, minor;
		if (colon == std::string_view::npos || !parse_uint64(device.substr(0, colon), major)
			|| !parse_uint64(device.substr(colon + 1), minor))
			return B_BAD_DATA;
		// Each value must be a number, even under a key that is not summed. In "rbytes=1459200"
		// equals is 6, so the value starts at 7.
		for (std::string_view field = next_field(line); !field.empty(); field = next_field(line)) {
			size_t equals = field.find('=');
			uint64 value;
			if (equals == std::string_view::npos || !parse_uint64(field.substr(equals + 1), value))
				return B_BAD_DATA;
			std::string_view key = field.substr(0, equals);
			if (key == "rbytes")
				stat.readBytes += value;
			else if (key == "wbytes")
				stat.writtenBytes += value;
		}
	}
	return B_OK;
}

} // namespace vantora
