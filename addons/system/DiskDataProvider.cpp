/*
 * Samples one disk, looked up by name on each call. GetNextValue picks the running total its
 * quantity stands for and hands it to fRate, which holds the previous sample, so the first call
 * gives no value. Clone and Instantiate copy the subject and quantity but not fRate, so a copy
 * starts its own sampling.
 */
#include "DiskDataProvider.h"

#include <OS.h>

// Indexed by the header's enum: the rows keep its order, and kQuantityCount is their number.
const SystemQuantity CDiskDataProvider::kQuantities[] = {
	{"Read Bytes", "bytes read per second", 0, DATA_PROVIDER_UNIT_KB},
	{"Written Bytes", "bytes written per second", 0, DATA_PROVIDER_UNIT_KB},
	{"Busy", "busy", kShareOfTime, DATA_PROVIDER_UNIT_NONE},
	{"Reads", "reads per second", 0, DATA_PROVIDER_UNIT_NONE},
	{"Writes", "writes per second", 0, DATA_PROVIDER_UNIT_NONE},
};
const int32 CDiskDataProvider::kQuantityCount = 5;

CDiskDataProvider::CDiskDataProvider(const char* subject, int32 quantity) :
	CSystemDataProvider(subject, quantity, kQuantities, kQuantityCount)
{
}

CDiskDataProvider::CDiskDataProvider(BMessage* archive) :
	CSystemDataProvider(archive, kQuantities, kQuantityCount)
{
}

bool CDiskDataProvider::GetNextValue(float& value)
{
	disk_info disk;
	if (Quantity() == kNoQuantity || get_disk_info(Subject().String(), &disk) != B_OK) {
		fRate.Forget();
		return false;
	}
	if (Quantity() == kBusy) {
		double share;
		// ShareOfTime takes microseconds, hence the factor: 250 ms more busy time over one second
		// gives 0.25.
		if (!fRate.ShareOfTime(disk.busy_milliseconds * 1000, system_time(), share))
			return false;
		value = static_cast<float>(share);
		return true;
	}
	uint64 total = Quantity() == kReadBytes ? disk.read_bytes
		: Quantity() == kWrittenBytes       ? disk.written_bytes
		: Quantity() == kReads              ? disk.reads
											: disk.writes;
	double rate;
	if (!fRate.PerSecond(total, system_time(), rate))
		return false;
	bool bytes = Quantity() == kReadBytes || Quantity() == kWrittenBytes;
	// The byte rows carry the KB unit, so 2048 bytes a second is given as 2.
	value = static_cast<float>(bytes ? rate / 1024 : rate);
	return true;
}

IDataProvider* CDiskDataProvider::Clone()
{
	return new CDiskDataProvider(Subject().String(), Quantity());
}

bool CDiskDataProvider::Equal(IDataProvider* other)
{
	return SameAs(other);
}

BArchivable* CDiskDataProvider::Instantiate(BMessage* archive)
{
	return instantiate_system_provider<CDiskDataProvider>(archive, "CDiskDataProvider");
}
