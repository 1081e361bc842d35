#include "BareRead.h"

#include <unistd.h>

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

} // namespace vantora::bench
