// Sampled values: the provider interfaces, their flag and unit codes, and
// the archivable bases that every add-on's providers build on.
//
// Archive rule for every provider with a field of its own (CPU index, team,
// thread or device id): Instantiate refuses an archive that lacks that field
// or holds it with another type (null, no object made); the constructor from
// such an archive, called directly, sets the id to -1 (archived_id below).
// The CPU provider is the exception: -1 is its average, so it takes an index
// that names no CPU and never yields.
#ifndef VANTORA_FRAMEWORK_DATA_PROVIDER_H
#define VANTORA_FRAMEWORK_DATA_PROVIDER_H

#include <Archivable.h>
#include <Message.h>
#include <String.h>
#include <SupportDefs.h>

#include <new>

enum {
	DATA_PROVIDER_FLAG_ABSOLUTE = 1,
	DATA_PROVIDER_FLAG_TIME = 2,
	DATA_PROVIDER_FLAG_PERCENT = 4
};

enum {
	DATA_PROVIDER_UNIT_NONE = 0,
	DATA_PROVIDER_UNIT_KB = 2,
	DATA_PROVIDER_UNIT_MB = 3,
	DATA_PROVIDER_UNIT_PAGES = 4
};

class _EXPORT IDataProvider {
public:
	virtual ~IDataProvider();
	// True with a sample in `value`; false, `value` untouched, when there is
	// none this time.
	virtual bool GetNextValue(float& value) = 0;
	virtual uint32 Flags() = 0;
	virtual uint32 Unit() = 0;
	virtual BString DisplayName() = 0;
	virtual IDataProvider* Clone() = 0;
	virtual bool Equal(IDataProvider* other) = 0;
};

class _EXPORT ICPUDataProvider : public IDataProvider {
public:
	virtual ~ICPUDataProvider();
	virtual long CPUNum() const = 0; // -1: the average of all CPUs
	virtual void SetCPUNum(long cpu) = 0;
};

// Every add-on defines and exports its own signature (the CMake helper
// writes it from SIGNATURE): the kit finds the add-on of an archive by it.
extern "C" _EXPORT const char* const ADD_ON_SIGNATURE;
// An add-on may also define and export its version (the CMake helper writes
// it from VERSION or the project's version); the host names it in
// `vantora --version` and `vantora addons`.
extern "C" _EXPORT const char* const ADD_ON_VERSION;

// Writes "class" only.
class _EXPORT CArchivableDataProvider : public IDataProvider, public BArchivable {
public:
	CArchivableDataProvider();
	explicit CArchivableDataProvider(BMessage* archive);
	virtual ~CArchivableDataProvider();

	virtual status_t Archive(BMessage* into, bool deep = true) const;
};

// Writes "class", then "add_on" with the signature of the add-on that built
// the provider. The constructors without a signature are inline on purpose:
// compiled into each add-on, they take that add-on's ADD_ON_SIGNATURE.
class _EXPORT CDefaultDataProviderBase : public CArchivableDataProvider {
public:
	CDefaultDataProviderBase() :
		CDefaultDataProviderBase(ADD_ON_SIGNATURE)
	{
	}
	explicit CDefaultDataProviderBase(BMessage* archive) :
		CDefaultDataProviderBase(archive, ADD_ON_SIGNATURE)
	{
	}
	// `addOnSignature` must outlive the provider, as a string constant does.
	explicit CDefaultDataProviderBase(const char* addOnSignature);
	CDefaultDataProviderBase(BMessage* archive, const char* addOnSignature);
	virtual ~CDefaultDataProviderBase();

	virtual status_t Archive(BMessage* into, bool deep = true) const;

private:
	const char* fAddOnSignature;
};

// The first int32 value of an archive's own id field, or -1 when the
// archive lacks it or holds it with another type.
_EXPORT int32 archived_id(BMessage* archive, const char* field);
// Whether an archive holds that field as int32: what Instantiate requires.
_EXPORT bool has_archived_id(BMessage* archive, const char* field);

// What every provider's Instantiate does: null unless the archive names the
// class and, for a class with an id field of its own, holds that field.
template <class Provider>
BArchivable* instantiate_provider(
	BMessage* archive, const char* className, const char* idField = nullptr)
{
	if (!validate_instantiation(archive, className)
		|| (idField != nullptr && !has_archived_id(archive, idField)))
		return nullptr;
	return new (std::nothrow) Provider(archive);
}

#endif
