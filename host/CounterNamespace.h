// The namespace the host hands to plug-ins: every request goes to every
// loaded plug-in, with the same path and list.
#ifndef VANTORA_HOST_COUNTER_NAMESPACE_H
#define VANTORA_HOST_COUNTER_NAMESPACE_H

#include "../framework/Plugin.h"

#include <vector>

namespace vantora::host {

class CCounterNamespace : public IPerformanceCounterNamespace {
public:
	void AddPlugin(IPerformanceCounterPlugin* plugin);
	status_t EnumChildren(const char* path, BList* list) override;

private:
	std::vector<IPerformanceCounterPlugin*> fPlugins;
};

} // namespace vantora::host

#endif
