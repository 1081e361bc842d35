/*
 * Checks how a CPerformanceCounter builds its path, gathers its children and owns what it is
 * given. A node asks its namespace through EnumChildren at the first CountChildren or ChildAt, and
 * keeps the list for later calls. The test namespaces record the paths asked for or add chosen
 * nodes, while the counting classes raise an int of the test's in their destructors, so that
 * ownership shows up as a total. The last tests cover CPointerList and append_counter, which own
 * nodes too.
 */
#include "framework/Plugin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A namespace that records what it is asked and adds named folders.
class CRecordingNamespace : public IPerformanceCounterNamespace {
public:
	std::vector<std::string> asked;
	std::vector<std::string> childNames;

	status_t EnumChildren(const char* path, BList* list) override
	{
		asked.push_back(path);
		// BList holds void pointers, so the cast to IPerformanceCounter comes first: the address
		// stored has to be the one later read back as that type.
		for (const std::string& name : childNames)
			list->AddItem(static_cast<IPerformanceCounter*>(
				new CPerformanceCounter(this, path, name.c_str(), nullptr)));
		return B_ERROR; // ignored by the node
	}
};

// Counts how often it is destroyed.
class CCountingProvider : public IDataProvider {
public:
	explicit CCountingProvider(int& deletions) :
		fDeletions(deletions)
	{
	}
	~CCountingProvider() override { fDeletions++; }
	bool GetNextValue(float&) override { return false; }
	uint32 Flags() override { return DATA_PROVIDER_FLAG_ABSOLUTE; }
	uint32 Unit() override { return DATA_PROVIDER_UNIT_NONE; }
	BString DisplayName() override { return "counting"; }
	IDataProvider* Clone() override { return new CCountingProvider(fDeletions); }
	bool Equal(IDataProvider* other) override { return other == this; }

private:
	int& fDeletions;
};

class CCountingNode : public CPerformanceCounter {
public:
	CCountingNode(IPerformanceCounterNamespace* ns, const char* parent, const char* name,
		IDataProvider* provider, int& deletions) :
		CPerformanceCounter(ns, parent, name, provider),
		fDeletions(deletions)
	{
	}
	~CCountingNode() override { fDeletions++; }

private:
	int& fDeletions;
};

// A node with fixed children of its own, as the team and volume nodes have.
class CFixedChildrenNode : public CPerformanceCounter {
public:
	using CPerformanceCounter::CPerformanceCounter;

	// The two fixed nodes go in before the base call, so the namespace's follow them. The
	// fChildrenPending check keeps them from being added again when the children are asked for a
	// second time.
	void InitChildren() override
	{
		if (fChildrenPending) {
			for (const char* name : {"first", "second"})
				append_counter(
					&fChildren, new CPerformanceCounter(fNamespace, Path(), name, nullptr));
		}
		CPerformanceCounter::InitChildren();
	}
};

// A parent that ends in "/" gets no second one: "/Volumes/" and "/Volumes" both put a single "/"
// before the name. An empty name still leaves the separator, and a "/" inside a name is kept.
TEST(CounterNode, PathJoinsParentAndNameWithOneSeparator)
{
	struct Case {
		const char* parent;
		const char* name;
		const char* path;
	} cases[] = {
		{"/", "Total", "/Total"},
		{"/Total", "CPU Usage", "/Total/CPU Usage"},
		{"/Volumes/", "Used Bytes", "/Volumes/Used Bytes"},
		{"/Volumes", "", "/Volumes/"},
		{"/Teams/213/Threads", "1045", "/Teams/213/Threads/1045"},
		{"/a", "b/c", "/a/b/c"},
	};
	CRecordingNamespace ns;
	for (const Case& c : cases) {
		CPerformanceCounter node(&ns, c.parent, c.name, nullptr);
		EXPECT_STREQ(node.Path(), c.path) << c.parent << " + " << c.name;
		EXPECT_STREQ(node.InternalName(), c.name);
		EXPECT_STREQ(node.Name(), c.name);
	}
	EXPECT_TRUE(ns.asked.empty()) << "building a node gathers nothing";
}

