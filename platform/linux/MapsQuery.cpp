#include "platform/linux/MapsQuery.h"

#include "platform/linux/ProcFiles.h"

#include <OS.h>

#include <linux/types.h>
#include <sys/ioctl.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace vantora {

namespace {

// The layout of the kernel's struct procmap_query (include/uapi/linux/fs.h),
// which the C library's headers here may predate; the kernel takes its size
// from the first field.
struct MapQuery {
	__u64 size;
	__u64 queryFlags;
	__u64 queryAddress;
	__u64 start;
	__u64 end;
	__u64 flags;
	__u64 pageSize;
	__u64 offset;
	__u64 inode;
	__u32 major;
	__u32 minor;
	__u32 nameSize;
	__u32 buildIdSize;
	__u64 nameAddress;
	__u64 buildIdAddress;
};

constexpr unsigned long kMapQuery = _IOWR('f', 17, MapQuery);
constexpr __u64 kReadable = 0x01;
constexpr __u64 kWritable = 0x02;
constexpr __u64 kExecutable = 0x04;
constexpr __u64 kCoveringOrNext = 0x10;

std::atomic<bool> sUnsupported{false};

// As maps writes a path (seq_path with "\n" to escape).
void append_escaped(std::string& names, const char* path)
{
	for (; *path != '\0'; path++) {
		if (*path == '\n')
			names += "\\012";
		else
			names += *path;
	}
}

// Asks for the mapping `flags` choose at `address`, its path as the kernel
// prints it into `path` of `pathSize`. errno's value on failure; a kernel
// without the query is not asked again.
int ask(int fd, __u64 flags, __u64 address, char* path, __u32 pathSize, MapEntry& entry)
{
	if (sUnsupported)
		return ENOTTY;
	MapQuery query;
	memset(&query, 0, sizeof(query));
	query.size = sizeof(query);
	query.queryFlags = flags;
	query.queryAddress = address;
	query.nameAddress = reinterpret_cast<__u64>(path);
	query.nameSize = pathSize;
	if (ioctl(fd, kMapQuery, &query) != 0) {
		int error = errno;
		if (error == ENOTTY || error == EINVAL)
			sUnsupported = true;
		return error;
	}
	if (query.nameSize == 0)
		path[0] = '\0';
	entry = MapEntry();
	entry.start = query.start;
	entry.end = query.end;
	entry.protection = ((query.flags & kReadable) != 0 ? B_READ_AREA : 0)
		| ((query.flags & kWritable) != 0 ? B_WRITE_AREA : 0)
		| ((query.flags & kExecutable) != 0 ? B_EXECUTE_AREA : 0);
	entry.offset = query.offset;
	entry.major = query.major;
	entry.minor = query.minor;
	entry.inode = query.inode;
	return 0;
}

status_t query_failure(int error)
{
	if (error == ENOTTY || error == EINVAL)
		return B_NOT_SUPPORTED;
	if (error == ENAMETOOLONG)
		return B_BAD_DATA;
	return status_from_errno(error);
}

// Room for the longest path and the kernel's " (deleted)".
constexpr size_t kPathRoom = PATH_MAX + sizeof(" (deleted)");

} // namespace

status_t query_executable_mappings(int fd, std::string& names, std::vector<MapEntry>& entries)
{
	entries.clear();
	names.clear();
	char path[kPathRoom];
	std::vector<size_t> ends; // of each path in `names`
	for (__u64 address = 0;;) {
		MapEntry entry;
		int error = ask(fd, kCoveringOrNext | kExecutable, address, path, sizeof(path), entry);
		if (error == ENOENT)
			break; // past the last one
		if (error != 0) {
			entries.clear();
			return query_failure(error);
		}
		append_escaped(names, path);
		ends.push_back(names.size());
		entries.push_back(entry);
		if (entry.end <= address)
			break;
		address = entry.end;
	}
	// Views only once `names` has stopped growing.
	size_t begin = 0;
	for (size_t i = 0; i < entries.size(); i++) {
		entries[i].path = std::string_view(names).substr(begin, ends[i] - begin);
		begin = ends[i];
	}
	return B_OK;
}

status_t query_mapping(int fd, uint64 address, std::string& path, MapEntry& entry)
{
	char name[kPathRoom];
	int error = ask(fd, 0, address, name, sizeof(name), entry);
	if (error != 0)
		return error == ENOENT ? B_ENTRY_NOT_FOUND : query_failure(error);
	path.clear();
	append_escaped(path, name);
	entry.path = path;
	return B_OK;
}

} // namespace vantora
