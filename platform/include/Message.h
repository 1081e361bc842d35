// A what code and named, typed fields, each holding one or more values in
// the order they were added.
//
// Flattened form, version 1 (every integer a little-endian uint32):
//   header: magic 'VMSG' (the bytes "GSMV"), format version, what,
//           field count;
//   per field, in insertion order: type code, name length, the name's bytes
//           (no NUL), value count, then per value its size and its bytes.
// Strings are stored with their terminating NUL; a message value is itself
// a flattened message, checked when it is looked up.
// Unflatten accepts exactly what Flatten can write: a buffer of exactly the
// size the header and fields account for, field names non-empty, without
// NUL and distinct, no field of B_ANY_TYPE, every field with at least one
// value, every length and count inside the buffer. A wrong magic or a
// damaged buffer gives B_BAD_DATA, another version B_NOT_SUPPORTED.
#ifndef VANTORA_MESSAGE_H
#define VANTORA_MESSAGE_H

#include <String.h>
#include <SupportDefs.h>
#include <TypeConstants.h>

#include <memory>

class BMessage {
public:
	static const uint32 kFlattenedMagic = 0x564d5347; // 'VMSG'
	static const uint32 kFormatVersion = 1;

	BMessage();
	explicit BMessage(uint32 what);
	BMessage(const BMessage& other);
	virtual ~BMessage();

	BMessage& operator=(const BMessage& other);

	uint32 what;

	status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes);
	status_t AddString(const char* name, const char* text);
	status_t AddString(const char* name, const BString& text);
	status_t AddInt32(const char* name, int32 value);
	status_t AddInt64(const char* name, int64 value);
	status_t AddBool(const char* name, bool value);
	status_t AddFloat(const char* name, float value);
	status_t AddDouble(const char* name, double value);
	status_t AddMessage(const char* name, const BMessage* message);

	status_t FindData(
		const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const;
	status_t FindString(const char* name, const char** text) const;
	status_t FindString(const char* name, int32 index, const char** text) const;
	status_t FindString(const char* name, BString* text) const;
	status_t FindString(const char* name, int32 index, BString* text) const;
	status_t FindInt32(const char* name, int32* value) const;
	status_t FindInt32(const char* name, int32 index, int32* value) const;
	status_t FindInt64(const char* name, int64* value) const;
	status_t FindInt64(const char* name, int32 index, int64* value) const;
	status_t FindBool(const char* name, bool* value) const;
	status_t FindBool(const char* name, int32 index, bool* value) const;
	status_t FindFloat(const char* name, float* value) const;
	status_t FindFloat(const char* name, int32 index, float* value) const;
	status_t FindDouble(const char* name, double* value) const;
	status_t FindDouble(const char* name, int32 index, double* value) const;
	status_t FindMessage(const char* name, BMessage* message) const;
	status_t FindMessage(const char* name, int32 index, BMessage* message) const;

	// Type and number of values of one field.
	status_t GetInfo(const char* name, type_code* type, int32* count) const;
	// Name, type and count of the index-th field of the given type
	// (B_ANY_TYPE matches every field), in insertion order.
	status_t GetInfo(
		type_code type, int32 index, const char** name, type_code* foundType, int32* count) const;
	int32 CountNames(type_code type) const;
	bool HasField(const char* name) const;
	bool IsEmpty() const;
	status_t RemoveName(const char* name);
	status_t MakeEmpty();

	// Bytes Flatten needs; B_BAD_VALUE when a name, a value or a count is
	// beyond what the format's 32-bit sizes can hold.
	ssize_t FlattenedSize() const;
	// B_BUFFER_OVERFLOW when `size` is below FlattenedSize().
	status_t Flatten(char* buffer, ssize_t size) const;
	// Rebuilds the message from a flattened form of exactly `size` bytes.
	// On failure the message is left empty, with a what of 0. The buffer
	// may lie inside this very message.
	status_t Unflatten(const char* buffer, ssize_t size);

	// The fields; opaque outside the kit.
	struct Data;

private:
	std::unique_ptr<Data> fData;
};

#endif
