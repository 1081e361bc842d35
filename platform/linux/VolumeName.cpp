#include "VolumeName.h"

#include <StorageDefs.h>

#include <algorithm>

namespace vantora {

namespace {

std::string last_component(std::string path)
{
	while (path.size() > 1 && path.back() == '/')
		path.pop_back();
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

void cut_to_file_name(std::string& name)
{
	constexpr size_t kLimit = B_FILE_NAME_LENGTH - 1;
	if (name.size() <= kLimit)
		return;
	size_t end = kLimit;
	// Back off continuation bytes (10xxxxxx) to the start of a character.
	while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xc0) == 0x80)
		end--;
	name.resize(end);
}

} // namespace

std::string volume_name(
	const std::string& label, const std::string& mountPoint, const std::string& source)
{
	std::string name;
	if (!label.empty()) {
		name = label;
		std::replace(name.begin(), name.end(), '/', '-');
	} else if (mountPoint == "/") {
		name = last_component(source);
	} else {
		name = last_component(mountPoint);
	}
	cut_to_file_name(name);
	return name;
}

} // namespace vantora
