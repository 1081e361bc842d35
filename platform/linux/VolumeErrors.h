// The status for an errno of the volume readers.
#ifndef VANTORA_LINUX_VOLUME_ERRORS_H
#define VANTORA_LINUX_VOLUME_ERRORS_H

#include <SupportDefs.h>

namespace vantora {

// B_ENTRY_NOT_FOUND for a path that is not there, B_PERMISSION_DENIED for
// one that may not be read, B_IO_ERROR for the rest.
status_t volume_status_from_errno(int error);

} // namespace vantora

#endif
