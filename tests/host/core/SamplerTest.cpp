// The host's sampling: readings from a provider's raw figures, the interval
// a CPU time covers, and the snapshot a tick shares.
#include "host/core/Sampler.h"
#include "host/core/Reading.h"
#include "host/core/SharedSnapshot.h"

#include "tests/support/ScriptedSystemSource.h"
#include "tests/support/TestSystemInfo.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using vantora::host::CSampler;
using vantora::host::make_reading;
using vantora::host::Reading;
using vantora::host::WatchedLeaf;

const uint32 kTime = DATA_PROVIDER_FLAG_TIME | DATA_PROVIDER_FLAG_PERCENT;
const uint32 kFraction = DATA_PROVIDER_FLAG_ABSOLUTE | DATA_PROVIDER_FLAG_PERCENT;
const uint32 kLevel = DATA_PROVIDER_FLAG_ABSOLUTE;

TEST(MakeReading, TurnsFlagsAndUnitsIntoPercentagesAndBytes)
{
	struct Case {
		const char* what;
		float raw;
		uint32 flags;
		uint32 unit;
		bigtime_t interval;
		int32 pageSize;
		std::optional<double> percent;
		std::optional<double> bytes;
	};
	const Case cases[] = {
		{"CPU time over a second", 250000, kTime, DATA_PROVIDER_UNIT_NONE, 1000000, 4096, 25.0, {}},
		{"CPU time over half a second", 250000, kTime, DATA_PROVIDER_UNIT_NONE, 500000, 4096, 50.0,
			{}},
		{"a tick's rounding past 100 %", 1030000, kTime, DATA_PROVIDER_UNIT_NONE, 1000000, 4096,
			100.0, {}},
		{"CPU time with no known interval", 250000, kTime, DATA_PROVIDER_UNIT_NONE, 0, 4096, {},
			{}},
		{"a used fraction", 0.75f, kFraction, DATA_PROVIDER_UNIT_NONE, 0, 4096, 75.0, {}},
		{"a count", 12, kLevel, DATA_PROVIDER_UNIT_NONE, 0, 4096, {}, {}},
		{"kilobytes", 3, kLevel, DATA_PROVIDER_UNIT_KB, 0, 4096, {}, 3072.0},
		{"megabytes", 1.5f, kLevel, DATA_PROVIDER_UNIT_MB, 0, 4096, {}, 1572864.0},
		{"pages", 10, kLevel, DATA_PROVIDER_UNIT_PAGES, 0, 16384, {}, 163840.0},
		{"pages of an unknown size", 10, kLevel, DATA_PROVIDER_UNIT_PAGES, 0, 0, {}, {}},
	};
	for (const Case& c : cases) {
		Reading reading = make_reading(c.raw, c.flags, c.unit, c.interval, c.pageSize);
		ASSERT_TRUE(reading.value) << c.what;
		EXPECT_DOUBLE_EQ(*reading.value, c.raw) << c.what;
		ASSERT_EQ(reading.percent.has_value(), c.percent.has_value()) << c.what;
		if (c.percent) {
			EXPECT_NEAR(*reading.percent, *c.percent, 1e-9) << c.what;
		}
		ASSERT_EQ(reading.bytes.has_value(), c.bytes.has_value()) << c.what;
		if (c.bytes) {
			EXPECT_DOUBLE_EQ(*reading.bytes, *c.bytes) << c.what;
		}
	}

	Reading none = make_reading(std::nullopt, kTime, DATA_PROVIDER_UNIT_PAGES, 1000000, 4096);
	EXPECT_FALSE(none.value || none.percent || none.bytes);
}

// Answers from a script: a value, or nothing for std::nullopt.
class CScriptedProvider : public IDataProvider {
public:
	CScriptedProvider(uint32 flags, uint32 unit, std::vector<std::optional<float>> answers) :
		fFlags(flags),
		fUnit(unit),
		fAnswers(std::move(answers))
	{
	}

	bool GetNextValue(float& value) override
	{
		std::optional<float> answer = fNext < fAnswers.size() ? fAnswers[fNext] : std::nullopt;
		fNext++;
		if (answer)
			value = *answer;
		return answer.has_value();
	}
	uint32 Flags() override { return fFlags; }
	uint32 Unit() override { return fUnit; }
	BString DisplayName() override { return BString("scripted"); }
	IDataProvider* Clone() override { return nullptr; }
	bool Equal(IDataProvider*) override { return false; }

private:
	uint32 fFlags;
	uint32 fUnit;
	std::vector<std::optional<float>> fAnswers;
	size_t fNext = 0;
};

class SamplerTest : public testing::Test {
protected:
	void SetUp() override { vantora::test::system_info_script() = {}; }
	void TearDown() override { vantora::test::system_info_script() = {}; }

	// One tick at `when` microseconds, the system readable or not.
	Reading TickAt(bigtime_t when, WatchedLeaf& leaf, bool systemReadable = true)
	{
		fNow = when;
		vantora::test::system_info_script().failWith = systemReadable ? B_OK : B_IO_ERROR;
		fSampler.BeginTick();
		return fSampler.Sample(leaf);
	}

	vantora::test::CScopedScriptedSource fSource;
	bigtime_t fNow = 0;
	CSampler fSampler{[this] { return fNow; }};
};

