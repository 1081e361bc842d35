/*
 * Wraps the std::string fText behind an interface of C strings and int32 lengths. Null text counts
 * as empty when setting or comparing and adds nothing when appended. The mutators return *this so
 * that calls chain, and the += and << operators for strings end in Append. Lengths and indices
 * count bytes, not characters, so a cut can fall inside a multi-byte UTF-8 sequence.
 */
#include <String.h>

#include <cstdio>
#include <cstring>

BString::BString() = default;

BString::BString(const char* text)
{
	SetTo(text);
}

BString::BString(const char* text, int32 maxLength)
{
	SetTo(text, maxLength);
}

BString::BString(const BString& other) = default;

BString::~BString() = default;

BString& BString::operator=(const BString& other) = default;

BString& BString::operator=(const char* text)
{
	return SetTo(text);
}

BString& BString::SetTo(const char* text)
{
	fText.assign(text != nullptr ? text : "");
	return *this;
}

BString& BString::SetTo(const char* text, int32 maxLength)
{
	if (text == nullptr || maxLength <= 0) {
		fText.clear();
		return *this;
	}
	// strnlen stops at the terminator or at maxLength, so `text` needs no terminator within its
	// first maxLength bytes: "abcdef" with 4 gives "abcd".
	fText.assign(text, strnlen(text, static_cast<size_t>(maxLength)));
	return *this;
}

// The pointer belongs to fText and may become invalid with the next change or the object's
// destruction.
const char* BString::String() const
{
	return fText.c_str();
}

int32 BString::Length() const
{
	return static_cast<int32>(fText.size());
}

char BString::ByteAt(int32 index) const
{
	// Out of range gives 0, which a stored null byte would give too.
	if (index < 0 || index >= Length())
		return 0;
	return fText[static_cast<size_t>(index)];
}

BString& BString::Truncate(int32 newLength)
{
	// Only shortens; a negative or larger length changes nothing.
	if (newLength >= 0 && newLength < Length())
		fText.resize(static_cast<size_t>(newLength));
	return *this;
}

BString& BString::ReplaceAll(char replaceThis, char withThis)
{
	for (char& c : fText) {
		if (c == replaceThis)
			c = withThis;
	}
	return *this;
}

BString& BString::Append(const char* text)
{
	if (text != nullptr)
		fText.append(text);
	return *this;
}

BString& BString::Append(const BString& other)
{
	fText.append(other.fText);
	return *this;
}

BString& BString::operator+=(const char* text)
{
	return Append(text);
}

BString& BString::operator+=(const BString& other)
{
	return Append(other);
}

BString& BString::operator<<(const char* text)
{
	return Append(text);
}

BString& BString::operator<<(const BString& other)
{
	return Append(other);
}

BString& BString::operator<<(char c)
{
	fText.push_back(c);
	return *this;
}

BString& BString::operator<<(int32 value)
{
	fText.append(std::to_string(value));
	return *this;
}

BString& BString::operator<<(uint32 value)
{
	fText.append(std::to_string(value));
	return *this;
}

BString& BString::operator<<(int64 value)
{
	fText.append(std::to_string(value));
	return *this;
}

BString& BString::operator<<(uint64 value)
{
	fText.append(std::to_string(value));
	return *this;
}

BString& BString::operator<<(float value)
{
	char buffer[64];
	// Two decimals: 2.5 becomes "2.50". The largest float needs 39 digits before the point, so 64
	// bytes hold any value.
	snprintf(buffer, sizeof(buffer), "%.2f", static_cast<double>(value));
	fText.append(buffer);
	return *this;
}

int BString::Compare(const BString& other) const
{
	return fText.compare(other.fText);
}

int BString::Compare(const char* text) const
{
	return fText.compare(text != nullptr ? text : "");
}

bool BString::operator==(const BString& other) const
{
	return fText == other.fText;
}

bool BString::operator==(const char* text) const
{
	return Compare(text) == 0;
}

bool BString::operator!=(const BString& other) const
{
	return !(*this == other);
}

bool BString::operator!=(const char* text) const
{
	return !(*this == text);
}

// Orders by byte value, so "Z" comes before "a"; no locale is involved.
bool BString::operator<(const BString& other) const
{
	return fText < other.fText;
}
