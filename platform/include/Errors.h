// Status codes. B_OK is 0; every failure is negative and distinct.
// B_NO_MEMORY is the most negative 32-bit value; the rest count up from it.
#ifndef VANTORA_ERRORS_H
#define VANTORA_ERRORS_H

#include <cstdint>

#define B_GENERAL_ERROR_BASE INT32_MIN

enum {
	B_NO_MEMORY = B_GENERAL_ERROR_BASE,
	B_IO_ERROR,
	B_PERMISSION_DENIED,
	B_BAD_INDEX,
	B_BAD_TYPE,
	B_BAD_VALUE,
	B_MISMATCHED_VALUES,
	B_NAME_NOT_FOUND,
	B_NAME_IN_USE,
	B_TIMED_OUT,
	B_INTERRUPTED,
	B_NOT_ALLOWED,
	B_NO_INIT,
	B_BAD_DATA,
	B_NOT_SUPPORTED,
	B_BUFFER_OVERFLOW,
	B_BAD_TEAM_ID,
	B_BAD_THREAD_ID,
	B_BAD_IMAGE_ID,
	B_ENTRY_NOT_FOUND,
	B_DEV_BAD_DRIVE_NUM,
	B_BAD_ADDON,

	B_ERROR = -1,
	B_OK = 0,
	B_NO_ERROR = 0
};

// A short English text for a status, for messages shown to people.
const char* status_text(int32_t status);

#endif
