/*
 * Defines the archive field names; the header's extern declarations give these const pointers
 * external linkage.
 */
#include "providers/ArchiveFields.h"

const char* const DATA_PROVIDER_ARCHIVE_CPU_NUM = "DATAPROVIDER:CpuNum";
const char* const DATA_PROVIDER_ARCHIVE_TEAM_ID = "DATAPROVIDER:TeamId";
const char* const DATA_PROVIDER_ARCHIVE_THREAD_ID = "DATAPROVIDER:ThreadId";
const char* const DATA_PROVIDER_ARCHIVE_DEV_ID = "DATAPROVIDER:DevId";
