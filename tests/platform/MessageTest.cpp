/*
 * Checks the named, typed fields of BMessage: values go in through the Add calls and are read back
 * by name and index, or listed through GetInfo. The tests share no state, since each builds its
 * own messages. Steps that later lookups build on use ASSERT, because a value that never went in
 * would make the following checks meaningless.
 */
#include <Message.h>

#include <gtest/gtest.h>

namespace {

TEST(Message, KeepsSeveralValuesPerNameInInsertionOrder)
{
	BMessage message('TEST');
	EXPECT_EQ(message.what, uint32('TEST'));
	EXPECT_TRUE(message.IsEmpty());
	ASSERT_EQ(message.AddString("name", "first"), B_OK);
	ASSERT_EQ(message.AddInt32("id", 7), B_OK);
	ASSERT_EQ(message.AddString("name", BString("second")), B_OK);
	ASSERT_EQ(message.AddInt32("id", -8), B_OK);
	ASSERT_EQ(message.AddBool("flag", true), B_OK);

	const char* text;
	ASSERT_EQ(message.FindString("name", &text), B_OK);
	EXPECT_STREQ(text, "first");
	BString second;
	ASSERT_EQ(message.FindString("name", 1, &second), B_OK);
	EXPECT_EQ(second, "second");
	int32 id;
	// The index counts only within its own name: -8 is the fourth value added but the second under
	// "id".
	ASSERT_EQ(message.FindInt32("id", 1, &id), B_OK);
	EXPECT_EQ(id, -8);

	type_code type;
	int32 count;
	ASSERT_EQ(message.GetInfo("id", &type, &count), B_OK);
	EXPECT_EQ(type, B_INT32_TYPE);
	EXPECT_EQ(count, 2);

	const char* expected[] = {"name", "id", "flag"};
	// With B_ANY_TYPE the index runs over distinct names in order of first insertion, so five
	// added values give three entries.
	for (int32 i = 0; i < 3; i++) {
		const char* name;
		ASSERT_EQ(message.GetInfo(B_ANY_TYPE, i, &name, &type, &count), B_OK);
		EXPECT_STREQ(name, expected[i]);
	}
	const char* name;
	// With a concrete type the index skips names of other types: "id" is second overall but index
	// 0 among int32 fields. Outputs the caller does not want may be null.
	ASSERT_EQ(message.GetInfo(B_INT32_TYPE, 0, &name, nullptr, nullptr), B_OK);
	EXPECT_STREQ(name, "id");
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 3);
	EXPECT_EQ(message.CountNames(B_STRING_TYPE), 1);
	EXPECT_TRUE(message.HasField("flag"));
	EXPECT_FALSE(message.HasField("nothing"));
}

TEST(Message, ReportsMissingNamesWrongTypesAndIndexesPastTheEnd)
{
	BMessage message;
	ASSERT_EQ(message.AddString("text", "a"), B_OK);
	ASSERT_EQ(message.AddInt32("number", 1), B_OK);
	// Stored under the right type but with the wrong shape.
	ASSERT_EQ(message.AddData("unterminated", B_STRING_TYPE, "ab", 2), B_OK);
	// Size 4 takes in the literal's closing NUL, so this value is terminated and only the NUL in
	// the middle spoils it.
	ASSERT_EQ(message.AddData("inner nul", B_STRING_TYPE, "a\0b", 4), B_OK);
	ASSERT_EQ(message.AddData("short", B_INT32_TYPE, "ab", 2), B_OK);

	// A failed lookup must leave the caller's variable as it was; this preset and the "untouched"
	// text below reveal any write.
	const int32 kUntouched = 12345;
	struct Case {
		const char* name;
		int32 index;
		bool asString;
		status_t expected;
	} cases[] = {
		{"missing", 0, false, B_NAME_NOT_FOUND},
		{"text", 0, false, B_BAD_TYPE},
		{"number", 0, true, B_BAD_TYPE},
		{"text", 1, true, B_BAD_INDEX},
		{"text", -1, true, B_BAD_INDEX},
		{"unterminated", 0, true, B_BAD_DATA},
		{"inner nul", 0, true, B_BAD_DATA},
		{"short", 0, false, B_BAD_DATA},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		if (c.asString) {
			const char* text = "untouched";
			EXPECT_EQ(message.FindString(c.name, c.index, &text), c.expected);
			EXPECT_STREQ(text, "untouched");
		} else {
			int32 value = kUntouched;
			EXPECT_EQ(message.FindInt32(c.name, c.index, &value), c.expected);
			EXPECT_EQ(value, kUntouched);
		}
	}

	EXPECT_EQ(message.AddInt32("text", 2), B_BAD_TYPE);
	EXPECT_EQ(message.AddString("", "x"), B_BAD_VALUE);
	EXPECT_EQ(message.AddString(nullptr, "x"), B_BAD_VALUE);
	EXPECT_EQ(message.AddData("any", B_ANY_TYPE, "x", 1), B_BAD_VALUE);
	EXPECT_EQ(message.GetInfo("missing", nullptr, nullptr), B_NAME_NOT_FOUND);
	// Only "number" and "short" hold int32 values, so index 2 is one past the end. A type that no
	// field has fails with B_BAD_TYPE instead.
	EXPECT_EQ(message.GetInfo(B_INT32_TYPE, 2, nullptr, nullptr, nullptr), B_BAD_INDEX);
	EXPECT_EQ(message.GetInfo(B_FLOAT_TYPE, 0, nullptr, nullptr, nullptr), B_BAD_TYPE);
	// Five names were stored, so index 5 is the first bad one. It would succeed if one of the
	// refused adds above had created a field.
	EXPECT_EQ(message.GetInfo(B_ANY_TYPE, 5, nullptr, nullptr, nullptr), B_BAD_INDEX);
	EXPECT_EQ(message.RemoveName("missing"), B_NAME_NOT_FOUND);
}

TEST(Message, CopiesAreIndependentOfTheirOriginal)
{
	BMessage original('ORIG');
	ASSERT_EQ(original.AddInt32("a", 1), B_OK);
	BMessage copy(original);
	ASSERT_EQ(copy.AddInt32("a", 2), B_OK);
	// Removing the name drops both of the copy's values, while the original must still count one.
	ASSERT_EQ(copy.RemoveName("a"), B_OK);
	EXPECT_FALSE(copy.HasField("a"));
	int32 count;
	ASSERT_EQ(original.GetInfo("a", nullptr, &count), B_OK);
	EXPECT_EQ(count, 1);

	BMessage assigned;
	assigned = original;
	EXPECT_EQ(assigned.what, uint32('ORIG'));
	original.MakeEmpty();
	EXPECT_TRUE(original.IsEmpty());
	EXPECT_TRUE(assigned.HasField("a"));
}

} // namespace
