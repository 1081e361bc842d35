/*
 * Passes one request for children to each plug-in in the order they were added, all appending to
 * one list. When a warning sink is set and more than one plug-in contributed, the list is searched
 * for paths that two of them published.
 */
#include "host/core/CounterNamespace.h"

#include <map>

namespace vantora::host {

void CCounterNamespace::AddPlugin(IPerformanceCounterPlugin* plugin, const std::string& addOnName)
{
	if (plugin != nullptr)
		fPlugins.push_back({plugin, addOnName});
}

status_t CCounterNamespace::EnumChildren(const char* path, BList* list)
{
	if (list == nullptr)
		return B_BAD_VALUE;
	// Where each plug-in's nodes end in the list, so that they can be told
	// apart afterwards.
	std::vector<int32> ends;
	ends.reserve(fPlugins.size() + 1);
	ends.push_back(list->CountItems());
	int contributors = 0;
	for (const Plugin& entry : fPlugins) {
		// Plug-ins adding 3, 0 and 2 nodes to an empty list leave `ends` at 0, 3, 3, 5 and two
		// contributors.
		entry.plugin->EnumChildren(this, path, list);
		ends.push_back(list->CountItems());
		if (ends.back() > ends[ends.size() - 2])
			contributors++;
	}
	if (fWarn && contributors > 1)
		_WarnOfSharedPaths(list, ends);
	return B_OK;
}

void CCounterNamespace::_WarnOfSharedPaths(BList* list, const std::vector<int32>& ends)
{
	std::map<std::string, size_t> publisher;
	for (size_t plugin = 0; plugin + 1 < ends.size(); plugin++) {
		for (int32 i = ends[plugin]; i < ends[plugin + 1]; i++) {
			auto* counter = static_cast<IPerformanceCounter*>(list->ItemAt(i));
			if (counter == nullptr)
				continue;
			std::string childPath = counter->Path();
			auto [first, added] = publisher.emplace(childPath, plugin);
			// The set is asked last, so only a path with two publishers enters it; a third
			// publisher brings no further warning.
			if (added || first->second == plugin || !fWarned.insert(childPath).second)
				continue;
			fWarn("add-ons " + fPlugins[first->second].addOnName + " and "
				+ fPlugins[plugin].addOnName + " both publish " + childPath);
		}
	}
}

} // namespace vantora::host
