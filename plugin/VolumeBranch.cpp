#include "plugin/Branches.h"
#include "plugin/VolumeCounter.h"

#include <StorageDefs.h>
#include <VolumeRoster.h>

// One node per persistent volume, in the roster's order, named as the volume
// is named: nothing escaped, nothing made unique.
void enum_volumes(IPerformanceCounterNamespace* ns, const char* path, BList* list)
{
	BVolumeRoster roster;
	BVolume volume;
	while (roster.GetNextVolume(&volume) == B_OK) {
		if (!volume.IsPersistent())
			continue;
		char name[B_FILE_NAME_LENGTH] = "";
		if (volume.GetName(name) != B_OK)
			name[0] = '\0';
		append_counter(list, new CVolumePerformaceCounter(volume, ns, path, name, nullptr));
	}
}
