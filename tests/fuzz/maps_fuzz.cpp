// Any /proc/PID/maps is refused or gives mappings that do not end before
// they start, with paths inside the text; its images are among them.
#include "platform/linux/MappedImages.h"
#include "platform/linux/ProcMaps.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string_view text(reinterpret_cast<const char*>(data), size);
	std::vector<vantora::MapEntry> entries;
	if (vantora::parse_maps(text, entries) != B_OK) {
		if (!entries.empty())
			abort();
		return 0;
	}
	for (const vantora::MapEntry& entry : entries) {
		if (entry.end < entry.start
			|| (!entry.path.empty()
				&& (entry.path.data() < text.data()
					|| entry.path.data() + entry.path.size() > text.data() + text.size())))
			abort();
	}
	std::vector<const vantora::MapEntry*> images = vantora::mapped_images(entries);
	if (images.size() > entries.size())
		abort();
	return 0;
}
