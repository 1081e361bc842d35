/*
 * Represents a volume by its device id and a status, and asks the system source afresh for its
 * name, space and flags. SetTo must succeed before the getters give real values: until then
 * GetName and the size getters return fStatus, and the flag getters return false. No entry is kept
 * between calls, so a volume that disappears later shows up as a failure of the next lookup.
 */
#include <Volume.h>

#include "platform/internal/SystemSource.h"

#include <cstring>

BVolume::BVolume() :
	fDevice(-1),
	fStatus(B_NO_INIT)
{
}

BVolume::BVolume(device_id device) :
	BVolume()
{
	SetTo(device);
}

BVolume::BVolume(const BVolume& other) = default;

BVolume::~BVolume() = default;

BVolume& BVolume::operator=(const BVolume& other) = default;

bool BVolume::operator==(const BVolume& other) const
{
	// The source is not asked. Two volumes that failed with different statuses compare unequal,
	// though both hold device -1.
	return fDevice == other.fDevice && fStatus == other.fStatus;
}

bool BVolume::operator!=(const BVolume& other) const
{
	return !(*this == other);
}

// A volume unmounted since SetTo fails here too, so that a caller checking
// InitCheck before Capacity does not take an error code for a size.
status_t BVolume::InitCheck() const
{
	if (fStatus != B_OK)
		return fStatus;
	vantora::VolumeEntry entry;
	return vantora::system_source().GetVolume(fDevice, entry);
}

status_t BVolume::SetTo(device_id device)
{
	Unset();
	if (device < 0)
		return fStatus = B_BAD_VALUE;
	vantora::VolumeEntry entry;
	status_t status = vantora::system_source().GetVolume(device, entry);
	if (status != B_OK)
		return fStatus = status;
	// Stored only once the source has found the device, so a failed SetTo leaves the -1 from
	// Unset.
	fDevice = device;
	return fStatus = B_OK;
}

void BVolume::Unset()
{
	fDevice = -1;
	fStatus = B_NO_INIT;
}

device_id BVolume::Device() const
{
	return fDevice;
}

// The buffer must have room for B_FILE_NAME_LENGTH bytes. It is emptied before the status is
// checked, so a failure leaves an empty string in it.
status_t BVolume::GetName(char* name) const
{
	if (name == nullptr)
		return B_BAD_VALUE;
	name[0] = '\0';
	if (fStatus != B_OK)
		return fStatus;
	vantora::VolumeEntry entry;
	status_t status = vantora::system_source().GetVolume(fDevice, entry);
	if (status != B_OK)
		return status;
	size_t length = strnlen(entry.name, B_FILE_NAME_LENGTH - 1);
	memcpy(name, entry.name, length);
	name[length] = '\0';
	return B_OK;
}

off_t BVolume::Capacity() const
{
	if (fStatus != B_OK)
		return fStatus;
	vantora::VolumeSpace space;
	status_t status = vantora::system_source().GetVolumeSpace(fDevice, space);
	return status == B_OK ? space.capacity : status;
}

off_t BVolume::FreeBytes() const
{
	if (fStatus != B_OK)
		return fStatus;
	vantora::VolumeSpace space;
	status_t status = vantora::system_source().GetVolumeSpace(fDevice, space);
	return status == B_OK ? space.freeBytes : status;
}

// False can also mean that the volume is not set or that the lookup failed; InitCheck tells these
// apart.
bool BVolume::IsPersistent() const
{
	vantora::VolumeEntry entry;
	return fStatus == B_OK && vantora::system_source().GetVolume(fDevice, entry) == B_OK
		&& entry.persistent;
}

bool BVolume::IsReadOnly() const
{
	vantora::VolumeEntry entry;
	return fStatus == B_OK && vantora::system_source().GetVolume(fDevice, entry) == B_OK
		&& entry.readOnly;
}
