/*
 * Checks what data providers write into a BMessage when archived, and how a stored id is read
 * back. The probe classes stub out the rest of the provider interface, so that the archiving of
 * their bases is what runs: CArchivableDataProvider adds a class field, and
 * CDefaultDataProviderBase adds an add_on field after it. The tests archive into empty, reused and
 * already occupied messages, then read ids through archived_id and has_archived_id.
 */
#include "framework/DataProvider.h"
#include "providers/ArchiveFields.h"

#include <gtest/gtest.h>

#include <string>

// The least provider on each base, at namespace scope so their class names
// are plain.
template <class Base>
class CProbeProvider : public Base {
public:
	using Base::Base;

	bool GetNextValue(float&) override { return false; }
	uint32 Flags() override { return 0; }
	uint32 Unit() override { return DATA_PROVIDER_UNIT_NONE; }
	BString DisplayName() override { return "probe"; }
	IDataProvider* Clone() override { return nullptr; }
	bool Equal(IDataProvider*) override { return false; }
};

class CArchivableProbe : public CProbeProvider<CArchivableDataProvider> { };

// The inherited constructors let a test pass a signature, alone or after a stored archive.
class CDefaultProbe : public CProbeProvider<CDefaultDataProviderBase> {
public:
	using CProbeProvider::CProbeProvider;
};

namespace {

// `index` is a position among the message's fields, so this shows the order in which they were
// added.
std::string field_name(const BMessage& archive, int32 index)
{
	const char* name = "";
	EXPECT_EQ(archive.GetInfo(B_ANY_TYPE, index, &name, nullptr, nullptr), B_OK);
	return name;
}

std::string string_at(const BMessage& archive, const char* name, int32 index = 0)
{
	const char* text = "";
	EXPECT_EQ(archive.FindString(name, index, &text), B_OK) << name;
	return text;
}

TEST(ArchivableDataProvider, WritesClassThenAddOnThroughEitherBase)
{
	CDefaultProbe probe;
	const BArchivable& asArchivable = probe;
	BMessage archive;
	ASSERT_EQ(asArchivable.Archive(&archive, false), B_OK);
	ASSERT_EQ(archive.CountNames(B_ANY_TYPE), 2);
	EXPECT_EQ(field_name(archive, 0), "class");
	EXPECT_EQ(field_name(archive, 1), "add_on");
	EXPECT_EQ(string_at(archive, "class"), "CDefaultProbe");
	EXPECT_EQ(string_at(archive, "add_on"), "application/x-vnd.vantora_default");

	CArchivableProbe bare;
	BMessage bareArchive;
	ASSERT_EQ(bare.Archive(&bareArchive), B_OK);
	EXPECT_EQ(bareArchive.CountNames(B_ANY_TYPE), 1);
	EXPECT_EQ(string_at(bareArchive, "class"), "CArchivableProbe");
}

// Another add-on's providers, built or restored, name that add-on.
TEST(ArchivableDataProvider, NamesTheSignatureItIsBuiltWith)
{
	const char* other = "application/x-vnd.other";
	BMessage stored;
	ASSERT_EQ(stored.AddString("class", "CDefaultProbe"), B_OK);
	CDefaultProbe built(other);
	// The stored message has no add_on field, so the signature has to come from the second
	// argument.
	CDefaultProbe restored(&stored, other);
	for (const CDefaultProbe* probe : {&built, &restored}) {
		BMessage archive;
		ASSERT_EQ(probe->Archive(&archive), B_OK);
		EXPECT_EQ(string_at(archive, "add_on"), other);
	}
}

// Archive appends and replaces nothing: a message used twice holds two values under each name, so
// a caller wanting a single archive has to pass an empty message.
TEST(ArchivableDataProvider, ArchivingTwiceAddsASecondValueOfEachField)
{
	CDefaultProbe probe;
	BMessage archive;
	ASSERT_EQ(probe.Archive(&archive), B_OK);
	ASSERT_EQ(probe.Archive(&archive), B_OK);
	for (const char* name : {"class", "add_on"}) {
		int32 count;
		ASSERT_EQ(archive.GetInfo(name, nullptr, &count), B_OK);
		EXPECT_EQ(count, 2) << name;
	}
}

// A BMessage field keeps one type, so an int32 already under the name makes adding a string fail
// with B_BAD_TYPE. As class goes first, a clash there leaves no add_on, while a clash on add_on
// leaves class behind: the message is not rolled back.
TEST(ArchivableDataProvider, StopsAtTheFirstFailureAndKeepsWhatWasAdded)
{
	CDefaultProbe probe;
	BMessage classTaken;
	ASSERT_EQ(classTaken.AddInt32("class", 1), B_OK);
	EXPECT_EQ(probe.Archive(&classTaken), B_BAD_TYPE);
	EXPECT_FALSE(classTaken.HasField("add_on"));

	BMessage addOnTaken;
	ASSERT_EQ(addOnTaken.AddInt32("add_on", 1), B_OK);
	EXPECT_EQ(probe.Archive(&addOnTaken), B_BAD_TYPE);
	EXPECT_EQ(string_at(addOnTaken, "class"), "CDefaultProbe");

	EXPECT_EQ(probe.Archive(nullptr), B_BAD_VALUE);
}

// Stored archives depend on these texts.
TEST(ArchivableDataProvider, NamesTheFieldsOfStoredArchives)
{
	EXPECT_STREQ(DATA_PROVIDER_ARCHIVE_CPU_NUM, "DATAPROVIDER:CpuNum");
	EXPECT_STREQ(DATA_PROVIDER_ARCHIVE_TEAM_ID, "DATAPROVIDER:TeamId");
	EXPECT_STREQ(DATA_PROVIDER_ARCHIVE_THREAD_ID, "DATAPROVIDER:ThreadId");
	EXPECT_STREQ(DATA_PROVIDER_ARCHIVE_DEV_ID, "DATAPROVIDER:DevId");
	EXPECT_STREQ(ADD_ON_SIGNATURE, "application/x-vnd.vantora_default");
}

// The id is the int32 at index 0: 213 then 99 gives 213. The text "213" is not converted; like a
// missing field or a null archive, it gives -1 and false.
TEST(ArchivableDataProvider, ReadsTheFirstIdOrMinusOne)
{
	BMessage twoIds, asText, missing;
	ASSERT_EQ(twoIds.AddInt32(DATA_PROVIDER_ARCHIVE_TEAM_ID, 213), B_OK);
	ASSERT_EQ(twoIds.AddInt32(DATA_PROVIDER_ARCHIVE_TEAM_ID, 99), B_OK);
	ASSERT_EQ(asText.AddString(DATA_PROVIDER_ARCHIVE_TEAM_ID, "213"), B_OK);
	struct Case {
		const char* label;
		BMessage* archive;
		int32 id;
		bool held;
	} cases[] = {
		{"two values", &twoIds, 213, true},
		{"held as text", &asText, -1, false},
		{"missing", &missing, -1, false},
		{"no archive", nullptr, -1, false},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(archived_id(c.archive, DATA_PROVIDER_ARCHIVE_TEAM_ID), c.id) << c.label;
		EXPECT_EQ(has_archived_id(c.archive, DATA_PROVIDER_ARCHIVE_TEAM_ID), c.held) << c.label;
	}
}

} // namespace
