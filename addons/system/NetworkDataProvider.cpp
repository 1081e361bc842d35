/*
 * Samples one network interface, looked up by name on each call. GetNextValue chooses one running
 * total, and fRate turns it into growth per second against the previous call, so the first call
 * gives no value. A clone or a restored object has a fresh fRate and needs a first sample of its
 * own.
 */
#include "NetworkDataProvider.h"

#include <OS.h>

const SystemQuantity CNetworkDataProvider::kQuantities[] = {
	{"Received Bytes", "bytes received per second", 0, DATA_PROVIDER_UNIT_KB},
	{"Sent Bytes", "bytes sent per second", 0, DATA_PROVIDER_UNIT_KB},
	{"Received Errors", "receive errors per second", 0, DATA_PROVIDER_UNIT_NONE},
	{"Sent Errors", "send errors per second", 0, DATA_PROVIDER_UNIT_NONE},
	{"Drops", "packets dropped per second", 0, DATA_PROVIDER_UNIT_NONE},
};
const int32 CNetworkDataProvider::kQuantityCount = 5;

CNetworkDataProvider::CNetworkDataProvider(const char* subject, int32 quantity) :
	CSystemDataProvider(subject, quantity, kQuantities, kQuantityCount)
{
}

CNetworkDataProvider::CNetworkDataProvider(BMessage* archive) :
	CSystemDataProvider(archive, kQuantities, kQuantityCount)
{
}

bool CNetworkDataProvider::GetNextValue(float& value)
{
	network_info info;
	if (Quantity() == kNoQuantity || get_network_info(Subject().String(), &info) != B_OK) {
		// Otherwise an interface that came back with a higher total would have the difference
		// between two unrelated counts given as traffic.
		fRate.Forget();
		return false;
	}
	uint64 total;
	switch (Quantity()) {
		case kReceivedBytes:
			total = info.received_bytes;
			break;
		case kSentBytes:
			total = info.sent_bytes;
			break;
		case kReceivedErrors:
			total = info.received_errors;
			break;
		case kSentErrors:
			total = info.sent_errors;
			break;
		// Only kDrops is left here; kNoQuantity returned above.
		default:
			// The sum falls whenever either total does, and restarts as one counter.
			total = info.received_drops + info.sent_drops;
			break;
	}
	double rate;
	if (!fRate.PerSecond(total, system_time(), rate))
		return false;
	// Only bytes are scaled to the KB of their table rows: 3072 bytes over one second gives 3,
	// while 3 errors stay 3.
	bool bytes = Quantity() == kReceivedBytes || Quantity() == kSentBytes;
	value = static_cast<float>(bytes ? rate / 1024 : rate);
	return true;
}

IDataProvider* CNetworkDataProvider::Clone()
{
	return new CNetworkDataProvider(Subject().String(), Quantity());
}

bool CNetworkDataProvider::Equal(IDataProvider* other)
{
	return SameAs(other);
}

BArchivable* CNetworkDataProvider::Instantiate(BMessage* archive)
{
	return instantiate_system_provider<CNetworkDataProvider>(archive, "CNetworkDataProvider");
}
