// Areas are a team's mappings, images the executable files among them.
// Both need the right to trace the process: another user's gives EACCES.
#include "platform/linux/LinuxSystemSource.h"

#include "platform/linux/MappedImages.h"
#include "platform/linux/MapsQuery.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/ProcMaps.h"
#include "platform/linux/TaskStat.h"
#include "platform/linux/TextFields.h"

#include "platform/linux/VolumeDeviceIds.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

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

status_t CLinuxSystemSource::ReadTeamMappings(team_id team, ProcFile file,
	status_t (*parse)(std::string_view, std::vector<MapEntry>&), std::string& text,
	std::vector<MapEntry>& entries, std::string* executable)
{
	char path[kTeamPathSize];
	if (!TeamPath(path, team, file == ProcFile::kSmaps ? "smaps" : "maps"))
		return B_BAD_TEAM_ID;
	return with_process_files(*fKept, team, [&](CProcessFiles& files) -> status_t {
		// What the team's record read in this tick is not read again.
		bool readBefore = file == ProcFile::kMaps && fLastMaps.team == team && fLastMaps.tick != 0
			&& fLastMaps.tick == sampling_tick();
		// Nor is what it was refused (another user's process) asked again.
		if (readBefore && fLastMaps.status != B_OK) {
			fLastMaps.team = -1;
			return fLastMaps.status;
		}
		if (!readBefore)
			files.Open(file, fProcDirectory, path);
		TaskStat stat;
		status_t status = ReadTeamStat(team, files, text, stat);
		// A kernel thread or a zombie has no executable. The link needs the
		// right maps needs: where maps was refused it is not asked.
		char link[kTeamPathSize];
		bool mapsOpen = readBefore || files.Fd(file) >= 0;
		if (status == B_OK && executable != nullptr
			&& (!mapsOpen || !TeamPath(link, team, "exe")
				|| read_link(fProcDirectory, link, *executable) != B_OK))
			executable->clear();
		// An image walk of the kernel's /proc asks for the executable
		// mappings alone (their count is then no count of the areas); a
		// kernel without that query has its text read.
		bool queried = false;
		if (status == B_OK && !readBefore && executable != nullptr && fKernelProc) {
			status_t asked = files.Ask(
				file, [&](int fd) { return query_executable_mappings(fd, text, entries); });
			queried = asked == B_OK || asked == B_ENTRY_NOT_FOUND;
			// No address space reads as maps does, empty; a descriptor of an
			// ended process is asked again.
			if (queried)
				status = asked == B_ENTRY_NOT_FOUND && !files.Stale() ? B_OK : asked;
		}
		if (!queried) {
			if (status == B_OK && readBefore)
				text.swap(fLastMaps.text);
			else if (status == B_OK)
				status = files.Read(file, text, ReadMode::kToEnd);
			entries.clear();
			if (status == B_OK)
				status = parse(text, entries);
		}
		fLastMaps.team = -1;
		if (status == B_ENTRY_NOT_FOUND)
			status = B_BAD_TEAM_ID;
		if (file == ProcFile::kMaps && !queried && sampling_tick() != 0 && !files.Stale())
			CountMappings(team, status, entries);
		return status;
	});
}

// smaps is the one source of each mapping's resident size, and by far the
// dearest file of a process (its cost grows with the resident pages): it
// is read once per walk, never per area, and only for a walk of areas.
status_t CLinuxSystemSource::ListAreas(team_id team, std::vector<area_info>& areas)
{
	CScratchText scratch;
	std::vector<MapEntry> entries;
	status_t status
		= ReadTeamMappings(team, ProcFile::kSmaps, parse_smaps, scratch.Text(), entries, nullptr);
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
// routine, " (deleted)" included, but maps escapes a newline. Its name is
// the link's, the path as it is.
status_t CLinuxSystemSource::ListImages(team_id team, std::vector<image_info>& images)
{
	CScratchText scratch;
	std::vector<MapEntry> entries;
	std::string executable;
	status_t status
		= ReadTeamMappings(team, ProcFile::kMaps, parse_maps, scratch.Text(), entries, &executable);
	if (status != B_OK)
		return status;

	std::vector<const MapEntry*> mapped = mapped_images(entries);
	std::string written = maps_form(executable);
	images.clear();
	images.reserve(mapped.size());
	for (const MapEntry* entry : mapped) {
		bool app = !executable.empty() && entry->path == written;
		images.push_back(image_record(static_cast<image_id>(images.size() + 1), *entry, app,
			app ? std::string_view(executable) : std::string_view()));
	}
	return B_OK;
}

// The file /proc/PID/exe links to, by the link itself: one stat where the
// mappings would be a read of every line. Its device is stat(2)'s, which on
// btrfs is a subvolume's own, not the mapping's: a file keeps one id either
// way.
status_t CLinuxSystemSource::GetTeamAppImage(team_id team, image_info& image)
{
	char path[kTeamPathSize];
	if (!TeamPath(path, team, "exe"))
		return B_BAD_TEAM_ID;
	struct stat file;
	if (fstatat(fProcDirectory, path, &file, 0) != 0)
		return errno == ENOENT || errno == ESRCH ? B_BAD_TEAM_ID : status_from_errno(errno);
	std::string target;
	status_t status = read_link(fProcDirectory, path, target);
	if (status != B_OK)
		return status;
	memset(&image, 0, sizeof(image));
	image.id = 1;
	image.type = B_APP_IMAGE;
	uint64 device = encode_device_number({major(file.st_dev), minor(file.st_dev)});
	image.device = device <= uint64(INT32_MAX) ? static_cast<device_id>(device) : -1;
	image.node = static_cast<int64>(file.st_ino);
	copy_utf8(image.name, target);
	return B_OK;
}

} // namespace vantora
