// The images of a team, found among its mappings: every executable file
// mapped with execute permission, once however many segments it has, and
// the vdso. Locale and other data files (never executable), anonymous JIT
// code and [vsyscall] are not images.
#ifndef VANTORA_LINUX_MAPPED_IMAGES_H
#define VANTORA_LINUX_MAPPED_IMAGES_H

#include "platform/linux/ProcMaps.h"

#include <OS.h>

#include <vector>

namespace vantora {

// In the order of their first mapping; each points at its first entry.
std::vector<const MapEntry*> mapped_images(const std::vector<MapEntry>& entries);

// The record of an image found so, numbered `id`; `app` tells the
// application's image.
image_info image_record(image_id id, const MapEntry& entry, bool app);

inline bool is_vdso(const MapEntry& entry)
{
	return entry.path == "[vdso]";
}

} // namespace vantora

#endif
