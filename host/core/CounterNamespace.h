// The namespace the host hands to plug-ins: every request goes to every
// loaded plug-in, with the same path and list.
#ifndef VANTORA_HOST_COUNTER_NAMESPACE_H
#define VANTORA_HOST_COUNTER_NAMESPACE_H

#include "framework/Plugin.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vantora::host {

class CCounterNamespace : public IPerformanceCounterNamespace {
public:
	// `addOnName` names the plug-in's add-on in warnings.
	void AddPlugin(IPerformanceCounterPlugin* plugin, const std::string& addOnName = "");
	status_t EnumChildren(const char* path, BList* list) override;

	// Told once per path that two add-ons both publish, naming both; the
	// nodes stay, one behind the other, as the plug-ins gave them.
	void SetWarningSink(std::function<void(const std::string&)> sink) { fWarn = std::move(sink); }

private:
	struct Plugin {
		IPerformanceCounterPlugin* plugin;
		std::string addOnName;
	};

	void _WarnOfSharedPaths(BList* list, const std::vector<int32>& ends);

	std::vector<Plugin> fPlugins;
	std::function<void(const std::string&)> fWarn;
	std::set<std::string> fWarned;
};

} // namespace vantora::host

#endif
