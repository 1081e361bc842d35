/*
 * Archives providers in two layers: the lower runs BArchivable's Archive, the upper adds the
 * signature only if that succeeded. Both return B_OK or a negative error. The id helpers read a
 * field back and take a null archive as one without the field.
 */
#include "framework/DataProvider.h"

// Out of line, so that the interfaces' type information lives here alone
// and dynamic_cast agrees across add-ons.
IDataProvider::~IDataProvider() = default;

ICPUDataProvider::~ICPUDataProvider() = default;

CArchivableDataProvider::CArchivableDataProvider() = default;

CArchivableDataProvider::CArchivableDataProvider(BMessage* archive) :
	BArchivable(archive)
{
}

CArchivableDataProvider::~CArchivableDataProvider() = default;

status_t CArchivableDataProvider::Archive(BMessage* into, bool deep) const
{
	status_t status = BArchivable::Archive(into, deep);
	// Positive results are folded into B_OK, so callers can compare with B_OK alone.
	return status > 0 ? B_OK : status;
}

CDefaultDataProviderBase::CDefaultDataProviderBase(const char* addOnSignature) :
	fAddOnSignature(addOnSignature)
{
}

CDefaultDataProviderBase::CDefaultDataProviderBase(BMessage* archive, const char* addOnSignature) :
	CArchivableDataProvider(archive),
	fAddOnSignature(addOnSignature)
{
}

CDefaultDataProviderBase::~CDefaultDataProviderBase() = default;

status_t CDefaultDataProviderBase::Archive(BMessage* into, bool deep) const
{
	status_t status = CArchivableDataProvider::Archive(into, deep);
	if (status < 0)
		return status;
	status = into->AddString("add_on", fAddOnSignature);
	return status > 0 ? B_OK : status;
}

// A stored -1 reads the same as a missing field here; has_archived_id tells the two apart.
int32 archived_id(BMessage* archive, const char* field)
{
	int32 id = -1;
	if (archive == nullptr || archive->FindInt32(field, 0, &id) != B_OK)
		return -1;
	return id;
}

bool has_archived_id(BMessage* archive, const char* field)
{
	int32 id;
	return archive != nullptr && archive->FindInt32(field, 0, &id) == B_OK;
}
