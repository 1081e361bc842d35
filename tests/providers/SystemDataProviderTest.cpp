// The system-wide providers' sampling against a scripted system.
#include "providers/SystemDataProviders.h"

#include "tests/support/ScriptedSystemSource.h"
#include "tests/support/TestSystemInfo.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>

namespace {

using vantora::test::CScopedScriptedSource;
using vantora::test::CScriptedSystemSource;
using vantora::test::system_info_script;

// A value that no sample here is expected to give. It is a whole number that float holds exactly,
// so comparing it with == is sound.
const float kUntouched = -12345.0f;

class SystemDataProvider : public testing::Test {
protected:
	void SetUp() override { system_info_script() = {}; }
	// Cleared on the way out too, so a failure a test has scripted cannot reach tests that use
	// another fixture.
	void TearDown() override { system_info_script() = {}; }

	// One sample; kUntouched when the provider gave none.
	static float Sample(IDataProvider& provider)
	{
		// Both directions are checked: false must leave the marker in place, and true must have
		// replaced it.
		float value = kUntouched;
		bool given = provider.GetNextValue(value);
		EXPECT_EQ(given, value != kUntouched) << "a false result must leave the value alone";
		return value;
	}

	CScopedScriptedSource fSource;
};

TEST_F(SystemDataProvider, CPUDisplayNames)
{
	// Indexes count from 0 and names from 1, so index 9 is "CPU 10"; -1 names the average.
	const struct {
		int32 cpu;
		const char* name;
	} cases[] = {{0, "CPU 1"}, {3, "CPU 4"}, {9, "CPU 10"}, {-1, "Average CPU Usage"}};
	for (const auto& c : cases)
		EXPECT_STREQ(CCPUDataProvider(c.cpu).DisplayName().String(), c.name) << c.cpu;
}

TEST_F(SystemDataProvider, CPUReportsActivitySinceConstructionThenSinceEachSample)
{
	// The provider follows index 1: 260 - 200 = 60, then 300 - 260 = 40, then 0 as nothing moved.
	// The jump of the other CPU from 100 to 500 must not show.
	fSource->SetCPUs({100, 200});
	CCPUDataProvider cpu(1);
	fSource->SetCPUs({100, 260});
	EXPECT_EQ(Sample(cpu), 60.0f);
	fSource->SetCPUs({500, 300});
	EXPECT_EQ(Sample(cpu), 40.0f);
	EXPECT_EQ(Sample(cpu), 0.0f);
}

TEST_F(SystemDataProvider, AverageDividesTheCombinedDeltaInFloatingPoint)
{
	fSource->SetCPUs({10, 10});
	CCPUDataProvider average(CCPUDataProvider::kAverage);
	// The CPUs gain 2 and 3, and 5 / 2 must give 2.5; whole-number division would give 2.
	fSource->SetCPUs({12, 13});
	EXPECT_EQ(Sample(average), 2.5f);
}

TEST_F(SystemDataProvider, ATotalOfZeroIsAStartingPoint)
{
	// Zero must not be taken for "nothing stored yet": the first samples give 0 instead of
	// refusing. The next ones give 30 for the CPU and (30 + 10) / 2 = 20 for the average.
	fSource->SetCPUs({0, 0});
	CCPUDataProvider cpu(0);
	CCPUDataProvider average(CCPUDataProvider::kAverage);
	EXPECT_EQ(Sample(cpu), 0.0f);
	EXPECT_EQ(Sample(average), 0.0f);
	fSource->SetCPUs({30, 10});
	EXPECT_EQ(Sample(cpu), 30.0f);
	EXPECT_EQ(Sample(average), 20.0f);
}

TEST_F(SystemDataProvider, FailedSnapshotChangesNothing)
{
	fSource->SetCPUs({100});
	CCPUDataProvider cpu(0);
	system_info_script().failWith = B_ERROR;
	fSource->SetCPUs({150});
	EXPECT_EQ(Sample(cpu), kUntouched);
	system_info_script().failWith = B_OK;
	fSource->SetCPUs({170});
	// The gap's activity is not lost: it counts from the last good sample.
	EXPECT_EQ(Sample(cpu), 70.0f);

	// The same through the kernel query failing below CSystemInfo.
	fSource->systemStatus = B_ERROR;
	fSource->SetCPUs({200});
	EXPECT_EQ(Sample(cpu), kUntouched);
	fSource->systemStatus = B_OK;
	// The last good total was 170, so this is 200 - 170.
	EXPECT_EQ(Sample(cpu), 30.0f);
}

TEST_F(SystemDataProvider, CPUBuiltDuringAFailureOnlyStoresOnItsFirstSuccess)
{
	system_info_script().failWith = B_ERROR;
	CCPUDataProvider cpu(0);
	system_info_script().failWith = B_OK;
	fSource->SetCPUs({100});
	// With no starting point there is nothing to subtract from, so this sample stores 100 and
	// gives no value. The next one can then give 130 - 100.
	EXPECT_EQ(Sample(cpu), kUntouched);
	fSource->SetCPUs({130});
	EXPECT_EQ(Sample(cpu), 30.0f);
}

TEST_F(SystemDataProvider, EachSampleTakesItsOwnSnapshot)
{
	fSource->SetCPUs({100});
	CCPUDataProvider cpu(0);
	CMemoryDataProvider memory;
	// A copy taken after both providers exist, so the snapshot a constructor takes is not counted,
	// only one for each of the two samples.
	vantora::test::SystemInfoScript before = system_info_script();
	Sample(cpu);
	Sample(memory);
	EXPECT_EQ(system_info_script().createCalls - before.createCalls, 2);
	EXPECT_EQ(system_info_script().getCalls - before.getCalls, 2);
}

TEST_F(SystemDataProvider, SetCPUNumKeepsTheStartingPoint)
{
	fSource->SetCPUs({100, 1000});
	CCPUDataProvider cpu(0);
	// Only the index changes. The stored 100 came from index 0, so the first sample of index 1 is
	// 1000 - 100 = 900.
	cpu.SetCPUNum(1);
	EXPECT_EQ(cpu.CPUNum(), 1);
	// Measured from CPU 1's stored total, not from a fresh baseline.
	EXPECT_EQ(Sample(cpu), 900.0f);
}

TEST_F(SystemDataProvider, CloneMeasuresFromItsOwnConstruction)
{
	fSource->SetCPUs({100});
	CCPUDataProvider cpu(0);
	fSource->SetCPUs({200});
	// The clone starts at 200 and the original keeps 100, so at 250 they give 50 and 150.
	std::unique_ptr<IDataProvider> clone(cpu.Clone());
	fSource->SetCPUs({250});
	EXPECT_EQ(Sample(*clone), 50.0f);
	EXPECT_EQ(Sample(cpu), 150.0f);
}

TEST_F(SystemDataProvider, CPUTotalBelowTheStoredOneReportsZeroAndMovesOn)
{
	fSource->SetCPUs({1000, 1000});
	CCPUDataProvider cpu(0);
	CCPUDataProvider average(CCPUDataProvider::kAverage);
	// The combined total falls from 2000 to 1400, so the average gives 0 just as the single CPU
	// does, and both store the lower total. Next come 450 - 400 = 50, and (1460 - 1400) / 2 = 30.
	fSource->SetCPUs({400, 1000});
	EXPECT_EQ(Sample(cpu), 0.0f);
	EXPECT_EQ(Sample(average), 0.0f);
	fSource->SetCPUs({450, 1010});
	EXPECT_EQ(Sample(cpu), 50.0f);
	EXPECT_EQ(Sample(average), 30.0f);
}

TEST_F(SystemDataProvider, IndexOrRecordNamingNoCPUNeverYields)
{
	const struct {
		const char* what;
		long cpu;
		std::function<void(system_info&)> script;
	} cases[] = {
		{"index past the count", 2, nullptr},
		{"index far past the table", 5000, nullptr},
		{"negative index", -2, nullptr},
		{"lowest index", INT32_MIN, nullptr},
		{"index beyond 32 bits", 0x100000000L, nullptr},
		{"no CPUs, one index", 0, [](system_info& s) { s.cpu_count = 0; }},
		{"no CPUs, average", -1, [](system_info& s) { s.cpu_count = 0; }},
		{"negative count", -1, [](system_info& s) { s.cpu_count = -4; }},
		{"negative active time", -1, [](system_info& s) { s.cpu_infos[1].active_time = -5; }},
		{"sum that overflows", -1,
			[](system_info& s) {
				// Each half is 2^62, so the sum is 2^63, one more than a signed 64-bit value can
				// hold.
				s.cpu_infos[0].active_time = s.cpu_infos[1].active_time = INT64_MAX / 2 + 1;
			}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		fSource->SetCPUs({100, 200});
		if (c.script)
			c.script(fSource->System());
		// Built on index 0 and moved afterwards, so where that CPU exists a starting point is
		// stored, and a refusal has to come from the index or the record.
		CCPUDataProvider cpu(0);
		cpu.SetCPUNum(c.cpu);
		// Writes the active times anew, which is why the script has to run a second time.
		fSource->SetCPUs({150, 300});
		if (c.script)
			c.script(fSource->System());
		EXPECT_EQ(Sample(cpu), kUntouched);
		// A refused sample must not store anything either: if the first had, this one would find a
		// starting point and give a value.
		EXPECT_EQ(Sample(cpu), kUntouched);
	}
}

TEST_F(SystemDataProvider, ConstructorWithAnIndexNamingNoCPUStoresNoStartingPoint)
{
	fSource->SetCPUs({100, 200});
	// With two CPUs, index 7 gives the constructor nothing to store. After the move to index 0 the
	// first sample stores 100, and the second gives 120 - 100 = 20.
	CCPUDataProvider cpu(7);
	cpu.SetCPUNum(0);
	EXPECT_EQ(Sample(cpu), kUntouched);
	fSource->SetCPUs({120, 200});
	EXPECT_EQ(Sample(cpu), 20.0f);
}

TEST_F(SystemDataProvider, CountBeyondTheTableIsReadOnlyAsFarAsTheTableGoes)
{
	fSource->SetCPUs(std::vector<bigtime_t>(B_MAX_CPU_COUNT, 10));
	fSource->System().cpu_count = B_MAX_CPU_COUNT + 100;
	CCPUDataProvider average(CCPUDataProvider::kAverage);
	CCPUDataProvider last(B_MAX_CPU_COUNT - 1);
	CCPUDataProvider past(B_MAX_CPU_COUNT);
	// One CPU gains B_MAX_CPU_COUNT, so the average is exactly 1 only when divided by the table's
	// size; the claimed count, larger by 100, would give less. Index B_MAX_CPU_COUNT is below the
	// claimed count but outside the table, so it gives nothing.
	fSource->System().cpu_infos[B_MAX_CPU_COUNT - 1].active_time = 10 + B_MAX_CPU_COUNT;
	EXPECT_EQ(Sample(average), 1.0f);
	EXPECT_EQ(Sample(last), static_cast<float>(B_MAX_CPU_COUNT));
	EXPECT_EQ(Sample(past), kUntouched);
}

TEST_F(SystemDataProvider, SetCPUNumBeyond32BitsNamesNoCPU)
{
	CCPUDataProvider cpu(0);
	// The low 32 bits of this value are 0, so plain truncation would quietly select the first CPU.
	cpu.SetCPUNum(0x100000000L);
	EXPECT_EQ(cpu.CPUNum(), CCPUDataProvider::kNoCPU);
	cpu.SetCPUNum(-1);
	EXPECT_EQ(cpu.CPUNum(), -1);
}

TEST_F(SystemDataProvider, CountersReportTheirFieldOfEachSnapshot)
{
	fSource->System().used_pages = 1234;
	fSource->System().used_threads = 77;
	// The ids have gaps, so the expected 3 is the number of teams and not derived from an id.
	for (team_id team : {1, 20, 300})
		fSource->AddTeam(team);

	const struct {
		std::function<IDataProvider*()> make;
		float value;
		std::function<void(CScriptedSystemSource&)> grow; // its field by one
	} cases[] = {
		{[] { return new CMemoryDataProvider; }, 1234.0f,
			[](CScriptedSystemSource& s) { s.System().used_pages++; }},
		{[] { return new CThreadCountDataProvider; }, 77.0f,
			[](CScriptedSystemSource& s) { s.System().used_threads++; }},
		{[] { return new CTeamCountDataProvider; }, 3.0f,
			[](CScriptedSystemSource& s) { s.AddTeam(4000); }},
	};
	for (const auto& c : cases) {
		std::unique_ptr<IDataProvider> provider(c.make());
		SCOPED_TRACE(provider->DisplayName().String());
		EXPECT_EQ(Sample(*provider), c.value);

		system_info_script().failWith = B_ERROR;
		// The provider has just given a good value, so a failure must not be covered by repeating
		// it.
		EXPECT_EQ(Sample(*provider), kUntouched);
		system_info_script().failWith = B_OK;

		// Nothing is cached: a changed system shows at once.
		c.grow(*fSource);
		EXPECT_EQ(Sample(*provider), c.value + 1.0f);
	}
}

TEST_F(SystemDataProvider, CPUEqualityLooksAtTheIndexAlone)
{
	fSource->SetCPUs({100});
	CCPUDataProvider early(0);
	fSource->SetCPUs({900});
	CCPUDataProvider late(0);
	// By now the two differ in starting point and in having been sampled, yet they must stay equal
	// while they share index 0.
	Sample(late);
	CCPUDataProvider average(CCPUDataProvider::kAverage);
	EXPECT_TRUE(early.Equal(&late));
	EXPECT_FALSE(early.Equal(&average));
	early.SetCPUNum(-1);
	EXPECT_TRUE(early.Equal(&average));
}

TEST_F(SystemDataProvider, RestoredCPUProviderTakesANewBaseline)
{
	fSource->SetCPUs({100, 100});
	BMessage archive;
	ASSERT_EQ(CCPUDataProvider(1).Archive(&archive), B_OK);
	// Raised between archiving and restoring: starting anew gives 350 - 300 = 50, whereas a total
	// carried over from the archived provider would give 250.
	fSource->SetCPUs({100, 300});
	std::unique_ptr<BArchivable> restored(CCPUDataProvider::Instantiate(&archive));
	auto* cpu = dynamic_cast<CCPUDataProvider*>(restored.get());
	ASSERT_NE(cpu, nullptr);
	EXPECT_EQ(cpu->CPUNum(), 1);
	fSource->SetCPUs({100, 350});
	EXPECT_EQ(Sample(*cpu), 50.0f);
}

TEST_F(SystemDataProvider, CPUArchiveWithoutAUsableIndexIsNoAverage)
{
	fSource->SetCPUs({100, 100});
	BMessage missing;
	// The class name is right in both messages, so a refusal can only come from the index, absent
	// in one and a string in the other.
	missing.AddString("class", "CCPUDataProvider");
	BMessage wrongType(missing);
	wrongType.AddString(DATA_PROVIDER_ARCHIVE_CPU_NUM, "0");

	for (BMessage* archive : {&missing, &wrongType}) {
		EXPECT_EQ(CCPUDataProvider::Instantiate(archive), nullptr);
		// Built directly, it names no CPU instead of passing for the average.
		CCPUDataProvider cpu(archive);
		EXPECT_EQ(cpu.CPUNum(), CCPUDataProvider::kNoCPU);
		// Both totals rise by 100, so a provider that had fallen back to the first CPU or to the
		// average would have something to report.
		fSource->SetCPUs({200, 200});
		EXPECT_EQ(Sample(cpu), kUntouched);
		CCPUDataProvider average(CCPUDataProvider::kAverage);
		EXPECT_FALSE(cpu.Equal(&average));
	}
}

} // namespace
