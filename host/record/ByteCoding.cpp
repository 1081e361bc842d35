/*
 * Appends integers and length-prefixed text to a byte string and reads them back. Fixed-size
 * numbers are built with shifts, so their bytes are little-endian on every machine. The reader's
 * methods share one position and one failure flag, which lets a caller decode a run of values and
 * test Failed once at the end.
 */
#include "host/record/ByteCoding.h"

#include <cstring>

namespace vantora::host {

void put_varint(std::string& out, uint64_t value)
{
	// Seven bits go out at a time, lowest first, with the top bit set while more follow: 300
	// becomes 0xAC 0x02.
	while (value >= 0x80) {
		out += static_cast<char>((value & 0x7f) | 0x80);
		value >>= 7;
	}
	out += static_cast<char>(value);
}

void put_signed(std::string& out, int64_t value)
{
	put_varint(out, zigzag(value));
}

void put_fixed32(std::string& out, uint32_t value)
{
	for (int shift = 0; shift < 32; shift += 8)
		out += static_cast<char>((value >> shift) & 0xff);
}

void put_fixed64(std::string& out, uint64_t value)
{
	for (int shift = 0; shift < 64; shift += 8)
		out += static_cast<char>((value >> shift) & 0xff);
}

void put_text(std::string& out, std::string_view text)
{
	put_varint(out, text.size());
	out.append(text);
}

uint32_t fixed32_at(const char* data)
{
	uint32_t value = 0;
	// The cast to unsigned char keeps a byte above 0x7f from being sign-extended over the bytes
	// already gathered.
	for (int i = 3; i >= 0; i--)
		value = (value << 8) | static_cast<unsigned char>(data[i]);
	return value;
}

uint64_t fixed64_at(const char* data)
{
	return fixed32_at(data) | static_cast<uint64_t>(fixed32_at(data + 4)) << 32;
}

uint64_t CByteReader::Varint()
{
	uint64_t value = 0;
	for (int shift = 0; shift < 64; shift += 7) {
		if (fFailed || fPosition == fData.size())
			return _Fail();
		unsigned char byte = static_cast<unsigned char>(fData[fPosition++]);
		value |= static_cast<uint64_t>(byte & 0x7f) << shift;
		if ((byte & 0x80) == 0)
			return value;
	}
	// Ten bytes or more: no value of ours is that long.
	return _Fail();
}

uint32_t CByteReader::Fixed32()
{
	if (fFailed || fData.size() - fPosition < 4)
		return static_cast<uint32_t>(_Fail());
	uint32_t value = fixed32_at(fData.data() + fPosition);
	fPosition += 4;
	return value;
}

std::string_view CByteReader::Text()
{
	return Bytes(Varint());
}

std::string_view CByteReader::Bytes(uint64_t size)
{
	// Compared with what is left, because fPosition + size could wrap for a huge size read from
	// damaged data.
	if (fFailed || size > fData.size() - fPosition) {
		_Fail();
		return {};
	}
	std::string_view bytes = fData.substr(fPosition, size);
	fPosition += size;
	return bytes;
}

uint64_t CByteReader::Count()
{
	uint64_t count = Varint();
	if (count > Left())
		return _Fail();
	return count;
}

} // namespace vantora::host
