// Any mount table is refused or turned into volumes without a read out of
// bounds; the volumes of an accepted one have distinct, non-negative ids and
// names that are single path components. The same bytes go through the
// /proc/filesystems parser too.
#include "platform/linux/MountFilesystemTypes.h"
#include "platform/linux/MountInfo.h"
#include "platform/linux/VolumeTable.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

namespace {

// Sizes from the path, so that some volumes have blocks and some do not.
class CHashProbe : public vantora::IVolumeProbe {
public:
	status_t Stats(const std::string& path, vantora::VolumeStats& stats) override
	{
		size_t hash = std::hash<std::string>()(path);
		stats = {hash % 3, hash % 2, 4096};
		return hash % 5 == 0 ? B_ENTRY_NOT_FOUND : B_OK;
	}
	std::string Label(const std::string& path) override { return path.substr(path.size() / 2); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string_view text(reinterpret_cast<const char*>(data), size);

	vantora::CFilesystemTypes parsed;
	parsed.Parse(text);

	std::vector<vantora::MountEntry> mounts;
	if (vantora::parse_mountinfo(text, mounts) != B_OK)
		return 0;
	vantora::CFilesystemTypes types;
	types.Parse("\text4\n\tbtrfs\nnodev\ttmpfs\n");
	CHashProbe probe;
	vantora::CVolumeDeviceIds ids;
	for (const char* root : {"/", "/recorded/tree/"}) {
		std::vector<vantora::VolumeRecord> volumes
			= vantora::build_volume_table(mounts, types, probe, ids, root);
		std::set<device_id> seen;
		for (const vantora::VolumeRecord& volume : volumes) {
			if (volume.device < 0 || !seen.insert(volume.device).second)
				abort();
			if (volume.name.find('/') != std::string::npos)
				abort();
		}
	}
	return 0;
}
