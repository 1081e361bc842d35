// Objects that can be written into a BMessage and re-created from one.
#ifndef VANTORA_ARCHIVABLE_H
#define VANTORA_ARCHIVABLE_H

#include <Message.h>
#include <SupportDefs.h>

class BArchivable {
public:
	BArchivable();
	BArchivable(BMessage* from);
	virtual ~BArchivable();

	// Adds "class" with the object's own class name.
	virtual status_t Archive(BMessage* into, bool deep = true) const;
	static BArchivable* Instantiate(BMessage* from);
};

typedef BArchivable* (*instantiation_func)(BMessage*);

// True when the archive's first "class" value is className.
bool validate_instantiation(BMessage* from, const char* className);

// Re-creates the object an archive describes, through the static Instantiate
// of its "class" in the add-on its "add_on" signature names. Null, with a
// status in *error when given, when that cannot be done.
BArchivable* instantiate_object(BMessage* from, status_t* error);
BArchivable* instantiate_object(BMessage* from);

// The host tells the kit which loaded add-on image carries which signature,
// so that instantiate_object finds it.
status_t register_add_on_image(const char* signature, void* imageHandle);
void unregister_add_on_image(const char* signature);

#endif
