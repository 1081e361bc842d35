/*
 * Checks the per-team data providers against a scripted system source instead of the live system.
 * The fixture registers team 7, and the tests rewrite its records between GetNextValue calls to
 * see what a provider reports or refuses. A CPU provider carries state from call to call: its
 * first sample only stores the team's total, and later ones give the growth since then divided by
 * the CPU count. The memory and count providers answer from a single call. Equality is tested
 * apart from the fixture, as it needs no system records.
 */
#include "providers/TeamDataProviders.h"
#include "providers/ThreadCPUDataProvider.h"

#include "tests/support/ScriptedSystemSource.h"
#include "tests/support/TestSystemInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using vantora::test::CScopedScriptedSource;
using vantora::test::system_info_script;

// The results expected in these tests are zero or more, so a value still at -42 after a failed
// call proves that the provider left its output alone.
const float kUntouched = -42.0f;

class TeamProviders : public testing::Test {
protected:
	void SetUp() override
	{
		// The script lives outside the fixture, so a failWith set by an earlier test would
		// otherwise carry over into this one.
		system_info_script() = {};
		// Two CPUs are the default here: tests that do not set cpu_count expect half of the
		// growth, for example 10 µs giving 5.
		fSource->SetCPUs({0, 0});
		fSource->AddTeam(7, "/bin/seven");
	}

	// Takes running totals, not increments, and replaces the whole record. Team 7 must exist,
	// since the result of Team(7) is dereferenced.
	void SetUsage(bigtime_t user, bigtime_t kernel) { fSource->Team(7)->usage = {user, kernel}; }

	CScopedScriptedSource fSource;
};

TEST_F(TeamProviders, CPUReportsTheUsageRecordsGrowthPerCPU)
{
	struct Case {
		bigtime_t previous;
		bigtime_t next;
		int32 cpus;
		float expected;
	} cases[] = {
		{100, 107, 2, 3}, // integer division
		{100, 101, 2, 0},
		{100, 100, 1, 0},
		{0, 0, 1, 0}, // a team that has used no CPU time yet
		{0, 20, 2, 10},
		{107, 100, 2, 0}, // a newer team took the id: no negative time
		{1000, 9000, 4, 2000},
	};
	for (const Case& c : cases) {
		fSource->System().cpu_count = c.cpus;
		// A new provider for each case, so that the total stored by the previous case cannot serve
		// as this one's starting point.
		CTeamCPUDataProvider provider(7);
		SetUsage(c.previous, 0);
		float value = kUntouched;
		EXPECT_FALSE(provider.GetNextValue(value));
		EXPECT_EQ(value, kUntouched);
		// Splits the total over both fields, so the result is right only if user and kernel time
		// are added: 107 becomes 53 + 54, and (107 - 100) / 2 gives 3.
		SetUsage(c.next / 2, c.next - c.next / 2);
		ASSERT_TRUE(provider.GetNextValue(value)) << c.previous << " -> " << c.next;
		EXPECT_EQ(value, c.expected) << c.previous << " -> " << c.next;
	}
}

// The fall from 500 to 100 reports 0 and makes 100 the new start, so 110 then gives 10 / 2 = 5.
// Had the start stayed at 500, the last sample would be 0 as well.
TEST_F(TeamProviders, CPUMovesItsStartingPointWhenTheTotalFallsBack)
{
	CTeamCPUDataProvider provider(7);
	float value;
	SetUsage(500, 0);
	provider.GetNextValue(value);
	SetUsage(100, 0);
	ASSERT_TRUE(provider.GetNextValue(value));
	EXPECT_EQ(value, 0);
	SetUsage(110, 0);
	ASSERT_TRUE(provider.GetNextValue(value));
	EXPECT_EQ(value, 5);
}

TEST_F(TeamProviders, CPUCountsThreadsThatEndedBetweenSamples)
{
	fSource->AddThread(7, 70, "main", 50, 50);
	fSource->AddThread(7, 71, "short-lived", 0, 0);
	CTeamCPUDataProvider provider(7);
	SetUsage(50, 50);
	float value;
	provider.GetNextValue(value);
	// The short-lived thread worked 400 µs and ended; the team's record
	// keeps that time.
	fSource->RemoveThread(71);
	// The total goes from 100 to 500, and 400 / 2 CPUs is 200. Summing the threads still listed
	// would miss this growth.
	SetUsage(250, 250);
	ASSERT_TRUE(provider.GetNextValue(value));
	EXPECT_EQ(value, 200);
}

