/*
 * Checks both sides of the "class" field that ties an archive to a type: what BArchivable::Archive
 * writes into a message, and what validate_instantiation accepts when reading it. The sample
 * classes override nothing, so the base implementation alone does the archiving. The validation
 * test builds its messages by hand and does not depend on Archive.
 */
#include <Archivable.h>

#include <gtest/gtest.h>

// At namespace scope, so their names are plain.
class CArchivingSample : public BArchivable { };

class CArchivingSampleChild : public CArchivingSample { };

namespace vantora::test {
class CScopedSample : public BArchivable { };
} // namespace vantora::test

namespace {

std::string first_class(const BMessage& archive)
{
	const char* name = "";
	EXPECT_EQ(archive.FindString("class", &name), B_OK);
	return name;
}

TEST(Archivable, ArchivesTheClassNameOfTheObjectsOwnType)
{
	CArchivingSampleChild child;
	// Archiving through a base reference shows that the name comes from the object's dynamic type,
	// not from the type of the reference.
	const BArchivable& asBase = child;
	BMessage archive;
	ASSERT_EQ(asBase.Archive(&archive, false), B_OK);
	EXPECT_EQ(first_class(archive), "CArchivingSampleChild");
	EXPECT_EQ(archive.CountNames(B_ANY_TYPE), 1);

	vantora::test::CScopedSample scoped;
	BMessage scopedArchive;
	ASSERT_EQ(scoped.Archive(&scopedArchive), B_OK);
	EXPECT_EQ(first_class(scopedArchive), "vantora::test::CScopedSample");

	EXPECT_EQ(child.Archive(nullptr), B_BAD_VALUE);
}

TEST(Archivable, ArchivingTwiceAddsASecondValue)
{
	CArchivingSample sample;
	BMessage archive;
	ASSERT_EQ(sample.Archive(&archive), B_OK);
	ASSERT_EQ(sample.Archive(&archive), B_OK);
	int32 count;
	ASSERT_EQ(archive.GetInfo("class", nullptr, &count), B_OK);
	EXPECT_EQ(count, 2);

	BMessage clash;
	// A name in a message holds values of one type, so the string that Archive adds is refused and
	// its error is passed on.
	ASSERT_EQ(clash.AddInt32("class", 1), B_OK);
	EXPECT_EQ(sample.Archive(&clash), B_BAD_TYPE);
}

TEST(Archivable, ValidatesOnTheFirstClassValueOnly)
{
	// `none` stays empty on purpose. In `secondMatches` the wanted name comes after COther, so a
	// search through all values would wrongly accept it.
	BMessage right, wrong, secondMatches, none, mistyped;
	ASSERT_EQ(right.AddString("class", "CWanted"), B_OK);
	ASSERT_EQ(wrong.AddString("class", "COther"), B_OK);
	ASSERT_EQ(secondMatches.AddString("class", "COther"), B_OK);
	ASSERT_EQ(secondMatches.AddString("class", "CWanted"), B_OK);
	ASSERT_EQ(mistyped.AddInt32("class", 0), B_OK);
	struct Case {
		const char* label;
		BMessage* archive;
		const char* name;
		bool expected;
	} cases[] = {
		{"right class", &right, "CWanted", true},
		{"wrong class", &wrong, "CWanted", false},
		{"prefix only", &right, "CWant", false},
		{"second value matches", &secondMatches, "CWanted", false},
		{"no class", &none, "CWanted", false},
		{"class not text", &mistyped, "CWanted", false},
		{"no archive", nullptr, "CWanted", false},
		{"no name", &right, nullptr, false},
	};
	for (const Case& c : cases)
		EXPECT_EQ(validate_instantiation(c.archive, c.name), c.expected) << c.label;
}

} // namespace
