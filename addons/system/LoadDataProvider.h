// The load averages over 1, 5 and 15 minutes: runnable tasks, as the kernel smooths them.
#ifndef VANTORA_SYSTEM_LOAD_DATA_PROVIDER_H
#define VANTORA_SYSTEM_LOAD_DATA_PROVIDER_H

#include "SystemDataProvider.h"

// In the global namespace, with Instantiate exported and defined out of
// line, so that the host restores it from an archive.
class CLoadDataProvider : public CSystemDataProvider {
public:
	enum { kOneMinute, kFiveMinutes, kFifteenMinutes };
	static const SystemQuantity kQuantities[];
	static const int32 kQuantityCount;

	CLoadDataProvider(const char* subject, int32 quantity);
	explicit CLoadDataProvider(BMessage* archive);

	bool GetNextValue(float& value) override;
	IDataProvider* Clone() override;
	bool Equal(IDataProvider* other) override;

	_EXPORT static BArchivable* Instantiate(BMessage* archive);
};

#endif
