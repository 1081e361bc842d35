// Loads the built add-on exactly as the host does.
#include "host/core/AddOnLoader.h"
#include "host/core/CounterNamespace.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The exact spelling counts: the duplicate test compares this string with the path the loader
// reports and with the text of its message.
const std::string kAddOn = std::string(VANTORA_TEST_ADDON_DIR) + "/vantora_default.so";

TEST(AddOnLoad, ExportsItsEntryPointAndConstantsUndecorated)
{
	// RTLD_NOW resolves the undefined functions here, so a missing one fails the load with a
	// dlerror text instead of at its first call.
	void* image = dlopen(kAddOn.c_str(), RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(image, nullptr) << dlerror();
	EXPECT_NE(dlsym(image, "CreateCounterPlugin"), nullptr);
	// dlsym gives the address of the variable, and the variable is itself a pointer, so the text
	// is one dereference further on.
	auto signature = static_cast<const char* const*>(dlsym(image, "ADD_ON_SIGNATURE"));
	ASSERT_NE(signature, nullptr);
	EXPECT_STREQ(*signature, "application/x-vnd.vantora_default");
	for (const char* name : {"DATA_PROVIDER_ARCHIVE_CPU_NUM", "DATA_PROVIDER_ARCHIVE_TEAM_ID",
			 "DATA_PROVIDER_ARCHIVE_THREAD_ID"})
		EXPECT_NE(dlsym(image, name), nullptr) << name;
	// Here null is the pass: the add-on must not export this name.
	EXPECT_EQ(dlsym(image, "DATA_PROVIDER_ARCHIVE_DEV_ID"), nullptr);
	dlclose(image);
}

TEST(AddOnLoad, WalksTheRootThroughTheNamespace)
{
	vantora::host::CAddOnLoader loader;
	std::string problem;
	ASSERT_EQ(loader.Load(kAddOn, problem), B_OK) << problem;
	ASSERT_EQ(loader.AddOns().size(), 1u);
	EXPECT_EQ(loader.AddOns()[0].signature, "application/x-vnd.vantora_default");

	// Declared after the loader and so destroyed before it: the namespace must not outlive the
	// loader its plugin came from.
	vantora::host::CCounterNamespace ns;
	ns.AddPlugin(loader.AddOns()[0].plugin);
	{
		CPointerList<IPerformanceCounter> roots(20);
		ASSERT_EQ(ns.EnumChildren("/", &roots), B_OK);
		ASSERT_EQ(roots.CountItems(), 3);
		const char* expected[] = {"/Total", "/Volumes", "/Teams"};
		for (int32 i = 0; i < 3; i++) {
			auto* node = static_cast<IPerformanceCounter*>(roots.ItemAt(i));
			EXPECT_STREQ(node->Path(), expected[i]);
			// A root is a folder, and a folder has no provider.
			EXPECT_EQ(node->DataProvider(), nullptr);
			// Walking a branch must not fault, whatever it holds.
			EXPECT_GE(node->CountChildren(), 0);
		}
	}
}

// A second copy further down the search path (an installed one beside the build's) would
// publish every counter twice: the first folder's is loaded, the other named.
TEST(AddOnLoad, OneSignatureIsLoadedOnceFromTheFirstFolderThatHasIt)
{
	// The process id keeps two runs at the same time out of each other's folder.
	std::string copies = testing::TempDir() + "vantora-addon-copy-" + std::to_string(getpid());
	std::filesystem::create_directories(copies);
	std::string copy = copies + "/vantora_default.so";
	std::filesystem::copy_file(kAddOn, copy, std::filesystem::copy_options::overwrite_existing);

	vantora::host::CAddOnLoader loader;
	std::vector<std::string> problems;
	// The order of the folders decides which copy is loaded, so the build's own comes first.
	loader.LoadAll({VANTORA_TEST_ADDON_DIR, copies}, problems);
	ASSERT_EQ(loader.AddOns().size(), 1u);
	EXPECT_EQ(loader.AddOns()[0].path, kAddOn);
	ASSERT_EQ(problems.size(), 1u);
	EXPECT_EQ(problems[0],
		copy + ": passed over, add-on application/x-vnd.vantora_default is already loaded from "
			+ kAddOn);
	std::filesystem::remove_all(copies);
}

TEST(AddOnLoad, ReportsWhatIsNoAddOn)
{
	vantora::host::CAddOnLoader loader;
	std::string problem;
	EXPECT_NE(loader.Load("/nonexistent/none.so", problem), B_OK);
	EXPECT_NE(problem.find("/nonexistent/none.so"), std::string::npos);
	// A failed load must leave no half-made entry behind.
	EXPECT_TRUE(loader.AddOns().empty());
}

} // namespace
