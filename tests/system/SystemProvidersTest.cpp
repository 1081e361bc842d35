// The system add-on's providers on a scripted machine: rates since the
// previous sample, counters that wrap or reset, things that go and come,
// and the archive contract of every class.
#include "addons/system/DiskDataProvider.h"
#include "addons/system/GroupDataProvider.h"
#include "addons/system/LoadDataProvider.h"
#include "addons/system/NetworkDataProvider.h"
#include "addons/system/PressureDataProvider.h"

#include "tests/support/ScriptedSystemSource.h"
#include "tests/support/TestSystemInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using vantora::test::CScopedScriptedSource;
using vantora::test::CScriptedSystemSource;

// In microseconds, as bigtime_t and the scripted clock count.
constexpr bigtime_t kSecond = 1000000;

// Puts each test on the scripted source with four CPUs. The tests change the source's public
// fields directly, and the providers read them at their next GetNextValue.
class SystemProviders : public testing::Test {
protected:
	void SetUp() override
	{
		// The script is shared by the whole executable, so a failure or a count left by an earlier
		// test would otherwise reach this one.
		vantora::test::system_info_script() = {};
		fSource->SetCPUs({0, 0, 0, 0});
	}

	// One sample per step: `step` changes the machine, then the provider
	// is asked; nullopt where it gave no value.
	std::vector<std::optional<float>> Samples(IDataProvider& provider,
		const std::vector<std::function<void(CScriptedSystemSource&)>>& steps)
	{
		// The clock moves exactly one second between the change and the question, so a difference
		// between two steps is already the rate per second. The clock is not reset here: a test
		// that samples a second provider sets it back itself.
		std::vector<std::optional<float>> values;
		for (const auto& step : steps) {
			step(*fSource);
			fSource->now += kSecond;
			// No expected list holds -1, so a provider that returns true without writing a value
			// shows up as a mismatch.
			float value = -1;
			values.push_back(
				provider.GetNextValue(value) ? std::optional<float>(value) : std::nullopt);
		}
		return values;
	}

	CScopedScriptedSource fSource;
};

using Values = std::vector<std::optional<float>>;

// A total that falls is taken as a new start: the sample answers 0, and the next difference is
// counted from the lower total.
TEST_F(SystemProviders, DiskRatesSinceThePreviousSample)
{
	fSource->AddDisk("sda");
	auto set = [](uint64 read, uint64 busy) {
		return [=](CScriptedSystemSource& source) {
			source.disks[0].read_bytes = read;
			source.disks[0].busy_milliseconds = busy;
		};
	};
	// Bytes come out in KB per second: 2 << 20 read in one second gives 2048 and the next 1 << 20
	// gives 1024. The fall to 4096 gives 0, and 1 << 20 more from there gives 1024 again.
	const std::vector<std::function<void(CScriptedSystemSource&)>> steps
		= {set(0, 100), set(2 << 20, 350), set(3 << 20, 600),
			// The device was made anew: its totals start again from 0.
			set(4096, 0), set(4096 + (1 << 20), 1000)};
	CDiskDataProvider bytes("sda", CDiskDataProvider::kReadBytes);
	EXPECT_EQ(Samples(bytes, steps), (Values{std::nullopt, 2048, 1024, 0, 1024}));

	// The steps set absolute totals, so the same list can be replayed for a second provider, whose
	// first sample only sets its starting point. Here 100 to 350 ms is 250 ms of 1000, or 0.25.
	fSource->now = 0;
	CDiskDataProvider busy("sda", CDiskDataProvider::kBusy);
	// The share of each second the disk was busy.
	EXPECT_EQ(Samples(busy, steps), (Values{std::nullopt, 0.25f, 0.25f, 0, 1}));
}

// Unlike a falling total, a missing device clears the starting point, so its return costs one
// sample without a value.
TEST_F(SystemProviders, ADeviceThatGoesGivesNoValueAndStartsAfreshWhenBack)
{
	fSource->AddInterface("eth0");
	CNetworkDataProvider received("eth0", CNetworkDataProvider::kReceivedBytes);
	auto receive = [](uint64 bytes) {
		return [=](CScriptedSystemSource& source) {
			// The removal step leaves the list empty, and indexing its first element below needs
			// the interface back.
			if (source.interfaces.empty())
				source.AddInterface("eth0");
			source.interfaces[0].received_bytes = bytes;
		};
	};
	auto remove = [](CScriptedSystemSource& source) { source.RemoveInterface("eth0"); };
	// 3072 - 1024 bytes is 2 KB. Had the 3072 survived the removal, the fourth sample would be
	// 510.5 (1021 KB over two seconds) instead of no value; the last one counts only the 10240
	// bytes since the return.
	EXPECT_EQ(
		Samples(received,
			{receive(1024), receive(3072), remove, receive(1 << 20), receive((1 << 20) + 10240)}),
		(Values{std::nullopt, 2, std::nullopt, std::nullopt, 10}));
}

