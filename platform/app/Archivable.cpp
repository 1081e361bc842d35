/*
 * Writes an object's class name into its archive and checks that name when the object is to be
 * rebuilt; the base class itself rebuilds nothing.
 */
#include <Archivable.h>

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>

namespace {

std::string demangled_name(const std::type_info& type)
{
	int status = 0;
	char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
	std::string result = status == 0 && name != nullptr ? name : type.name();
	free(name);
	return result;
}

} // namespace

BArchivable::BArchivable() = default;

BArchivable::BArchivable(BMessage*)
{
}

BArchivable::~BArchivable() = default;

status_t BArchivable::Archive(BMessage* into, bool) const
{
	if (into == nullptr)
		return B_BAD_VALUE;
	// typeid sees the dynamic type, so a subclass is stored under its own name. AddString appends,
	// and validate_instantiation reads the first value.
	return into->AddString("class", demangled_name(typeid(*this)).c_str());
}

BArchivable* BArchivable::Instantiate(BMessage*)
{
	return nullptr;
}

bool validate_instantiation(BMessage* from, const char* className)
{
	if (from == nullptr || className == nullptr)
		return false;
	const char* name;
	return from->FindString("class", 0, &name) == B_OK && strcmp(name, className) == 0;
}
