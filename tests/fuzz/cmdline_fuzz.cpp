// Any command line gives a non-empty argument string without NULs, which
// fits a team_info's args on a character boundary.
#include "platform/linux/CommandLine.h"
#include "platform/linux/TextFields.h"

#include <OS.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string_view text(reinterpret_cast<const char*>(data), size);
	std::string_view name = text.substr(0, text.size() % 17);
	std::string args = vantora::team_args(text.substr(name.size()), name);
	if (args.empty()
		|| (args.find('\0') != std::string::npos && name.find('\0') == std::string::npos))
		abort();
	team_info info;
	vantora::copy_utf8(info.args, args);
	if (strlen(info.args) >= sizeof(info.args))
		abort();
	return 0;
}
