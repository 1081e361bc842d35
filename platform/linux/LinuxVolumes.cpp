/*
 * Answers queries about mounted volumes from a cached table. List, Get and Space each take fLock
 * and call Refresh, which rebuilds fVolumes only when the mount table has changed, and then copy
 * out what they need. fIds is handed to each rebuild, so it outlives the tables made with it.
 * Space alone goes on to ask the probe for live figures, after letting go of the lock.
 */
#include "platform/linux/LinuxVolumes.h"

#include "platform/linux/MountFilesystemTypes.h"
#include "platform/linux/MountInfo.h"
#include "platform/linux/TextFields.h"

#include <Errors.h>

#include <algorithm>
#include <utility>

namespace vantora {

namespace {

void fill_entry(const VolumeRecord& record, VolumeEntry& entry)
{
	entry.device = record.device;
	copy_utf8(entry.name, record.name);
	copy_utf8(entry.mountPoint, record.mountPoint);
	entry.persistent = record.persistent;
	entry.readOnly = record.readOnly;
}

} // namespace

CLinuxVolumes::CLinuxVolumes(std::string root) :
	CLinuxVolumes(std::move(root), std::make_unique<CLinuxVolumeProbe>())
{
}

// fRoot is declared before fMountTable and so is initialised first; the table's path is built from
// the member because the parameter has been moved from by then.
CLinuxVolumes::CLinuxVolumes(std::string root, std::unique_ptr<IVolumeProbe> probe) :
	fRoot(std::move(root)),
	fProbe(std::move(probe)),
	fMountTable(path_under_root(fRoot, "/proc/self/mountinfo"))
{
}

CLinuxVolumes::~CLinuxVolumes() = default;

// Under fLock. A table that cannot be read or parsed leaves no stale
// volumes behind, and the next query reads it again.
status_t CLinuxVolumes::Refresh()
{
	std::string text;
	bool changed = false;
	status_t status = fMountTable.Check(text, changed);
	if (status == B_OK && !changed)
		return B_OK;

	fVolumes.clear();
	std::vector<MountEntry> mounts;
	std::string filesystems;
	CFilesystemTypes types;
	if (status == B_OK)
		status = parse_mountinfo(text, mounts);
	if (status == B_OK)
		status = read_mount_file(path_under_root(fRoot, "/proc/filesystems"), filesystems);
	if (status == B_OK)
		status = types.Parse(filesystems);
	if (status != B_OK) {
		fMountTable.Forget();
		return status;
	}
	fVolumes = build_volume_table(mounts, types, *fProbe, fIds, fRoot);
	return B_OK;
}

// The pointer leads into fVolumes, so it holds only under fLock and until the next Refresh, which
// may clear the vector.
const VolumeRecord* CLinuxVolumes::Find(device_id device) const
{
	for (const VolumeRecord& record : fVolumes) {
		if (record.device == device)
			return &record;
	}
	return nullptr;
}

status_t CLinuxVolumes::List(std::vector<VolumeEntry>& volumes)
{
	std::lock_guard<std::mutex> lock(fLock);
	status_t status = Refresh();
	if (status != B_OK)
		return status;
	volumes.resize(fVolumes.size());
	for (size_t i = 0; i < fVolumes.size(); i++)
		fill_entry(fVolumes[i], volumes[i]);
	return B_OK;
}

status_t CLinuxVolumes::Get(device_id device, VolumeEntry& volume)
{
	std::lock_guard<std::mutex> lock(fLock);
	status_t status = Refresh();
	if (status != B_OK)
		return status;
	const VolumeRecord* record = Find(device);
	if (record == nullptr)
		return B_DEV_BAD_DRIVE_NUM;
	fill_entry(*record, volume);
	return B_OK;
}

status_t CLinuxVolumes::Space(device_id device, VolumeSpace& space)
{
	std::string path;
	{
		std::lock_guard<std::mutex> lock(fLock);
		status_t status = Refresh();
		if (status != B_OK)
			return status;
		const VolumeRecord* record = Find(device);
		if (record == nullptr)
			return B_DEV_BAD_DRIVE_NUM;
		if (!record->reachable)
			return B_ENTRY_NOT_FOUND;
		// A copy, since another query may rebuild fVolumes and destroy the record once the lock is
		// released.
		path = record->probePath;
	}
	// statvfs may be slow on a busy disk: the other queries need not wait.
	VolumeStats stats;
	status_t status = fProbe->Stats(path, stats);
	if (status != B_OK)
		return status;
	off_t capacity;
	off_t freeBytes;
	// 2^51 blocks of 4096 bytes make 2^63, one more than a signed 64-bit off_t holds, so such a
	// size fails instead of wrapping.
	if (__builtin_mul_overflow(stats.blocks, stats.fragmentSize, &capacity)
		|| __builtin_mul_overflow(stats.freeBlocks, stats.fragmentSize, &freeBytes))
		return B_BAD_DATA;
	space.capacity = capacity;
	// Keeps capacity minus freeBytes from going negative.
	space.freeBytes = std::min(freeBytes, capacity);
	return B_OK;
}

} // namespace vantora
