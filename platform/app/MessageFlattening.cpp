// The byte format is documented in Message.h.
#include "platform/app/MessageData.h"

#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_set>

namespace {

const size_t kHeaderSize = 4 * sizeof(uint32);
// Type, name length and value count, and a name of one byte at least.
const size_t kMinFieldSize = 3 * sizeof(uint32) + 1;
// Even an empty value takes the four bytes of its size.
const size_t kMinValueSize = sizeof(uint32);
const size_t kMaxFormatSize = std::numeric_limits<uint32>::max();

// Shifting out the low byte first gives the same bytes on any host: 1 becomes 01 00 00 00. Moves
// `out` on without a bounds check, so Flatten checks the room beforehand.
void put_uint32(char*& out, uint32 value)
{
	for (int shift = 0; shift < 32; shift += 8)
		*out++ = static_cast<char>((value >> shift) & 0xff);
}

void put_bytes(char*& out, const std::string& bytes)
{
	memcpy(out, bytes.data(), bytes.size());
	out += bytes.size();
}

// Every read is checked against what is left, so no length or count taken
// from the buffer can lead past its end.
class CFlatReader {
public:
	CFlatReader(const char* data, size_t size) :
		fData(data),
		fLeft(size)
	{
	}

	size_t Left() const { return fLeft; }

	bool ReadUint32(uint32& value)
	{
		if (fLeft < sizeof(uint32))
			return false;
		// Through unsigned char, since a plain char of 0x80 or more could sign-extend and spoil
		// the higher bytes.
		const auto* bytes = reinterpret_cast<const unsigned char*>(fData);
		value = static_cast<uint32>(bytes[0]) | static_cast<uint32>(bytes[1]) << 8
			| static_cast<uint32>(bytes[2]) << 16 | static_cast<uint32>(bytes[3]) << 24;
		Skip(sizeof(uint32));
		return true;
	}

	bool ReadBytes(uint32 count, std::string_view& bytes)
	{
		if (fLeft < count)
			return false;
		// A view into the buffer, not a copy; it lasts only as long as the buffer does.
		bytes = std::string_view(fData, count);
		Skip(count);
		return true;
	}

private:
	// Callers compare with fLeft first; otherwise the subtraction would wrap around and disable
	// every later check.
	void Skip(size_t count)
	{
		fData += count;
		fLeft -= count;
	}

	const char* fData;
	size_t fLeft;
};

status_t read_field(
	CFlatReader& in, std::unordered_set<std::string_view>& names, BMessage::Data::Field& field)
{
	uint32 type, nameLength, valueCount;
	std::string_view name;
	if (!in.ReadUint32(type) || !in.ReadUint32(nameLength) || !in.ReadBytes(nameLength, name))
		return B_BAD_DATA;
	// insert reports false for a name already seen, which rejects duplicates without scanning the
	// earlier fields.
	if (type == B_ANY_TYPE || name.empty() || name.find('\0') != std::string_view::npos
		|| !names.insert(name).second)
		return B_BAD_DATA;
	// A lying count is caught before anything is reserved for it.
	if (!in.ReadUint32(valueCount) || valueCount == 0 || valueCount > in.Left() / kMinValueSize)
		return B_BAD_DATA;
	field.name.assign(name);
	field.type = type;
	// Bounded by the bytes left, at four per value: with 10 bytes left, a count of 3 has already
	// been refused.
	field.values.reserve(valueCount);
	for (uint32 i = 0; i < valueCount; i++) {
		uint32 size;
		std::string_view value;
		if (!in.ReadUint32(size) || !in.ReadBytes(size, value))
			return B_BAD_DATA;
		field.values.emplace_back(value);
	}
	return B_OK;
}

status_t read_message(const char* buffer, size_t size, uint32& what, BMessage::Data& data)
{
	CFlatReader in(buffer, size);
	uint32 magic, version, fieldCount;
	if (!in.ReadUint32(magic) || magic != BMessage::kFlattenedMagic)
		return B_BAD_DATA;
	if (!in.ReadUint32(version))
		return B_BAD_DATA;
	// Tested before anything that follows is read, so the layout of another version is never
	// interpreted by these rules.
	if (version != BMessage::kFormatVersion)
		return B_NOT_SUPPORTED;
	if (!in.ReadUint32(what) || !in.ReadUint32(fieldCount)
		|| fieldCount > in.Left() / kMinFieldSize)
		return B_BAD_DATA;
	// Holds views of names in the buffer, which stays unchanged during the parse. The count is
	// bounded like that of values: 26 bytes left allow at most 2 fields of 13 bytes.
	std::unordered_set<std::string_view> names;
	names.reserve(fieldCount);
	data.fields.resize(fieldCount);
	for (BMessage::Data::Field& field : data.fields) {
		status_t status = read_field(in, names, field);
		if (status != B_OK)
			return status;
	}
	// Leftover bytes are an error too, so the size given must match the content exactly.
	return in.Left() == 0 ? B_OK : B_BAD_DATA;
}

} // namespace

ssize_t BMessage::FlattenedSize() const
{
	// Must add up exactly what Flatten writes. An int32 field named "id" with one value takes 12 +
	// 2 + 4 + 4 = 22 bytes, 38 with the header.
	size_t size = kHeaderSize;
	if (fData->fields.size() > kMaxFormatSize)
		return B_BAD_VALUE;
	for (const Data::Field& field : fData->fields) {
		if (field.name.size() > kMaxFormatSize || field.values.size() > kMaxFormatSize)
			return B_BAD_VALUE;
		size += 3 * sizeof(uint32) + field.name.size();
		for (const std::string& value : field.values) {
			if (value.size() > kMaxFormatSize)
				return B_BAD_VALUE;
			size += sizeof(uint32) + value.size();
		}
	}
	return static_cast<ssize_t>(size);
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const
{
	if (buffer == nullptr)
		return B_BAD_VALUE;
	// Besides the size, this confirms that the counts and lengths fit in 32 bits, so the casts
	// below lose nothing.
	ssize_t needed = FlattenedSize();
	if (needed < 0)
		return static_cast<status_t>(needed);
	// Checked before the first write, so a buffer that is too small stays untouched; a larger one
	// is filled only up to `needed`.
	if (size < needed)
		return B_BUFFER_OVERFLOW;
	char* out = buffer;
	put_uint32(out, kFlattenedMagic);
	put_uint32(out, kFormatVersion);
	put_uint32(out, what);
	put_uint32(out, static_cast<uint32>(fData->fields.size()));
	for (const Data::Field& field : fData->fields) {
		put_uint32(out, field.type);
		put_uint32(out, static_cast<uint32>(field.name.size()));
		put_bytes(out, field.name);
		put_uint32(out, static_cast<uint32>(field.values.size()));
		for (const std::string& value : field.values) {
			put_uint32(out, static_cast<uint32>(value.size()));
			put_bytes(out, value);
		}
	}
	return B_OK;
}

status_t BMessage::Unflatten(const char* buffer, ssize_t size)
{
	// Parsed aside and swapped in at the end, since the buffer may be one of
	// this message's own values.
	Data parsed;
	uint32 parsedWhat = 0;
	// A negative size is refused before the cast, which would turn it into a huge one.
	status_t status = buffer == nullptr || size < 0
		? B_BAD_VALUE
		: read_message(buffer, static_cast<size_t>(size), parsedWhat, parsed);
	if (status != B_OK) {
		// A parse that failed midway may have left some fields and a what code behind; clearing
		// both keeps a half-read message from showing.
		parsed.fields.clear();
		parsedWhat = 0;
	}
	*fData = std::move(parsed);
	what = parsedWhat;
	return status;
}
