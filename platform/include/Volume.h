// A mounted volume, designated by its device id.
#ifndef VANTORA_VOLUME_H
#define VANTORA_VOLUME_H

#include <StorageDefs.h>
#include <SupportDefs.h>

class BVolume {
public:
	BVolume();
	explicit BVolume(device_id device);
	BVolume(const BVolume& other);
	~BVolume();

	BVolume& operator=(const BVolume& other);
	bool operator==(const BVolume& other) const;
	bool operator!=(const BVolume& other) const;

	// Fails, too, once the device is no longer mounted.
	status_t InitCheck() const;
	status_t SetTo(device_id device);
	void Unset();

	device_id Device() const; // negative when not initialised

	// Writes at most B_FILE_NAME_LENGTH bytes, NUL included. On failure
	// name holds "".
	status_t GetName(char* name) const;
	off_t Capacity() const; // bytes; negative status on failure
	off_t FreeBytes() const; // bytes; negative status on failure
	bool IsPersistent() const;
	bool IsReadOnly() const;

private:
	device_id fDevice;
	status_t fStatus;
};

#endif
