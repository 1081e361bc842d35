// Which leaves the commands' paths name, over the real add-on and a
// scripted system.
#include <host/LeafSelection.h>

#include <support/ScriptedSystemSource.h>
#include <support/TestSystemInfo.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Loads a counter tree over a scripted system with teams 7 and 9, runs select_leaves on it and
// compares the outcome exactly. SetUp scripts the teams before it loads the tree, and Select turns
// the leaf pointers into path strings, so that order and duplicates show in a plain vector
// comparison.
class LeafSelectionTest : public testing::Test {
protected:
	void SetUp() override
	{
		vantora::test::system_info_script() = {};
		fSource->AddTeam(7, "seven");
		fSource->AddTeam(9, "nine");
		std::vector<std::string> problems;
		ASSERT_TRUE(fTree.Load(problems));
	}

	// The paths selected, or the error.
	std::vector<std::string> Select(const std::vector<std::string>& paths, std::string& error)
	{
		std::vector<IPerformanceCounter*> leaves;
		error.clear();
		// A failure also returns an empty list, so the error text is what tells the two apart.
		if (!vantora::host::select_leaves(fTree, paths, leaves, error))
			return {};
		std::vector<std::string> selected;
		for (IPerformanceCounter* leaf : leaves)
			selected.push_back(leaf->Path());
		return selected;
	}

	// Declared before fTree, so the source is in place before the tree is built and outlives it.
	vantora::test::CScopedScriptedSource fSource;
	vantora::host::CCounterTree fTree;
};

TEST_F(LeafSelectionTest, PathsAndPatternsNameLeavesInOrderEachOnce)
{
	std::string error;
	// The third argument repeats a leaf the pattern already gave, so it adds nothing.
	EXPECT_EQ(Select({"/Total/Memory Usage", "/Teams/*/CPU Usage", "/Teams/7/CPU Usage"}, error),
		(std::vector<std::string>{
			"/Total/Memory Usage", "/Teams/7/CPU Usage", "/Teams/9/CPU Usage"}))
		<< error;
	// A pattern passes over the folders it meets.
	EXPECT_EQ(Select({"/Teams/9/*"}, error),
		(std::vector<std::string>{"/Teams/9/CPU Usage", "/Teams/9/Memory Usage",
			"/Teams/9/Thread Count", "/Teams/9/Area Count", "/Teams/9/Image Count"}))
		<< error;
}

TEST_F(LeafSelectionTest, WhatNamesNoValueIsAnErrorNamingIt)
{
	struct Case {
		std::vector<std::string> paths;
		std::string error;
	};
	// One bad path fails the whole call, even after a good one, as in the third case.
	const Case cases[] = {
		{{"/Total"}, "\"/Total\" is a folder, not a value"},
		{{"/"}, "\"/\" is a folder, not a value"},
		{{"/Total/Memory Usage", "/Nowhere"}, "no counter at path \"/Nowhere\""},
		{{"/Teams/8/CPU Usage"}, "no counter at path \"/Teams/8/CPU Usage\""},
		{{"/Teams/*"}, "\"/Teams/*\" matches only folders, no values"},
		{{"/Teams/*/Bogus"}, "nothing matches \"/Teams/*/Bogus\""},
	};
	for (const Case& c : cases) {
		std::string error;
		EXPECT_TRUE(Select(c.paths, error).empty()) << c.error;
		EXPECT_EQ(error, c.error);
	}
}

} // namespace
