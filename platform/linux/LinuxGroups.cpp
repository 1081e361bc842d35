#include "platform/linux/LinuxGroups.h"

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
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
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

class CDirectory {
public:
	explicit CDirectory(int fd) :
		fFd(fd)
	{
	}
	~CDirectory()
	{
		if (fFd >= 0)
			close(fFd);
	}
	CDirectory(const CDirectory&) = delete;
	CDirectory& operator=(const CDirectory&) = delete;
	int Fd() const { return fFd; }

private:
	int fFd;
};

// A file that only some groups have: B_OK with `present` false when the
// group lacks it.
status_t read_optional(int directory, const char* name, std::string& text, bool& present)
{
	status_t status = read_file(directory, name, text, ReadMode::kToEnd);
	present = status == B_OK;
	return status == B_ENTRY_NOT_FOUND ? B_OK : status;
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
					return;
				}
			}
		}
		if (is_tree(fRoot + "/sys/fs/cgroup"))
			fTree = fRoot + "/sys/fs/cgroup";
	});
	return fTree;
}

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

status_t CLinuxGroups::Usage(const char* path, group_usage_info& info)
{
	info = group_usage_info();
	const std::string& tree = Tree();
	if (tree.empty())
		return B_NOT_SUPPORTED;
	if (!ValidPath(path))
		return B_BAD_VALUE;
	std::string directory = tree + (strcmp(path, "/") == 0 ? "" : path);
	CDirectory group(open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
	if (group.Fd() < 0)
		return status_from_errno(errno);

	CScratchText scratch;
	std::string& text = scratch.Text();
	bool present;
	// Every group of the tree has cpu.stat: without it the group has gone.
	status_t status = read_file(group.Fd(), "cpu.stat", text, ReadMode::kToEnd);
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
		const char* file;
		uint64& value;
		bool& has;
	} values[] = {{"memory.current", info.memory_bytes, info.has_memory},
		{"memory.max", info.memory_limit, info.has_memory_limit},
		{"pids.current", info.process_count, info.has_process_count}};
	for (Value& value : values) {
		if ((status = read_optional(group.Fd(), value.file, text, present)) != B_OK)
			return status;
		value.has = present && parse_cgroup_value(text, value.value) == B_OK;
		if (!value.has)
			value.value = 0;
	}

	if ((status = read_optional(group.Fd(), "io.stat", text, present)) != B_OK)
		return status;
	CgroupIoStat io;
	if (present && parse_cgroup_io_stat(text, io) == B_OK) {
		info.has_io = true;
		info.io_read_bytes = io.readBytes;
		info.io_written_bytes = io.writtenBytes;
	}

	struct Pressure {
		const char* file;
		pressure_info& pressure;
	} pressures[] = {{"cpu.pressure", info.cpu_pressure}, {"memory.pressure", info.memory_pressure},
		{"io.pressure", info.io_pressure}};
	for (Pressure& pressure : pressures) {
		status = read_optional(group.Fd(), pressure.file, text, present);
		// Refused to be read (the accounting is off): no pressure, as absent.
		if (status == B_NOT_SUPPORTED)
			continue;
		if (status != B_OK)
			return status;
		PressureTotals totals;
		if (present && parse_pressure(text, totals) == B_OK)
			pressure.pressure = pressure_from_totals(totals);
	}
	return B_OK;
}

} // namespace vantora
