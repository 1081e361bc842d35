// Reading the kernel's text files and directories. Nothing opened here
// outlives the call that opened it.
#ifndef VANTORA_LINUX_PROC_FILES_H
#define VANTORA_LINUX_PROC_FILES_H

#include <SupportDefs.h>

#include <fcntl.h>

#include <string>
#include <vector>

namespace vantora {

// ENOENT, ENOTDIR and ESRCH (the thing is not there, or has gone) give
// B_ENTRY_NOT_FOUND, EACCES and EPERM give B_PERMISSION_DENIED, ENOMEM
// B_NO_MEMORY, the rest B_IO_ERROR.
status_t status_from_errno(int error);

enum class ReadMode {
	// A seq_file of one record (stat, status, meminfo...): the kernel hands
	// it whole to the first read that has room, so a short read is its end
	// and saves the read that would only find the end.
	kOneShot,
	// Many records (maps, smaps): a short read ends one page, not the file.
	kToEnd
};

// Reads the file at `path` (relative to `directory`, or AT_FDCWD) into
// `text`, at most `limit` bytes.
status_t read_file(
	int directory, const char* path, std::string& text, ReadMode mode, size_t limit = SIZE_MAX);

// A thread's buffer for the big files (maps, smaps), kept from one call to
// the next so that a walk over many teams does not grow one afresh for
// each; a huge one is given back. Not for nested use.
class CScratchText {
public:
	CScratchText();
	~CScratchText();
	CScratchText(const CScratchText&) = delete;
	CScratchText& operator=(const CScratchText&) = delete;

	std::string& Text() { return fText; }

private:
	std::string& fText;
};

// A symbolic link's target (for /proc/PID/exe).
status_t read_link(int directory, const char* path, std::string& target);

// The entries of a directory (relative to `directory`, or AT_FDCWD) whose
// names are positive decimal int32 numbers (the pids of /proc, the tids of
// task/), ascending.
status_t list_numeric_entries(int directory, const char* path, std::vector<int32>& ids);

// An O_PATH handle on a directory, closed when the object goes; it keeps
// every file read through it within one process, even if the pid is reused
// meanwhile.
class CDirectoryHandle {
public:
	CDirectoryHandle() = default;
	~CDirectoryHandle();
	CDirectoryHandle(const CDirectoryHandle&) = delete;
	CDirectoryHandle& operator=(const CDirectoryHandle&) = delete;

	status_t Open(const char* path);
	int Fd() const { return fFd; }

private:
	int fFd = -1;
};

} // namespace vantora

#endif
