#include "MessageData.h"

// The byte format is documented in Message.h.

ssize_t BMessage::FlattenedSize() const
{
	return B_NOT_SUPPORTED;
}

status_t BMessage::Flatten(char*, ssize_t) const
{
	return B_NOT_SUPPORTED;
}

status_t BMessage::Flatten(BString*) const
{
	return B_NOT_SUPPORTED;
}

status_t BMessage::Unflatten(const char*, ssize_t)
{
	fData->fields.clear();
	return B_NOT_SUPPORTED;
}
