// What every provider class promises the host: its codes, clones, equality,
// and an archive that restores an equal provider. One row per class.
#include "providers/SystemDataProviders.h"
#include "providers/TeamDataProviders.h"
#include "providers/ThreadCPUDataProvider.h"
#include "providers/VolumeDataProviders.h"

#include "tests/support/ScriptedSystemSource.h"
#include "tests/support/TestSystemInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using vantora::test::CScopedScriptedSource;

// Mounted in every test's scripted system, for the volume rows.
const device_id kVolume = 3;
// Mounted as well, so a provider for it differs from its partner only in the device and not in
// being valid.
const device_id kOtherVolume = 4;

// Holds factories instead of finished providers, so each test builds its own objects after SetUp
// has prepared the system. Flags and units are stated here apart from the classes, so changing one
// in a class fails its row.
struct ProviderContract {
	const char* className;
	uint32 flags;
	uint32 unit;
	std::function<IDataProvider*()> make;
	// Same class, another parameter; null for classes without one.
	std::function<IDataProvider*()> makeOther;
	const char* ownField; // archived parameter, null when there is none
	instantiation_func instantiate;
};

const std::vector<ProviderContract>& contracts()
{
	// Built on first use, which is when the suite is registered and no fixture exists yet, so a
	// row must only hold lambdas and not build a provider. A new class needs just a row here; the
	// tests that compare classes loop over this table and take it in.
	static const std::vector<ProviderContract> sContracts = {
		{"CCPUDataProvider", 6, DATA_PROVIDER_UNIT_NONE, [] { return new CCPUDataProvider(0); },
			[] { return new CCPUDataProvider(-1); }, DATA_PROVIDER_ARCHIVE_CPU_NUM,
			CCPUDataProvider::Instantiate},
		{"CMemoryDataProvider", 1, DATA_PROVIDER_UNIT_PAGES, [] { return new CMemoryDataProvider; },
			nullptr, nullptr, CMemoryDataProvider::Instantiate},
		{"CThreadCountDataProvider", 1, DATA_PROVIDER_UNIT_NONE,
			[] { return new CThreadCountDataProvider; }, nullptr, nullptr,
			CThreadCountDataProvider::Instantiate},
		{"CTeamCountDataProvider", 1, DATA_PROVIDER_UNIT_NONE,
			[] { return new CTeamCountDataProvider; }, nullptr, nullptr,
			CTeamCountDataProvider::Instantiate},
		{"CVolumeUsageDataProvider", 5, DATA_PROVIDER_UNIT_NONE,
			[] { return new CVolumeUsageDataProvider(BVolume(kVolume)); },
			[] { return new CVolumeUsageDataProvider(BVolume(kOtherVolume)); },
			DATA_PROVIDER_ARCHIVE_DEV_ID, CVolumeUsageDataProvider::Instantiate},
		{"CVolumeCapacityDataProvider", 1, DATA_PROVIDER_UNIT_MB,
			[] { return new CVolumeCapacityDataProvider(BVolume(kVolume)); },
			[] { return new CVolumeCapacityDataProvider(BVolume(kOtherVolume)); },
			DATA_PROVIDER_ARCHIVE_DEV_ID, CVolumeCapacityDataProvider::Instantiate},
		{"CVolumeUsageAbsoluteDataProvider", 1, DATA_PROVIDER_UNIT_MB,
			[] { return new CVolumeUsageAbsoluteDataProvider(BVolume(kVolume)); },
			[] { return new CVolumeUsageAbsoluteDataProvider(BVolume(kOtherVolume)); },
			DATA_PROVIDER_ARCHIVE_DEV_ID, CVolumeUsageAbsoluteDataProvider::Instantiate},
		{"CTeamCPUDataProvider", 6, DATA_PROVIDER_UNIT_NONE,
			[] { return new CTeamCPUDataProvider(7); }, [] { return new CTeamCPUDataProvider(8); },
			DATA_PROVIDER_ARCHIVE_TEAM_ID, CTeamCPUDataProvider::Instantiate},
		{"CTeamMemoryDataProvider", 1, DATA_PROVIDER_UNIT_KB,
			[] { return new CTeamMemoryDataProvider(7); },
			[] { return new CTeamMemoryDataProvider(8); }, DATA_PROVIDER_ARCHIVE_TEAM_ID,
			CTeamMemoryDataProvider::Instantiate},
		{"CTeamThreadCountDataProvider", 1, DATA_PROVIDER_UNIT_NONE,
			[] { return new CTeamThreadCountDataProvider(7); },
			[] { return new CTeamThreadCountDataProvider(8); }, DATA_PROVIDER_ARCHIVE_TEAM_ID,
			CTeamThreadCountDataProvider::Instantiate},
		{"CTeamAreaCountDataProvider", 1, DATA_PROVIDER_UNIT_NONE,
			[] { return new CTeamAreaCountDataProvider(7); },
			[] { return new CTeamAreaCountDataProvider(8); }, DATA_PROVIDER_ARCHIVE_TEAM_ID,
			CTeamAreaCountDataProvider::Instantiate},
		{"CTeamImageCountDataProvider", 1, DATA_PROVIDER_UNIT_NONE,
			[] { return new CTeamImageCountDataProvider(7); },
			[] { return new CTeamImageCountDataProvider(8); }, DATA_PROVIDER_ARCHIVE_TEAM_ID,
			CTeamImageCountDataProvider::Instantiate},
		{"CThreadCPUDataProvider", 6, DATA_PROVIDER_UNIT_NONE,
			[] { return new CThreadCPUDataProvider(7); },
			[] { return new CThreadCPUDataProvider(8); }, DATA_PROVIDER_ARCHIVE_THREAD_ID,
			CThreadCPUDataProvider::Instantiate},
	};
	return sContracts;
}

