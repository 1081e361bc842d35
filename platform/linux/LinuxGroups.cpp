/*
 * Finds the cgroup2 tree once, lists a group's children, and answers usage and pressure queries
 * from the group's files. Both queries go through Access, which either opens files for that query
 * alone or, within a tick on the kernel's tree, runs it on a kept GroupFiles under fLock. Follow
 * has to run before Locate, so that a new tick's sweep is over before a node is picked. ReadFile
 * opens lazily, so a kept group gains descriptors as queries ask for more.
 */
#include "platform/linux/LinuxGroups.h"

#include "platform/internal/SystemSource.h"

#include "platform/linux/CgroupCpuStat.h"
#include "platform/linux/CgroupIoStat.h"
#include "platform/linux/CgroupValue.h"
#include "platform/linux/MountInfo.h"
#include "platform/linux/Pressure.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/TextFields.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>

namespace vantora {

namespace {

// What only a unified tree's directories hold.
const char* const kMarker = "cgroup.controllers";

bool is_tree(const std::string& directory)
{
	return !directory.empty()
		&& faccessat(AT_FDCWD, (directory + "/" + kMarker).c_str(), F_OK, 0) == 0;
}

// "/" becomes "", so that the root and a mount point join into one path.
std::string without_trailing_slashes(std::string path)
{
	while (!path.empty() && path.back() == '/')
		path.pop_back();
	return path;
}

} // namespace

CLinuxGroups::CLinuxGroups(std::string root, std::string proc) :
	fRoot(without_trailing_slashes(std::move(root))),
	fProc(std::move(proc))
{
}

// The search runs once, even when several threads arrive together; fTree, fKernelTree and fCap are
// not written again afterwards, which is why they can be read without fLock.
const std::string& CLinuxGroups::Tree()
{
	std::call_once(fFound, [this] {
		std::string text;
		std::vector<MountEntry> mounts;
		if (read_file(AT_FDCWD, (fProc + "/self/mountinfo").c_str(), text, ReadMode::kToEnd) == B_OK
			&& parse_mountinfo(text, mounts) == B_OK) {
			for (const MountEntry& mount : mounts) {
				if (mount.fsType == "cgroup2" && is_tree(fRoot + mount.mountPoint)) {
					fTree = fRoot + mount.mountPoint;
					break;
				}
			}
		}
		if (fTree.empty() && is_tree(fRoot + "/sys/fs/cgroup"))
			fTree = fRoot + "/sys/fs/cgroup";
		// A recorded copy can hold the marker file too, so the filesystem type decides whether
		// descriptors may be kept.
		struct statfs filesystem;
		fKernelTree = !fTree.empty() && statfs(fTree.c_str(), &filesystem) == 0
			&& filesystem.f_type == CGROUP2_SUPER_MAGIC;
		// A quarter of the free descriptors: the processes' kept files have half.
		fCap = free_descriptors() / 4;
	});
	return fTree;
}

// Checks name by name: "/a/b" yields "a", then "b" with no slash after it, and passes, while "/a/"
// and "/a//b" each reach an empty name and fail. The length limit leaves room for the terminating
// null in a record's path.
bool CLinuxGroups::ValidPath(const char* path)
{
	if (path == nullptr || path[0] != '/' || strlen(path) >= B_PATH_NAME_LENGTH)
		return false;
	std::string_view rest(path + 1);
	if (rest.empty())
		return true;
	while (true) {
		size_t slash = rest.find('/');
		std::string_view name = rest.substr(0, slash);
		if (name.empty() || name == "." || name == "..")
			return false;
		if (slash == std::string_view::npos)
			return true;
		rest.remove_prefix(slash + 1);
	}
}

status_t CLinuxGroups::List(const char* parent, std::vector<group_info>& groups)
{
	groups.clear();
	const std::string& tree = Tree();
	if (tree.empty())
		return B_NOT_SUPPORTED;
	if (!ValidPath(parent))
		return B_BAD_VALUE;
	// Empty for the root, so that a child becomes "/name" rather than "//name", which ValidPath
	// would refuse.
	std::string base = strcmp(parent, "/") == 0 ? std::string() : std::string(parent);
	int fd = open((tree + base).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return status_from_errno(errno);
	DIR* listing = fdopendir(fd);
	if (listing == nullptr) {
		int error = errno;
		close(fd);
		return status_from_errno(error);
	}
	errno = 0;
	while (dirent* entry = readdir(listing)) {
		const char* name = entry->d_name;
		if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
			continue;
		bool directory = entry->d_type == DT_DIR;
		struct stat status;
		if (entry->d_type == DT_UNKNOWN)
			directory = fstatat(dirfd(listing), name, &status, AT_SYMLINK_NOFOLLOW) == 0
				&& S_ISDIR(status.st_mode);
		std::string path = base + "/" + name;
		// A path the record cannot hold whole would name another group.
		if (!directory || path.size() >= B_PATH_NAME_LENGTH || strlen(name) >= B_FILE_NAME_LENGTH)
			continue;
		group_info& group = groups.emplace_back();
		memcpy(group.path, path.c_str(), path.size() + 1);
		strcpy(group.name, name);
		errno = 0;
	}
	int error = errno;
	closedir(listing);
	if (error != 0) {
		groups.clear();
		return status_from_errno(error);
	}
	std::sort(groups.begin(), groups.end(),
		[](const group_info& a, const group_info& b) { return strcmp(a.name, b.name) < 0; });
	return B_OK;
}

CLinuxGroups::~CLinuxGroups()
{
	for (auto& [path, group] : fKept)
		group.Close();
}

size_t CLinuxGroups::KeptCount()
{
	std::lock_guard<std::mutex> hold(fLock);
	return fKept.size();
}

// Leaves out the directory, which Access closes before it adds to fKeptFds; kUnopened and kAbsent
// are both negative and so count as closed.
size_t CLinuxGroups::GroupFiles::Open() const
{
	return static_cast<size_t>(std::count_if(std::begin(files), std::end(files), [](int fd) {
		return fd >= 0;
	}) + (controllers >= 0 ? 1 : 0));
}

void CLinuxGroups::GroupFiles::CloseDirectory()
{
	if (directory >= 0)
		close(directory);
	directory = -1;
}

void CLinuxGroups::GroupFiles::Close()
{
	for (int& fd : files) {
		if (fd >= 0)
			close(fd);
		fd = kUnopened;
	}
	if (controllers >= 0)
		close(controllers);
	controllers = kUnopened;
	CloseDirectory();
}

// Called with fLock held. When fAsked equals the table's size, every kept group was used in fTick
// and the sweep is skipped; with 40 kept and 39 asked for, one has an older tick and is closed.
// Survivors' links are cleared because they may point at an erased node.
void CLinuxGroups::Follow(uint64 tick)
{
	if (tick == fTick)
		return;
	// Only when a group went unasked: a sweep visits every kept one.
	if (fAsked < fKept.size()) {
		fLast = nullptr;
		for (auto it = fKept.begin(); it != fKept.end();) {
			if (it->second.tick < fTick) {
				fKeptFds -= it->second.Open();
				it->second.Close();
				it = fKept.erase(it);
			} else {
				it->second.next = nullptr;
				++it;
			}
		}
	}
	fAsked = 0;
	fTick = tick;
}

// A table hit is recorded as the previous group's next: after /a then /b in one tick, the
// following tick finds /b through /a without a table lookup. A miss leaves fLast as it was.
CLinuxGroups::Kept* CLinuxGroups::Locate(std::string_view path)
{
	if (fLast != nullptr && fLast->first == path)
		return fLast;
	Kept* kept = fLast != nullptr ? fLast->second.next : nullptr;
	if (kept == nullptr || kept->first != path) {
		auto found = fKept.find(path);
		if (found == fKept.end())
			return nullptr;
		kept = &*found;
		if (fLast != nullptr)
			fLast->second.next = kept;
	}
	fLast = kept;
	return kept;
}

// Access counts the replacement in fAsked again, so this group's count is taken back. Any node's
// next may point at this one, so all are cleared before the erase, after which `kept` dangles.
void CLinuxGroups::Forget(Kept* kept)
{
	fKeptFds -= kept->second.Open();
	if (kept->second.tick == fTick)
		fAsked--;
	kept->second.Close();
	for (auto& [path, other] : fKept)
		other.next = nullptr;
	fKept.erase(fKept.find(std::string_view(kept->first)));
	fLast = nullptr;
}

namespace {

// Usage first, then the pressure files in the order of pressure_resource.
const char* const kFiles[CLinuxGroups::kFileCount] = {"cpu.stat", "memory.current", "memory.max",
	"pids.current", "io.stat", "cpu.pressure", "memory.pressure", "io.pressure", "irq.pressure"};
constexpr size_t kFirstPressureFile = 5;

} // namespace

// ENOENT is remembered as kAbsent and answered with B_OK, leaving the caller to decide whether the
// lack matters; other open errors leave the slot kUnopened, so that the next query tries again.
status_t CLinuxGroups::ReadFile(
	GroupFiles& group, const GroupPlace& place, size_t index, std::string& text, bool& present)
{
	int& fd = group.files[index];
	present = false;
	// A file the group lacks comes when its controller is turned on.
	if (fd == kAbsent && group.tick != 0 && !group.lookAgain)
		return B_OK;
	if (fd < 0) {
		if (group.directory < 0) {
			group.directory = open(place.Directory().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
			if (group.directory < 0)
				return status_from_errno(errno);
		}
		fd = openat(group.directory, kFiles[index], O_RDONLY | O_CLOEXEC | O_NOCTTY);
		if (fd < 0) {
			int error = errno;
			fd = error == ENOENT ? kAbsent : kUnopened;
			return error == ENOENT ? B_OK : status_from_errno(error);
		}
	}
	// Each file is one record, which the kernel hands whole to the first
	// read with room for it.
	status_t status = read_descriptor(fd, text, ReadMode::kOneShot);
	present = status == B_OK;
	return status;
}

// A read that fails ends the query with its status, but a later file that is absent, or one that
// does not parse, only leaves its has_ flag false. The record is cleared first because Access may
// run this twice.
status_t CLinuxGroups::ReadUsage(GroupFiles& group, const GroupPlace& place, group_usage_info& info)
{
	CScratchText scratch;
	std::string& text = scratch.Text();
	info = group_usage_info();
	bool present;
	// Every group of the tree has cpu.stat: without it the group has gone.
	status_t status = ReadFile(group, place, 0, text, present);
	if (status == B_OK && !present)
		status = B_ENTRY_NOT_FOUND;
	if (status != B_OK)
		return status;
	CgroupCpuStat cpu;
	if (parse_cgroup_cpu_stat(text, cpu) == B_OK) {
		info.has_cpu = true;
		info.cpu_time = static_cast<bigtime_t>(std::min<uint64>(cpu.usageMicroseconds, INT64_MAX));
		info.user_time = static_cast<bigtime_t>(std::min<uint64>(cpu.userMicroseconds, INT64_MAX));
		info.kernel_time
			= static_cast<bigtime_t>(std::min<uint64>(cpu.systemMicroseconds, INT64_MAX));
	}

	struct Value {
		size_t file;
		uint64& value;
		bool& has;
	} values[]
		= {{1, info.memory_bytes, info.has_memory}, {2, info.memory_limit, info.has_memory_limit},
			{3, info.process_count, info.has_process_count}};
	for (Value& value : values) {
		if ((status = ReadFile(group, place, value.file, text, present)) != B_OK)
			return status;
		value.has = present && parse_cgroup_value(text, value.value) == B_OK;
		if (!value.has)
			value.value = 0;
	}

	if ((status = ReadFile(group, place, 4, text, present)) != B_OK)
		return status;
	CgroupIoStat io;
	if (present && parse_cgroup_io_stat(text, io) == B_OK) {
		info.has_io = true;
		info.io_read_bytes = io.readBytes;
		info.io_written_bytes = io.writtenBytes;
	}
	return B_OK;
}

// The resource is an offset into kFiles: 2 gives 5 + 2 = 7, io.pressure, so the list's order has
// to follow the enum. `info` is written only on success.
status_t CLinuxGroups::ReadPressure(
	GroupFiles& group, const GroupPlace& place, pressure_resource resource, pressure_info& info)
{
	CScratchText scratch;
	bool present;
	status_t status
		= ReadFile(group, place, kFirstPressureFile + resource, scratch.Text(), present);
	if (status != B_OK)
		return status;
	PressureTotals totals;
	// Absent, or refused (the accounting is off): none, which is no failure.
	if (!present || parse_pressure(scratch.Text(), totals) != B_OK)
		return B_NOT_SUPPORTED;
	info = pressure_from_totals(totals);
	return B_OK;
}

// Failing to open or read counts as changed, which costs no more than looking for the lacking
// files again.
bool CLinuxGroups::ControllersChanged(GroupFiles& group, const GroupPlace& place)
{
	if (group.controllers < 0) {
		group.controllers = open_file(AT_FDCWD, (place.Directory() + "/" + kMarker).c_str());
		if (group.controllers < 0) {
			group.controllers = kUnopened;
			return true;
		}
	}
	CScratchText scratch;
	if (read_descriptor(group.controllers, scratch.Text(), ReadMode::kOneShot) != B_OK)
		return true;
	uint64 hash = std::hash<std::string>()(scratch.Text());
	bool changed = hash != group.controllersHash;
	group.controllersHash = hash;
	return changed;
}

std::string CLinuxGroups::GroupPlace::Directory() const
{
	return strcmp(path, "/") == 0 ? tree : tree + path;
}

// `query` may run twice, on kept files and then on fresh ones, so it has to start its result over
// each time. For kept files fLock is held throughout, since another caller entering a new tick
// could otherwise close the descriptors in use.
template <typename Query>
status_t CLinuxGroups::Access(const char* path, Query query)
{
	const std::string& tree = Tree();
	if (tree.empty())
		return B_NOT_SUPPORTED;
	if (!ValidPath(path))
		return B_BAD_VALUE;
	const GroupPlace place{tree, path};
	uint64 tick = sampling_tick();
	if (!fKernelTree || tick == 0) {
		GroupFiles group;
		status_t status = query(group, place);
		group.Close();
		return status;
	}

	std::lock_guard<std::mutex> hold(fLock);
	Follow(tick);
	if (Kept* found = Locate(path)) {
		GroupFiles& kept = found->second;
		// Counted before ControllersChanged, which may itself open a descriptor, so that the
		// difference taken after the query covers both.
		size_t before = kept.Open();
		// Once a tick at most, and every few ticks: a read each.
		if (kept.tick != tick) {
			// Settled by the tick's first query and left for the rest of it, so a pressure query
			// that follows a usage query looks for its own lacking files too.
			kept.lookAgain = tick % kLookAgainTicks == 0 && ControllersChanged(kept, place);
			fAsked++;
		}
		kept.tick = tick;
		status_t status = query(kept, place);
		kept.CloseDirectory();
		fKeptFds += kept.Open() - before;
		// Removed, or removed and made again: what holds the path now is
		// opened afresh below.
		if (status != B_ENTRY_NOT_FOUND)
			return status;
		Forget(found);
	}
	GroupFiles group;
	status_t status = query(group, place);
	group.CloseDirectory();
	// B_NOT_SUPPORTED is an answer like any other, and keeping the group saves looking for the
	// absent file again. Room is asked for all 10 descriptors a group can come to hold: with fCap
	// 250, a new group is kept while fKeptFds is at most 240.
	if ((status != B_OK && status != B_NOT_SUPPORTED) || fKeptFds + kFileCount + 1 > fCap) {
		group.Close();
		return status;
	}
	// What the files just looked for went by.
	ControllersChanged(group, place);
	group.tick = tick;
	fKeptFds += group.Open();
	// GroupFiles has no destructor, so the copy placed in the table takes over the descriptors and
	// the local one closes nothing.
	fKept.emplace(path, group);
	fAsked++;
	return status;
}

status_t CLinuxGroups::Usage(const char* path, group_usage_info& info)
{
	// Cleared here as well, because Access can return before ReadUsage runs.
	info = group_usage_info();
	return Access(path,
		[&](GroupFiles& group, const GroupPlace& place) { return ReadUsage(group, place, info); });
}

status_t CLinuxGroups::Pressure(const char* path, pressure_resource resource, pressure_info& info)
{
	// The value becomes an index into kFiles, so its range is checked before Access runs.
	if (resource < B_PRESSURE_CPU || resource > B_PRESSURE_IRQ)
		return B_BAD_VALUE;
	return Access(path, [&](GroupFiles& group, const GroupPlace& place) {
		return ReadPressure(group, place, resource, info);
	});
}

} // namespace vantora
