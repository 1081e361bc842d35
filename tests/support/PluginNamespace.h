// A namespace that hands every request back to one plug-in, as the host's
// does with this add-on alone loaded.
#ifndef VANTORA_TESTS_PLUGIN_NAMESPACE_H
#define VANTORA_TESTS_PLUGIN_NAMESPACE_H

#include "framework/Plugin.h"

namespace vantora::test {

class CPluginNamespace : public IPerformanceCounterNamespace {
public:
	explicit CPluginNamespace(IPerformanceCounterPlugin* plugin) :
		fPlugin(plugin)
	{
	}

	status_t EnumChildren(const char* path, BList* list) override
	{
		return fPlugin->EnumChildren(this, path, list);
	}

private:
	IPerformanceCounterPlugin* fPlugin;
};

} // namespace vantora::test

#endif
