// Variable-length integers for the record file: little-endian base-128, and
// zigzag for signed values, so that small deltas of either sign take a byte.
// The reader checks every length against what is left and never reads past
// its buffer.
#ifndef VANTORA_HOST_RECORD_BYTE_CODING_H
#define VANTORA_HOST_RECORD_BYTE_CODING_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantora::host {

inline uint64_t zigzag(int64_t value)
{
	return (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63);
}

inline int64_t unzigzag(uint64_t value)
{
	return static_cast<int64_t>((value >> 1) ^ (~(value & 1) + 1));
}

void put_varint(std::string& out, uint64_t value);
void put_signed(std::string& out, int64_t value);
void put_fixed32(std::string& out, uint32_t value);
void put_fixed64(std::string& out, uint64_t value);
void put_text(std::string& out, std::string_view text);

uint32_t fixed32_at(const char* data);
uint64_t fixed64_at(const char* data);

// Reads what the put_ functions wrote. Once a read fails the reader stays
// failed and every later read gives 0 or empty.
class CByteReader {
public:
	explicit CByteReader(std::string_view data) :
		fData(data)
	{
	}

	uint64_t Varint();
	int64_t Signed() { return unzigzag(Varint()); }
	uint32_t Fixed32();
	std::string_view Text();
	// The next `size` bytes as they are.
	std::string_view Bytes(uint64_t size);
	// A count of items that take at least one byte each: more than the bytes
	// left is a lie, and fails the reader.
	uint64_t Count();

	bool Failed() const { return fFailed; }
	bool AtEnd() const { return fFailed || fPosition == fData.size(); }
	size_t Left() const { return fFailed ? 0 : fData.size() - fPosition; }

private:
	uint64_t _Fail()
	{
		fFailed = true;
		return 0;
	}

	std::string_view fData;
	size_t fPosition = 0;
	bool fFailed = false;
};

} // namespace vantora::host

#endif
