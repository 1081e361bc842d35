// The images of a team, found among its mappings: every executable file
// mapped with execute permission, once however many segments it has, and
// the vdso. Locale and other data files (never executable), anonymous JIT
// code and [vsyscall] are not images.
#ifndef VANTORA_LINUX_MAPPED_IMAGES_H
#define VANTORA_LINUX_MAPPED_IMAGES_H

#include "platform/linux/ProcMaps.h"

#include <OS.h>

#include <string>
#include <string_view>
#include <vector>

namespace vantora {

// In the order of their first mapping; each points at its first entry.
std::vector<const MapEntry*> mapped_images(const std::vector<MapEntry>& entries);

// The record of an image found so, numbered `id`; `app` tells the
// application's image. `name`, when given, is its path as it is, where the
// entry's is as maps writes it.
image_info image_record(image_id id, const MapEntry& entry, bool app, std::string_view name = {});

// A path as maps writes it: each newline as "\012", nothing else escaped
// (the exe link and readlink give it as it is). A maps path holding no
// "\012" is a path as it is.
std::string maps_form(std::string_view path);

inline bool is_vdso(const MapEntry& entry)
{
	return entry.path == "[vdso]";
}

} // namespace vantora

#endif
