#include "platform/linux/CommandLine.h"

#include <algorithm>

namespace vantora {

std::string team_args(std::string_view cmdline, std::string_view name)
{
	// A rewritten title may be padded with NULs; none of them is a separator.
	size_t end = cmdline.find_last_not_of('\0');
	if (end == std::string_view::npos)
		return "[" + std::string(name) + "]";
	std::string args(cmdline.substr(0, end + 1));
	std::replace(args.begin(), args.end(), '\0', ' ');
	return args;
}

} // namespace vantora
