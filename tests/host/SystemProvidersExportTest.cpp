// The platform restores a provider through its class's Instantiate, found by
// its mangled name in the add-on's image: each must be exported.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

const std::string kAddOn = std::string(VANTORA_TEST_ADDON_DIR) + "/vantora_default.so";

TEST(SystemProvidersExport, EveryInstantiateIsFoundByItsMangledName)
{
	void* image = dlopen(kAddOn.c_str(), RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(image, nullptr) << dlerror();
	for (const char* symbol : {"_ZN16CCPUDataProvider11InstantiateEP8BMessage",
			 "_ZN19CMemoryDataProvider11InstantiateEP8BMessage",
			 "_ZN24CThreadCountDataProvider11InstantiateEP8BMessage",
			 "_ZN22CTeamCountDataProvider11InstantiateEP8BMessage"})
		EXPECT_NE(dlsym(image, symbol), nullptr) << symbol;
	dlclose(image);
}

} // namespace
