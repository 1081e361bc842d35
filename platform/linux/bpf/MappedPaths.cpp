/*
 * Finds the path of a mapped file from its mount and dentry, first in fPaths and otherwise by
 * querying the maps file of the record's team. One maps descriptor is open at a time, so records
 * grouped by team cost one open per team.
 */
#include "platform/linux/bpf/MappedPaths.h"

#include "platform/linux/MapsQuery.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace vantora {

CMappedPaths::CMappedPaths(int proc) :
	fProc(proc)
{
}

CMappedPaths::~CMappedPaths()
{
	if (fMaps >= 0)
		close(fMaps);
}

bool CMappedPaths::Find(const vantora_image_record& record, std::string_view& path)
{
	std::pair<uint64, uint64> file(record.mount, record.dentry);
	auto found = fPaths.find(file);
	if (found != fPaths.end()) {
		path = found->second;
		return true;
	}
	int maps = _MapsOf(record.team);
	MapEntry entry;
	if (maps < 0 || query_mapping(maps, record.start, fScratch, entry) != B_OK
		|| entry.start != record.start || entry.inode != record.inode
		|| entry.major != kernel_major(record.device) || entry.minor != kernel_minor(record.device))
		return false;
	// The next query may overwrite fScratch, so the view points at the map's own copy, which later
	// insertions do not move.
	path = fPaths.emplace(file, fScratch).first->second;
	return true;
}

int CMappedPaths::_MapsOf(int32 team)
{
	if (team == fTeam)
		return fMaps;
	if (fMaps >= 0)
		close(fMaps);
	// Set before the open, so a team whose maps cannot be opened is not tried again for its next
	// record.
	fTeam = team;
	char name[32];
	snprintf(name, sizeof(name), "%d/maps", team);
	fMaps = fProc >= 0 ? openat(fProc, name, O_RDONLY | O_CLOEXEC) : -1;
	return fMaps;
}

} // namespace vantora
