// The share of the time since the previous sample during which some task (Some) or every non-idle
// task (Full) was stalled on the CPU, memory or I/O.
#ifndef VANTORA_SYSTEM_PRESSURE_DATA_PROVIDER_H
#define VANTORA_SYSTEM_PRESSURE_DATA_PROVIDER_H

#include "CounterRate.h"
#include "SystemDataProvider.h"

// In the global namespace, with Instantiate exported and defined out of
// line, so that the host restores it from an archive.
class CPressureDataProvider : public CSystemDataProvider {
public:
	enum { kCPUSome, kCPUFull, kMemorySome, kMemoryFull, kIOSome, kIOFull };
	static const SystemQuantity kQuantities[];
	static const int32 kQuantityCount;

	CPressureDataProvider(const char* subject, int32 quantity);
	explicit CPressureDataProvider(BMessage* archive);

	bool GetNextValue(float& value) override;
	IDataProvider* Clone() override;
	bool Equal(IDataProvider* other) override;

	_EXPORT static BArchivable* Instantiate(BMessage* archive);

private:
	CCounterRate fRate;
};

#endif