std::unique_ptr<IDataProvider> as_provider(BArchivable* object)
{
	// Takes over the object. The cast goes across from the archiving base to the provider
	// interface; an object that is no provider is deleted here, and a null one passes through as
	// null.
	auto* provider = dynamic_cast<IDataProvider*>(object);
	if (provider == nullptr)
		delete object;
	return std::unique_ptr<IDataProvider>(provider);
}

std::vector<std::string> field_names(const BMessage& archive)
{
	std::vector<std::string> names;
	const char* name;
	type_code type;
	int32 count;
	// Asks by index until GetInfo fails, giving the names in the message's order. A field with
	// several values is listed once.
	for (int32 i = 0; archive.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++)
		names.push_back(name);
	return names;
}

class ProviderContractTest : public testing::TestWithParam<ProviderContract> {
protected:
	void SetUp() override
	{
		// The system has to be in place before a test calls Make, as a CPU provider reads its
		// starting point in its constructor.
		vantora::test::system_info_script() = {};
		fSource->SetCPUs({100, 200});
		fSource->AddVolume(kVolume, "System", off_t(1) << 30, 0);
		fSource->AddVolume(kOtherVolume, "Data", off_t(1) << 30, 0);
	}

	std::unique_ptr<IDataProvider> Make() const
	{
		return std::unique_ptr<IDataProvider>(GetParam().make());
	}
	static BArchivable* Archivable(IDataProvider* provider)
	{
		// The tests call Archive on the result without a null test, so each class in the table has
		// to be archivable as well as a provider.
		return dynamic_cast<BArchivable*>(provider);
	}

	CScopedScriptedSource fSource;
};

TEST_P(ProviderContractTest, CodesAreTheClassConstants)
{
	auto provider = Make();
	EXPECT_EQ(provider->Flags(), GetParam().flags);
	EXPECT_EQ(provider->Unit(), GetParam().unit);
	// Holds whatever the table says: a row and its class changed together to a unit of 1 would
	// still fail.
	EXPECT_NE(provider->Unit(), 1u);
	EXPECT_GT(provider->DisplayName().Length(), 0);
}

TEST_P(ProviderContractTest, CloneIsANewEqualProviderOfTheSameClass)
{
	auto provider = Make();
	std::unique_ptr<IDataProvider> clone(provider->Clone());
	ASSERT_NE(clone, nullptr);
	EXPECT_NE(clone.get(), provider.get());
	// Through references to the interface, typeid gives the class of the object itself, so a clone
	// made as some other provider class is caught.
	const IDataProvider& cloned = *clone;
	const IDataProvider& original = *provider;
	EXPECT_EQ(typeid(cloned), typeid(original));
	// Asked in both directions, because each object runs its own class's Equal.
	EXPECT_TRUE(clone->Equal(provider.get()));
	EXPECT_TRUE(provider->Equal(clone.get()));
	EXPECT_STREQ(clone->DisplayName().String(), provider->DisplayName().String());
}

TEST_P(ProviderContractTest, EqualityNeedsTheClassAndTheParameter)
{
	auto provider = Make();
	EXPECT_FALSE(provider->Equal(nullptr));
	// An empty function tests as false, so classes without a parameter skip this part.
	if (GetParam().makeOther) {
		std::unique_ptr<IDataProvider> other(GetParam().makeOther());
		EXPECT_FALSE(provider->Equal(other.get()));
		EXPECT_FALSE(other->Equal(provider.get()));
	}
	for (const ProviderContract& row : contracts()) {
		if (strcmp(row.className, GetParam().className) == 0)
			continue;
		// Many rows share a parameter: the team providers are all made with 7, and so is the
		// thread provider. Comparing the number alone would make them equal, so the class has to
		// count too.
		std::unique_ptr<IDataProvider> stranger(row.make());
		EXPECT_FALSE(provider->Equal(stranger.get())) << row.className;
		EXPECT_FALSE(stranger->Equal(provider.get())) << row.className;
	}
}

