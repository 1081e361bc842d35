// Areas are a team's mappings, images the executable files among them.
// Both need the right to trace the process: another user's gives EACCES.
#include "LinuxSystemSource.h"

#include "MappedImages.h"
#include "ProcFiles.h"
#include "ProcMaps.h"
#include "TaskStat.h"
#include "TextFields.h"
#include "VolumeDeviceIds.h"

#include <cstring>

namespace vantora {

namespace {

// "[heap]", "[stack]", "[anon:name]" as the kernel names them, a file's
// last component, or "[anon]".
std::string_view area_name(std::string_view path)
{
	if (path.empty())
		return "[anon]";
	if (path[0] != '/')
		return path;
	return path.substr(path.rfind('/') + 1);
}

} // namespace

status_t CLinuxSystemSource::ReadTeamMappings(team_id team, const char* file,
	status_t (*parse)(std::string_view, std::vector<MapEntry>&), CDirectoryHandle& directory,
	std::string& text, std::vector<MapEntry>& entries)
{
	TaskStat stat;
	status_t status = OpenTeam(team, directory, text, stat);
	if (status == B_OK)
		status = read_file(directory.Fd(), file, text, ReadMode::kToEnd);
	if (status == B_OK)
		status = parse(text, entries);
	if (status == B_ENTRY_NOT_FOUND)
		status = B_BAD_TEAM_ID;
	if (sampling_tick() != 0)
		CountMappings(team, status, entries);
	return status;
}

// smaps is the one source of each mapping's resident size, and by far the
// dearest file of a process: it is read once per walk, never per area, and
// within a tick it also gives the team's record its counts.
status_t CLinuxSystemSource::ListAreas(team_id team, std::vector<area_info>& areas)
{
	CDirectoryHandle directory;
	// The entries' paths point into the text.
	CScratchText scratch;
	std::vector<MapEntry> entries;
	status_t status
		= ReadTeamMappings(team, "smaps", parse_smaps, directory, scratch.Text(), entries);
	if (status != B_OK)
		return status;
	areas.clear();
	areas.reserve(entries.size());
	for (const MapEntry& entry : entries) {
		area_info area;
		memset(&area, 0, sizeof(area));
		area.area = static_cast<area_id>(areas.size() + 1);
		copy_utf8(area.name, area_name(entry.path));
		area.address = entry.start;
		area.size = entry.end - entry.start;
		area.protection = entry.protection;
		area.team = team;
		area.ram_size = entry.residentBytes;
		areas.push_back(area);
	}
	return B_OK;
}

// The application image is the mapping of the file /proc/PID/exe names (for
// a script, its interpreter); both paths are printed by the same kernel
// routine, " (deleted)" included.
status_t CLinuxSystemSource::ListImages(team_id team, std::vector<image_info>& images)
{
	CDirectoryHandle directory;
	// The entries' paths point into the text.
	CScratchText scratch;
	std::vector<MapEntry> entries;
	status_t status
		= ReadTeamMappings(team, "maps", parse_maps, directory, scratch.Text(), entries);
	if (status != B_OK)
		return status;
	// A kernel thread or a zombie has no executable.
	std::string executable;
	if (read_link(directory.Fd(), "exe", executable) != B_OK)
		executable.clear();

	std::vector<const MapEntry*> mapped = mapped_images(entries);
	images.clear();
	images.reserve(mapped.size());
	for (const MapEntry* entry : mapped) {
		image_info image;
		memset(&image, 0, sizeof(image));
		image.id = static_cast<image_id>(images.size() + 1);
		if (is_vdso(*entry))
			image.type = B_SYSTEM_IMAGE;
		else if (!executable.empty() && entry->path == executable)
			image.type = B_APP_IMAGE;
		else
			image.type = B_LIBRARY_IMAGE;
		// The volume's id where the device number fits one; -1 for the few
		// that only the volume table can number.
		uint64 device = encode_device_number({entry->major, entry->minor});
		image.device = device <= uint64(INT32_MAX) ? static_cast<device_id>(device) : -1;
		image.node = static_cast<int64>(entry->inode);
		copy_utf8(image.name, entry->path);
		images.push_back(image);
	}
	return B_OK;
}

} // namespace vantora
