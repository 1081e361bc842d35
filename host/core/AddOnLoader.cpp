/*
 * Turns a search path into loaded counter plug-ins. SearchPath names the folders, LoadAll collects
 * their .so files and hands each to Load, which opens the image, asks it for a plug-in and records
 * both in fAddOns. When Load fails it closes any image it opened, so what the list holds is what
 * the destructor has to release.
 */
#include "host/core/AddOnLoader.h"

#include "platform/internal/AppPath.h"
#include <Archivable.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vantora::host {

namespace {

typedef status_t (*create_plugin_func)(IPerformanceCounterPlugin**);

std::vector<std::string> split_path_list(const char* text)
{
	std::vector<std::string> folders;
	std::string current;
	// The terminator closes the last entry just as a colon does, and empty entries are dropped:
	// "/a::/b:" gives "/a" and "/b".
	for (const char* c = text;; c++) {
		if (*c == ':' || *c == '\0') {
			if (!current.empty())
				folders.push_back(current);
			current.clear();
			if (*c == '\0')
				break;
		} else {
			current.push_back(*c);
		}
	}
	return folders;
}

} // namespace

CAddOnLoader::~CAddOnLoader()
{
	// Last loaded goes first. The plug-in is deleted before dlclose, since its destructor runs
	// code from the image.
	for (auto it = fAddOns.rbegin(); it != fAddOns.rend(); ++it) {
		delete it->plugin;
		if (!it->signature.empty())
			unregister_add_on_image(it->signature.c_str());
		dlclose(it->image);
	}
}

std::vector<std::string> CAddOnLoader::SearchPath()
{
	const char* fromEnvironment = getenv("VANTORA_ADDON_PATH");
	if (fromEnvironment != nullptr && fromEnvironment[0] != '\0')
		return split_path_list(fromEnvironment);
	BPath app;
	if (get_app_path(&app) != B_OK)
		return {};
	std::filesystem::path folder = std::filesystem::path(app.Path()).parent_path();
	// For /opt/x/bin/tool this gives /opt/x/lib/vantora/add-ons; the ".." is resolved in the text
	// alone, without following links.
	return {(folder / VANTORA_ADDON_DIR_FROM_BIN).lexically_normal().string()};
}

void CAddOnLoader::LoadAll(
	const std::vector<std::string>& folders, std::vector<std::string>& problems)
{
	for (const std::string& folder : folders) {
		std::error_code error;
		std::vector<std::string> files;
		for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
			if (entry.path().extension() == ".so")
				files.push_back(entry.path().string());
		}
		// The directory gives no set order. Sorting makes it repeatable which of two files with
		// one signature is loaded and which is passed over.
		std::sort(files.begin(), files.end());
		for (const std::string& file : files) {
			std::string problem;
			if (Load(file, problem) != B_OK)
				problems.push_back(problem);
		}
	}
}

status_t CAddOnLoader::Load(const std::string& path, std::string& problem)
{
	for (const LoadedAddOn& addOn : fAddOns) {
		if (addOn.path == path)
			return B_OK;
	}
	// RTLD_NOW makes an unresolved function fail here, not at its first call in mid-run.
	void* image = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (image == nullptr) {
		const char* reason = dlerror();
		problem = path + ": cannot load: " + (reason != nullptr ? reason : "unknown error");
		return B_BAD_ADDON;
	}
	// One copy of an add-on: the same signature further down the search path
	// would publish every counter twice.
	auto signature = static_cast<const char* const*>(dlsym(image, "ADD_ON_SIGNATURE"));
	if (signature != nullptr && *signature != nullptr) {
		for (const LoadedAddOn& addOn : fAddOns) {
			if (addOn.signature == *signature) {
				// The message copies the signature before dlclose, because the text lives in the
				// image.
				problem = path + ": passed over, add-on " + *signature + " is already loaded from "
					+ addOn.path;
				dlclose(image);
				return B_NAME_IN_USE;
			}
		}
	}
	auto create = reinterpret_cast<create_plugin_func>(dlsym(image, "CreateCounterPlugin"));
	if (create == nullptr) {
		problem = path + ": not a counter add-on (no CreateCounterPlugin)";
		dlclose(image);
		return B_BAD_ADDON;
	}
	IPerformanceCounterPlugin* plugin = nullptr;
	status_t status = create(&plugin);
	if (status != B_OK || plugin == nullptr) {
		problem = path + ": CreateCounterPlugin failed: " + status_text(status);
		dlclose(image);
		// B_OK with a null plug-in becomes B_ERROR, so that the caller does not take it for
		// success.
		return status != B_OK ? status : B_ERROR;
	}
	LoadedAddOn addOn;
	addOn.path = path;
	addOn.image = image;
	addOn.plugin = plugin;
	if (signature != nullptr && *signature != nullptr) {
		addOn.signature = *signature;
		register_add_on_image(*signature, image);
	}
	fAddOns.push_back(addOn);
	return B_OK;
}

} // namespace vantora::host
