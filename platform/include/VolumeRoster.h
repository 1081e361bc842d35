// Walks the mounted volumes.
#ifndef VANTORA_VOLUME_ROSTER_H
#define VANTORA_VOLUME_ROSTER_H

#include <SupportDefs.h>
#include <Volume.h>

#include <vector>

class BVolumeRoster {
public:
	BVolumeRoster();
	~BVolumeRoster();

	// B_BAD_VALUE at the end of the list.
	status_t GetNextVolume(BVolume* volume);
	void Rewind();
	status_t GetBootVolume(BVolume* volume);

private:
	std::vector<device_id> fDevices;
	size_t fNext;
	bool fListed;
};

#endif