TEST_F(SystemProviders, NetworkErrorsAndDropsPerSecond)
{
	network_info& eth = fSource->AddInterface("eth0");
	eth.received_drops = 5;
	eth.sent_drops = 5;
	eth.sent_errors = 1;
	CNetworkDataProvider drops("eth0", CNetworkDataProvider::kDrops);
	CNetworkDataProvider errors("eth0", CNetworkDataProvider::kSentErrors);
	float value;
	// The first question to each provider only sets its starting point: 10 drops, received and
	// sent together, and 1 error.
	fSource->now = kSecond;
	EXPECT_FALSE(drops.GetNextValue(value));
	EXPECT_FALSE(errors.GetNextValue(value));
	fSource->interfaces[0].received_drops = 9;
	fSource->interfaces[0].sent_drops = 7;
	fSource->interfaces[0].sent_errors = 4;
	fSource->now = 3 * kSecond;
	ASSERT_TRUE(drops.GetNextValue(value));
	EXPECT_FLOAT_EQ(value, 3); // (4 + 2) over 2 s
	ASSERT_TRUE(errors.GetNextValue(value));
	EXPECT_FLOAT_EQ(value, 1.5);
	// No time has passed: no rate, and the starting point stays.
	EXPECT_FALSE(drops.GetNextValue(value));
	// A wrapped total counts as a new start, never a huge rate.
	fSource->interfaces[0].received_drops = 0;
	// Sent drops are still 7, so the sum falls from 16 to 7.
	fSource->now = 4 * kSecond;
	ASSERT_TRUE(drops.GetNextValue(value));
	EXPECT_FLOAT_EQ(value, 0);
}

// Stalled time is given as a share of the elapsed time: 1000 to 251000 is 250000 microseconds of a
// second, or 0.25. When the pressure figures vanish the starting point goes with them, so 300000
// gives nothing and 310000 gives 0.01.
TEST_F(SystemProviders, PressureStalledTimeSinceThePreviousSample)
{
	auto stall = [](bigtime_t some, bigtime_t full) {
		return [=](CScriptedSystemSource& source) {
			pressure_info& info = source.pressure[B_PRESSURE_MEMORY];
			info = {some, full, true, true};
		};
	};
	auto off = [](CScriptedSystemSource& source) { source.pressure.clear(); };
	CPressureDataProvider some("", CPressureDataProvider::kMemorySome);
	EXPECT_EQ(Samples(some,
				  {stall(1000, 10), stall(251000, 20), off, stall(300000, 30), stall(310000, 40)}),
		(Values{std::nullopt, 0.25f, std::nullopt, std::nullopt, 0.01f}));
	fSource->now = 0;
	CPressureDataProvider full("", CPressureDataProvider::kMemoryFull);
	// EXPECT_EQ compares these floats exactly, so the provider has to arrive at the very float
	// nearest to 10 / 1000000.
	EXPECT_EQ(Samples(full, {stall(0, 10), stall(0, 20)}), (Values{std::nullopt, 1e-5f}));
	// A resource whose file has no "full" line gives none.
	fSource->pressure[B_PRESSURE_CPU] = {5, 0, true, false};
	CPressureDataProvider cpuFull("", CPressureDataProvider::kCPUFull);
	float value;
	EXPECT_FALSE(cpuFull.GetNextValue(value));
	EXPECT_FALSE(cpuFull.GetNextValue(value));
}

TEST_F(SystemProviders, LoadAverages)
{
	fSource->load = {{1.5f, 0.75f, 0.25f}, 2, 300};
	float values[3];
	// Load averages are levels, not rates: a provider made on the spot answers at its first
	// sample. The quantity is the index into the three averages.
	for (int32 i = 0; i < 3; i++)
		ASSERT_TRUE(CLoadDataProvider("", i).GetNextValue(values[i])) << i;
	EXPECT_FLOAT_EQ(values[0], 1.5f);
	EXPECT_FLOAT_EQ(values[1], 0.75f);
	EXPECT_FLOAT_EQ(values[2], 0.25f);
	// A source that reports an error gives no value, even though the averages are still set.
	fSource->loadStatus = B_IO_ERROR;
	EXPECT_FALSE(CLoadDataProvider("", 0).GetNextValue(values[0]));
}

