// The archive fields of this add-on's providers, beside "class" and
// "add_on". Stored archives depend on these texts.
#ifndef VANTORA_PROVIDERS_ARCHIVE_FIELDS_H
#define VANTORA_PROVIDERS_ARCHIVE_FIELDS_H

#include <SupportDefs.h>

extern "C" {
extern _EXPORT const char* const DATA_PROVIDER_ARCHIVE_CPU_NUM;
extern _EXPORT const char* const DATA_PROVIDER_ARCHIVE_TEAM_ID;
extern _EXPORT const char* const DATA_PROVIDER_ARCHIVE_THREAD_ID;
}
extern const char* const DATA_PROVIDER_ARCHIVE_DEV_ID;

#endif