TEST_P(ProviderContractTest, ArchiveRestoresAnEqualProvider)
{
	const ProviderContract& contract = GetParam();
	auto provider = Make();
	BMessage archive;
	ASSERT_EQ(Archivable(provider.get())->Archive(&archive, true), B_OK);

	std::vector<std::string> expected = {"class", "add_on"};
	if (contract.ownField != nullptr)
		expected.push_back(contract.ownField);
	// Compares whole lists, so the order is fixed as class, add_on, then the parameter, and any
	// further field an archive gains fails here.
	EXPECT_EQ(field_names(archive), expected);
	const char* text = nullptr;
	ASSERT_EQ(archive.FindString("class", &text), B_OK);
	EXPECT_STREQ(text, contract.className);
	ASSERT_EQ(archive.FindString("add_on", &text), B_OK);
	EXPECT_STREQ(text, "application/x-vnd.vantora_default");
	if (contract.ownField != nullptr) {
		type_code type = 0;
		int32 count = 0;
		ASSERT_EQ(archive.GetInfo(contract.ownField, &type, &count), B_OK);
		EXPECT_EQ(type, static_cast<type_code>(B_INT32_TYPE));
		EXPECT_EQ(count, 1);
	}

	auto restored = as_provider(contract.instantiate(&archive));
	ASSERT_NE(restored, nullptr);
	const IDataProvider& restoredOne = *restored;
	const IDataProvider& original = *provider;
	EXPECT_EQ(typeid(restoredOne), typeid(original));
	EXPECT_TRUE(restored->Equal(provider.get()));
}

TEST_P(ProviderContractTest, ArchivingTwiceAddsValuesAndRestoresTheFirst)
{
	const ProviderContract& contract = GetParam();
	auto first = Make();
	// With a parameter, the archive holds for instance team 7 and then team 8, and must restore 7.
	// Classes without one archive the same kind of provider twice, which still doubles their
	// fields.
	std::unique_ptr<IDataProvider> second(
		contract.makeOther ? contract.makeOther() : contract.make());
	BMessage archive;
	ASSERT_EQ(Archivable(first.get())->Archive(&archive, true), B_OK);
	ASSERT_EQ(Archivable(second.get())->Archive(&archive, true), B_OK);
	for (const std::string& name : field_names(archive)) {
		type_code type;
		// The result of GetInfo is not looked at; starting from 0 makes a failed query miss the
		// expected 2.
		int32 count = 0;
		archive.GetInfo(name.c_str(), &type, &count);
		EXPECT_EQ(count, 2) << name;
	}
	auto restored = as_provider(contract.instantiate(&archive));
	ASSERT_NE(restored, nullptr);
	EXPECT_TRUE(restored->Equal(first.get()));
}

TEST_P(ProviderContractTest, InstantiateRefusesOtherClassesAndMissingParameters)
{
	const ProviderContract& contract = GetParam();
	EXPECT_EQ(contract.instantiate(nullptr), nullptr);
	BMessage empty;
	EXPECT_EQ(contract.instantiate(&empty), nullptr);

	for (const ProviderContract& row : contracts()) {
		if (strcmp(row.className, contract.className) == 0)
			continue;
		// The team classes store their parameter under the same field name, so an archive of one
		// holds everything another needs. Only the class name can make Instantiate refuse it.
		std::unique_ptr<IDataProvider> stranger(row.make());
		BMessage archive;
		ASSERT_EQ(Archivable(stranger.get())->Archive(&archive, true), B_OK);
		EXPECT_EQ(contract.instantiate(&archive), nullptr) << row.className;
	}

	if (contract.ownField != nullptr) {
		BMessage archive;
		// The temporary provider lives to the end of this statement, which is long enough because
		// the message keeps its own copy of the data.
		Archivable(Make().get())->Archive(&archive, true);
		archive.RemoveName(contract.ownField);
		EXPECT_EQ(contract.instantiate(&archive), nullptr);
		// The field is there again but as a string, and must not be read as a number or replaced
		// by a default. Removing the old field first is needed, since the values under one name in
		// a BMessage share a type.
		archive.AddString(contract.ownField, "7");
		EXPECT_EQ(contract.instantiate(&archive), nullptr);
	}
}

// The class name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(AllProviders, ProviderContractTest, testing::ValuesIn(contracts()),
	[](const testing::TestParamInfo<ProviderContract>& info) { return info.param.className; });

} // namespace
