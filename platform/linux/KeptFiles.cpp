#include "platform/linux/KeptFiles.h"

#include "platform/internal/SystemSource.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>

namespace vantora {

namespace {

// What a tick reads again and again (the command line with every team
// record); smaps and status are read once in a while and not worth a
// descriptor.
bool worth_keeping(ProcFile file)
{
	switch (file) {
		case ProcFile::kStat:
		case ProcFile::kStatm:
		case ProcFile::kMaps:
		case ProcFile::kCmdline:
		case ProcFile::kTaskStat:
		case ProcFile::kTaskSchedstat:
			return true;
		default:
			return false;
	}
}

uint64 entry_key(int32 id, ProcFile file)
{
	return (static_cast<uint64>(static_cast<uint32>(id)) << 8) | static_cast<uint64>(file);
}

// Kept by every CKeptFiles of the process: the cap is on their sum.
std::atomic<size_t> gKeptEverywhere{0};

void close_kept(int fd)
{
	close(fd);
	gKeptEverywhere--;
}

// What the program keeps for its own files, sockets and add-ons, under a
// limit large enough to spare it; under a smaller one, half, and never
// fewer than kProgramRoom (its add-ons, the BPF source's iterators, a
// server's connections).
constexpr size_t kOwnDescriptors = 1024;
constexpr size_t kProgramRoom = 32;
// A generous limit is no reason to take all of it: no machine runs this
// many processes' worth of what a tick reads.
constexpr size_t kMostKept = 1 << 17;

// The descriptor table grows by doubling, and while a process has more than
// one thread each growth waits for an RCU grace period (expand_fdtable):
// some ten milliseconds apiece, a tenth of a second before the overview's
// first frame at 3,000 processes. Grown once to hold `count`, the way
// there costs at most one wait, none before the host starts its threads.
void grow_descriptor_table(size_t count)
{
	int probe = open("/", O_PATH | O_CLOEXEC);
	if (probe < 0)
		return;
	int last = fcntl(probe, F_DUPFD_CLOEXEC, static_cast<int>(std::min<size_t>(count, INT_MAX)));
	if (last >= 0)
		close(last);
	close(probe);
}

} // namespace

CKeptFiles::CKeptFiles(bool keep) :
	fKeep(keep)
{
	if (fKeep)
		grow_descriptor_table(_Cap());
}

CKeptFiles::~CKeptFiles()
{
	_CloseAll();
}

size_t CKeptFiles::KeptCount()
{
	std::lock_guard<std::mutex> hold(fLock);
	return fEntries.size();
}

// The soft limit is raised towards the hard one first, as a process may for
// itself, as far as the most it would keep needs.
size_t CKeptFiles::_Cap()
{
	if (fCapKnown)
		return fCap;
	fCapKnown = true;
	rlimit limit{};
	if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
		return fCap = 0;
	rlim_t wanted = std::min<rlim_t>(limit.rlim_max, kMostKept + kOwnDescriptors);
	if (wanted > limit.rlim_cur) {
		rlimit raised{wanted, limit.rlim_max};
		setrlimit(RLIMIT_NOFILE, &raised);
	}
	// Of what is free: descriptors a parent left open count against the
	// limit as much as the program's own, and a program at its limit fails
	// wherever it next opens one.
	const size_t spare = free_descriptors();
	size_t cap = spare > 2 * kOwnDescriptors ? spare - kOwnDescriptors : spare / 2;
	cap = std::min(cap, spare > kProgramRoom ? spare - kProgramRoom : 0);
	fCap = std::min(cap, kMostKept);
	return fCap;
}

size_t CKeptFiles::Cap()
{
	std::lock_guard<std::mutex> hold(fLock);
	return _Cap();
}

// Entering a new tick closes what the previous one did not use.
void CKeptFiles::_Follow(uint64 tick)
{
	if (tick == fTick)
		return;
	if (fTick != 0) {
		for (auto it = fEntries.begin(); it != fEntries.end();) {
			if (it->second.lastTick < fTick) {
				close_kept(it->second.fd);
				it = fEntries.erase(it);
			} else {
				++it;
			}
		}
	}
	fTick = tick;
}

void CKeptFiles::_CloseAll()
{
	for (auto& [key, entry] : fEntries)
		close_kept(entry.fd);
	fEntries.clear();
	fTick = 0;
}

void CKeptFiles::_Drop(int32 id)
{
	for (size_t file = 0; file < kProcFileCount; file++) {
		auto found = fEntries.find(entry_key(id, static_cast<ProcFile>(file)));
		if (found == fEntries.end())
			continue;
		close_kept(found->second.fd);
		fEntries.erase(found);
	}
}

int CKeptFiles::_Acquire(
	int32 id, ProcFile file, int directory, const char* path, bool& kept, bool& before)
{
	kept = false;
	before = false;
	uint64 tick = sampling_tick();
	if (!fKeep || tick == 0 || !worth_keeping(file)) {
		if (tick == 0 && !fEntries.empty())
			_CloseAll();
		return open_file(directory, path);
	}
	_Follow(tick);
	uint64 key = entry_key(id, file);
	auto found = fEntries.find(key);
	if (found != fEntries.end()) {
		found->second.lastTick = tick;
		kept = true;
		before = true;
		return found->second.fd;
	}
	int fd = open_file(directory, path);
	if (fd >= 0 && gKeptEverywhere.fetch_add(1) < _Cap()) {
		fEntries.emplace(key, Entry{fd, tick});
		kept = true;
	} else if (fd >= 0) {
		gKeptEverywhere--;
	}
	return fd;
}

CProcessFiles::CProcessFiles(CKeptFiles& kept, int32 id) :
	fKept(kept),
	fHold(kept.fLock),
	fId(id)
{
	std::fill(std::begin(fFds), std::end(fFds), -1);
}

CProcessFiles::~CProcessFiles()
{
	for (size_t file = 0; file < kProcFileCount; file++) {
		if (fFds[file] >= 0 && !fKeptFds[file])
			close(fFds[file]);
	}
}

void CProcessFiles::Open(ProcFile file, int directory, const char* path)
{
	size_t index = static_cast<size_t>(file);
	if (fFds[index] >= 0)
		return;
	bool kept;
	bool before;
	fFds[index] = fKept._Acquire(fId, file, directory, path, kept, before);
	fKeptFds[index] = fFds[index] >= 0 && kept;
	fKeptBefore[index] = before;
	fErrors[index] = fFds[index] >= 0 ? 0 : errno;
}

status_t CProcessFiles::Read(ProcFile file, std::string& text, ReadMode mode, size_t limit)
{
	if (Fd(file) < 0)
		text.clear();
	return Ask(file, [&](int fd) { return read_descriptor(fd, text, mode, limit); });
}

void CProcessFiles::_DropStale()
{
	fKept._Drop(fId);
	for (size_t other = 0; other < kProcFileCount; other++) {
		if (fFds[other] >= 0 && !fKeptFds[other])
			close(fFds[other]);
		fFds[other] = -1;
		fKeptFds[other] = false;
		fKeptBefore[other] = false;
		fErrors[other] = ESRCH;
	}
	fStale = true;
}

} // namespace vantora