TEST_F(TeamProviders, CPUReadsOneUsageRecordPerSample)
{
	// Ten threads are listed so that a provider walking over them would show up in the call
	// counts.
	for (thread_id thread = 70; thread < 80; thread++)
		fSource->AddThread(7, thread, "worker", 10, 10);
	SetUsage(100, 100);
	CTeamCPUDataProvider provider(7);
	float value;
	provider.GetNextValue(value);
	// Cleared after the first sample, so the counts below cover the second one alone.
	fSource->calls.clear();
	provider.GetNextValue(value);
	EXPECT_EQ(fSource->calls["GetTeamUsage"], 1);
	EXPECT_EQ(fSource->calls["ListThreads"] + fSource->calls["GetThreadInfo"], 0);
}

// A missing team fails the sample but leaves the stored 100 in place. When id 7 is back with 110,
// the growth is counted from there: 10 / 2 = 5.
TEST_F(TeamProviders, CPUOfAnEndedTeamKeepsItsTotal)
{
	CTeamCPUDataProvider provider(7);
	SetUsage(100, 0);
	float value = kUntouched;
	provider.GetNextValue(value);
	fSource->RemoveTeam(7);
	EXPECT_FALSE(provider.GetNextValue(value));
	EXPECT_EQ(value, kUntouched);
	fSource->AddTeam(7).usage = {110, 0};
	ASSERT_TRUE(provider.GetNextValue(value));
	EXPECT_EQ(value, 5);
}

TEST_F(TeamProviders, CPUWithoutAUsableSnapshotGivesNothing)
{
	CTeamCPUDataProvider provider(7);
	SetUsage(100, 0);
	float value = kUntouched;
	provider.GetNextValue(value);

	// A failed snapshot forgets the starting point.
	system_info_script().failWith = B_ERROR;
	EXPECT_FALSE(provider.GetNextValue(value));
	system_info_script().failWith = B_OK;
	// With the start at 100 forgotten, this sample only stores 120 and returns false; the one at
	// 140 has something to compare with again.
	SetUsage(120, 0);
	EXPECT_FALSE(provider.GetNextValue(value));
	SetUsage(140, 0);
	EXPECT_TRUE(provider.GetNextValue(value));

	// The successful sample above wrote to value, so the sentinel has to be set again before the
	// next check.
	value = kUntouched;
	// The growth is divided by this count, so zero must end in a refused sample and not in a
	// division.
	fSource->System().cpu_count = 0;
	EXPECT_FALSE(provider.GetNextValue(value));
	EXPECT_EQ(value, kUntouched);
}

// The source provider holds a start of 100 while usage is already 200. A copy that took the start
// along would report 50 at once instead of returning false.
TEST_F(TeamProviders, CPUCloneAndRestoredProviderStartAfresh)
{
	CTeamCPUDataProvider provider(7);
	SetUsage(100, 0);
	float value = kUntouched;
	provider.GetNextValue(value);
	SetUsage(200, 0);
	std::unique_ptr<IDataProvider> clone(provider.Clone());
	EXPECT_FALSE(clone->GetNextValue(value));

	BMessage archive;
	ASSERT_EQ(provider.Archive(&archive), B_OK);
	std::unique_ptr<BArchivable> restored(CTeamCPUDataProvider::Instantiate(&archive));
	ASSERT_NE(restored, nullptr);
	// Instantiate hands back a BArchivable, so sampling needs a cast to the provider interface.
	EXPECT_FALSE(dynamic_cast<IDataProvider*>(restored.get())->GetNextValue(value));
	EXPECT_EQ(value, kUntouched);
}

TEST_F(TeamProviders, MemoryIsTheResidentRecordInKilobytesPast4GiB)
{
	// In kilobytes this is 4194304 + 3 + 0.5, which a float still holds exactly. A byte count cut
	// to 32 bits would come out as 3.5.
	fSource->Team(7)->residentBytes = (uint64(1) << 32) + 3 * 1024 + 512;
	// Areas that may not be read do not hide the record.
	fSource->AddArea(7, 4096);
	fSource->Team(7)->areasStatus = B_PERMISSION_DENIED;
	float value = kUntouched;
	ASSERT_TRUE(CTeamMemoryDataProvider(7).GetNextValue(value));
	EXPECT_EQ(value, 4194307.5f);
	EXPECT_EQ(fSource->calls["ListAreas"], 0);
}

TEST_F(TeamProviders, MemoryOfATeamGoneOrUnreadableGivesNothing)
{
	fSource->Team(7)->memoryStatus = B_PERMISSION_DENIED;
	float value = kUntouched;
	EXPECT_FALSE(CTeamMemoryDataProvider(7).GetNextValue(value));
	// Team 99 was never added, which covers the missing team beside the unreadable one.
	EXPECT_FALSE(CTeamMemoryDataProvider(99).GetNextValue(value));
	EXPECT_EQ(value, kUntouched);
}

