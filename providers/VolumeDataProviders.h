// The used space, capacity and used fraction of one mounted volume.
#ifndef VANTORA_PROVIDERS_VOLUME_DATA_PROVIDERS_H
#define VANTORA_PROVIDERS_VOLUME_DATA_PROVIDERS_H

#include "framework/DataProvider.h"
#include "providers/ArchiveFields.h"

#include <Volume.h>

// Owns its own copy of the volume, so a provider outlives whatever volume
// object it was made from.
class CVolumeDataProviderBase : public CDefaultDataProviderBase {
public:
	explicit CVolumeDataProviderBase(const BVolume& volume);
	explicit CVolumeDataProviderBase(BMessage* archive);
	virtual ~CVolumeDataProviderBase();

	CVolumeDataProviderBase(const CVolumeDataProviderBase&) = delete;
	CVolumeDataProviderBase& operator=(const CVolumeDataProviderBase&) = delete;

	// The volume's name; "" when it cannot be read.
	virtual BString DisplayName();

	virtual status_t Archive(BMessage* into, bool deep = true) const;

protected:
	bool SameDevice(const CVolumeDataProviderBase* other) const;
	// False when the volume cannot be read: never found, gone or unmounted.
	bool ReadCapacity(off_t& capacity) const;
	bool ReadUsedBytes(off_t& capacity, off_t& usedBytes) const;

	BVolume* fVolume;
};

class CVolumeUsageDataProvider : public CVolumeDataProviderBase {
public:
	explicit CVolumeUsageDataProvider(const BVolume& volume);
	explicit CVolumeUsageDataProvider(BMessage* archive);
	virtual ~CVolumeUsageDataProvider();

	virtual bool GetNextValue(float& value);
	virtual uint32 Flags();
	virtual uint32 Unit();
	virtual BString DisplayName();
	virtual IDataProvider* Clone();
	virtual bool Equal(IDataProvider* other);

	_EXPORT static BArchivable* Instantiate(BMessage* archive);
};

class CVolumeCapacityDataProvider : public CVolumeDataProviderBase {
public:
	explicit CVolumeCapacityDataProvider(const BVolume& volume);
	explicit CVolumeCapacityDataProvider(BMessage* archive);
	virtual ~CVolumeCapacityDataProvider();

	virtual bool GetNextValue(float& value);
	virtual uint32 Flags();
	virtual uint32 Unit();
	virtual BString DisplayName();
	virtual IDataProvider* Clone();
	virtual bool Equal(IDataProvider* other);

	_EXPORT static BArchivable* Instantiate(BMessage* archive);
};

class CVolumeUsageAbsoluteDataProvider : public CVolumeDataProviderBase {
public:
	explicit CVolumeUsageAbsoluteDataProvider(const BVolume& volume);
	explicit CVolumeUsageAbsoluteDataProvider(BMessage* archive);
	virtual ~CVolumeUsageAbsoluteDataProvider();

	virtual bool GetNextValue(float& value);
	virtual uint32 Flags();
	virtual uint32 Unit();
	virtual BString DisplayName();
	virtual IDataProvider* Clone();
	virtual bool Equal(IDataProvider* other);

	_EXPORT static BArchivable* Instantiate(BMessage* archive);
};

#endif
