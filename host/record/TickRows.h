// The first layout of a block of ticks, tick after tick: each tick's new
// strings, the series and teams that came and went, then a value for every
// series then running. Files of its time are still read; nothing writes it.
#ifndef VANTORA_HOST_RECORD_TICK_ROWS_H
#define VANTORA_HOST_RECORD_TICK_ROWS_H

#include "host/record/DecodedBlock.h"

#include <string>
#include <string_view>

namespace vantora::host {

// False with `error` when the bytes do not decode.
bool decode_tick_rows(
	std::string_view bytes, DecodedBlock& block, std::string& error, const BlockWants& wants = {});

} // namespace vantora::host

#endif
