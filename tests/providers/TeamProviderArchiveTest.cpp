// Archive and restore of the team and thread providers.
#include <providers/TeamDataProviders.h>
#include <providers/ThreadCPUDataProvider.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// One row per provider class, so that each rule below is checked for all of them. A new provider
// class needs a row here to be covered, with the field its id is archived under.
struct ProviderClass {
	const char* name;
	const char* idField;
	IDataProvider* (*make)(int32 id);
	BArchivable* (*instantiate)(BMessage*);
};

template <class Provider>
IDataProvider* make(int32 id)
{
	return new Provider(id);
}

const ProviderClass kClasses[] = {
	{"CTeamCPUDataProvider", "DATAPROVIDER:TeamId", make<CTeamCPUDataProvider>,
		CTeamCPUDataProvider::Instantiate},
	{"CTeamMemoryDataProvider", "DATAPROVIDER:TeamId", make<CTeamMemoryDataProvider>,
		CTeamMemoryDataProvider::Instantiate},
	{"CTeamThreadCountDataProvider", "DATAPROVIDER:TeamId", make<CTeamThreadCountDataProvider>,
		CTeamThreadCountDataProvider::Instantiate},
	{"CTeamAreaCountDataProvider", "DATAPROVIDER:TeamId", make<CTeamAreaCountDataProvider>,
		CTeamAreaCountDataProvider::Instantiate},
	{"CTeamImageCountDataProvider", "DATAPROVIDER:TeamId", make<CTeamImageCountDataProvider>,
		CTeamImageCountDataProvider::Instantiate},
	{"CThreadCPUDataProvider", "DATAPROVIDER:ThreadId", make<CThreadCPUDataProvider>,
		CThreadCPUDataProvider::Instantiate},
};

// Crosses from the provider interface to the archiving one. The cast gives null for an object that
// is not a BArchivable, and the tests use the result without a check, so each class in the table
// has to be both.
BArchivable* archivable(IDataProvider* provider)
{
	return dynamic_cast<BArchivable*>(provider);
}

TEST(TeamProviderArchive, WritesClassAddOnAndIdAndRestoresAnEqualProvider)
{
	for (const ProviderClass& c : kClasses) {
		std::unique_ptr<IDataProvider> provider(c.make(213));
		BMessage archive;
		ASSERT_EQ(archivable(provider.get())->Archive(&archive), B_OK) << c.name;

		const char* text = nullptr;
		int32 id = 0;
		ASSERT_EQ(archive.FindString("class", &text), B_OK);
		EXPECT_STREQ(text, c.name);
		ASSERT_EQ(archive.FindString("add_on", &text), B_OK);
		EXPECT_STREQ(text, "application/x-vnd.vantora_default");
		ASSERT_EQ(archive.FindInt32(c.idField, &id), B_OK) << c.name;
		EXPECT_EQ(id, 213);
		// Class, add-on and id are the whole archive; a field added to one of the classes makes
		// this count fail.
		EXPECT_EQ(archive.CountNames(B_ANY_TYPE), 3) << c.name;

		// The object is owned through its BArchivable side; restoredProvider is only a second view
		// of it and must not be deleted.
		std::unique_ptr<BArchivable> restored(c.instantiate(&archive));
		auto* restoredProvider = dynamic_cast<IDataProvider*>(restored.get());
		ASSERT_NE(restoredProvider, nullptr) << c.name;
		EXPECT_TRUE(restoredProvider->Equal(provider.get())) << c.name;
	}
}

TEST(TeamProviderArchive, EveryClassRefusesAnotherClassesArchive)
{
	for (const ProviderClass& source : kClasses) {
		std::unique_ptr<IDataProvider> provider(source.make(5));
		BMessage archive;
		ASSERT_EQ(archivable(provider.get())->Archive(&archive), B_OK);
		for (const ProviderClass& target : kClasses) {
			std::unique_ptr<BArchivable> restored(target.instantiate(&archive));
			// The rows are compared by address, so an archive may be accepted only where source
			// and target are the same row. Of the 36 pairings of six classes, 6 restore and 30 are
			// refused.
			EXPECT_EQ(restored != nullptr, &source == &target)
				<< source.name << " offered to " << target.name;
		}
	}
}

TEST(TeamProviderArchive, AnArchiveWithoutAUsableIdIsRefused)
{
	for (const ProviderClass& c : kClasses) {
		BMessage missing;
		missing.AddString("class", c.name);
		EXPECT_EQ(std::unique_ptr<BArchivable>(c.instantiate(&missing)), nullptr) << c.name;

		BMessage wrongType;
		wrongType.AddString("class", c.name);
		// The field exists under the right name but holds a string. Message lookups go by name and
		// type, so a search for an int32 does not find it.
		wrongType.AddString(c.idField, "213");
		EXPECT_EQ(std::unique_ptr<BArchivable>(c.instantiate(&wrongType)), nullptr) << c.name;
	}
	EXPECT_EQ(CTeamCPUDataProvider::Instantiate(nullptr), nullptr);
}

// A message keeps several values under one name. The second Archive call leaves 11 at index 0 and
// puts 12 at index 1, and restoring reads index 0, so the result equals the first provider.
TEST(TeamProviderArchive, ArchivingTwiceAddsSecondValuesAndRestoresTheFirst)
{
	CTeamMemoryDataProvider first(11);
	CTeamMemoryDataProvider second(12);
	BMessage archive;
	ASSERT_EQ(first.Archive(&archive), B_OK);
	ASSERT_EQ(second.Archive(&archive), B_OK);
	int32 id = 0;
	EXPECT_EQ(archive.FindInt32("DATAPROVIDER:TeamId", 1, &id), B_OK);
	EXPECT_EQ(id, 12);
	std::unique_ptr<BArchivable> restored(CTeamMemoryDataProvider::Instantiate(&archive));
	EXPECT_TRUE(first.Equal(dynamic_cast<IDataProvider*>(restored.get())));
}

TEST(TeamProviderArchive, ArchivingIntoNothingFails)
{
	for (const ProviderClass& c : kClasses) {
		std::unique_ptr<IDataProvider> provider(c.make(1));
		// Error codes are negative, so this accepts whichever error the class reports.
		EXPECT_LT(archivable(provider.get())->Archive(nullptr), 0) << c.name;
	}
}

} // namespace
