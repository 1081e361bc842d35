/*
 * Samples one mounted volume as a used fraction, a total capacity or an amount of used space, the
 * last two in megabytes. The base class holds the volume and does the reading; each provider's
 * GetNextValue() asks it for raw byte counts, gives up without a sample when a read fails, and
 * otherwise scales them to a float. Identity is the device number: Archive() stores it, the
 * archive constructors look the volume up by it again, and Equal() compares it.
 */
#include "providers/VolumeDataProviders.h"

#include <StorageDefs.h>

namespace {

// Exact: a power of two.
const double kBytesToMegabytes = 1.0 / 1048576.0;

} // namespace

CVolumeDataProviderBase::CVolumeDataProviderBase(const BVolume& volume) :
	fVolume(new BVolume(volume))
{
}

// The archive's device may be gone by now; the volume then stays
// uninitialised and every sample reports nothing.
CVolumeDataProviderBase::CVolumeDataProviderBase(BMessage* archive) :
	CDefaultDataProviderBase(),
	fVolume(new BVolume(archived_id(archive, DATA_PROVIDER_ARCHIVE_DEV_ID)))
{
}

CVolumeDataProviderBase::~CVolumeDataProviderBase()
{
	// Copying is deleted in the class, so no second provider can hold this pointer and free it
	// again.
	delete fVolume;
}

BString CVolumeDataProviderBase::DisplayName()
{
	char name[B_FILE_NAME_LENGTH] = "";
	// A failed query may have left part of a name in the buffer, so it is emptied again.
	if (fVolume->GetName(name) != B_OK)
		name[0] = '\0';
	return BString(name);
}

status_t CVolumeDataProviderBase::Archive(BMessage* into, bool deep) const
{
	status_t status = CDefaultDataProviderBase::Archive(into, deep);
	// Only negative codes are errors here; a positive status counts as success and is turned into
	// B_OK at the end.
	if (status < 0)
		return status;
	// The archive constructor reads this same field, so the key has to change in both places or in
	// neither.
	status = into->AddInt32(DATA_PROVIDER_ARCHIVE_DEV_ID, fVolume->Device());
	return status > 0 ? B_OK : status;
}

bool CVolumeDataProviderBase::SameDevice(const CVolumeDataProviderBase* other) const
{
	// The null test also covers providers of another kind: Equal() passes the result of a
	// dynamic_cast, which is null for them.
	return other != nullptr && other->fVolume->Device() == fVolume->Device();
}

// The kit answers a failed query with a negative byte count; it must not
// become a sample.
bool CVolumeDataProviderBase::ReadCapacity(off_t& capacity) const
{
	if (fVolume->InitCheck() != B_OK)
		return false;
	// The output is written before it is checked, so after a false return it may hold a negative
	// count or nothing at all.
	capacity = fVolume->Capacity();
	return capacity >= 0;
}

bool CVolumeDataProviderBase::ReadUsedBytes(off_t& capacity, off_t& usedBytes) const
{
	if (!ReadCapacity(capacity))
		return false;
	off_t freeBytes = fVolume->FreeBytes();
	if (freeBytes < 0)
		return false;
	// With a capacity of 1000 bytes and 300 free, 700 are used. usedBytes is set only on success.
	usedBytes = capacity - freeBytes;
	return true;
}

CVolumeUsageDataProvider::CVolumeUsageDataProvider(const BVolume& volume) :
	CVolumeDataProviderBase(volume)
{
}

CVolumeUsageDataProvider::CVolumeUsageDataProvider(BMessage* archive) :
	CVolumeDataProviderBase(archive)
{
}

CVolumeUsageDataProvider::~CVolumeUsageDataProvider() = default;

// A volume of no capacity has no used fraction, rather than a NaN.
bool CVolumeUsageDataProvider::GetNextValue(float& value)
{
	off_t capacity;
	off_t usedBytes;
	// The order matters: capacity may be unset until ReadUsedBytes() has succeeded.
	if (!ReadUsedBytes(capacity, usedBytes) || capacity == 0)
		return false;
	// The result is a fraction, not a number of percent: 250 used of 1000 gives 0.25. Dividing as
	// doubles leaves the rounding to float for last.
	value = static_cast<float>(static_cast<double>(usedBytes) / static_cast<double>(capacity));
	return true;
}

uint32 CVolumeUsageDataProvider::Flags()
{
	return DATA_PROVIDER_FLAG_ABSOLUTE | DATA_PROVIDER_FLAG_PERCENT;
}

uint32 CVolumeUsageDataProvider::Unit()
{
	return DATA_PROVIDER_UNIT_NONE;
}

BString CVolumeUsageDataProvider::DisplayName()
{
	BString name("Usage of ");
	name << CVolumeDataProviderBase::DisplayName();
	return name;
}

