/*
 * Read uses a one-off open when not keeping; otherwise the first call opens the descriptor and
 * later ones share it under fLock.
 */
#include "platform/linux/KeptSystemFile.h"

#include <errno.h>
#include <unistd.h>

#include <utility>

namespace vantora {

CKeptSystemFile::CKeptSystemFile(std::string path, bool keep) :
	fPath(std::move(path)),
	fKeep(keep)
{
}

CKeptSystemFile::~CKeptSystemFile()
{
	if (fFd >= 0)
		close(fFd);
}

status_t CKeptSystemFile::Read(std::string& text, ReadMode mode)
{
	if (!fKeep)
		return read_file(AT_FDCWD, fPath.c_str(), text, mode);
	// Held through the read, so that no other caller can close the descriptor in use.
	std::lock_guard<std::mutex> hold(fLock);
	if (fFd < 0) {
		fFd = open_file(AT_FDCWD, fPath.c_str());
		if (fFd < 0) {
			text.clear();
			return status_from_errno(errno);
		}
	}
	status_t status = read_descriptor(fFd, text, mode);
	if (status != B_OK) {
		// Opened afresh next time, in case what failed was this descriptor.
		close(fFd);
		fFd = -1;
	}
	return status;
}

} // namespace vantora
