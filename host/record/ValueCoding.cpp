#include "host/record/ValueCoding.h"

#include <cmath>
#include <cstring>

namespace vantora::host {

namespace {

// A value's tag: what it is in the low two bits, whether its own interval
// follows in the third, a whole value's delta above them.
enum ValueKind : uint64_t { kWhole = 0, kNone = 1, kFloat = 2, kSame = 3 };
const uint64_t kOwnInterval = 4;
const int kTagShift = 3;

// Whole values of this size and less are written as deltas; the rest, and
// fractions, as their bits.
const double kWholeLimit = 1099511627776.0; // 2^40

bool is_whole(float value)
{
	return std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < kWholeLimit
		&& !(value == 0 && std::signbit(value));
}

uint32_t float_bits(float value)
{
	uint32_t bits;
	memcpy(&bits, &value, sizeof(bits));
	return bits;
}

float bits_float(uint32_t bits)
{
	float value;
	memcpy(&value, &bits, sizeof(value));
	return value;
}

} // namespace

void put_value(std::string& out, std::optional<float> raw, bigtime_t interval, bool timed,
	bigtime_t tickInterval, ValueHistory& history)
{
	if (!raw) {
		put_varint(out, kNone);
		return;
	}
	bool own = timed && interval != tickInterval;
	uint64_t flag = own ? kOwnInterval : 0;
	bool floated = false;
	if (history.last && float_bits(*history.last) == float_bits(*raw)) {
		put_varint(out, kSame | flag);
	} else if (is_whole(*raw)) {
		int64_t whole = static_cast<int64_t>(*raw);
		put_varint(out, (zigzag(whole - history.lastInteger) << kTagShift) | kWhole | flag);
		history.lastInteger = whole;
	} else {
		put_varint(out, kFloat | flag);
		floated = true;
	}
	if (own)
		put_signed(out, interval);
	if (floated)
		put_fixed32(out, float_bits(*raw));
	history.last = raw;
}

bool read_value(CByteReader& reader, bool timed, bigtime_t tickInterval, ValueHistory& history,
	DecodedValue& value)
{
	uint64_t tag = reader.Varint();
	uint64_t kind = tag & 3;
	if (kind == kNone)
		return tag == kNone && !reader.Failed();
	value.interval = timed ? tickInterval : 0;
	if ((tag & kOwnInterval) != 0)
		value.interval = reader.Signed();
	if (kind == kSame) {
		if (!history.last)
			return false;
		value.raw = history.last;
	} else if (kind == kWhole) {
		// Wrapping: a hostile delta gives a wrong figure, never an overflow.
		history.lastInteger = static_cast<int64_t>(static_cast<uint64_t>(history.lastInteger)
			+ static_cast<uint64_t>(unzigzag(tag >> kTagShift)));
		value.raw = static_cast<float>(history.lastInteger);
	} else {
		value.raw = bits_float(reader.Fixed32());
	}
	history.last = value.raw;
	return !reader.Failed();
}

} // namespace vantora::host
