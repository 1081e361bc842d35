/*
 * Counts a file's bytes by reading it to the end into a static buffer that successive calls
 * overwrite, so calls must not overlap; the class saves repeated opens by keeping descriptors
 * until its destructor.
 */
#include "bench/support/BareRead.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

namespace vantora::bench {

size_t bare_read(const char* path, int directory)
{
	static char sBuffer[64 * 1024];
	int fd = openat(directory, path, O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return 0;
	size_t total = 0;
	ssize_t got;
	while ((got = read(fd, sBuffer, sizeof(sBuffer))) > 0)
		total += static_cast<size_t>(got);
	close(fd);
	return total;
}

CKeptBareFiles::CKeptBareFiles()
{
	rlimit limit{};
	getrlimit(RLIMIT_NOFILE, &limit);
	fCap = static_cast<size_t>(limit.rlim_cur / 2);
}

CKeptBareFiles::~CKeptBareFiles()
{
	for (auto& [path, fd] : fFds)
		close(fd);
}

size_t CKeptBareFiles::Read(const char* path, int directory)
{
	static char sBuffer[64 * 1024];
	auto found = fFds.find(path);
	int fd = found != fFds.end() ? found->second : openat(directory, path, O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return 0;
	// A maps file can return short reads before its end, so only a read of 0 ends it; other files
	// skip that last call.
	bool whole = strstr(path, "maps") == nullptr;
	size_t total = 0;
	ssize_t got;
	// The explicit offset restarts a kept descriptor at 0 on each call.
	while ((got = pread(fd, sBuffer, sizeof(sBuffer), static_cast<off_t>(total))) > 0) {
		total += static_cast<size_t>(got);
		if (whole && static_cast<size_t>(got) < sizeof(sBuffer))
			break;
	}
	if (found == fFds.end() && fFds.size() < fCap)
		fFds.emplace(path, fd);
	else if (found == fFds.end())
		close(fd);
	return total;
}

} // namespace vantora::bench
