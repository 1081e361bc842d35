#include "MappedImages.h"

#include <OS.h>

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

} // namespace vantora
