#include "VolumeCounter.h"

#include "../providers/VolumeDataProviders.h"

#include <memory>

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
	if (fChildrenPending) {
		// The provider is held until its node owns it, so a failed node
		// allocation does not leak it.
		auto appendLeaf = [this](const char* name, std::unique_ptr<IDataProvider> provider) {
			append_counter(
				&fChildren, new CPerformanceCounter(fNamespace, Path(), name, provider.get()));
			provider.release();
		};
		appendLeaf("Used Bytes", std::make_unique<CVolumeUsageAbsoluteDataProvider>(fVolume));
		appendLeaf("Capacity", std::make_unique<CVolumeCapacityDataProvider>(fVolume));
		appendLeaf("Usage (%)", std::make_unique<CVolumeUsageDataProvider>(fVolume));
	}
	CPerformanceCounter::InitChildren();
}
