/*
 * Turns an archive back into an object: the class name and add-on signature are read from the
 * message, the signature is resolved to a loaded image, and the mangled name of the class's static
 * Instantiate is looked up there and called. Each stage that fails has its own status, which
 * describe_instantiation_failure later combines with a second look at the archive to word the
 * cause.
 */
#include "platform/app/AddOnImages.h"

#include <Archivable.h>

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>

namespace {

// Far above any real class name; keeps the symbol we build bounded.
const size_t kMaxClassNameLength = 255;

bool is_identifier_start(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool is_identifier_char(char c)
{
	return is_identifier_start(c) || (c >= '0' && c <= '9');
}

// Only a plain identifier is accepted, so an archive can name a class's
// Instantiate and nothing else: no scopes, templates or other symbols.
bool is_class_name(const char* name)
{
	// Reading stops one character past the limit, enough to tell a name of 255 from a longer one.
	size_t length = strnlen(name, kMaxClassNameLength + 1);
	if (length == 0 || length > kMaxClassNameLength || !is_identifier_start(name[0]))
		return false;
	for (size_t i = 1; i < length; i++) {
		if (!is_identifier_char(name[i]))
			return false;
	}
	return true;
}

// The Itanium C++ ABI name of `className::Instantiate(BMessage*)`.
std::string instantiate_symbol(const char* className)
{
	// For "CFoo" this gives "_ZN4CFoo11InstantiateEP8BMessage"; each number is the length of the
	// name after it. The return type is not part of the symbol.
	return "_ZN" + std::to_string(strlen(className)) + className + "11InstantiateEP8BMessage";
}

// dlsym also searches the image's dependencies, the kits among them; only
// a definition inside the add-on itself counts.
bool defined_in(void* image, void* symbol)
{
	link_map* imageMap = nullptr;
	// The two calls report differently: dlinfo gives 0 on success, dladdr1 gives 0 on failure.
	if (dlinfo(image, RTLD_DI_LINKMAP, &imageMap) != 0 || imageMap == nullptr)
		return false;
	Dl_info info;
	link_map* symbolMap = nullptr;
	if (dladdr1(symbol, &info, reinterpret_cast<void**>(&symbolMap), RTLD_DL_LINKMAP) == 0)
		return false;
	// The loader keeps one link_map per loaded object, so equal pointers mean the same image.
	return symbolMap == imageMap;
}

BArchivable* instantiate(BMessage* from, status_t& status)
{
	if (from == nullptr) {
		status = B_BAD_VALUE;
		return nullptr;
	}
	const char* className;
	const char* signature;
	// The order matters: className is set only once FindString succeeds, so it must be tested
	// after that.
	if (from->FindString("class", 0, &className) != B_OK || !is_class_name(className)
		|| from->FindString("add_on", 0, &signature) != B_OK) {
		status = B_BAD_DATA;
		return nullptr;
	}
	void* image = vantora::app::find_add_on_image(signature);
	if (image == nullptr) {
		status = B_ENTRY_NOT_FOUND;
		return nullptr;
	}
	void* symbol = dlsym(image, instantiate_symbol(className).c_str());
	if (symbol == nullptr || !defined_in(image, symbol)) {
		status = B_NAME_NOT_FOUND;
		return nullptr;
	}
	// A static member function has an ordinary function type, so the symbol can be called through
	// instantiation_func.
	BArchivable* object = reinterpret_cast<instantiation_func>(symbol)(from);
	status = object != nullptr ? B_OK : B_BAD_DATA;
	return object;
}

} // namespace

BArchivable* instantiate_object(BMessage* from, status_t* error)
{
	status_t status;
	BArchivable* object = instantiate(from, status);
	if (error != nullptr)
		*error = status;
	return object;
}

BArchivable* instantiate_object(BMessage* from)
{
	return instantiate_object(from, nullptr);
}

BString describe_instantiation_failure(BMessage* from, status_t error)
{
	BString text;
	if (error == B_OK)
		return text;
	const char* className = nullptr;
	const char* signature = nullptr;
	// These tests follow the order of instantiate, so the first that fails is the one that stopped
	// it. The "::" test precedes is_class_name, which would reject such a name with a vaguer text.
	// Once both fields pass, B_BAD_DATA can only mean that Instantiate returned null.
	if (from == nullptr)
		text << "no archive";
	else if (from->FindString("class", 0, &className) != B_OK)
		text << "the archive names no class (no \"class\" text)";
	else if (strstr(className, "::") != nullptr)
		text << "class " << className << " is not in the global namespace";
	else if (!is_class_name(className))
		text << "\"" << className << "\" is not a class name";
	else if (from->FindString("add_on", 0, &signature) != B_OK)
		text << "the archive names no add-on (no \"add_on\" text)";
	else if (error == B_ENTRY_NOT_FOUND)
		text << "no add-on carries the signature \"" << signature << "\" (not on the add-on path?)";
	else if (error == B_NAME_NOT_FOUND) {
		text << "class " << className
			 << " exports no Instantiate(BMessage*) (defined inline, or not marked _EXPORT?)";
	} else if (error == B_BAD_DATA)
		text << className << "::Instantiate refused the archive";
	else
		text << status_text(error);
	return text;
}
