#include <VolumeRoster.h>

#include "platform/internal/SystemSource.h"

BVolumeRoster::BVolumeRoster() :
	fNext(0),
	fListed(false)
{
}

BVolumeRoster::~BVolumeRoster() = default;

// The mount table is read once per pass, on the first call after
// construction or Rewind, so a pass costs one read whatever its length.
status_t BVolumeRoster::GetNextVolume(BVolume* volume)
{
	if (volume == nullptr)
		return B_BAD_VALUE;
	if (!fListed) {
		std::vector<vantora::VolumeEntry> entries;
		status_t status = vantora::system_source().ListVolumes(entries);
		if (status != B_OK)
			return status;
		fDevices.clear();
		for (const vantora::VolumeEntry& entry : entries)
			fDevices.push_back(entry.device);
		fNext = 0;
		fListed = true;
	}
	while (fNext < fDevices.size()) {
		if (volume->SetTo(fDevices[fNext++]) == B_OK)
			return B_OK;
	}
	return B_BAD_VALUE;
}

void BVolumeRoster::Rewind()
{
	fDevices.clear();
	fNext = 0;
	fListed = false;
}

status_t BVolumeRoster::GetBootVolume(BVolume* volume)
{
	if (volume == nullptr)
		return B_BAD_VALUE;
	std::vector<vantora::VolumeEntry> entries;
	status_t status = vantora::system_source().ListVolumes(entries);
	if (status != B_OK)
		return status;
	for (const vantora::VolumeEntry& entry : entries) {
		if (entry.mountPoint[0] == '/' && entry.mountPoint[1] == '\0')
			return volume->SetTo(entry.device);
	}
	return B_ENTRY_NOT_FOUND;
}
