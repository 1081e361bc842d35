/*
 * Checks how the plug-in maps a path to the children it appends to the caller's list, from the
 * root folders to paths it has nothing for. The fixture joins a plug-in to a namespace that refers
 * to it, since nodes fetch their own children through that namespace later. The last test covers
 * the entry point that creates the plug-in.
 */
#include "plugin/DefaultPlugin.h"
#include "tests/support/PluginNamespace.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vantora::test::CPluginNamespace;

// A null item is written as "(null)", so a list that holds one can be compared like the others.
std::vector<std::string> paths_of(BList& list)
{
	std::vector<std::string> paths;
	for (int32 i = 0; i < list.CountItems(); i++) {
		auto* node = static_cast<IPerformanceCounter*>(list.ItemAt(i));
		paths.push_back(node != nullptr ? node->Path() : "(null)");
	}
	return paths;
}

class RootDispatch : public testing::Test {
protected:
	// Members are destroyed in reverse order: the list, then the namespace, then the plug-in it
	// points to.
	CDefaultPlugin fPlugin;
	CPluginNamespace fNamespace{&fPlugin};
	CPointerList<IPerformanceCounter> fList{20};
};

TEST_F(RootDispatch, RootGivesTheThreeFoldersInOrder)
{
	EXPECT_EQ(fPlugin.EnumChildren(&fNamespace, "/", &fList), B_OK);
	EXPECT_EQ(paths_of(fList), (std::vector<std::string>{"/Total", "/Volumes", "/Teams"}));
	for (int32 i = 0; i < fList.CountItems(); i++) {
		auto* node = static_cast<IPerformanceCounter*>(fList.ItemAt(i));
		EXPECT_EQ(node->DataProvider(), nullptr);
	}
	EXPECT_STREQ(static_cast<IPerformanceCounter*>(fList.ItemAt(0))->Name(), "Total");
}

TEST_F(RootDispatch, AppendsBehindWhatTheListHoldsAndNeverMerges)
{
	// A null stands for an item already present; with two rounds of three folders the list ends at
	// seven.
	fList.AddItem(nullptr);
	fPlugin.EnumChildren(&fNamespace, "/", &fList);
	fPlugin.EnumChildren(&fNamespace, "/", &fList);
	EXPECT_EQ(paths_of(fList),
		(std::vector<std::string>{
			"(null)", "/Total", "/Volumes", "/Teams", "/Total", "/Volumes", "/Teams"}));
}

TEST_F(RootDispatch, OtherPathsAddNothing)
{
	// Paths match exactly: case, a trailing slash or a space makes another path. One with nothing
	// to add is still no error.
	for (const char* path : {"", "/total", "/Total/", "Total", "//", "/Teams/213",
			 "/Total/CPU Usage/CPU 1", " /", "/ "}) {
		EXPECT_EQ(fPlugin.EnumChildren(&fNamespace, path, &fList), B_OK) << path;
		EXPECT_EQ(fList.CountItems(), 0) << "\"" << path << "\"";
	}
}

TEST_F(RootDispatch, NullPathOrListIsRefused)
{
	EXPECT_EQ(fPlugin.EnumChildren(&fNamespace, nullptr, &fList), B_BAD_VALUE);
	EXPECT_EQ(fPlugin.EnumChildren(&fNamespace, "/", nullptr), B_BAD_VALUE);
	EXPECT_EQ(fList.CountItems(), 0);
}

TEST_F(RootDispatch, KnownPathsAnswerOk)
{
	// No system is scripted here, so only the status is checked, not what a branch holds.
	for (const char* path : {"/", "/Total", "/Volumes", "/Total/CPU Usage", "/Teams"}) {
		CPointerList<IPerformanceCounter> list(20);
		EXPECT_EQ(fPlugin.EnumChildren(&fNamespace, path, &list), B_OK) << path;
	}
}

TEST_F(RootDispatch, FoldersGatherTheirChildrenThroughTheNamespace)
{
	fPlugin.EnumChildren(&fNamespace, "/", &fList);
	auto* total = static_cast<IPerformanceCounter*>(fList.ItemAt(0));
	// Whatever the branch holds, asking twice gives the same list.
	long first = total->CountChildren();
	// Since gathering appends, a second round into the same list would raise the count.
	EXPECT_EQ(total->CountChildren(), first);
}

TEST(CreateCounterPlugin, GivesAPluginAndRefusesNull)
{
	IPerformanceCounterPlugin* plugin = nullptr;
	ASSERT_EQ(CreateCounterPlugin(&plugin), B_OK);
	ASSERT_NE(plugin, nullptr);
	EXPECT_NE(dynamic_cast<CDefaultPlugin*>(plugin), nullptr);
	// The caller owns the plug-in and deletes it through the interface.
	delete plugin;
	EXPECT_EQ(CreateCounterPlugin(nullptr), B_BAD_VALUE);
}

} // namespace
