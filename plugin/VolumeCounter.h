// The node of one volume under /Volumes, with its used space, capacity and
// used fraction as fixed children.
#ifndef VANTORA_PLUGIN_VOLUME_COUNTER_H
#define VANTORA_PLUGIN_VOLUME_COUNTER_H

#include "framework/Plugin.h"

#include <Volume.h>

class CVolumePerformaceCounter : public CPerformanceCounter {
public:
	// Keeps a copy of `volume`; the caller may reuse its own.
	CVolumePerformaceCounter(const BVolume& volume, IPerformanceCounterNamespace* ns,
		const char* parentPath, const char* name, IDataProvider* provider);
	virtual ~CVolumePerformaceCounter();

	virtual void InitChildren();

private:
	BVolume fVolume;
};

#endif
