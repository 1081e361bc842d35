/*
 * Checks the /Teams branch from the list of teams down to the CPU value of one thread, over a
 * scripted set of teams and threads. Nodes fetch their children through the test's namespace,
 * which passes each request to the plug-in and records it. That lets the tests check order and
 * content, that children are gathered once, and what happens when a team or thread ends between
 * two steps.
 */
#include "plugin/DefaultPlugin.h"
#include "plugin/TeamCounters.h"
#include "providers/TeamDataProviders.h"
#include "providers/ThreadCPUDataProvider.h"

#include "tests/support/ScriptedSystemSource.h"
#include "tests/support/TestSystemInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using vantora::test::CScopedScriptedSource;

// Hands requests back to the plug-in, as the host's namespace does, and
// adds an "Extra" folder under the paths a test names.
class CTeamNamespace : public IPerformanceCounterNamespace {
public:
	// Holds each requested path in order, so a second gathering would show up as a repeated entry.
	std::vector<std::string> asked;
	std::set<std::string> extraUnder;

	// Passes itself on as the namespace, so the nodes the plug-in makes come back here for their
	// own children. The extra folder is appended after the plug-in's items, which puts it last.
	status_t EnumChildren(const char* path, BList* list) override
	{
		asked.push_back(path);
		fPlugin.EnumChildren(this, path, list);
		if (extraUnder.count(path) != 0)
			append_counter(list, new CPerformanceCounter(this, path, "Extra", nullptr));
		return B_OK;
	}

private:
	CDefaultPlugin fPlugin;
};

IPerformanceCounter* item(BList& list, int32 index)
{
	return static_cast<IPerformanceCounter*>(list.ItemAt(index));
}

// Collects the internal names, the last part of each path, not the names shown: team 213 gives
// "213" here, not "Tracker".
std::vector<std::string> child_names(IPerformanceCounter* node)
{
	std::vector<std::string> names;
	for (long i = 0; i < node->CountChildren(); i++)
		names.push_back(node->ChildAt(i)->InternalName());
	return names;
}

class TeamBranch : public testing::Test {
protected:
	void SetUp() override
	{
		// The script is shared between tests, so it is reset before each one.
		vantora::test::system_info_script() = {};
		fSource->AddTeam(1, "init");
		fSource->AddTeam(213, "");
		fSource->AddImage(213, B_APP_IMAGE, "/boot/apps/Tracker");
		fSource->AddThread(213, 1045, "w>Tracker");
		fSource->AddThread(213, 1046, "");
	}

	// The node /Teams/213, built as the plug-in builds it.
	std::unique_ptr<IPerformanceCounter> Team213()
	{
		return std::make_unique<CTeamPerformanceCounter>(
			213, &fNamespace, "/Teams", "213", nullptr);
	}

	CScopedScriptedSource fSource;
	CTeamNamespace fNamespace;
};

TEST_F(TeamBranch, ListsOneNodePerTeamNamedByItsId)
{
	// Added last but expected second: the nodes come in numeric order, 1, 57, 213, where text
	// order would put 213 before 57. With neither a name nor an image, 57 falls back to its
	// number, while 213 takes the last part of its image's path.
	fSource->AddTeam(57, "");
	CPointerList<IPerformanceCounter> list(20);
	ASSERT_EQ(CDefaultPlugin().EnumChildren(&fNamespace, "/Teams", &list), B_OK);
	ASSERT_EQ(list.CountItems(), 3);
	struct {
		const char* path;
		const char* internalName;
		const char* name;
	} expected[] = {
		{"/Teams/1", "1", "init"},
		{"/Teams/57", "57", "Team #57"},
		{"/Teams/213", "213", "Tracker"},
	};
	for (int32 i = 0; i < 3; i++) {
		IPerformanceCounter* node = item(list, i);
		EXPECT_NE(dynamic_cast<CTeamPerformanceCounter*>(node), nullptr);
		EXPECT_STREQ(node->Path(), expected[i].path);
		EXPECT_STREQ(node->InternalName(), expected[i].internalName);
		EXPECT_STREQ(node->Name(), expected[i].name);
		EXPECT_EQ(node->DataProvider(), nullptr);
	}
}

TEST_F(TeamBranch, AFailingTeamListAddsNothing)
{
	// A listing that fails is not passed on as an error: the call still answers B_OK and the
	// branch is just empty.
	fSource->listTeamsStatus = B_PERMISSION_DENIED;
	CPointerList<IPerformanceCounter> list(20);
	EXPECT_EQ(CDefaultPlugin().EnumChildren(&fNamespace, "/Teams", &list), B_OK);
	EXPECT_EQ(list.CountItems(), 0);
}

