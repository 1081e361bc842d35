/*
 * Finds the unified tree's path among the hierarchy lines. Every line must have an ID, two colons
 * and an absolute path, even those then passed over.
 */
#include "platform/linux/ProcCgroup.h"

#include "platform/linux/TextFields.h"

namespace vantora {

status_t parse_proc_cgroup(std::string_view text, ProcCgroup& group)
{
	group = ProcCgroup();
	static constexpr std::string_view kRemoved = " (deleted)";
	bool found = false;
	while (!text.empty()) {
		std::string_view line = next_line(text);
		size_t first = line.find(':');
		size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
		uint64 hierarchy;
		if (second == std::string_view::npos || !parse_uint64(line.substr(0, first), hierarchy))
			return B_BAD_DATA;
		std::string_view path = line.substr(second + 1);
		if (path.empty() || path[0] != '/')
			return B_BAD_DATA;
		// The unified tree has no controllers named in its line.
		if (hierarchy != 0 || second != first + 1)
			continue;
		if (found)
			return B_BAD_DATA;
		found = true;
		if (path.size() > kRemoved.size() && path.ends_with(kRemoved)) {
			path.remove_suffix(kRemoved.size());
			group.removed = true;
		}
		group.path.assign(path);
	}
	return found ? B_OK : B_NOT_SUPPORTED;
}

} // namespace vantora
