/*
 * Stores a message as an ordered list of named fields, each with one type and a list of raw byte
 * strings. The typed Add methods reduce their value to bytes and go through AddData, which checks
 * the arguments; the typed Find methods go through FindData and then check that the bytes suit the
 * type. Nested messages are kept in flattened form and parsed again at each lookup. Nothing here
 * locks, so threads sharing a message must coordinate among themselves.
 */
#include "platform/app/MessageData.h"

#include <cstring>
#include <string>

// A linear scan in insertion order. AddData looks here before it creates a field, which keeps
// names distinct. The pointer is good only until the field list changes.
BMessage::Data::Field* BMessage::Data::Find(const char* name)
{
	for (Field& field : fields) {
		if (field.name == name)
			return &field;
	}
	return nullptr;
}

const BMessage::Data::Field* BMessage::Data::Find(const char* name) const
{
	// The other overload modifies nothing, so casting const away only shares the loop.
	return const_cast<Data*>(this)->Find(name);
}

BMessage::BMessage() :
	BMessage(0)
{
}

BMessage::BMessage(uint32 what_) :
	what(what_),
	fData(std::make_unique<Data>())
{
}

// Copies all fields and values, so the two messages share no storage afterwards.
BMessage::BMessage(const BMessage& other) :
	what(other.what),
	fData(std::make_unique<Data>(*other.fData))
{
}

BMessage::~BMessage() = default;

BMessage& BMessage::operator=(const BMessage& other)
{
	if (this != &other) {
		what = other.what;
		*fData = *other.fData;
	}
	return *this;
}

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes)
{
	// B_ANY_TYPE is the wildcard of lookups and so cannot be a stored type. Null data is accepted
	// only with a size of 0, which stores an empty value.
	if (name == nullptr || name[0] == '\0' || type == B_ANY_TYPE || numBytes < 0
		|| (data == nullptr && numBytes > 0))
		return B_BAD_VALUE;
	Data::Field* field = fData->Find(name);
	if (field == nullptr) {
		fData->fields.push_back(Data::Field{name, type, {}});
		field = &fData->fields.back();
	} else if (field->type != type) {
		// All values of a field share the type it was created with; a mismatch leaves the message
		// as it was.
		return B_BAD_TYPE;
	}
	field->values.emplace_back(static_cast<const char*>(data), static_cast<size_t>(numBytes));
	return B_OK;
}

status_t BMessage::AddString(const char* name, const char* text)
{
	if (text == nullptr)
		return B_BAD_VALUE;
	// The terminating NUL is stored too, which FindString relies on to hand out a C string without
	// copying: "hi" takes three bytes.
	return AddData(name, B_STRING_TYPE, text, static_cast<ssize_t>(strlen(text) + 1));
}

status_t BMessage::AddString(const char* name, const BString& text)
{
	return AddString(name, text.String());
}

status_t BMessage::AddInt32(const char* name, int32 value)
{
	return AddData(name, B_INT32_TYPE, &value, sizeof(value));
}

status_t BMessage::AddInt64(const char* name, int64 value)
{
	return AddData(name, B_INT64_TYPE, &value, sizeof(value));
}

status_t BMessage::AddBool(const char* name, bool value)
{
	// Stored as one byte of 0 or 1, so the format does not depend on how the compiler represents
	// bool.
	uint8 byte = value ? 1 : 0;
	return AddData(name, B_BOOL_TYPE, &byte, sizeof(byte));
}

status_t BMessage::AddFloat(const char* name, float value)
{
	return AddData(name, B_FLOAT_TYPE, &value, sizeof(value));
}

status_t BMessage::AddDouble(const char* name, double value)
{
	return AddData(name, B_DOUBLE_TYPE, &value, sizeof(value));
}

status_t BMessage::AddMessage(const char* name, const BMessage* message)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	// The nested message is captured as it is now; later changes to it do not show here. Since it
	// is flattened before anything is added, a message can even be added to itself. A negative
	// size is a status code.
	ssize_t size = message->FlattenedSize();
	if (size < 0)
		return static_cast<status_t>(size);
	std::string flat(static_cast<size_t>(size), '\0');
	status_t status = message->Flatten(flat.data(), size);
	if (status != B_OK)
		return status;
	return AddData(name, B_MESSAGE_TYPE, flat.data(), size);
}

