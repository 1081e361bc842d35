/*
 * Fills a volume's node with three leaves, each fed by a provider built from the node's own copy
 * of the volume.
 */
#include "plugin/VolumeCounter.h"

#include "providers/VolumeDataProviders.h"

CVolumePerformaceCounter::CVolumePerformaceCounter(const BVolume& volume,
	IPerformanceCounterNamespace* ns, const char* parentPath, const char* name,
	IDataProvider* provider) :
	CPerformanceCounter(ns, parentPath, name, provider)
{
	fVolume = volume;
}

CVolumePerformaceCounter::~CVolumePerformaceCounter() = default;

void CVolumePerformaceCounter::InitChildren()
{
	// Only a node whose children are still pending gets the leaves; appending them regardless
	// would list them twice on a repeated call.
	if (fChildrenPending) {
		const char* path = Path();
		append_leaf(&fChildren, fNamespace, path, "Used Bytes",
			new CVolumeUsageAbsoluteDataProvider(fVolume));
		append_leaf(
			&fChildren, fNamespace, path, "Capacity", new CVolumeCapacityDataProvider(fVolume));
		append_leaf(
			&fChildren, fNamespace, path, "Usage (%)", new CVolumeUsageDataProvider(fVolume));
	}
	CPerformanceCounter::InitChildren();
}
