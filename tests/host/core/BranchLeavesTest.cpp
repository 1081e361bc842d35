// The leaves of the branches no front-end knows, over the build's add-ons
// and a scripted system.
#include "host/core/BranchLeaves.h"

#include "tests/support/ScriptedSystemSource.h"
#include "tests/support/TestSystemInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

const bigtime_t kSecond = 1000000;

std::vector<std::string> paths_of(const vantora::host::CBranchLeaves& leaves)
{
	std::vector<std::string> paths;
	for (const vantora::host::BranchLeaf& leaf : leaves.Leaves())
		paths.push_back(leaf.owned.leaf.path);
	return paths;
}

// Memory that runs short in the middle of a gathering (here in the listing
// of the disks, after the branches before them were walked) leaves every
// leaf as it was, its provider included, and the gathering is tried again
// at the next tick.
TEST(BranchLeavesTest, MemoryShortInAGatheringKeepsEveryLeaf)
{
	vantora::test::system_info_script() = {};
	vantora::test::CScopedScriptedSource source;
	source->AddDisk("sda");
	vantora::host::CCounterTree tree;
	std::vector<std::string> problems;
	ASSERT_TRUE(tree.Load(problems));
	bigtime_t now = 0;
	vantora::host::CSampler sampler([&now] { return now; });
	vantora::host::CBranchLeaves leaves(tree, sampler, {"Total", "Teams", "Volumes"});
	ASSERT_TRUE(sampler.BeginTick());
	leaves.Sample();
	std::vector<std::string> before = paths_of(leaves);
	ASSERT_NE(std::find(before.begin(), before.end(), "/Disks/sda/Read Bytes"), before.end());

	now = 4 * kSecond;
	source->onQuery = [](const char* query) {
		if (strcmp(query, "ListDisks") == 0)
			throw std::bad_alloc();
	};
	ASSERT_TRUE(sampler.BeginTick());
	EXPECT_THROW(leaves.Sample(), std::bad_alloc);
	EXPECT_EQ(paths_of(leaves), before);

	source->onQuery = nullptr;
	now = 5 * kSecond;
	ASSERT_TRUE(sampler.BeginTick());
	leaves.Sample();
	EXPECT_EQ(paths_of(leaves), before);
	for (const vantora::host::BranchLeaf& leaf : leaves.Leaves())
		EXPECT_NE(leaf.owned.provider, nullptr) << leaf.owned.leaf.path;
}

} // namespace