TEST_F(TeamBranch, ATeamHasItsFiveValuesThenThreadsThenWhatPluginsAdd)
{
	fNamespace.extraUnder = {"/Teams/213"};
	std::unique_ptr<IPerformanceCounter> team = Team213();
	const std::vector<std::string> expected = {"CPU Usage", "Memory Usage", "Thread Count",
		"Area Count", "Image Count", "Threads", "Extra"};
	EXPECT_EQ(child_names(team.get()), expected);
	// Gathered once: counting again neither adds nor asks again.
	EXPECT_EQ(team->CountChildren(), 7);
	// Only the team's own path was requested; its Threads folder asks for nothing until its
	// children are wanted.
	EXPECT_EQ(fNamespace.asked, std::vector<std::string>{"/Teams/213"});

	// In the same order as the first five expected names, so one index pairs name, child and
	// provider. Equal compares what the providers measure, as the objects themselves differ.
	std::unique_ptr<IDataProvider> providers[] = {
		std::make_unique<CTeamCPUDataProvider>(213),
		std::make_unique<CTeamMemoryDataProvider>(213),
		std::make_unique<CTeamThreadCountDataProvider>(213),
		std::make_unique<CTeamAreaCountDataProvider>(213),
		std::make_unique<CTeamImageCountDataProvider>(213),
	};
	for (int i = 0; i < 5; i++) {
		IPerformanceCounter* leaf = team->ChildAt(i);
		EXPECT_EQ(std::string(leaf->Path()), "/Teams/213/" + expected[i]);
		EXPECT_TRUE(providers[i]->Equal(leaf->DataProvider())) << expected[i];
	}
	IPerformanceCounter* threads = team->ChildAt(5);
	EXPECT_STREQ(threads->Path(), "/Teams/213/Threads");
	EXPECT_STREQ(threads->Name(), "Threads");
	EXPECT_EQ(threads->DataProvider(), nullptr);
}

TEST_F(TeamBranch, TheThreadsFolderHoldsOneNodePerThreadWithItsCPUUsage)
{
	std::unique_ptr<IPerformanceCounter> team = Team213();
	// The five values take indexes 0 to 4, so the Threads folder is at 5.
	IPerformanceCounter* threads = team->ChildAt(5);
	ASSERT_EQ(child_names(threads), (std::vector<std::string>{"1045", "1046"}));
	EXPECT_EQ(threads->CountChildren(), 2);

	IPerformanceCounter* thread = threads->ChildAt(0);
	EXPECT_NE(dynamic_cast<CThreadPerformanceCounter*>(thread), nullptr);
	EXPECT_STREQ(thread->Path(), "/Teams/213/Threads/1045");
	EXPECT_STREQ(thread->Name(), "w>Tracker");
	EXPECT_STREQ(threads->ChildAt(1)->Name(), "Thread #1046");
	// The thread node is only a folder; its CPU Usage child carries the provider.
	EXPECT_EQ(thread->DataProvider(), nullptr);

	ASSERT_EQ(child_names(thread), std::vector<std::string>{"CPU Usage"});
	IPerformanceCounter* cpu = thread->ChildAt(0);
	EXPECT_STREQ(cpu->Path(), "/Teams/213/Threads/1045/CPU Usage");
	EXPECT_TRUE(CThreadCPUDataProvider(1045).Equal(cpu->DataProvider()));
	EXPECT_EQ(thread->CountChildren(), 1);
}

TEST_F(TeamBranch, AnEndedTeamKeepsItsFixedChildrenAndListsNoThreads)
{
	std::unique_ptr<IPerformanceCounter> team = Team213();
	// The team ends after its node is built but before the children are first gathered. The name
	// was taken at construction and stays, and the six fixed children need no living team; only
	// the thread list comes back empty.
	fSource->RemoveTeam(213);
	EXPECT_STREQ(team->Name(), "Tracker");
	EXPECT_EQ(team->CountChildren(), 6);
	EXPECT_EQ(team->ChildAt(5)->CountChildren(), 0);
}

TEST_F(TeamBranch, AThreadThatEndsBeforeItsNodeIsBuiltHasAnEmptyName)
{
	int queries = 0;
	// The first query for 1046 finds it alive, so it gets into the list. The second removes it
	// just before the answer, so the node is still made but finds no name. That gives an empty
	// name, unlike a living thread without one, which is shown as "Thread #1046".
	fSource->beforeThreadQuery = [&](thread_id thread) {
		if (thread == 1046 && ++queries == 2)
			fSource->RemoveThread(1046);
	};
	std::unique_ptr<IPerformanceCounter> team = Team213();
	IPerformanceCounter* threads = team->ChildAt(5);
	ASSERT_EQ(threads->CountChildren(), 2);
	EXPECT_STREQ(threads->ChildAt(1)->InternalName(), "1046");
	EXPECT_STREQ(threads->ChildAt(1)->Name(), "");
}

} // namespace
