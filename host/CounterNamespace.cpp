/*
 * Gathers a path's children from the plug-ins in the order they were added.
 */
#include "CounterNamespace.h"

namespace vantora::host {

void CCounterNamespace::AddPlugin(IPerformanceCounterPlugin* plugin)
{
	if (plugin != nullptr)
		fPlugins.push_back(plugin);
}

status_t CCounterNamespace::EnumChildren(const char* path, BList* list)
{
	// One plug-in's failure does not stop the rest.
	for (IPerformanceCounterPlugin* plugin : fPlugins)
		plugin->EnumChildren(this, path, list);
	return B_OK;
}

} // namespace vantora::host