IDataProvider* CVolumeUsageDataProvider::Clone()
{
	// The clone makes its own BVolume copy, so either provider can be deleted first.
	return new CVolumeUsageDataProvider(*fVolume);
}

bool CVolumeUsageDataProvider::Equal(IDataProvider* other)
{
	return SameDevice(dynamic_cast<CVolumeUsageDataProvider*>(other));
}

BArchivable* CVolumeUsageDataProvider::Instantiate(BMessage* archive)
{
	return instantiate_provider<CVolumeUsageDataProvider>(
		archive, "CVolumeUsageDataProvider", DATA_PROVIDER_ARCHIVE_DEV_ID);
}

CVolumeCapacityDataProvider::CVolumeCapacityDataProvider(const BVolume& volume) :
	CVolumeDataProviderBase(volume)
{
}

CVolumeCapacityDataProvider::CVolumeCapacityDataProvider(BMessage* archive) :
	CVolumeDataProviderBase(archive)
{
}

CVolumeCapacityDataProvider::~CVolumeCapacityDataProvider() = default;

bool CVolumeCapacityDataProvider::GetNextValue(float& value)
{
	off_t capacity;
	if (!ReadCapacity(capacity))
		return false;
	// 1073741824 bytes give 1024. A capacity of zero is a valid sample here, unlike for the used
	// fraction.
	value = static_cast<float>(static_cast<double>(capacity) * kBytesToMegabytes);
	return true;
}

uint32 CVolumeCapacityDataProvider::Flags()
{
	return DATA_PROVIDER_FLAG_ABSOLUTE;
}

uint32 CVolumeCapacityDataProvider::Unit()
{
	return DATA_PROVIDER_UNIT_MB;
}

BString CVolumeCapacityDataProvider::DisplayName()
{
	BString name("Capacity of ");
	name << CVolumeDataProviderBase::DisplayName();
	return name;
}

IDataProvider* CVolumeCapacityDataProvider::Clone()
{
	return new CVolumeCapacityDataProvider(*fVolume);
}

bool CVolumeCapacityDataProvider::Equal(IDataProvider* other)
{
	return SameDevice(dynamic_cast<CVolumeCapacityDataProvider*>(other));
}

BArchivable* CVolumeCapacityDataProvider::Instantiate(BMessage* archive)
{
	return instantiate_provider<CVolumeCapacityDataProvider>(
		archive, "CVolumeCapacityDataProvider", DATA_PROVIDER_ARCHIVE_DEV_ID);
}

CVolumeUsageAbsoluteDataProvider::CVolumeUsageAbsoluteDataProvider(const BVolume& volume) :
	CVolumeDataProviderBase(volume)
{
}

CVolumeUsageAbsoluteDataProvider::CVolumeUsageAbsoluteDataProvider(BMessage* archive) :
	CVolumeDataProviderBase(archive)
{
}

CVolumeUsageAbsoluteDataProvider::~CVolumeUsageAbsoluteDataProvider() = default;

bool CVolumeUsageAbsoluteDataProvider::GetNextValue(float& value)
{
	off_t capacity;
	off_t usedBytes;
	if (!ReadUsedBytes(capacity, usedBytes))
		return false;
	// No division by the capacity, so an empty volume of zero size still reports 0.
	value = static_cast<float>(static_cast<double>(usedBytes) * kBytesToMegabytes);
	return true;
}

uint32 CVolumeUsageAbsoluteDataProvider::Flags()
{
	return DATA_PROVIDER_FLAG_ABSOLUTE;
}

uint32 CVolumeUsageAbsoluteDataProvider::Unit()
{
	return DATA_PROVIDER_UNIT_MB;
}

BString CVolumeUsageAbsoluteDataProvider::DisplayName()
{
	BString name("Usage of ");
	name << CVolumeDataProviderBase::DisplayName();
	return name;
}

IDataProvider* CVolumeUsageAbsoluteDataProvider::Clone()
{
	return new CVolumeUsageAbsoluteDataProvider(*fVolume);
}

bool CVolumeUsageAbsoluteDataProvider::Equal(IDataProvider* other)
{
	// The cast keeps this apart from the fraction provider, which has the same display name for
	// the same volume.
	return SameDevice(dynamic_cast<CVolumeUsageAbsoluteDataProvider*>(other));
}

BArchivable* CVolumeUsageAbsoluteDataProvider::Instantiate(BMessage* archive)
{
	return instantiate_provider<CVolumeUsageAbsoluteDataProvider>(
		archive, "CVolumeUsageAbsoluteDataProvider", DATA_PROVIDER_ARCHIVE_DEV_ID);
}
