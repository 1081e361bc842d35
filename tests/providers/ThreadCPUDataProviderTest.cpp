/*
 * Checks the provider that reports one thread's CPU use, fed from a scripted source holding thread
 * 812 in team 4. The first good sample stores the thread's total time and returns false; later
 * ones return the growth divided by the CPU count. Failed samples must leave both the stored total
 * and the caller's value unchanged. Cloning, display name and equality are covered as well.
 */
#include "providers/ThreadCPUDataProvider.h"
#include "providers/TeamDataProviders.h"

#include "tests/support/ScriptedSystemSource.h"
#include "tests/support/TestSystemInfo.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using vantora::test::CScopedScriptedSource;
using vantora::test::system_info_script;

const float kUntouched = -42.0f;

class ThreadCPU : public testing::Test {
protected:
	void SetUp() override
	{
		system_info_script() = {};
		fSource->SetCPUs({0, 0});
		fSource->AddThread(4, 812, "worker", 100, 0);
	}

	// Sets absolute totals on the threads currently listed in team 4. After RemoveThread(812) the
	// list is empty and a call changes nothing.
	void SetTime(bigtime_t user, bigtime_t kernel)
	{
		for (thread_info& thread : fSource->Team(4)->threads) {
			thread.user_time = user;
			thread.kernel_time = kernel;
		}
	}

	CScopedScriptedSource fSource;
};

TEST_F(ThreadCPU, ReportsTheGrowthPerCPUFromTheSecondSampleOn)
{
	struct Case {
		bigtime_t delta;
		int32 cpus;
		float expected;
	} cases[] = {
		{7, 2, 3}, // integer division
		{1, 2, 0},
		{0, 1, 0},
		{-7, 2, 0}, // a newer thread took the id: no negative time
		{30000, 3, 10000},
	};
	for (const Case& c : cases) {
		fSource->System().cpu_count = c.cpus;
		SetTime(100, 0);
		CThreadCPUDataProvider provider(812);
		float value = kUntouched;
		EXPECT_FALSE(provider.GetNextValue(value));
		EXPECT_EQ(value, kUntouched);
		// User time drops from 100 to 60 while kernel time rises, so only the sum gives the right
		// growth: for a delta of 7, 60 + 47 = 107, and 7 / 2 is 3.
		SetTime(60, 40 + c.delta);
		ASSERT_TRUE(provider.GetNextValue(value)) << c.delta;
		EXPECT_EQ(value, c.expected) << c.delta;
	}
}

// From 100 down to 20 reports 0 and stores 20, so the step to 30 gives 10 / 2 = 5.
TEST_F(ThreadCPU, ATotalThatFellBackBecomesTheNewStartingPoint)
{
	CThreadCPUDataProvider provider(812);
	float value;
	provider.GetNextValue(value);
	SetTime(20, 0);
	ASSERT_TRUE(provider.GetNextValue(value));
	EXPECT_EQ(value, 0);
	SetTime(30, 0);
	ASSERT_TRUE(provider.GetNextValue(value));
	EXPECT_EQ(value, 5);
}

// A stored total of 0 is a real starting point and must not be taken for "no sample yet".
TEST_F(ThreadCPU, AThreadThatNeverRanYieldsFromItsSecondSample)
{
	SetTime(0, 0);
	CThreadCPUDataProvider provider(812);
	float value = kUntouched;
	EXPECT_FALSE(provider.GetNextValue(value));
	ASSERT_TRUE(provider.GetNextValue(value));
	EXPECT_EQ(value, 0);
	SetTime(10, 0);
	ASSERT_TRUE(provider.GetNextValue(value));
	EXPECT_EQ(value, 5);
}

// The start stays at 100 through a missing thread, a failed snapshot and a CPU count of zero, so
// 120 gives 20 / 2 = 10. Storing 110 along the way would give 5. The team provider differs: it
// forgets its start when the snapshot fails.
TEST_F(ThreadCPU, FailedSamplesChangeNothingSoTheNextCoversTheGap)
{
	CThreadCPUDataProvider provider(812);
	float value = kUntouched;
	provider.GetNextValue(value);

	fSource->RemoveThread(812);
	EXPECT_FALSE(provider.GetNextValue(value));
	fSource->AddThread(4, 812, "worker", 110, 0);
	system_info_script().failWith = B_ERROR;
	EXPECT_FALSE(provider.GetNextValue(value));
	system_info_script().failWith = B_OK;
	fSource->System().cpu_count = 0;
	EXPECT_FALSE(provider.GetNextValue(value));
	EXPECT_EQ(value, kUntouched);

	fSource->System().cpu_count = 2;
	SetTime(120, 0);
	ASSERT_TRUE(provider.GetNextValue(value));
	EXPECT_EQ(value, 10);
}

TEST_F(ThreadCPU, BogusTimesGiveNothing)
{
	CThreadCPUDataProvider provider(812);
	float value = kUntouched;
	provider.GetNextValue(value);
	// Adding 1 to INT64_MAX overflows a signed 64-bit sum, so this pair must be refused and not
	// reported as a wrapped total.
	SetTime(INT64_MAX, 1);
	EXPECT_FALSE(provider.GetNextValue(value));
	SetTime(-5, 0);
	EXPECT_FALSE(provider.GetNextValue(value));
	EXPECT_EQ(value, kUntouched);
}

// Had the clone copied the start of 100, it would report 50 here. The source keeps its own start
// and still gives a value.
TEST_F(ThreadCPU, ACloneStartsAfresh)
{
	CThreadCPUDataProvider provider(812);
	float value = kUntouched;
	provider.GetNextValue(value);
	SetTime(200, 0);
	std::unique_ptr<IDataProvider> clone(provider.Clone());
	EXPECT_FALSE(clone->GetNextValue(value));
	EXPECT_EQ(value, kUntouched);
	EXPECT_TRUE(provider.GetNextValue(value));
}

TEST_F(ThreadCPU, DisplayNameNamesTheThreadWhileItLives)
{
	CThreadCPUDataProvider provider(812);
	EXPECT_STREQ(provider.DisplayName().String(), "CPU Usage of worker");
	// With the thread gone its name is empty, so only the prefix is left.
	fSource->RemoveThread(812);
	EXPECT_STREQ(provider.DisplayName().String(), "CPU Usage of ");
}

TEST_F(ThreadCPU, EqualByThreadAloneNotByStoredTime)
{
	CThreadCPUDataProvider sampled(812);
	float value;
	sampled.GetNextValue(value);
	CThreadCPUDataProvider fresh(812);
	// Thread 813 is not in the source; comparing needs only the ids, not a living thread.
	CThreadCPUDataProvider other(813);
	// Uses the same number as a team id, so the class must make the difference.
	CTeamCPUDataProvider team(812);
	EXPECT_TRUE(sampled.Equal(&fresh));
	EXPECT_TRUE(fresh.Equal(&sampled));
	EXPECT_FALSE(sampled.Equal(&other));
	EXPECT_FALSE(sampled.Equal(&team));
	EXPECT_FALSE(sampled.Equal(nullptr));
}

} // namespace
