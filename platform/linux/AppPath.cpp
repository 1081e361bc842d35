#include "platform/internal/AppPath.h"

#include "platform/linux/ProcFiles.h"

#include <cerrno>
#include <climits>
#include <unistd.h>

// The running program itself, not the system observed: never under the root
// directory that a recorded tree replays from.
status_t get_app_path(BPath* path)
{
	if (path == nullptr)
		return B_BAD_VALUE;
	char buffer[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
	if (length < 0)
		return vantora::status_from_errno(errno);
	if (static_cast<size_t>(length) == sizeof(buffer) - 1)
		return B_BUFFER_OVERFLOW;
	buffer[length] = '\0';
	return path->SetTo(buffer);
}
