#include "DataProvider.h"

const char* const DATA_PROVIDER_ARCHIVE_CPU_NUM = "DATAPROVIDER:CpuNum";
const char* const DATA_PROVIDER_ARCHIVE_TEAM_ID = "DATAPROVIDER:TeamId";
const char* const DATA_PROVIDER_ARCHIVE_THREAD_ID = "DATAPROVIDER:ThreadId";
const char* const ADD_ON_SIGNATURE = "application/x-vnd.vantora_default";
const char* const DATA_PROVIDER_ARCHIVE_DEV_ID = "DATAPROVIDER:DevId";

CArchivableDataProvider::CArchivableDataProvider() = default;

CArchivableDataProvider::CArchivableDataProvider(BMessage* archive) :
	BArchivable(archive)
{
}

CArchivableDataProvider::~CArchivableDataProvider() = default;

status_t CArchivableDataProvider::Archive(BMessage* into, bool deep) const
{
	status_t status = BArchivable::Archive(into, deep);
	return status > 0 ? B_OK : status;
}

CDefaultDataProviderBase::CDefaultDataProviderBase() = default;

CDefaultDataProviderBase::CDefaultDataProviderBase(BMessage* archive) :
	CArchivableDataProvider(archive)
{
}

CDefaultDataProviderBase::~CDefaultDataProviderBase() = default;

status_t CDefaultDataProviderBase::Archive(BMessage* into, bool deep) const
{
	status_t status = CArchivableDataProvider::Archive(into, deep);
	if (status < 0)
		return status;
	status = into->AddString("add_on", ADD_ON_SIGNATURE);
	return status > 0 ? B_OK : status;
}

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
