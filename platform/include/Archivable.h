// Objects that can be written into a BMessage and re-created from one.
#ifndef VANTORA_ARCHIVABLE_H
#define VANTORA_ARCHIVABLE_H

#include <Message.h>
#include <String.h>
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
// of its first "class" in the add-on its first "add_on" signature names: an
// image the host registered, else one found on VANTORA_ADDON_PATH (which is
// then kept loaded). The class must be a plain identifier of at most 255
// characters, and its Instantiate defined and exported in that add-on.
// The caller owns the result. Null, with the status in *error when given:
//   B_BAD_VALUE        no archive
//   B_BAD_DATA         "class" or "add_on" missing, not text, or no class
//                      name; or the class's Instantiate refused the archive
//   B_ENTRY_NOT_FOUND  no add-on carries that signature
//   B_NAME_NOT_FOUND   the add-on has no Instantiate for that class
BArchivable* instantiate_object(BMessage* from, status_t* error);
BArchivable* instantiate_object(BMessage* from);

// Why instantiate_object gave `error` for this archive, in words that tell
// an add-on's developer what to change, such as "class CFoo exports no
// Instantiate(BMessage*) (defined inline, or not marked _EXPORT?)"; empty
// for B_OK.
BString describe_instantiation_failure(BMessage* from, status_t error);

// The host tells the kit which loaded add-on image (a dlopen handle) carries
// which signature. The first image of a signature keeps it: registering
// another gives B_NAME_IN_USE. Unregister before closing the image.
status_t register_add_on_image(const char* signature, void* imageHandle);
void unregister_add_on_image(const char* signature);

#endif