status_t BMessage::FindData(
	const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const
{
	// Failures are told apart in order: unknown name, wrong type, then index out of range. On
	// success *data points into the message's own storage, with no alignment promised; adding a
	// value to the field, removing it or assigning the message can invalidate the pointer.
	if (name == nullptr || data == nullptr)
		return B_BAD_VALUE;
	const Data::Field* field = fData->Find(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (type != B_ANY_TYPE && field->type != type)
		return B_BAD_TYPE;
	if (index < 0 || static_cast<size_t>(index) >= field->values.size())
		return B_BAD_INDEX;
	const std::string& value = field->values[static_cast<size_t>(index)];
	*data = value.data();
	if (numBytes != nullptr)
		*numBytes = static_cast<ssize_t>(value.size());
	return B_OK;
}

namespace {

// Fixed-size values are copied out only when their stored size is exact.
template <typename T>
status_t find_fixed(
	const BMessage& message, const char* name, type_code type, int32 index, T* value)
{
	if (value == nullptr)
		return B_BAD_VALUE;
	const void* data;
	ssize_t size;
	status_t status = message.FindData(name, type, index, &data, &size);
	if (status != B_OK)
		return status;
	// FindData checks only the type code, and AddData accepts any size for it, so an int32 field
	// may hold three bytes; that gives B_BAD_DATA and leaves *value untouched.
	if (size != static_cast<ssize_t>(sizeof(T)))
		return B_BAD_DATA;
	// memcpy because the stored bytes need not be aligned for T.
	memcpy(value, data, sizeof(T));
	return B_OK;
}

} // namespace

status_t BMessage::FindString(const char* name, const char** text) const
{
	return FindString(name, 0, text);
}

// A string value must end in its NUL and hold no other.
status_t BMessage::FindString(const char* name, int32 index, const char** text) const
{
	if (text == nullptr)
		return B_BAD_VALUE;
	const void* data;
	ssize_t size;
	status_t status = FindData(name, B_STRING_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	const char* chars = static_cast<const char*>(data);
	// The tests build on each other: a size of at least 1 makes the last byte readable, and a NUL
	// there keeps strlen inside the value. The bytes "a\0b\0" fail the last one, with a strlen of
	// 1 against 3.
	if (size < 1 || chars[size - 1] != '\0' || strlen(chars) != static_cast<size_t>(size - 1))
		return B_BAD_DATA;
	*text = chars;
	return B_OK;
}

status_t BMessage::FindString(const char* name, BString* text) const
{
	return FindString(name, 0, text);
}

status_t BMessage::FindString(const char* name, int32 index, BString* text) const
{
	if (text == nullptr)
		return B_BAD_VALUE;
	// Copies the text, so unlike the const char* form the result outlives the field; on failure
	// *text keeps its old content.
	const char* chars;
	status_t status = FindString(name, index, &chars);
	if (status == B_OK)
		text->SetTo(chars);
	return status;
}

status_t BMessage::FindInt32(const char* name, int32* value) const
{
	return FindInt32(name, 0, value);
}

status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
	return find_fixed(*this, name, B_INT32_TYPE, index, value);
}

status_t BMessage::FindInt64(const char* name, int64* value) const
{
	return FindInt64(name, 0, value);
}

status_t BMessage::FindInt64(const char* name, int32 index, int64* value) const
{
	return find_fixed(*this, name, B_INT64_TYPE, index, value);
}

status_t BMessage::FindBool(const char* name, bool* value) const
{
	return FindBool(name, 0, value);
}

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const
{
	if (value == nullptr)
		return B_BAD_VALUE;
	// Read as a byte first, since a stored value other than 0 or 1 is not a valid bool; every
	// nonzero byte counts as true.
	uint8 byte;
	status_t status = find_fixed(*this, name, B_BOOL_TYPE, index, &byte);
	if (status == B_OK)
		*value = byte != 0;
	return status;
}

status_t BMessage::FindFloat(const char* name, float* value) const
{
	return FindFloat(name, 0, value);
}

status_t BMessage::FindFloat(const char* name, int32 index, float* value) const
{
	return find_fixed(*this, name, B_FLOAT_TYPE, index, value);
}

status_t BMessage::FindDouble(const char* name, double* value) const
{
	return FindDouble(name, 0, value);
}

status_t BMessage::FindDouble(const char* name, int32 index, double* value) const
{
	return find_fixed(*this, name, B_DOUBLE_TYPE, index, value);
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const
{
	return FindMessage(name, 0, message);
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
	if (message == nullptr)
		return B_BAD_VALUE;
	const void* data;
	ssize_t size;
	status_t status = FindData(name, B_MESSAGE_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	// A failed lookup above leaves *message alone, but bytes that do not parse leave it empty. The
	// target may be this very message, because Unflatten parses before it replaces anything.
	return message->Unflatten(static_cast<const char*>(data), size);
}

status_t BMessage::GetInfo(const char* name, type_code* type, int32* count) const
{
	if (name == nullptr)
		return B_BAD_VALUE;
	const Data::Field* field = fData->Find(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (type != nullptr)
		*type = field->type;
	if (count != nullptr)
		*count = static_cast<int32>(field->values.size());
	return B_OK;
}

status_t BMessage::GetInfo(
	type_code type, int32 index, const char** name, type_code* foundType, int32* count) const
{
	if (index < 0)
		return B_BAD_INDEX;
	int32 seen = 0;
	for (const Data::Field& field : fData->fields) {
		if (type != B_ANY_TYPE && field.type != type)
			continue;
		// seen counts only the fields that pass the type filter: index 1 skips the first match and
		// returns the second.
		if (seen++ != index)
			continue;
		// Points at the field's own name, so it must not be kept across changes to the message.
		if (name != nullptr)
			*name = field.name.c_str();
		if (foundType != nullptr)
			*foundType = field.type;
		if (count != nullptr)
			*count = static_cast<int32>(field.values.size());
		return B_OK;
	}
	// B_BAD_TYPE means that no field has the type, B_BAD_INDEX that there are fewer matches than
	// asked for. With B_ANY_TYPE an empty message gives B_BAD_INDEX.
	return seen == 0 && type != B_ANY_TYPE ? B_BAD_TYPE : B_BAD_INDEX;
}

int32 BMessage::CountNames(type_code type) const
{
	int32 count = 0;
	for (const Data::Field& field : fData->fields) {
		if (type == B_ANY_TYPE || field.type == type)
			count++;
	}
	return count;
}

bool BMessage::HasField(const char* name) const
{
	return name != nullptr && fData->Find(name) != nullptr;
}

bool BMessage::IsEmpty() const
{
	return fData->fields.empty();
}

status_t BMessage::RemoveName(const char* name)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	for (auto it = fData->fields.begin(); it != fData->fields.end(); ++it) {
		if (it->name == name) {
			// The remaining fields keep their order. Returning at once avoids the invalidated
			// iterator, and distinct names mean there is no second match.
			fData->fields.erase(it);
			return B_OK;
		}
	}
	return B_NAME_NOT_FOUND;
}

status_t BMessage::MakeEmpty()
{
	// Only the fields go; the what code stays.
	fData->fields.clear();
	return B_OK;
}
