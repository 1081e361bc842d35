/*
 * Translates a status code into a short English phrase with a single switch. The phrases are
 * string literals, so the returned pointer stays valid for the whole run, needs no freeing and
 * must not be written through.
 */
#include <Errors.h>

const char* status_text(int32_t status)
{
	switch (status) {
		case B_OK:
			return "no error";
		case B_ERROR:
			return "general error";
		case B_NO_MEMORY:
			return "out of memory";
		case B_IO_ERROR:
			return "input/output error";
		case B_PERMISSION_DENIED:
			return "permission denied";
		case B_BAD_INDEX:
			return "index out of range";
		case B_BAD_TYPE:
			return "wrong type";
		case B_BAD_VALUE:
			return "invalid argument";
		case B_MISMATCHED_VALUES:
			return "mismatched values";
		case B_NAME_NOT_FOUND:
			return "name not found";
		case B_NAME_IN_USE:
			return "name in use";
		case B_TIMED_OUT:
			return "timed out";
		case B_INTERRUPTED:
			return "interrupted";
		case B_NOT_ALLOWED:
			return "operation not allowed";
		case B_NO_INIT:
			return "not initialised";
		case B_BAD_DATA:
			return "bad data";
		case B_NOT_SUPPORTED:
			return "not supported";
		case B_BUFFER_OVERFLOW:
			return "buffer overflow";
		case B_BAD_TEAM_ID:
			return "no such team";
		case B_BAD_THREAD_ID:
			return "no such thread";
		case B_BAD_IMAGE_ID:
			return "no such image";
		case B_ENTRY_NOT_FOUND:
			return "no such entry";
		case B_DEV_BAD_DRIVE_NUM:
			return "no such device";
		case B_BAD_ADDON:
			return "not a valid add-on";
		// Codes without a case of their own end here, so the result is never null and can be
		// printed directly.
		default:
			return "unknown error";
	}
}
