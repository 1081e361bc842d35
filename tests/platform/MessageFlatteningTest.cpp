/*
 * Checks that a BMessage survives being flattened to bytes and read back, and that bytes which are
 * damaged or cut short are refused with the target left empty. A buffer starts with magic,
 * version, what and field count; a field then gives its type, its name with a length, its value
 * count, and a size before the bytes of a value. The flatten and unflatten helpers run the real
 * code in both directions, while CFlatWriter spells out that layout by hand, so the tests can
 * compare with it or put wrong numbers in it.
 */
#include <Message.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace {

// Gives Flatten exactly the room that FlattenedSize asked for, so a size that is too small shows
// up as a failed call.
std::string flatten(const BMessage& message)
{
	ssize_t size = message.FlattenedSize();
	EXPECT_GE(size, 0);
	std::string bytes(static_cast<size_t>(size), '\0');
	EXPECT_EQ(message.Flatten(bytes.data(), size), B_OK);
	return bytes;
}

status_t unflatten(BMessage& message, const std::string& bytes)
{
	return message.Unflatten(bytes.data(), static_cast<ssize_t>(bytes.size()));
}

// Writes flattened messages by hand, to damage them in chosen places.
struct CFlatWriter {
	std::string bytes;

	CFlatWriter& U32(uint32 value)
	{
		// The lowest byte goes first whatever the host's byte order: 0x01020304 becomes 04 03 02
		// 01.
		for (int shift = 0; shift < 32; shift += 8)
			bytes.push_back(static_cast<char>((value >> shift) & 0xff));
		return *this;
	}
	CFlatWriter& Bytes(const std::string& text)
	{
		bytes += text;
		return *this;
	}
	CFlatWriter& Header(
		uint32 fieldCount, uint32 version = BMessage::kFormatVersion, uint32 what = 'WHAT')
	{
		// The field count is written as given and not compared with the fields that follow, so a
		// header can promise more than the buffer holds.
		return U32(BMessage::kFlattenedMagic).U32(version).U32(what).U32(fieldCount);
	}
	// One int32 field of one value.
	CFlatWriter& Int32Field(const std::string& name, uint32 valueSize = 4)
	{
		return U32(B_INT32_TYPE)
			.U32(name.size())
			.Bytes(name)
			.U32(1)
			.U32(valueSize)
			.Bytes("\1\0\0\0");
	}
};

TEST(MessageFlattening, RoundTripsEveryFieldType)
{
	BMessage inner('INNR');
	ASSERT_EQ(inner.AddString("deep", "value"), B_OK);

	BMessage message('ROOT');
	ASSERT_EQ(message.AddString("string", "text"), B_OK);
	ASSERT_EQ(message.AddString("string", ""), B_OK);
	ASSERT_EQ(message.AddInt32("int32", std::numeric_limits<int32>::min()), B_OK);
	ASSERT_EQ(message.AddInt32("int32", std::numeric_limits<int32>::max()), B_OK);
	ASSERT_EQ(message.AddInt64("int64", -(int64(1) << 40)), B_OK);
	ASSERT_EQ(message.AddBool("bool", true), B_OK);
	ASSERT_EQ(message.AddBool("bool", false), B_OK);
	ASSERT_EQ(message.AddFloat("float", -0.25f), B_OK);
	ASSERT_EQ(message.AddDouble("double", std::nan("")), B_OK);
	ASSERT_EQ(message.AddMessage("message", &inner), B_OK);
	ASSERT_EQ(message.AddData("raw", B_RAW_TYPE, "\0\xff\0", 3), B_OK);
	ASSERT_EQ(message.AddData("raw", B_RAW_TYPE, nullptr, 0), B_OK);

	std::string bytes = flatten(message);
	BMessage copy;
	ASSERT_EQ(unflatten(copy, bytes), B_OK);
	EXPECT_EQ(copy.what, uint32('ROOT'));
	// Twelve values under eight names: adding to a name already in use extends that field.
	EXPECT_EQ(copy.CountNames(B_ANY_TYPE), 8);

	BString text;
	ASSERT_EQ(copy.FindString("string", 1, &text), B_OK);
	EXPECT_EQ(text, "");
	int32 int32Value;
	ASSERT_EQ(copy.FindInt32("int32", 1, &int32Value), B_OK);
	EXPECT_EQ(int32Value, std::numeric_limits<int32>::max());
	int64 int64Value;
	ASSERT_EQ(copy.FindInt64("int64", &int64Value), B_OK);
	EXPECT_EQ(int64Value, -(int64(1) << 40));
	bool boolValue = true;
	ASSERT_EQ(copy.FindBool("bool", 1, &boolValue), B_OK);
	EXPECT_FALSE(boolValue);
	float floatValue;
	ASSERT_EQ(copy.FindFloat("float", &floatValue), B_OK);
	EXPECT_EQ(floatValue, -0.25f);
	double doubleValue;
	ASSERT_EQ(copy.FindDouble("double", &doubleValue), B_OK);
	EXPECT_TRUE(std::isnan(doubleValue));
	BMessage innerCopy;
	ASSERT_EQ(copy.FindMessage("message", &innerCopy), B_OK);
	EXPECT_EQ(innerCopy.what, uint32('INNR'));
	ASSERT_EQ(innerCopy.FindString("deep", &text), B_OK);
	EXPECT_EQ(text, "value");
	const void* raw;
	ssize_t rawSize;
	ASSERT_EQ(copy.FindData("raw", B_RAW_TYPE, 0, &raw, &rawSize), B_OK);
	// Both sides need an explicit length, since the first byte is a NUL and would end a C string
	// at once.
	EXPECT_EQ(std::string(static_cast<const char*>(raw), rawSize), std::string("\0\xff\0", 3));
	ASSERT_EQ(copy.FindData("raw", B_RAW_TYPE, 1, &raw, &rawSize), B_OK);
	EXPECT_EQ(rawSize, 0);

	// One form per message: flattening again gives the same bytes.
	EXPECT_EQ(flatten(copy), bytes);
}

