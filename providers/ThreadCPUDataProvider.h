// CPU time of one thread since the previous sample, in microseconds per CPU.
#ifndef VANTORA_PROVIDERS_THREAD_CPU_DATA_PROVIDER_H
#define VANTORA_PROVIDERS_THREAD_CPU_DATA_PROVIDER_H

#include "framework/DataProvider.h"
#include "providers/ArchiveFields.h"

#include <OS.h>

class CThreadCPUDataProvider : public CDefaultDataProviderBase {
public:
	explicit CThreadCPUDataProvider(thread_id thread);
	explicit CThreadCPUDataProvider(BMessage* archive);
	virtual ~CThreadCPUDataProvider();

	virtual bool GetNextValue(float& value);
	virtual uint32 Flags();
	virtual uint32 Unit();
	virtual BString DisplayName();
	virtual IDataProvider* Clone();
	virtual bool Equal(IDataProvider* other);

	virtual status_t Archive(BMessage* into, bool deep = true) const;
	_EXPORT static BArchivable* Instantiate(BMessage* archive);

	void Init();

private:
	thread_id fThreadId;
	bigtime_t fLastActiveTime; // kNoStartingPoint, or a total of 0 or more
};

#endif
