// Which leaves the commands' paths name, over the real add-on and a
// scripted system.
#include "host/core/LeafSelection.h"

#include "tests/support/ScriptedSystemSource.h"
#include "tests/support/TestSystemInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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

	// The paths selected, or the error (and the hint, when asked for).
	std::vector<std::string> Select(
		const std::vector<std::string>& paths, std::string& error, std::string* hint = nullptr)
	{
		std::vector<IPerformanceCounter*> leaves;
		error.clear();
		if (!vantora::host::select_leaves(fTree, paths, leaves, error, hint))
			return {};
		std::vector<std::string> selected;
		for (IPerformanceCounter* leaf : leaves)
			selected.push_back(leaf->Path());
		return selected;
	}

	vantora::test::CScopedScriptedSource fSource;
	vantora::host::CCounterTree fTree;
};

TEST_F(LeafSelectionTest, PathsAndPatternsNameLeavesInOrderEachOnce)
{
	std::string error;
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

// Ids, ties, names holding "/" and near folders; the command line's own cases
// are in the end-to-end suite.
TEST_F(LeafSelectionTest, APathThatNamesNothingIsGivenTheNearestThatNamesValues)
{
	fSource->SetCPUs({0, 0, 0, 0});
	fSource->AddTeam(1234, "big");
	fSource->AddThread(1234, 1235, "worker");
	fSource->AddVolume(3, "Backup/2024", off_t(1) << 30, off_t(1) << 29);
	fSource->AddVolume(4, "Data", off_t(1) << 30, off_t(1) << 29);
	fSource->AddVolume(5, "Data Disk", off_t(1) << 30, off_t(1) << 29);
	struct Case {
		std::vector<std::string> paths;
		std::string hint;
	};
	const Case cases[] = {
		// 1234 is one digit off, and another program.
		{{"/Teams/1235/CPU Usage"}, "team 1235 is not running"},
		{{"/Teams/1234/Threads/1236/CPU Usage"}, "team 1234 has no thread 1236"},
		{{"/Teams/*/Threads/1236/CPU Usage"}, "no team has a thread 1236"},
		{{"/Total/CPU Usage/cpu 3"}, "did you mean \"/Total/CPU Usage/CPU 3\"?"},
		// CPU 1 to CPU 4 are all one letter off.
		{{"/Total/CPU Usage/CPU 0"}, ""},
		{{"/Volumes/Backup/2024/Capacty"}, "did you mean \"/Volumes/Backup/2024/Capacity\"?"},
		{{"/Total/Memory Usage", "/total/team", "count"},
			"did you mean \"/Total/Team Count\"? quote paths with spaces"},
		// A folder of its own, and the start of another volume's name.
		{{"/Volumes/Data", "Disk/Capacity"},
			"did you mean \"/Volumes/Data Disk/Capacity\"? quote paths with spaces"},
		// A word that begins with "/" is a path of its own.
		{{"/Total/Thread", "/Count"}, ""},
		// "CPU Usage" is near, but a folder.
		{{"/Total/CPU Usag"}, ""},
	};
	for (const Case& c : cases) {
		std::string error;
		std::string hint = "unset";
		EXPECT_TRUE(Select(c.paths, error, &hint).empty()) << c.paths[0];
		EXPECT_EQ(hint, c.hint) << c.paths[0] << ": " << error;
	}
}

} // namespace
