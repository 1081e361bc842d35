// A control group's use: CPU and memory stall since the previous sample, memory in use and its
// limit, I/O per second, and its processes. The subject is the group's path; a group that has ended
// gives no value.
#ifndef VANTORA_SYSTEM_GROUP_DATA_PROVIDER_H
#define VANTORA_SYSTEM_GROUP_DATA_PROVIDER_H

#include "CounterRate.h"
#include "SystemDataProvider.h"

// In the global namespace, with Instantiate exported and defined out of
// line, so that the host restores it from an archive.
class CGroupDataProvider : public CSystemDataProvider {
public:
	enum {
		kCPUUsage,
		kMemoryUsage,
		kMemoryLimit,
		kIOReadBytes,
		kIOWrittenBytes,
		kProcesses,
		kMemoryPressure
	};
	static const SystemQuantity kQuantities[];
	static const int32 kQuantityCount;

	CGroupDataProvider(const char* subject, int32 quantity);
	explicit CGroupDataProvider(BMessage* archive);

	bool GetNextValue(float& value) override;
	IDataProvider* Clone() override;
	bool Equal(IDataProvider* other) override;

	_EXPORT static BArchivable* Instantiate(BMessage* archive);

private:
	CCounterRate fRate;
};

#endif
