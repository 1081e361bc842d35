// The yardsticks beside the kit's queries: open, read to the end, close
// (the cheapest for one query), and descriptors kept from one pass to the
// next and re-read with pread (the cheapest for ticks, as the tick keeps
// its own under the same cap).
#ifndef VANTORA_BENCH_BARE_READ_H
#define VANTORA_BENCH_BARE_READ_H

#include <fcntl.h>

#include <cstddef>
#include <string>
#include <unordered_map>

namespace vantora::bench {

// Bytes read from the whole file at `path` (relative to `directory`, a
// directory fd, or AT_FDCWD); 0 when it cannot be opened.
size_t bare_read(const char* path, int directory = AT_FDCWD);

// Files read again and again through kept descriptors, at most half the
// soft descriptor limit; past it opened, read and closed. A file without
// "maps" in its name is one record, whose first short read is its end.
class CKeptBareFiles {
public:
	CKeptBareFiles();
	~CKeptBareFiles();
	CKeptBareFiles(const CKeptBareFiles&) = delete;
	CKeptBareFiles& operator=(const CKeptBareFiles&) = delete;

	size_t Read(const char* path, int directory);

private:
	std::unordered_map<std::string, int> fFds;
	size_t fCap;
};

} // namespace vantora::bench

#endif
