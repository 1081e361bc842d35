#include <Archivable.h>

BArchivable* instantiate_object(BMessage*, status_t* error)
{
	if (error != nullptr)
		*error = B_NOT_SUPPORTED;
	return nullptr;
}

BArchivable* instantiate_object(BMessage* from)
{
	return instantiate_object(from, nullptr);
}

status_t register_add_on_image(const char*, void*)
{
	return B_NOT_SUPPORTED;
}

void unregister_add_on_image(const char*)
{
}
