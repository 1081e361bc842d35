/*
 * Keeps the names of types listed without "nodev", so that NeedsDevice is a set lookup; types with
 * the flag are checked but not stored, and so look the same as unknown ones.
 */
#include "platform/linux/MountFilesystemTypes.h"

#include "platform/linux/TextFields.h"

namespace vantora {

status_t CFilesystemTypes::Parse(std::string_view text)
{
	fDeviceTypes.clear();
	while (!text.empty()) {
		std::string_view line = next_line(text);
		if (line.empty())
			continue;
		// A line without a tab becomes all flag with an empty type, and is rejected below.
		size_t tab = line.find('\t');
		std::string_view flag = line.substr(0, tab);
		std::string_view type = tab == std::string_view::npos ? "" : line.substr(tab + 1);
		if ((!flag.empty() && flag != "nodev") || type.empty()
			|| type.find_first_of(" \t") != std::string_view::npos) {
			fDeviceTypes.clear();
			return B_BAD_DATA;
		}
		if (flag.empty())
			fDeviceTypes.emplace(type);
	}
	return B_OK;
}

bool CFilesystemTypes::NeedsDevice(std::string_view fsType) const
{
	std::string_view base = fsType.substr(0, fsType.find('.'));
	return fDeviceTypes.find(base) != fDeviceTypes.end();
}

} // namespace vantora
