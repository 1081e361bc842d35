/*
 * Maps errno values to statuses with one switch; even 0 gives B_IO_ERROR, so call it only after a
 * failure.
 */
#include "VolumeErrors.h"

#include <Errors.h>

#include <cerrno>

namespace vantora {

status_t volume_status_from_errno(int error)
{
	switch (error) {
		case ENOENT:
		case ENOTDIR:
			return B_ENTRY_NOT_FOUND;
		case EACCES:
		case EPERM:
			return B_PERMISSION_DENIED;
		case ENOMEM:
			return B_NO_MEMORY;
		default:
			return B_IO_ERROR;
	}
}

} // namespace vantora
