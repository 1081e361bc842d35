/*
 * Checks a string that takes numbers through operator<<, a list of plain pointers, and the kits'
 * status codes. The tests share nothing, but within one test the later checks build on what the
 * earlier ones left behind.
 */
#include <Errors.h>
#include <List.h>
#include <String.h>

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(String, BuildsComparesAndAppendsNumbers)
{
	BString empty;
	EXPECT_STREQ(empty.String(), "");
	EXPECT_EQ(empty.Length(), 0);
	BString null(static_cast<const char*>(nullptr));
	EXPECT_STREQ(null.String(), "");

	BString name("CPU ");
	name << int32(10);
	EXPECT_EQ(name, "CPU 10");
	BString copy(name);
	// Nothing is put between appended values, so int64(1) followed by 40 reads as 140.
	copy << " " << int32(-5) << ' ' << int64(1) << 40;
	EXPECT_STREQ(copy.String(), "CPU 10 -5 140");
	EXPECT_EQ(name.Length(), 6);
	EXPECT_NE(copy, name);
	EXPECT_LT(BString("a").Compare("b"), 0);
	EXPECT_EQ(BString("abcdef", 3), "abc");
	// The length is only an upper bound: 10 bytes asked of "ab" stop at its end.
	EXPECT_EQ(BString("ab", 10), "ab");

	BString label("a/b/c");
	label.ReplaceAll('/', '-');
	EXPECT_EQ(label, "a-b-c");
	label.Truncate(1);
	EXPECT_EQ(label, "a");
	EXPECT_EQ(label.ByteAt(5), 0);
}

TEST(List, AddsReadsAndEmpties)
{
	int a = 1, b = 2, c = 3;
	BList list(2);
	EXPECT_EQ(list.ItemAt(0), nullptr);
	for (int* item : {&a, &b, &c})
		EXPECT_TRUE(list.AddItem(item));
	EXPECT_EQ(list.CountItems(), 3);
	EXPECT_EQ(list.ItemAt(0), &a);
	EXPECT_EQ(list.ItemAt(2), &c);
	EXPECT_EQ(list.ItemAt(3), nullptr);
	EXPECT_EQ(list.ItemAt(-1), nullptr);
	EXPECT_TRUE(list.AddItem(&b, 0));
	EXPECT_EQ(list.ItemAt(0), &b);
	EXPECT_FALSE(list.AddItem(&a, 9));
	// The list is b, a, b, c by now. The cast makes 0 an index rather than a null pointer. The
	// removed item is returned, and c moves from index 3 to 2.
	EXPECT_EQ(list.RemoveItem(int32(0)), &b);
	EXPECT_EQ(list.IndexOf(&c), 2);
	list.MakeEmpty();
	EXPECT_EQ(list.CountItems(), 0);
	EXPECT_TRUE(list.IsEmpty());
}

TEST(Errors, CodesAreDistinctAndNegative)
{
	EXPECT_EQ(B_OK, 0);
	EXPECT_EQ(static_cast<uint32_t>(B_NO_MEMORY), 0x80000000u);
	std::set<int32_t> seen;
	for (int32_t code : {B_NO_MEMORY, B_IO_ERROR, B_PERMISSION_DENIED, B_BAD_INDEX, B_BAD_TYPE,
			 B_BAD_VALUE, B_MISMATCHED_VALUES, B_NAME_NOT_FOUND, B_NAME_IN_USE, B_TIMED_OUT,
			 B_INTERRUPTED, B_NOT_ALLOWED, B_NO_INIT, B_BAD_DATA, B_NOT_SUPPORTED,
			 B_BUFFER_OVERFLOW, B_BAD_TEAM_ID, B_BAD_THREAD_ID, B_BAD_IMAGE_ID, B_ENTRY_NOT_FOUND,
			 B_DEV_BAD_DRIVE_NUM, B_BAD_ADDON, B_ERROR}) {
		EXPECT_LT(code, 0);
		// insert gives false for a value already in the set, so two constants sharing a code fail
		// here.
		EXPECT_TRUE(seen.insert(code).second) << code;
		EXPECT_STRNE(status_text(code), "unknown error");
	}
}

} // namespace
