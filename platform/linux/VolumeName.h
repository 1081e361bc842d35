// The name a volume shows: its label, else the last component of its mount
// point, and for the root filesystem without a label its device's name
// ("vda" for /dev/vda). The name becomes a path component of the counter
// tree, so a "/" inside a label turns into "-".
#ifndef VANTORA_LINUX_VOLUME_NAME_H
#define VANTORA_LINUX_VOLUME_NAME_H

#include <string>

namespace vantora {

std::string volume_name(
	const std::string& label, const std::string& mountPoint, const std::string& source);

} // namespace vantora

#endif
