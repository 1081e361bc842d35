// Reading the kernel's text files and directories. Nothing opened here
// outlives the call that opened it, except what a caller opens with
// open_file and closes itself.
#ifndef VANTORA_LINUX_PROC_FILES_H
#define VANTORA_LINUX_PROC_FILES_H

#include <SupportDefs.h>

#include <fcntl.h>

#include <string>
#include <vector>

namespace vantora {

// ENOENT, ENOTDIR, ESRCH and ENODEV (the thing is not there, or has gone)
// give B_ENTRY_NOT_FOUND, EACCES and EPERM give B_PERMISSION_DENIED,
// EOPNOTSUPP B_NOT_SUPPORTED, ENOMEM B_NO_MEMORY, the rest B_IO_ERROR.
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

// A descriptor for read_descriptor (-1 with errno set on failure).
int open_file(int directory, const char* path);
// Reads an open file from offset 0, whatever was read through it before:
// a kernel file kept open gives its current content to every such read.
status_t read_descriptor(int fd, std::string& text, ReadMode mode, size_t limit = SIZE_MAX);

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
// The same of a directory already open (O_DIRECTORY); takes `fd` over.
status_t list_numeric_entries(int fd, std::vector<int32>& ids);

// What the soft descriptor limit leaves beside the descriptors open now,
// inherited ones among them.
size_t free_descriptors();

} // namespace vantora

#endif
