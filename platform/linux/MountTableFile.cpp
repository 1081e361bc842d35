/*
 * Hands out a file's text when it is new to the caller. Check opens the path unless fFd already
 * holds it, and the filesystem type picks the way: a proc file stays open and is polled, any other
 * goes through CheckRecorded, which compares with fLast and closes. fFresh makes the next
 * successful read count as changed either way.
 */
#include "platform/linux/MountTableFile.h"

#include "platform/linux/ProcFiles.h"

#include <Errors.h>

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace vantora {

namespace {

// From the current offset to the end; a seq file hands out about a page
// per read().
status_t read_rest(int fd, std::string& text)
{
	text.clear();
	char buffer[16384];
	for (;;) {
		ssize_t got = read(fd, buffer, sizeof(buffer));
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0)
			return status_from_errno(errno);
		if (got == 0)
			return B_OK;
		text.append(buffer, static_cast<size_t>(got));
	}
}

bool is_proc_file(int fd)
{
	struct statfs info;
	return fstatfs(fd, &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

} // namespace

status_t read_mount_file(const std::string& path, std::string& text)
{
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return status_from_errno(errno);
	status_t status = read_rest(fd, text);
	close(fd);
	return status;
}

CMountTableFile::CMountTableFile(std::string path) :
	fPath(std::move(path)),
	fFd(-1),
	fFresh(true)
{
}

CMountTableFile::~CMountTableFile()
{
	if (fFd >= 0)
		close(fFd);
}

void CMountTableFile::Forget()
{
	fFresh = true;
	fLast.clear();
}

status_t CMountTableFile::Check(std::string& text, bool& changed)
{
	changed = false;
	if (fFd < 0) {
		int fd = open(fPath.c_str(), O_RDONLY | O_CLOEXEC);
		if (fd < 0)
			return status_from_errno(errno);
		if (!is_proc_file(fd))
			return CheckRecorded(fd, text, changed);
		fFd = fd;
		fFresh = true;
	}
	if (!fFresh) {
		struct pollfd watch = {fFd, POLLPRI, 0};
		if (poll(&watch, 1, 0) < 0)
			return status_from_errno(errno);
		// With nothing reported, `text` is left as the caller passed it, so it means something
		// only when `changed` is set.
		if ((watch.revents & (POLLPRI | POLLERR)) == 0)
			return B_OK;
	}
	status_t status = lseek(fFd, 0, SEEK_SET) < 0 ? status_from_errno(errno) : read_rest(fFd, text);
	// Dropping the descriptor makes the next Check reopen the path and set fFresh, so it reads
	// without asking poll and the change just reported is not lost.
	if (status != B_OK) {
		close(fFd);
		fFd = -1;
		return status;
	}
	changed = true;
	fFresh = false;
	return B_OK;
}

// No fd is kept for a recorded table, so the file may be replaced.
status_t CMountTableFile::CheckRecorded(int fd, std::string& text, bool& changed)
{
	status_t status = read_rest(fd, text);
	close(fd);
	if (status != B_OK)
		return status;
	changed = fFresh || text != fLast;
	fLast = text;
	fFresh = false;
	return B_OK;
}

} // namespace vantora