TEST(CounterNode, GathersChildrenOnceOnFirstRequest)
{
	// Either call may come first, so each gets a new node on which it triggers the gathering.
	for (bool byChildAt : {false, true}) {
		CRecordingNamespace ns;
		ns.childNames = {"a", "b"};
		CPerformanceCounter node(&ns, "/", "Total", nullptr);
		EXPECT_EQ(node.DataProvider(), nullptr);
		if (byChildAt) {
			ASSERT_NE(node.ChildAt(0), nullptr);
			EXPECT_STREQ(node.ChildAt(0)->Path(), "/Total/a");
		} else {
			EXPECT_EQ(node.CountChildren(), 2);
		}
		EXPECT_EQ(node.CountChildren(), 2);
		EXPECT_STREQ(node.ChildAt(1)->Path(), "/Total/b");
		EXPECT_EQ(node.ChildAt(2), nullptr);
		EXPECT_EQ(node.ChildAt(-1), nullptr);
		ASSERT_EQ(ns.asked.size(), 1u);
		EXPECT_EQ(ns.asked[0], "/Total");
	}
}

TEST(CounterNode, FixedChildrenComeBeforeTheNamespaces)
{
	CRecordingNamespace ns;
	ns.childNames = {"added"};
	CFixedChildrenNode node(&ns, "/Teams", "213", nullptr);
	ASSERT_EQ(node.CountChildren(), 3);
	EXPECT_STREQ(node.ChildAt(0)->Path(), "/Teams/213/first");
	EXPECT_STREQ(node.ChildAt(1)->Path(), "/Teams/213/second");
	EXPECT_STREQ(node.ChildAt(2)->Path(), "/Teams/213/added");
	EXPECT_EQ(node.CountChildren(), 3) << "asking again adds nothing";
	EXPECT_EQ(ns.asked.size(), 1u);
}

TEST(CounterNode, DeletesItsProviderAndChildrenOnceAndSkipsNullItems)
{
	int providerDeletions = 0;
	int nodeDeletions = 0;
	CRecordingNamespace ns;
	{
		auto* root
			= new CPerformanceCounter(&ns, "/", "Total", new CCountingProvider(providerDeletions));
		root->CountChildren();
		// Reach the child list through a namespace that adds counted nodes and a null.
		struct CAddingNamespace : IPerformanceCounterNamespace {
			// A local class cannot use the function's own variables, so the counters come in as
			// pointers, which have to be set before `parent` asks for children.
			int* providers;
			int* nodes;
			status_t EnumChildren(const char* path, BList* list) override
			{
				list->AddItem(nullptr);
				list->AddItem(static_cast<IPerformanceCounter*>(new CCountingNode(
					this, path, "leaf", new CCountingProvider(*providers), *nodes)));
				list->AddItem(static_cast<IPerformanceCounter*>(
					new CCountingNode(this, path, "folder", nullptr, *nodes)));
				return B_OK;
			}
		} adding;
		adding.providers = &providerDeletions;
		adding.nodes = &nodeDeletions;
		auto* parent = new CPerformanceCounter(&adding, "/", "Teams", nullptr);
		// The null item is counted and keeps its place at index 0.
		EXPECT_EQ(parent->CountChildren(), 3);
		EXPECT_EQ(parent->ChildAt(0), nullptr);
		delete parent;
		delete root;
	}
	// One provider belongs to root and one to leaf. The nodes counted are leaf and folder, since
	// root and parent are plain CPerformanceCounters.
	EXPECT_EQ(providerDeletions, 2);
	EXPECT_EQ(nodeDeletions, 2);
}

TEST(PointerList, DeletesItsItemsAlone)
{
	int deletions = 0;
	CRecordingNamespace ns;
	{
		// 20 is the block size, not a count: the list holds three items here and deletes the two
		// that are not null.
		CPointerList<IPerformanceCounter> list(20);
		list.AddItem(static_cast<IPerformanceCounter*>(
			new CCountingNode(&ns, "/", "a", nullptr, deletions)));
		list.AddItem(nullptr);
		list.AddItem(static_cast<IPerformanceCounter*>(
			new CCountingNode(&ns, "/", "b", nullptr, deletions)));
		EXPECT_EQ(list.BlockSize(), 20);
	}
	EXPECT_EQ(deletions, 2);
}

// append_counter owns the node from the call on: with no list to take it, the node is deleted at
// once. A null node with no list is accepted and does nothing.
TEST(AppendCounter, DeletesWhatNoListTakes)
{
	int deletions = 0;
	CRecordingNamespace ns;
	append_counter(nullptr, new CCountingNode(&ns, "/", "orphan", nullptr, deletions));
	EXPECT_EQ(deletions, 1);
	append_counter(nullptr, nullptr);
}

} // namespace
