/*
 * Serves the built-in branches of the counter tree: EnumChildren looks the path up in a table, and
 * the matching function appends its nodes to the caller's list. CreateCounterPlugin is where an
 * instance is made.
 */
#include "plugin/DefaultPlugin.h"

#include "plugin/Branches.h"

#include <cstring>
#include <new>

const char* const ADD_ON_SIGNATURE = "application/x-vnd.vantora_default";

CDefaultPlugin::CDefaultPlugin() = default;

CDefaultPlugin::~CDefaultPlugin() = default;

status_t CDefaultPlugin::EnumChildren(
	IPerformanceCounterNamespace* ns, const char* path, BList* list)
{
	if (path == nullptr || list == nullptr)
		return B_BAD_VALUE;

	typedef void (*branch_func)(IPerformanceCounterNamespace*, const char*, BList*);
	static const struct {
		const char* path;
		branch_func enumerate;
	} kBranches[] = {
		{"/", enum_root},
		{"/Total", enum_total},
		{"/Volumes", enum_volumes},
		{"/Total/CPU Usage", enum_cpu_usage},
		{"/Teams", enum_teams},
	};
	// Paths are compared exactly, so "/Total/" matches no branch and leaves the list as it was.
	for (const auto& branch : kBranches) {
		if (strcmp(path, branch.path) == 0) {
			branch.enumerate(ns, path, list);
			break;
		}
	}
	return B_OK;
}

void enum_root(IPerformanceCounterNamespace* ns, const char* path, BList* list)
{
	// Placed below "/", these names are paths in EnumChildren's table; a name changed only here
	// would no longer reach its branch.
	for (const char* name : {"Total", "Volumes", "Teams"})
		append_counter(list, new CPerformanceCounter(ns, path, name, nullptr));
}

status_t CreateCounterPlugin(IPerformanceCounterPlugin** plugin)
{
	if (plugin == nullptr)
		return B_BAD_VALUE;
	*plugin = new (std::nothrow) CDefaultPlugin;
	// When allocation fails, the caller gets a null plug-in along with B_NO_MEMORY.
	return *plugin != nullptr ? B_OK : B_NO_MEMORY;
}