TEST_F(TeamProviders, CountsComeFromTheTeamRecord)
{
	for (thread_id thread : {70, 71, 72})
		fSource->AddThread(7, thread, "t");
	fSource->AddArea(7, 4096);
	fSource->AddArea(7, 4096);
	for (const char* path : {"/bin/seven", "/lib/a.so", "/lib/b.so", "/lib/c.so"})
		fSource->AddImage(7, B_LIBRARY_IMAGE, path);

	struct Case {
		const char* what;
		std::function<IDataProvider*(team_id)> make;
		float expected;
	} cases[] = {
		{"threads", [](team_id t) { return new CTeamThreadCountDataProvider(t); }, 3},
		{"areas", [](team_id t) { return new CTeamAreaCountDataProvider(t); }, 2},
		{"images", [](team_id t) { return new CTeamImageCountDataProvider(t); }, 4},
	};
	for (const Case& c : cases) {
		std::unique_ptr<IDataProvider> provider(c.make(7));
		float value = kUntouched;
		ASSERT_TRUE(provider->GetNextValue(value)) << c.what;
		EXPECT_EQ(value, c.expected) << c.what;

		// The same factory with an unknown id: a missing team must give no sample, not a count of
		// 0.
		std::unique_ptr<IDataProvider> missing(c.make(99));
		value = kUntouched;
		EXPECT_FALSE(missing->GetNextValue(value)) << c.what;
		EXPECT_EQ(value, kUntouched) << c.what;
	}

	// Maps that may not be read leave the area and image counts unknown.
	fSource->Team(7)->info.area_count = -1;
	// A count of -1 means unknown here and must not reach the caller as a value.
	fSource->Team(7)->info.image_count = -1;
	float value = kUntouched;
	EXPECT_FALSE(CTeamAreaCountDataProvider(7).GetNextValue(value));
	EXPECT_FALSE(CTeamImageCountDataProvider(7).GetNextValue(value));
	EXPECT_EQ(value, kUntouched);
	// The thread count needs none of the record's mappings.
	fSource->calls.clear();
	EXPECT_TRUE(CTeamThreadCountDataProvider(7).GetNextValue(value));
	EXPECT_EQ(fSource->calls["GetTeamInfo"], 0);
}

TEST_F(TeamProviders, DisplayNamesFollowTheTeamsName)
{
	// The leaf of the app image path, "Seven", takes precedence over the team's argument string
	// "/bin/seven".
	fSource->AddImage(7, B_APP_IMAGE, "/boot/apps/Seven");
	struct Case {
		std::function<IDataProvider*(team_id)> make;
		const char* prefix;
	} cases[] = {
		{[](team_id t) { return new CTeamCPUDataProvider(t); }, "CPU Usage of "},
		{[](team_id t) { return new CTeamMemoryDataProvider(t); }, "Mem Usage of "},
		{[](team_id t) { return new CTeamThreadCountDataProvider(t); }, "Thread count of "},
		{[](team_id t) { return new CTeamAreaCountDataProvider(t); }, "Area count of "},
		{[](team_id t) { return new CTeamImageCountDataProvider(t); }, "Image count of "},
	};
	for (const Case& c : cases) {
		std::unique_ptr<IDataProvider> live(c.make(7));
		// Id 57 is not in the source, so the name falls back to the id.
		std::unique_ptr<IDataProvider> ended(c.make(57));
		EXPECT_EQ(std::string(live->DisplayName().String()), std::string(c.prefix) + "Seven");
		EXPECT_EQ(std::string(ended->DisplayName().String()), std::string(c.prefix) + "Team #57");
	}
}

TEST(TeamProviderEquality, SameClassAndSameTeamOnly)
{
	CTeamCPUDataProvider cpu7(7);
	CTeamCPUDataProvider otherCpu7(7);
	CTeamCPUDataProvider cpu8(8);
	CTeamMemoryDataProvider memory7(7);
	CTeamThreadCountDataProvider threads7(7);
	CTeamAreaCountDataProvider areas7(7);
	CTeamImageCountDataProvider images7(7);
	// Carries the same number as the team providers, but as a thread id, so only the class can
	// tell them apart.
	CThreadCPUDataProvider thread7(7);

	EXPECT_TRUE(cpu7.Equal(&otherCpu7));
	EXPECT_FALSE(cpu7.Equal(&cpu8));
	EXPECT_TRUE(memory7.Equal(std::unique_ptr<IDataProvider>(memory7.Clone()).get()));

	IDataProvider* family[] = {&cpu7, &memory7, &threads7, &areas7, &images7};
	for (IDataProvider* a : family) {
		EXPECT_FALSE(a->Equal(nullptr));
		EXPECT_FALSE(a->Equal(&thread7));
		EXPECT_FALSE(thread7.Equal(a));
		// Compares all 25 ordered pairs. The five share team 7, so a provider may equal only
		// itself.
		for (IDataProvider* b : family)
			EXPECT_EQ(a->Equal(b), a == b);
	}
}

} // namespace
