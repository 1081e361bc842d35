/*
 * Holds what the providers share: a subject, a quantity and the subclass's table, from which
 * flags, unit and display name are looked up. Archive writes the first two, and the archive
 * constructor reads them back after is_system_provider_archive has accepted the message. The table
 * is never archived; the subclass passes it in again.
 */
#include "SystemDataProvider.h"

#include <typeinfo>

namespace {

// This add-on's archive fields, beside "class" and "add_on". Stored
// archives depend on these texts.
const char* const kSubjectField = "SYSTEM:Subject";
const char* const kQuantityField = "SYSTEM:Quantity";

int32 archived_quantity(BMessage* archive, int32 tableSize)
{
	int32 quantity = archived_id(archive, kQuantityField);
	// A number outside the table is replaced, not kept, so archiving the restored object writes
	// -1.
	return quantity >= 0 && quantity < tableSize ? quantity : CSystemDataProvider::kNoQuantity;
}

BString archived_subject(BMessage* archive)
{
	BString subject;
	if (archive == nullptr || archive->FindString(kSubjectField, &subject) != B_OK)
		subject = "";
	return subject;
}

} // namespace

CSystemDataProvider::CSystemDataProvider(
	const char* subject, int32 quantity, const SystemQuantity* table, int32 tableSize) :
	fSubject(subject),
	fQuantity(quantity >= 0 && quantity < tableSize ? quantity : kNoQuantity),
	fTable(table),
	fTableSize(tableSize)
{
}

// The quantity is checked against the parameter because fTableSize is declared after fQuantity and
// is not yet set at that point.
CSystemDataProvider::CSystemDataProvider(
	BMessage* archive, const SystemQuantity* table, int32 tableSize) :
	CDefaultDataProviderBase(archive),
	fSubject(archived_subject(archive)),
	fQuantity(archived_quantity(archive, tableSize)),
	fTable(table),
	fTableSize(tableSize)
{
}

const SystemQuantity* CSystemDataProvider::Entry() const
{
	return fQuantity >= 0 && fQuantity < fTableSize ? &fTable[fQuantity] : nullptr;
}

uint32 CSystemDataProvider::Flags()
{
	const SystemQuantity* entry = Entry();
	return entry != nullptr ? entry->flags : 0;
}

uint32 CSystemDataProvider::Unit()
{
	const SystemQuantity* entry = Entry();
	return entry != nullptr ? entry->unit : static_cast<uint32>(DATA_PROVIDER_UNIT_NONE);
}

// For a subject "sda" and a disk's first quantity this gives "sda bytes read per second".
BString CSystemDataProvider::DisplayName()
{
	const SystemQuantity* entry = Entry();
	BString name(fSubject);
	if (name.Length() > 0)
		name << " ";
	name << (entry != nullptr ? entry->description : "(unknown quantity)");
	return name;
}

status_t CSystemDataProvider::Archive(BMessage* into, bool deep) const
{
	status_t status = CDefaultDataProviderBase::Archive(into, deep);
	if (status != B_OK)
		return status;
	status = into->AddString(kSubjectField, fSubject);
	if (status < 0)
		return status;
	status = into->AddInt32(kQuantityField, fQuantity);
	// A positive result counts as success here and above, and callers see plain B_OK.
	return status > 0 ? B_OK : status;
}

bool CSystemDataProvider::SameAs(IDataProvider* other) const
{
	auto* same = dynamic_cast<CSystemDataProvider*>(other);
	// The typeid test is needed because the cast accepts every subclass: a load and a pressure
	// provider can share both subject and quantity 0.
	return same != nullptr && typeid(*same) == typeid(*this) && same->fQuantity == fQuantity
		&& same->fSubject == fSubject;
}

// Checks that the quantity is there, not its range; one out of range still restores, as a provider
// without values.
bool is_system_provider_archive(BMessage* archive, const char* className)
{
	const char* subject;
	return validate_instantiation(archive, className) && has_archived_id(archive, kQuantityField)
		&& archive->FindString(kSubjectField, &subject) == B_OK;
}