TEST(MessageFlattening, AnEmptyMessageIsItsHeaderAlone)
{
	BMessage empty('NONE');
	std::string bytes = flatten(empty);
	// The version is the literal 1, not kFormatVersion, so a change of that constant fails here.
	EXPECT_EQ(bytes, CFlatWriter().Header(0, 1, 'NONE').bytes);
	// CFlatWriter takes the magic from BMessage itself, so this line pins the actual bytes, lowest
	// first.
	EXPECT_EQ(bytes.substr(0, 4), "GSMV");
	BMessage copy;
	ASSERT_EQ(unflatten(copy, bytes), B_OK);
	EXPECT_TRUE(copy.IsEmpty());
	EXPECT_EQ(copy.what, uint32('NONE'));
}

TEST(MessageFlattening, RefusesDamagedBuffers)
{
	// As a count or length, 4294967295 goes beyond any buffer here, so it must be checked against
	// the bytes left before it is used to move on or to reserve memory.
	const uint32 kHuge = std::numeric_limits<uint32>::max();
	struct Case {
		const char* label;
		std::string bytes;
		status_t expected;
	} cases[] = {
		{"empty", "", B_BAD_DATA},
		{"wrong magic", CFlatWriter().U32('XMSG').U32(1).U32(0).U32(0).bytes, B_BAD_DATA},
		{"unknown version", CFlatWriter().Header(0, 2).bytes, B_NOT_SUPPORTED},
		{"field count past the end", CFlatWriter().Header(kHuge).bytes, B_BAD_DATA},
		{"one field more than held", CFlatWriter().Header(2).Int32Field("a").bytes, B_BAD_DATA},
		{"name length past the end",
			CFlatWriter().Header(1).U32(B_INT32_TYPE).U32(kHuge).Bytes("name").bytes, B_BAD_DATA},
		{"empty name",
			CFlatWriter().Header(1).U32(B_INT32_TYPE).U32(0).U32(1).U32(4).Bytes("abcd").bytes,
			B_BAD_DATA},
		{"name with a NUL", CFlatWriter().Header(1).Int32Field(std::string("a\0b", 3)).bytes,
			B_BAD_DATA},
		{"same name twice", CFlatWriter().Header(2).Int32Field("a").Int32Field("a").bytes,
			B_BAD_DATA},
		{"field of any type",
			CFlatWriter().Header(1).U32(B_ANY_TYPE).U32(1).Bytes("a").U32(1).U32(0).bytes,
			B_BAD_DATA},
		{"no values", CFlatWriter().Header(1).U32(B_INT32_TYPE).U32(1).Bytes("a").U32(0).bytes,
			B_BAD_DATA},
		{"value count past the end",
			CFlatWriter().Header(1).U32(B_INT32_TYPE).U32(1).Bytes("a").U32(kHuge).U32(0).bytes,
			B_BAD_DATA},
		{"value size past the end", CFlatWriter().Header(1).Int32Field("a", kHuge).bytes,
			B_BAD_DATA},
		{"value size one past the end", CFlatWriter().Header(1).Int32Field("a", 5).bytes,
			B_BAD_DATA},
		{"trailing byte", CFlatWriter().Header(1).Int32Field("a").Bytes("x").bytes, B_BAD_DATA},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.label);
		// The target starts with a what and a field, so the checks below show that a refusal
		// clears the old contents too.
		BMessage message('OLD ');
		ASSERT_EQ(message.AddInt32("old", 1), B_OK);
		EXPECT_EQ(unflatten(message, c.bytes), c.expected);
		EXPECT_TRUE(message.IsEmpty());
		EXPECT_EQ(message.what, 0u);
	}

	BMessage message;
	// These arguments cannot describe a buffer at all, hence B_BAD_VALUE and not the B_BAD_DATA
	// given for readable but broken bytes.
	EXPECT_EQ(message.Unflatten(nullptr, 16), B_BAD_VALUE);
	EXPECT_EQ(message.Unflatten("", -1), B_BAD_VALUE);
}

