/*
 * Keeps a process-wide switch and, while it is on, cuts a team's arguments down to the program's
 * bare name.
 */
#include "platform/internal/PrivateArguments.h"

#include <atomic>
#include <cstring>
#include <string_view>

namespace vantora {

namespace {

std::atomic<bool> sKept{false};

} // namespace

void keep_arguments_private(bool kept)
{
	sKept = kept;
}

bool arguments_kept_private()
{
	return sKept;
}

void apply_private_arguments(team_info& info)
{
	if (!sKept)
		return;
	std::string_view args(info.args, strnlen(info.args, sizeof(info.args)));
	// A kernel thread or a zombie is named by the kernel, not by arguments.
	const bool kernelName = args.size() >= 2 && args.front() == '[' && args.back() == ']'
		&& args.find(' ') == std::string_view::npos;
	if (!kernelName) {
		// For "/usr/bin/app one" this leaves "/usr/bin/app", then "app".
		args = args.substr(0, args.find(' '));
		size_t slash = args.rfind('/');
		if (slash != std::string_view::npos)
			args.remove_prefix(slash + 1);
	}
	// args still points into info.args, so the name goes through a zeroed buffer, which also wipes
	// the old arguments behind it.
	char name[sizeof(info.args)] = {};
	memcpy(name, args.data(), args.size());
	memcpy(info.args, name, sizeof(info.args));
}

} // namespace vantora
