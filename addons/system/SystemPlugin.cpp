// The plug-in: /Load, /Pressure, /Disks, /Network and /Groups, each gathered
// when the host first asks for a node's children, from the kits' queries
// alone.
#include "DiskDataProvider.h"
#include "GroupDataProvider.h"
#include "LoadDataProvider.h"
#include "NetworkDataProvider.h"
#include "PressureDataProvider.h"

#include <OS.h>
#include <Plugin.h>

#include <cstring>
#include <new>

namespace {

const char* const kGroupsPath = "/Groups";

struct Resource {
	const char* folder;
	pressure_resource resource;
	int32 someQuantity; // the Full one follows it
};

const Resource kResources[] = {
	{"CPU", B_PRESSURE_CPU, CPressureDataProvider::kCPUSome},
	{"Memory", B_PRESSURE_MEMORY, CPressureDataProvider::kMemorySome},
	{"IO", B_PRESSURE_IO, CPressureDataProvider::kIOSome},
};

void append_folder(
	IPerformanceCounterNamespace* ns, const char* path, const char* name, BList* list)
{
	append_counter(list, new (std::nothrow) CPerformanceCounter(ns, path, name, nullptr));
}

// A leaf for each of a provider class's quantities, about `subject`.
template <class Provider>
void append_quantities(
	IPerformanceCounterNamespace* ns, const char* path, const char* subject, BList* list)
{
	for (int32 quantity = 0; quantity < Provider::kQuantityCount; quantity++) {
		append_leaf(list, ns, path, Provider::kQuantities[quantity].leaf,
			new (std::nothrow) Provider(subject, quantity));
	}
}

void append_pressure(
	IPerformanceCounterNamespace* ns, const char* path, const Resource& resource, BList* list)
{
	pressure_info info;
	if (get_pressure_info(resource.resource, &info) != B_OK)
		return;
	for (int32 full = 0; full < 2; full++) {
		if (!(full ? info.has_full : info.has_some))
			continue;
		int32 quantity = resource.someQuantity + full;
		append_leaf(list, ns, path, CPressureDataProvider::kQuantities[quantity].leaf,
			new (std::nothrow) CPressureDataProvider("", quantity));
	}
}

// A subgroup named as one of a group's own counters would hide behind it.
bool is_group_leaf(const char* name)
{
	for (int32 i = 0; i < CGroupDataProvider::kQuantityCount; i++) {
		if (strcmp(name, CGroupDataProvider::kQuantities[i].leaf) == 0)
			return true;
	}
	return false;
}

// /Groups is the root group's place: the machine's own figures are /Total's,
// so it holds only the groups below; every group below holds its counters
// and its own subgroups.
void append_group(IPerformanceCounterNamespace* ns, const char* path, BList* list)
{
	const char* group = path + strlen(kGroupsPath);
	if (group[0] == '\0')
		group = "/";
	else {
		group_usage_info usage;
		status_t status = get_group_usage_info(group, &usage);
		// A group that has ended, or a path that names none, holds nothing.
		if (status == B_ENTRY_NOT_FOUND || status == B_BAD_VALUE)
			return;
		append_quantities<CGroupDataProvider>(ns, path, group, list);
	}
	int32 cookie = 0;
	group_info info;
	while (get_next_group_info(group, &cookie, &info) == B_OK) {
		if (!is_group_leaf(info.name))
			append_folder(ns, path, info.name, list);
	}
}

class CSystemPlugin : public IPerformanceCounterPlugin {
public:
	status_t EnumChildren(IPerformanceCounterNamespace* ns, const char* path, BList* list) override
	{
		if (path == nullptr || list == nullptr)
			return B_BAD_VALUE;
		// Every plug-in is asked about every path: answer only our own.
		if (strcmp(path, "/") == 0) {
			for (const char* name : {"Load", "Pressure", "Disks", "Network", "Groups"})
				append_folder(ns, path, name, list);
		} else if (strcmp(path, "/Load") == 0)
			append_quantities<CLoadDataProvider>(ns, path, "", list);
		else if (strcmp(path, "/Pressure") == 0) {
			pressure_info info;
			for (const Resource& resource : kResources) {
				if (get_pressure_info(resource.resource, &info) == B_OK)
					append_folder(ns, path, resource.folder, list);
			}
		} else if (strncmp(path, "/Pressure/", 10) == 0) {
			for (const Resource& resource : kResources) {
				if (strcmp(path + 10, resource.folder) == 0)
					append_pressure(ns, path, resource, list);
			}
		} else if (strcmp(path, "/Disks") == 0) {
			int32 cookie = 0;
			disk_info disk;
			while (get_next_disk_info(&cookie, &disk) == B_OK)
				append_folder(ns, path, disk.name, list);
		} else if (strncmp(path, "/Disks/", 7) == 0)
			AppendIfFound<CDiskDataProvider, disk_info>(ns, path, path + 7, get_disk_info, list);
		else if (strcmp(path, "/Network") == 0) {
			int32 cookie = 0;
			network_info info;
			while (get_next_network_info(&cookie, &info) == B_OK)
				append_folder(ns, path, info.name, list);
		} else if (strncmp(path, "/Network/", 9) == 0) {
			AppendIfFound<CNetworkDataProvider, network_info>(
				ns, path, path + 9, get_network_info, list);
		} else if (strcmp(path, kGroupsPath) == 0 || strncmp(path, "/Groups/", 8) == 0)
			append_group(ns, path, list);
		return B_OK;
	}

private:
	// The counters of a disk or interface that is there; none for a path
	// that names none, such as one deeper than the device.
	template <class Provider, typename Record>
	static void AppendIfFound(IPerformanceCounterNamespace* ns, const char* path, const char* name,
		status_t (*find)(const char*, Record*), BList* list)
	{
		Record record;
		if (strchr(name, '/') == nullptr && find(name, &record) == B_OK)
			append_quantities<Provider>(ns, path, name, list);
	}
};

} // namespace

status_t CreateCounterPlugin(IPerformanceCounterPlugin** plugin)
{
	if (plugin == nullptr)
		return B_BAD_VALUE;
	*plugin = new (std::nothrow) CSystemPlugin;
	return *plugin != nullptr ? B_OK : B_NO_MEMORY;
}
