#include "platform/linux/ProcFiles.h"

#include "platform/internal/ThreadLocal.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>

namespace vantora {

namespace {

// Room for a whole small file in one read; bigger ones grow the buffer.
constexpr size_t kFirstReadSize = 4096;
constexpr size_t kFirstManyRecordsSize = 16384;

class CFileDescriptor {
public:
	explicit CFileDescriptor(int fd) :
		fFd(fd)
	{
	}
	~CFileDescriptor()
	{
		if (fFd >= 0)
			close(fFd);
	}
	CFileDescriptor(const CFileDescriptor&) = delete;
	CFileDescriptor& operator=(const CFileDescriptor&) = delete;
	int Fd() const { return fFd; }

private:
	int fFd;
};

// from_chars stops at the first character that is no digit, so "12a" leaves rest short of end and
// is refused, as is a number above INT32_MAX.
bool parse_id(const char* name, int32& id)
{
	const char* end = name + strlen(name);
	auto [rest, error] = std::from_chars(name, end, id);
	return error == std::errc() && rest == end && name[0] != '+' && name[0] != '-' && id > 0;
}

} // namespace

status_t status_from_errno(int error)
{
	switch (error) {
		case ENOENT:
		case ENOTDIR:
		case ESRCH:
		case ENODEV: // a control group's file once the group is removed
			return B_ENTRY_NOT_FOUND;
		case EOPNOTSUPP: // a pressure file with the accounting off
			return B_NOT_SUPPORTED;
		case EACCES:
		case EPERM:
			return B_PERMISSION_DENIED;
		case ENOMEM:
			return B_NO_MEMORY;
		default:
			return B_IO_ERROR;
	}
}

status_t read_descriptor(int fd, std::string& text, ReadMode mode, size_t limit)
{
	// The room a buffer kept from one read to the next already has is used
	// as it is, with no clearing; files of many records start with more,
	// as each read costs a call.
	size_t size = 0;
	size_t first = mode == ReadMode::kToEnd ? kFirstManyRecordsSize : kFirstReadSize;
	text.resize(std::min(std::max(text.size(), first), limit));
	// From an empty string, a 5000-byte kOneShot file fills 4096 bytes, doubles the buffer to
	// 8192, then gets 904 of the 4096 wanted and stops there.
	while (size < limit) {
		if (size == text.size())
			text.resize(std::min(text.size() * 2, limit));
		size_t wanted = text.size() - size;
		ssize_t got = pread(fd, text.data() + size, wanted, static_cast<off_t>(size));
		if (got < 0) {
			if (errno == EINTR)
				continue;
			int error = errno;
			text.clear();
			return status_from_errno(error);
		}
		if (got == 0)
			break;
		size += static_cast<size_t>(got);
		if (mode == ReadMode::kOneShot && static_cast<size_t>(got) < wanted)
			break;
	}
	text.resize(size);
	return B_OK;
}

int open_file(int directory, const char* path)
{
	return openat(directory, path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
}

status_t read_file(int directory, const char* path, std::string& text, ReadMode mode, size_t limit)
{
	CFileDescriptor file(open_file(directory, path));
	if (file.Fd() < 0) {
		text.clear();
		return status_from_errno(errno);
	}
	return read_descriptor(file.Fd(), text, mode, limit);
}

CScratchText::CScratchText() :
	fText([]() -> std::string& {
		static CThreadLocal<std::string> sTexts;
		std::string* text = sTexts.Get();
		if (text == nullptr)
			throw std::bad_alloc();
		return *text;
	}())
{
}

CScratchText::~CScratchText()
{
	constexpr size_t kKept = 1 << 20;
	// Swapping with an empty string releases the memory; clear() would keep the capacity.
	if (fText.capacity() > kKept)
		std::string().swap(fText);
}

status_t read_link(int directory, const char* path, std::string& target)
{
	target.resize(256);
	for (;;) {
		ssize_t length = readlinkat(directory, path, target.data(), target.size());
		if (length < 0) {
			target.clear();
			return status_from_errno(errno);
		}
		// readlinkat() cuts a long target without an error, so a full buffer may hold only part of
		// it: a 256-byte target is read again with 512.
		if (static_cast<size_t>(length) < target.size()) {
			target.resize(static_cast<size_t>(length));
			return B_OK;
		}
		if (target.size() >= 65536)
			return B_BUFFER_OVERFLOW;
		target.resize(target.size() * 2);
	}
}

status_t list_numeric_entries(int directory, const char* path, std::vector<int32>& ids)
{
	ids.clear();
	int fd = openat(directory, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return status_from_errno(errno);
	return list_numeric_entries(fd, ids);
}

status_t list_numeric_entries(int fd, std::vector<int32>& ids)
{
	ids.clear();
	// On success the stream owns fd and closedir() closes it; on failure it is closed here, after
	// errno is saved from being overwritten.
	DIR* listing = fdopendir(fd);
	if (listing == nullptr) {
		int error = errno;
		close(fd);
		return status_from_errno(error);
	}
	// readdir() returns null both at the end and on an error; only errno, cleared first, tells
	// them apart.
	errno = 0;
	while (dirent* entry = readdir(listing)) {
		int32 id;
		if (parse_id(entry->d_name, id))
			ids.push_back(id);
	}
	int error = errno;
	closedir(listing);
	if (error != 0) {
		ids.clear();
		return status_from_errno(error);
	}
	// /proc lists in ascending order already; a recorded tree may not.
	if (!std::is_sorted(ids.begin(), ids.end()))
		std::sort(ids.begin(), ids.end());
	return B_OK;
}

size_t free_descriptors()
{
	rlimit limit{};
	if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
		return 0;
	const size_t soft = static_cast<size_t>(std::min<rlim_t>(limit.rlim_cur, SIZE_MAX));
	std::vector<int32> open;
	if (list_numeric_entries(AT_FDCWD, "/proc/self/fd", open) != B_OK)
		return soft;
	// A descriptor numbered past the limit takes no number a new one could
	// have; the listing's own is among those listed.
	size_t used = static_cast<size_t>(std::count_if(
		open.begin(), open.end(), [&](int32 fd) { return static_cast<size_t>(fd) < soft; }));
	used = used > 0 ? used - 1 : 0;
	return soft > used ? soft - used : 0;
}

} // namespace vantora
