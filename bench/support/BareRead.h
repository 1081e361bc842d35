// The yardstick beside every kit query: open, read to the end, close.
#ifndef VANTORA_BENCH_BARE_READ_H
#define VANTORA_BENCH_BARE_READ_H

#include <fcntl.h>

#include <cstddef>

namespace vantora::bench {

// Bytes read from the whole file at `path` (relative to `directory`, a
// directory fd, or AT_FDCWD); 0 when it cannot be opened.
size_t bare_read(const char* path, int directory = AT_FDCWD);

} // namespace vantora::bench

#endif
