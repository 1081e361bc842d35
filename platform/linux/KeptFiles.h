// The descriptors of the files sampling ticks read, kept open from one tick
// to the next and re-read with pread from offset 0, which costs about half
// of an open, a read and a close. A /proc descriptor stays bound to the
// process or task it was opened for: once that has ended, every read fails
// with ESRCH, even when its id has gone to a new one, so ESRCH is the sign
// to drop the id's descriptors and open afresh. Descriptors not used in the
// previous tick (their process ended and is no longer asked for) are
// closed. The soft descriptor limit is raised towards the hard one, and all
// it leaves free of the descriptors open then (a parent's among them) is
// kept but 1024 for the program's own (half, when 2048 or fewer are free,
// and never all but 32), by every source of the process together
// (the BPF source keeps its own beside the files'); past the cap, and
// outside ticks, files are opened, read and closed. A descriptor once kept
// stays while its process lives and is asked for, so where the cap binds
// the longest-lived processes hold it: those of the first tick, in id
// order, then whoever takes an ended one's place.
#ifndef VANTORA_LINUX_KEPT_FILES_H
#define VANTORA_LINUX_KEPT_FILES_H

#include "platform/linux/ProcFiles.h"

#include <SupportDefs.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vantora {

enum class ProcFile : uint8 {
	kStat,
	kStatm,
	kMaps,
	kSmaps,
	kCmdline,
	kTaskStat,
	kTaskSchedstat,
	kTaskStatus
};
constexpr size_t kProcFileCount = 8;

class CKeptFiles {
public:
	// `keep` only for the kernel's /proc: a recorded tree's descriptors would
	// go on reading a file that was removed.
	explicit CKeptFiles(bool keep);
	~CKeptFiles();
	CKeptFiles(const CKeptFiles&) = delete;
	CKeptFiles& operator=(const CKeptFiles&) = delete;

	// How many are open, and how many may be.
	size_t KeptCount();
	size_t Cap();

private:
	friend class CProcessFiles;

	struct Entry {
		int fd;
		uint64 lastTick;
	};

	// A descriptor of (id, file): the kept one (`before` true), or one just
	// opened that is kept when `kept` comes back true and closed by the
	// caller otherwise.
	int _Acquire(
		int32 id, ProcFile file, int directory, const char* path, bool& kept, bool& before);
	void _Drop(int32 id);
	void _Follow(uint64 tick);
	void _CloseAll();
	size_t _Cap();

	const bool fKeep;
	std::mutex fLock;
	std::unordered_map<uint64, Entry> fEntries;
	uint64 fTick = 0;
	bool fCapKnown = false;
	size_t fCap = 0;
};

// The files one query reads of one process or task. Everything is opened
// before anything is read, so that each read that succeeds proves that
// every descriptor is of one process: an id handed on meanwhile would have
// failed it with ESRCH. Holds the kept files' lock while it lives.
class CProcessFiles {
public:
	CProcessFiles(CKeptFiles& kept, int32 id);
	~CProcessFiles();
	CProcessFiles(const CProcessFiles&) = delete;
	CProcessFiles& operator=(const CProcessFiles&) = delete;

	// `path` is relative to `directory`. A failure is answered by Read.
	void Open(ProcFile file, int directory, const char* path);
	status_t Read(ProcFile file, std::string& text, ReadMode mode, size_t limit = SIZE_MAX);
	// `ask(fd)` of the file's descriptor, told stale as Read tells it.
	template <typename Query>
	status_t Ask(ProcFile file, Query ask)
	{
		size_t index = static_cast<size_t>(file);
		if (fFds[index] < 0)
			return status_from_errno(fErrors[index] != 0 ? fErrors[index] : EBADF);
		status_t status = ask(fFds[index]);
		if (status == B_ENTRY_NOT_FOUND && fKeptFds[index])
			_DropStale();
		return status;
	}
	// The descriptor Open gave, or -1.
	int Fd(ProcFile file) const { return fFds[static_cast<size_t>(file)]; }
	// The descriptor was kept by an earlier query: it is of the process or
	// task it was opened for then, and fails with ESRCH once that has ended.
	bool KeptBefore(ProcFile file) const { return fKeptBefore[static_cast<size_t>(file)]; }
	// A kept descriptor failed with ESRCH: its process has ended, the id's
	// descriptors are dropped, and the query is worth asking once more.
	bool Stale() const { return fStale; }

private:
	// The descriptors were the ended process's; the next query opens
	// whatever holds the id now.
	void _DropStale();

	CKeptFiles& fKept;
	std::lock_guard<std::mutex> fHold;
	int32 fId;
	int fFds[kProcFileCount];
	int fErrors[kProcFileCount] = {};
	bool fKeptFds[kProcFileCount] = {};
	bool fKeptBefore[kProcFileCount] = {};
	bool fStale = false;
};

// Runs `query` on the files of `id`, once more with fresh descriptors when
// a kept one turns out to belong to a process that has ended.
template <typename Query>
status_t with_process_files(CKeptFiles& kept, int32 id, Query query)
{
	for (int attempt = 0;; attempt++) {
		CProcessFiles files(kept, id);
		status_t status = query(files);
		if (!files.Stale() || attempt > 0)
			return status;
	}
}

} // namespace vantora

#endif