TEST_F(SystemProviders, GroupUsageAndAnEndedGroup)
{
	vantora::test::ScriptedGroup& group = fSource->AddGroup("/app slice");
	group.usage.has_cpu = group.usage.has_memory = group.usage.has_memory_limit = true;
	group.usage.has_io = group.usage.has_process_count = true;
	group.usage.memory_bytes = 8 << 20;
	group.usage.memory_limit = UINT64_MAX;
	group.usage.process_count = 3;
	group.pressure[B_PRESSURE_MEMORY] = {0, 0, true, true};
	auto use = [](bigtime_t cpu, uint64 written, bigtime_t stalled) {
		return [=](CScriptedSystemSource& source) {
			group_usage_info& usage = source.groups["/app slice"].usage;
			usage.cpu_time = cpu;
			// From the first step to the second, CPU time grows by 400000 microseconds, which over
			// 4 CPUs is 100000; 4096 bytes written are 4 KB, and 50000 microseconds stalled are
			// 0.05 of the second.
			usage.io_written_bytes = written;
			source.groups["/app slice"].pressure[B_PRESSURE_MEMORY].some_total = stalled;
		};
	};
	// Levels such as memory and process count end with the group as well; the last known figure is
	// not repeated.
	auto end = [](CScriptedSystemSource& source) { source.RemoveGroup("/app slice"); };
	const std::vector<std::function<void(CScriptedSystemSource&)>> steps
		= {use(1000, 0, 0), use(401000, 4096, 50000), end};
	struct Case {
		int32 quantity;
		Values expected;
	} cases[] = {
		// Spread over the snapshot's 4 CPUs, as a team's CPU time is.
		{CGroupDataProvider::kCPUUsage, {std::nullopt, 100000, std::nullopt}},
		{CGroupDataProvider::kIOWrittenBytes, {std::nullopt, 4, std::nullopt}},
		{CGroupDataProvider::kMemoryPressure, {std::nullopt, 0.05f, std::nullopt}},
		{CGroupDataProvider::kMemoryUsage, {8192, 8192, std::nullopt}},
		{CGroupDataProvider::kProcesses, {3, 3, std::nullopt}},
		// No limit is no value.
		{CGroupDataProvider::kMemoryLimit, {std::nullopt, std::nullopt, std::nullopt}},
	};
	// This must be a copy taken before the loop: the last step of each case removes the group,
	// after which the reference above can no longer be used. The code below therefore looks the
	// group up by name.
	const vantora::test::ScriptedGroup saved = group;
	for (const Case& c : cases) {
		fSource->now = 0;
		CGroupDataProvider provider("/app slice", c.quantity);
		EXPECT_EQ(Samples(provider, steps), c.expected) << c.quantity;
		fSource->groups["/app slice"] = saved;
	}

	fSource->groups["/app slice"].usage.memory_limit = 1 << 30;
	float value;
	ASSERT_TRUE(
		CGroupDataProvider("/app slice", CGroupDataProvider::kMemoryLimit).GetNextValue(value));
	// The limit is given in KB, so 1 << 30 bytes become 1 << 20.
	EXPECT_FLOAT_EQ(value, 1 << 20);
	// Values its controllers do not keep are none, not 0.
	fSource->groups["/app slice"].usage.has_memory = false;
	EXPECT_FALSE(
		CGroupDataProvider("/app slice", CGroupDataProvider::kMemoryUsage).GetNextValue(value));
}

// What the archive tests need to treat every provider class alike. The caller owns what make and
// instantiate return, and valid quantities run from 0 to quantities - 1.
struct Contract {
	const char* className;
	std::function<CSystemDataProvider*(const char*, int32)> make;
	instantiation_func instantiate;
	int32 quantities;
};

// Returns the same vector each time; the check between classes below compares addresses of its
// elements and relies on that. A class added here is covered by both contract tests.
const std::vector<Contract>& contracts()
{
	static const std::vector<Contract> sContracts = {
		{"CLoadDataProvider", [](const char* s, int32 q) { return new CLoadDataProvider(s, q); },
			CLoadDataProvider::Instantiate, CLoadDataProvider::kQuantityCount},
		{"CPressureDataProvider",
			[](const char* s, int32 q) { return new CPressureDataProvider(s, q); },
			CPressureDataProvider::Instantiate, CPressureDataProvider::kQuantityCount},
		{"CDiskDataProvider", [](const char* s, int32 q) { return new CDiskDataProvider(s, q); },
			CDiskDataProvider::Instantiate, CDiskDataProvider::kQuantityCount},
		{"CNetworkDataProvider",
			[](const char* s, int32 q) { return new CNetworkDataProvider(s, q); },
			CNetworkDataProvider::Instantiate, CNetworkDataProvider::kQuantityCount},
		{"CGroupDataProvider", [](const char* s, int32 q) { return new CGroupDataProvider(s, q); },
			CGroupDataProvider::Instantiate, CGroupDataProvider::kQuantityCount},
	};
	return sContracts;
}