TEST(MessageFlattening, RefusesEveryTruncationOfAValidBuffer)
{
	BMessage inner;
	ASSERT_EQ(inner.AddInt32("id", 3), B_OK);
	BMessage message('FULL');
	ASSERT_EQ(message.AddString("class", "CSomething"), B_OK);
	ASSERT_EQ(message.AddString("class", "CSomethingElse"), B_OK);
	ASSERT_EQ(message.AddMessage("inner", &inner), B_OK);
	std::string bytes = flatten(message);
	// Stops one byte short of the full size, because the whole buffer is valid and would be
	// accepted.
	for (size_t length = 0; length < bytes.size(); length++) {
		// A copy of exactly that length, so a read past it is caught.
		std::string truncated = bytes.substr(0, length);
		BMessage copy;
		EXPECT_NE(unflatten(copy, truncated), B_OK) << length << " bytes";
		EXPECT_TRUE(copy.IsEmpty());
	}
}

TEST(MessageFlattening, ChecksANestedMessageWhenItIsLookedUp)
{
	BMessage message;
	// Seven bytes cannot hold even the 16-byte header. The outer message still unflattens, as it
	// carries the value as plain bytes, and the damage shows only in FindMessage.
	ASSERT_EQ(message.AddData("inner", B_MESSAGE_TYPE, "garbage", 7), B_OK);
	BMessage copy;
	ASSERT_EQ(unflatten(copy, flatten(message)), B_OK);
	BMessage inner;
	ASSERT_EQ(inner.AddInt32("stale", 1), B_OK);
	EXPECT_EQ(copy.FindMessage("inner", &inner), B_BAD_DATA);
	EXPECT_TRUE(inner.IsEmpty());
}

TEST(MessageFlattening, UnflattensFromOneOfItsOwnValues)
{
	BMessage inner('INNR');
	ASSERT_EQ(inner.AddString("kept", "yes"), B_OK);
	BMessage message;
	ASSERT_EQ(message.AddMessage("inner", &inner), B_OK);
	// Here message is both source and target: the bytes being read belong to the field that the
	// result replaces, so they must stay alive until the read is done.
	ASSERT_EQ(message.FindMessage("inner", &message), B_OK);
	EXPECT_EQ(message.what, uint32('INNR'));
	EXPECT_FALSE(message.HasField("inner"));
	BString kept;
	ASSERT_EQ(message.FindString("kept", &kept), B_OK);
	EXPECT_EQ(kept, "yes");
}

TEST(MessageFlattening, FlattenNeedsRoomForTheWholeMessage)
{
	BMessage message;
	ASSERT_EQ(message.AddString("name", "value"), B_OK);
	ssize_t size = message.FlattenedSize();
	std::string buffer(static_cast<size_t>(size), '\0');
	// A buffer one byte too small is refused outright, with no shortened message reported as a
	// success.
	EXPECT_EQ(message.Flatten(buffer.data(), size - 1), B_BUFFER_OVERFLOW);
	EXPECT_EQ(message.Flatten(nullptr, size), B_BAD_VALUE);
}

} // namespace
