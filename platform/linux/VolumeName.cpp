/*
 * Picks the volume's name from whichever of the label, mount point or source applies, leaving its
 * arguments unchanged.
 */
#include "platform/linux/VolumeName.h"

#include <algorithm>

namespace vantora {

namespace {

std::string last_component(std::string path)
{
	// Trailing slashes go first, so "/mnt/data/" gives "data"; a lone "/" is kept.
	while (path.size() > 1 && path.back() == '/')
		path.pop_back();
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string volume_name(
	const std::string& label, const std::string& mountPoint, const std::string& source)
{
	if (label.empty())
		return last_component(mountPoint == "/" ? source : mountPoint);
	std::string name = label;
	std::replace(name.begin(), name.end(), '/', '-');
	return name;
}

} // namespace vantora