TEST_F(SamplerTest, CPUTimeCoversTheIntervalSinceTheProvidersStartingPoint)
{
	// A team's CPU provider: nothing at first (its starting point), then
	// the time since.
	CScriptedProvider provider(kTime, DATA_PROVIDER_UNIT_NONE, {std::nullopt, 250000.f, 100000.f});
	WatchedLeaf leaf = vantora::host::watched_leaf("/Teams/7/CPU Usage", &provider);
	EXPECT_FALSE(TickAt(1000000, leaf).value);
	Reading second = TickAt(2000000, leaf);
	ASSERT_TRUE(second.percent);
	EXPECT_DOUBLE_EQ(*second.percent, 25.0);
	EXPECT_DOUBLE_EQ(second.intervalSeconds, 1.0);
	Reading third = TickAt(2500000, leaf);
	ASSERT_TRUE(third.percent);
	EXPECT_DOUBLE_EQ(*third.percent, 20.0);
}

TEST_F(SamplerTest, AFirstValueOfUnknownStartGivesNoPercentage)
{
	// The system-wide CPU provider took its starting point when it was made.
	CScriptedProvider provider(kTime, DATA_PROVIDER_UNIT_NONE, {300000.f});
	WatchedLeaf leaf = vantora::host::watched_leaf("/Total/CPU Usage/Average", &provider);
	Reading first = TickAt(1000000, leaf);
	ASSERT_TRUE(first.value);
	EXPECT_FALSE(first.percent);
}

TEST_F(SamplerTest, SilenceMovesTheStartingPointOnlyWhileTheSystemIsReadable)
{
	// Silence with the system readable: the provider took a new starting
	// point. Without: it kept the old one, and the next value covers both
	// intervals.
	for (bool readable : {true, false}) {
		CScriptedProvider provider(kTime, DATA_PROVIDER_UNIT_NONE, {100.f, std::nullopt, 400000.f});
		WatchedLeaf leaf = vantora::host::watched_leaf("/Total/CPU Usage/CPU 1", &provider);
		TickAt(0, leaf);
		TickAt(1000000, leaf, readable);
		Reading last = TickAt(2000000, leaf);
		ASSERT_TRUE(last.percent);
		EXPECT_DOUBLE_EQ(*last.percent, readable ? 40.0 : 20.0) << "readable " << readable;
	}
}

TEST_F(SamplerTest, PagesBecomeBytesByTheTicksPageSize)
{
	fSource->System().page_size = 16384;
	CScriptedProvider provider(kLevel, DATA_PROVIDER_UNIT_PAGES, {10.f, 10.f});
	WatchedLeaf leaf = vantora::host::watched_leaf("/Total/Memory Usage", &provider);
	EXPECT_DOUBLE_EQ(TickAt(0, leaf).bytes.value_or(0), 163840.0);
	// Without a snapshot the page size is unknown: the value stays, the
	// bytes go.
	Reading unreadable = TickAt(1, leaf, false);
	EXPECT_TRUE(unreadable.value);
	EXPECT_FALSE(unreadable.bytes);
}

// A watch takes the starting points of its differences before its first
// line and reads every leaf from then on: a level is left to that line.
TEST_F(SamplerTest, PrimingReadsTheDifferencesAlone)
{
	const uint32 kRate = DATA_PROVIDER_FLAG_PERCENT;
	struct Case {
		const char* what;
		uint32 flags;
		std::optional<float> first;
		bool again;
	};
	const Case cases[] = {
		{"a level", kLevel, 5.f, false},
		{"a CPU time taking its starting point", kTime, std::nullopt, true},
		{"a CPU time of unknown start", kTime, 300000.f, true},
		{"a rate taking its starting point", kRate, std::nullopt, true},
		{"a rate with a value", kRate, 0.5f, false},
	};
	for (const Case& c : cases) {
		CScriptedProvider provider(c.flags, DATA_PROVIDER_UNIT_NONE, {c.first, 7.f});
		std::vector<WatchedLeaf> leaves{vantora::host::watched_leaf("/Leaf", &provider)};
		fSampler.BeginTick();
		EXPECT_EQ(vantora::host::prime_differences(fSampler, leaves), c.again) << c.what;
		// A level's first answer is still the provider's next.
		float next = 0;
		ASSERT_TRUE(provider.GetNextValue(next)) << c.what;
		EXPECT_EQ(next, c.flags == kLevel ? 5.f : 7.f) << c.what;
	}
}

TEST(SharedSnapshot, ATickSharesOneSnapshotAndCallsBeforeTheFirstAskTheKernel)
{
	vantora::test::CScopedScriptedSource source;
	vantora::host::CSharedSnapshot shared;
	system_info info;

	source->SetCPUs({100});
	ASSERT_EQ(shared.Get(&info, false), B_OK);
	ASSERT_EQ(shared.Get(&info, false), B_OK);
	EXPECT_EQ(source->calls["GetSystemInfo"], 2);

	ASSERT_EQ(shared.Get(&info, true), B_OK);
	source->SetCPUs({200, 300});
	ASSERT_EQ(shared.Get(&info, false), B_OK);
	EXPECT_EQ(info.cpu_count, 1);
	EXPECT_EQ(info.cpu_infos[0].active_time, 100);
	EXPECT_EQ(source->calls["GetSystemInfo"], 3);

	ASSERT_EQ(shared.Get(&info, true), B_OK);
	ASSERT_EQ(shared.Get(&info, false), B_OK);
	EXPECT_EQ(info.cpu_count, 2);
	EXPECT_EQ(info.cpu_infos[1].active_time, 300);

	// A failed tick fails every provider of that tick, until the next.
	source->systemStatus = B_IO_ERROR;
	EXPECT_EQ(shared.Get(&info, true), B_IO_ERROR);
	source->systemStatus = B_OK;
	EXPECT_EQ(shared.Get(&info, false), B_IO_ERROR);
	EXPECT_EQ(shared.Get(&info, true), B_OK);
}

} // namespace
