// The mount table's file, read again only when it changed. On /proc the
// file stays open and poll() reports a change of the mount namespace as
// POLLPRI (proc_mounts(5)), so an unchanged table costs one syscall. Any
// other file (a recorded tree) is read afresh on every check and compared.
#ifndef VANTORA_LINUX_MOUNT_TABLE_FILE_H
#define VANTORA_LINUX_MOUNT_TABLE_FILE_H

#include <SupportDefs.h>

#include <string>

namespace vantora {

class CMountTableFile {
public:
	explicit CMountTableFile(std::string path);
	~CMountTableFile();

	CMountTableFile(const CMountTableFile&) = delete;
	CMountTableFile& operator=(const CMountTableFile&) = delete;

	// Sets `changed` and fills `text` when the table is new to the caller:
	// on the first call, after a change, and after Forget.
	status_t Check(std::string& text, bool& changed);
	// The next Check reads the table whatever poll says, for a caller that
	// could not use what it got.
	void Forget();

private:
	status_t CheckRecorded(int fd, std::string& text, bool& changed);

	std::string fPath;
	int fFd;
	std::string fLast; // what an unwatched file held at the last check
	bool fFresh;
};

// The whole of a small file; B_ENTRY_NOT_FOUND, B_PERMISSION_DENIED or
// B_IO_ERROR when it cannot be read.
status_t read_mount_file(const std::string& path, std::string& text);

} // namespace vantora

#endif
