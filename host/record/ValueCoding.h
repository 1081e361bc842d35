// One recorded value against the value of its series before it: a whole
// number as a small delta, the same figure again as a byte, any other as
// its bits. Both layouts of a block write their values so.
#ifndef VANTORA_HOST_RECORD_VALUE_CODING_H
#define VANTORA_HOST_RECORD_VALUE_CODING_H

#include "host/record/ByteCoding.h"
#include "host/record/DecodedBlock.h"

namespace vantora::host {

// What the next value of a series is written against; it starts afresh in
// each block.
struct ValueHistory {
	std::optional<float> last;
	int64_t lastInteger = 0; // the latest whole value
};

// `timed`: the series reports CPU time, whose value covers the tick's
// interval unless it says otherwise.
void put_value(std::string& out, std::optional<float> raw, bigtime_t interval, bool timed,
	bigtime_t tickInterval, ValueHistory& history);
// False when the bytes do not decode.
bool read_value(CByteReader& reader, bool timed, bigtime_t tickInterval, ValueHistory& history,
	DecodedValue& value);

} // namespace vantora::host

#endif
