// One of the machine's own files (/proc/diskstats, /proc/net/dev...) that
// every tick reads again: on the kernel's /proc its descriptor stays open
// and is re-read with pread from offset 0, which costs about half of an
// open, a read and a close. A recorded tree's file is opened afresh each
// time, since a kept descriptor would go on reading one that was replaced.
#ifndef VANTORA_LINUX_KEPT_SYSTEM_FILE_H
#define VANTORA_LINUX_KEPT_SYSTEM_FILE_H

#include "platform/linux/ProcFiles.h"

#include <SupportDefs.h>

#include <mutex>
#include <string>

namespace vantora {

class CKeptSystemFile {
public:
	CKeptSystemFile(std::string path, bool keep);
	~CKeptSystemFile();
	CKeptSystemFile(const CKeptSystemFile&) = delete;
	CKeptSystemFile& operator=(const CKeptSystemFile&) = delete;

	status_t Read(std::string& text, ReadMode mode);

private:
	const std::string fPath;
	const bool fKeep;
	std::mutex fLock;
	int fFd = -1;
};

} // namespace vantora

#endif
