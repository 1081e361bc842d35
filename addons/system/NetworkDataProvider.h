// A network interface's traffic since the previous sample, per second: bytes, errors and dropped
// packets. The subject is the interface's name.
#ifndef VANTORA_SYSTEM_NETWORK_DATA_PROVIDER_H
#define VANTORA_SYSTEM_NETWORK_DATA_PROVIDER_H

#include "CounterRate.h"
#include "SystemDataProvider.h"

// In the global namespace, with Instantiate exported and defined out of
// line, so that the host restores it from an archive.
class CNetworkDataProvider : public CSystemDataProvider {
public:
	enum { kReceivedBytes, kSentBytes, kReceivedErrors, kSentErrors, kDrops };
	static const SystemQuantity kQuantities[];
	static const int32 kQuantityCount;

	CNetworkDataProvider(const char* subject, int32 quantity);
	explicit CNetworkDataProvider(BMessage* archive);

	bool GetNextValue(float& value) override;
	IDataProvider* Clone() override;
	bool Equal(IDataProvider* other) override;

	_EXPORT static BArchivable* Instantiate(BMessage* archive);

private:
	CCounterRate fRate;
};

#endif
