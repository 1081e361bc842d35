// Finds, loads and keeps the counter add-ons, and their plug-ins.
#ifndef VANTORA_HOST_ADD_ON_LOADER_H
#define VANTORA_HOST_ADD_ON_LOADER_H

#include "framework/Plugin.h"

#include <string>
#include <vector>

namespace vantora::host {

struct LoadedAddOn {
	std::string path;
	std::string signature;
	void* image = nullptr;
	IPerformanceCounterPlugin* plugin = nullptr;
};

class CAddOnLoader {
public:
	CAddOnLoader() = default;
	~CAddOnLoader();

	CAddOnLoader(const CAddOnLoader&) = delete;
	CAddOnLoader& operator=(const CAddOnLoader&) = delete;

	// VANTORA_ADDON_PATH (colon-separated) when set, else the add-on folder
	// beside the executable (../lib/vantora/add-ons), wherever it was installed.
	static std::vector<std::string> SearchPath();

	// Loads every add-on (*.so) in the folders, in name order; what cannot
	// be loaded is described in `problems` and passed over.
	void LoadAll(const std::vector<std::string>& folders, std::vector<std::string>& problems);
	// Loads one add-on file; B_OK or a status with `problem` filled.
	status_t Load(const std::string& path, std::string& problem);

	const std::vector<LoadedAddOn>& AddOns() const { return fAddOns; }

private:
	std::vector<LoadedAddOn> fAddOns;
};

} // namespace vantora::host

#endif