TEST(SystemProviderContract, ClonesEqualsAndArchivesEveryQuantity)
{
	for (const Contract& contract : contracts()) {
		for (int32 quantity = 0; quantity < contract.quantities; quantity++) {
			SCOPED_TRACE(std::string(contract.className) + " " + std::to_string(quantity));
			std::unique_ptr<CSystemDataProvider> provider(
				contract.make("user 1000.slice", quantity));
			std::unique_ptr<IDataProvider> clone(provider->Clone());
			EXPECT_TRUE(provider->Equal(clone.get()));
			std::unique_ptr<CSystemDataProvider> other(contract.make("other", quantity));
			EXPECT_FALSE(provider->Equal(other.get()));
			// Same subject, next quantity, wrapping round at the end. For a class with a single
			// quantity the next one is the same one, (0 + 1) % 1 = 0, so only there must the two
			// be equal.
			std::unique_ptr<CSystemDataProvider> next(
				contract.make("user 1000.slice", (quantity + 1) % contract.quantities));
			EXPECT_EQ(provider->Equal(next.get()), contract.quantities == 1);

			BMessage archive;
			ASSERT_EQ(provider->Archive(&archive), B_OK);
			const char* signature = nullptr;
			ASSERT_EQ(archive.FindString("add_on", &signature), B_OK);
			// The signature is spelled out here, so a change of the constant compiled into this
			// suite fails the test.
			EXPECT_STREQ(signature, "application/x-vnd.vantora-system");
			std::unique_ptr<BArchivable> restored(contract.instantiate(&archive));
			// Instantiate hands back a BArchivable, so the data provider side is reached by a
			// dynamic_cast; restored stays the owner.
			auto* same = dynamic_cast<IDataProvider*>(restored.get());
			ASSERT_NE(same, nullptr);
			EXPECT_TRUE(provider->Equal(same));
			EXPECT_EQ(same->Flags(), provider->Flags());
			EXPECT_EQ(same->Unit(), provider->Unit());
			EXPECT_EQ(same->DisplayName(), provider->DisplayName());
		}
		// Another class of this add-on is never equal.
		std::unique_ptr<CSystemDataProvider> mine(contract.make("x", 0));
		// Subject and quantity are the same on both sides, so only the class can tell them apart.
		for (const Contract& otherClass : contracts()) {
			if (&otherClass != &contract) {
				std::unique_ptr<CSystemDataProvider> theirs(otherClass.make("x", 0));
				EXPECT_FALSE(mine->Equal(theirs.get())) << otherClass.className;
			}
		}
	}
}

TEST(SystemProviderContract, RefusesArchivesThatNameNothing)
{
	for (const Contract& contract : contracts()) {
		SCOPED_TRACE(contract.className);
		// Each of the first three archives has a single thing wrong: no quantity, no subject, or
		// another class name with both fields present. One flaw is enough for Instantiate to
		// return null.
		BMessage noQuantity;
		noQuantity.AddString("class", contract.className);
		noQuantity.AddString("SYSTEM:Subject", "sda");
		EXPECT_EQ(contract.instantiate(&noQuantity), nullptr);
		BMessage noSubject;
		noSubject.AddString("class", contract.className);
		noSubject.AddInt32("SYSTEM:Quantity", 0);
		EXPECT_EQ(contract.instantiate(&noSubject), nullptr);
		BMessage otherClass;
		otherClass.AddString("class", "CSomethingElse");
		otherClass.AddString("SYSTEM:Subject", "sda");
		otherClass.AddInt32("SYSTEM:Quantity", 0);
		EXPECT_EQ(contract.instantiate(&otherClass), nullptr);

		// A quantity past the table restores a provider that never yields.
		BMessage farQuantity;
		farQuantity.AddString("class", contract.className);
		farQuantity.AddString("SYSTEM:Subject", "sda");
		// 99 has to stay beyond the quantity count of every class in the table. Such an archive is
		// not refused: the provider exists but holds kNoQuantity, gives no value and has no flags
		// set.
		farQuantity.AddInt32("SYSTEM:Quantity", 99);
		std::unique_ptr<BArchivable> restored(contract.instantiate(&farQuantity));
		auto* provider = dynamic_cast<CSystemDataProvider*>(restored.get());
		ASSERT_NE(provider, nullptr);
		EXPECT_EQ(provider->Quantity(), CSystemDataProvider::kNoQuantity);
		float value;
		EXPECT_FALSE(provider->GetNextValue(value));
		EXPECT_EQ(provider->Flags(), 0u);
	}
}

} // namespace
