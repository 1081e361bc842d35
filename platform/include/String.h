// A growable, NUL-terminated text.
#ifndef VANTORA_STRING_H
#define VANTORA_STRING_H

#include <SupportDefs.h>

#include <string>

// Wraps a std::string behind int32 lengths and indexes, with appending calls that return a
// BString& and so can be chained.
class BString {
public:
	BString();
	BString(const char* text);
	BString(const char* text, int32 maxLength);
	BString(const BString& other);
	~BString();

	BString& operator=(const BString& other);
	BString& operator=(const char* text);
	BString& SetTo(const char* text);
	BString& SetTo(const char* text, int32 maxLength);

	const char* String() const;
	int32 Length() const;
	char ByteAt(int32 index) const;
	BString& Truncate(int32 newLength);
	BString& ReplaceAll(char replaceThis, char withThis);

	BString& Append(const char* text);
	BString& Append(const BString& other);
	BString& operator+=(const char* text);
	BString& operator+=(const BString& other);
	BString& operator<<(const char* text);
	BString& operator<<(const BString& other);
	// A plain char is added as a character; an int8 or uint8 instead promotes to int and picks the
	// int32 overload.
	BString& operator<<(char c);
	BString& operator<<(int32 value);
	BString& operator<<(uint32 value);
	BString& operator<<(int64 value);
	BString& operator<<(uint64 value);
	// A double must be cast first: its conversions to float, char and the integers rank alike, so
	// the call is ambiguous.
	BString& operator<<(float value);

	int Compare(const BString& other) const;
	int Compare(const char* text) const;
	bool operator==(const BString& other) const;
	bool operator==(const char* text) const;
	bool operator!=(const BString& other) const;
	bool operator!=(const char* text) const;
	// Text on the right converts to a BString; on the left it does not compile, as this is a
	// member.
	bool operator<(const BString& other) const;

private:
	std::string fText;
};

#endif
