#include "platform/linux/MappedImages.h"

#include "platform/linux/TextFields.h"
#include "platform/linux/VolumeDeviceIds.h"

#include <cstring>
#include <set>
#include <tuple>

namespace vantora {

std::vector<const MapEntry*> mapped_images(const std::vector<MapEntry>& entries)
{
	std::vector<const MapEntry*> images;
	// A file is known by device and inode; a path tells apart the few
	// without an inode.
	std::set<std::tuple<uint32, uint32, uint64, std::string_view>> seen;
	for (const MapEntry& entry : entries) {
		bool file = !entry.path.empty() && entry.path[0] == '/'
			&& (entry.protection & B_EXECUTE_AREA) != 0;
		if (!file && !is_vdso(entry))
			continue;
		std::string_view path = entry.inode == 0 ? entry.path : std::string_view();
		if (seen.emplace(entry.major, entry.minor, entry.inode, path).second)
			images.push_back(&entry);
	}
	return images;
}

image_info image_record(image_id id, const MapEntry& entry, bool app)
{
	image_info image;
	memset(&image, 0, sizeof(image));
	image.id = id;
	if (is_vdso(entry))
		image.type = B_SYSTEM_IMAGE;
	else if (app)
		image.type = B_APP_IMAGE;
	else
		image.type = B_LIBRARY_IMAGE;
	// The volume's id where the device number fits one; -1 for the few
	// that only the volume table can number.
	uint64 device = encode_device_number({entry.major, entry.minor});
	image.device = device <= uint64(INT32_MAX) ? static_cast<device_id>(device) : -1;
	image.node = static_cast<int64>(entry.inode);
	copy_utf8(image.name, entry.path);
	return image;
}

} // namespace vantora
