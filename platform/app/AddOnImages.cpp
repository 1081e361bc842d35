/*
 * Resolves an add-on signature to a dlopen handle. A lookup tries the handles the host registered,
 * then those an earlier search loaded, and only then opens files from the search path. One mutex
 * guards both maps and stays held during a search, so two threads asking for the same signature do
 * not both run it.
 */
#include "platform/app/AddOnImages.h"

#include <Archivable.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vantora::app {

namespace {

struct AddOnImages {
	std::mutex lock;
	std::map<std::string, void*, std::less<>> registered;
	// Loaded here from the search path. Never closed: objects instantiated
	// from them point into their code for as long as they live.
	std::map<std::string, void*, std::less<>> found;
};

AddOnImages& images()
{
	// Built on first use, so registration works even from another file's static initializer.
	static AddOnImages images;
	return images;
}

std::vector<std::string> search_folders()
{
	std::vector<std::string> folders;
	const char* path = getenv("VANTORA_ADDON_PATH");
	if (path == nullptr)
		return folders;
	std::string_view rest(path);
	while (!rest.empty()) {
		size_t colon = rest.find(':');
		std::string_view folder = rest.substr(0, colon);
		if (!folder.empty())
			folders.emplace_back(folder);
		// Without a colon the last folder has been taken and the loop ends. Empty parts are
		// dropped: "/a::/b" gives "/a" and "/b".
		rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
	}
	return folders;
}

std::vector<std::string> add_on_files(const std::string& folder)
{
	std::vector<std::string> files;
	std::error_code error;
	// With the error code, a folder that cannot be opened yields no files instead of throwing.
	for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
		if (entry.path().extension() == ".so")
			files.push_back(entry.path().string());
	}
	// Directory order is unspecified; sorting makes the choice between two matching files
	// repeatable.
	std::sort(files.begin(), files.end());
	return files;
}

bool carries_signature(void* image, const char* signature)
{
	// The export is a pointer variable and dlsym returns its address, hence the extra level of
	// indirection.
	auto exported = static_cast<const char* const*>(dlsym(image, "ADD_ON_SIGNATURE"));
	return exported != nullptr && *exported != nullptr && strcmp(*exported, signature) == 0;
}

void* search_add_on(const char* signature)
{
	for (const std::string& folder : search_folders()) {
		for (const std::string& file : add_on_files(folder)) {
			// RTLD_NOW makes an add-on with unresolved functions fail here rather than at a later
			// call; RTLD_LOCAL keeps its symbols from satisfying other libraries.
			void* image = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
			if (image == nullptr)
				continue;
			if (carries_signature(image, signature))
				return image;
			dlclose(image);
		}
	}
	return nullptr;
}

void* find_in(const std::map<std::string, void*, std::less<>>& map, const char* signature)
{
	auto it = map.find(std::string_view(signature));
	return it != map.end() ? it->second : nullptr;
}

} // namespace

void* find_add_on_image(const char* signature)
{
	if (signature == nullptr)
		return nullptr;
	AddOnImages& all = images();
	std::lock_guard<std::mutex> guard(all.lock);
	if (void* image = find_in(all.registered, signature))
		return image;
	if (void* image = find_in(all.found, signature))
		return image;
	void* image = search_add_on(signature);
	// Only hits are remembered, so a signature that was not found is searched for again next time.
	if (image != nullptr)
		all.found.emplace(signature, image);
	return image;
}

} // namespace vantora::app

status_t register_add_on_image(const char* signature, void* imageHandle)
{
	if (signature == nullptr || signature[0] == '\0' || imageHandle == nullptr)
		return B_BAD_VALUE;
	auto& all = vantora::app::images();
	std::lock_guard<std::mutex> guard(all.lock);
	// emplace leaves an existing entry alone, so registering the same handle again is B_OK and a
	// different one is refused.
	auto [it, added] = all.registered.emplace(signature, imageHandle);
	// The first add-on of a signature keeps answering for it.
	return added || it->second == imageHandle ? B_OK : B_NAME_IN_USE;
}

void unregister_add_on_image(const char* signature)
{
	if (signature == nullptr)
		return;
	auto& all = vantora::app::images();
	std::lock_guard<std::mutex> guard(all.lock);
	// Only the host's entry goes; the handle is not closed, and an image loaded by a search stays
	// known.
	auto it = all.registered.find(std::string_view(signature));
	if (it != all.registered.end())
		all.registered.erase(it);
}
