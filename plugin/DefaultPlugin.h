// The add-on's plug-in: which counters it contributes under which path.
#ifndef VANTORA_PLUGIN_DEFAULT_PLUGIN_H
#define VANTORA_PLUGIN_DEFAULT_PLUGIN_H

#include "framework/Plugin.h"

class CDefaultPlugin : public IPerformanceCounterPlugin {
public:
	CDefaultPlugin();
	virtual ~CDefaultPlugin();

	// B_BAD_VALUE, adding nothing, for a null path or list; B_OK otherwise,
	// known path or not.
	virtual status_t EnumChildren(IPerformanceCounterNamespace* ns, const char* path, BList* list);
};

#endif
