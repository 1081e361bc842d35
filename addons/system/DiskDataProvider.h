// A disk's transfer since the previous sample: bytes and operations per second, and the share of
// the time it was busy. The subject is the disk's name.
#ifndef VANTORA_SYSTEM_DISK_DATA_PROVIDER_H
#define VANTORA_SYSTEM_DISK_DATA_PROVIDER_H

#include "CounterRate.h"
#include "SystemDataProvider.h"

// In the global namespace, with Instantiate exported and defined out of
// line, so that the host restores it from an archive.
class CDiskDataProvider : public CSystemDataProvider {
public:
	enum { kReadBytes, kWrittenBytes, kBusy, kReads, kWrites };
	static const SystemQuantity kQuantities[];
	static const int32 kQuantityCount;

	CDiskDataProvider(const char* subject, int32 quantity);
	explicit CDiskDataProvider(BMessage* archive);

	bool GetNextValue(float& value) override;
	IDataProvider* Clone() override;
	bool Equal(IDataProvider* other) override;

	_EXPORT static BArchivable* Instantiate(BMessage* archive);

private:
	CCounterRate fRate;
};

#endif
