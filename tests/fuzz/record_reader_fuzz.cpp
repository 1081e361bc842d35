// Any bytes given to the record's reader are read or refused without a read
// out of bounds: as a whole file (first byte even), and as the decoded
// payload of one block (odd), which the checksums would otherwise keep the
// fuzzer from reaching, in the layout its third bit picks; with its second
// bit, only some series are kept, and with its fourth only some groups of
// them and no teams are read.
#include "host/record/RecordReader.h"
#include "host/record/SeriesColumns.h"
#include "host/record/TickRows.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check_block(const vantora::host::DecodedBlock& block)
{
	for (const vantora::host::DecodedTick& tick : block.ticks) {
		for (const vantora::host::DecodedValue& value : tick.values) {
			if (value.series >= block.series.size())
				abort();
		}
		for (const vantora::host::DecodedTeam& team : tick.teams) {
			if (team.team >= block.teams.size())
				abort();
		}
		vantora::host::expand_tick(block, tick);
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0)
		return 0;
	std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
	vantora::host::DecodedBlock block;
	std::string error;
	vantora::host::BlockWants some;
	if ((data[0] & 2) != 0)
		some.paths = [](std::string_view path) { return path.size() % 2 == 0; };
	if ((data[0] & 8) != 0) {
		some.prefixes = {"/Teams/1", ""};
		some.teams = false;
	}
	if ((data[0] & 1) != 0) {
		bool decoded = (data[0] & 4) != 0
			? vantora::host::decode_series_block(bytes, block, error, some)
			: vantora::host::decode_tick_rows(bytes, block, error, some);
		if (decoded)
			check_block(block);
		return 0;
	}
	vantora::host::CRecordReader reader;
	if (!reader.OpenBytes(std::move(bytes), error))
		return 0;
	for (const vantora::host::RecordBlock& entry : reader.Blocks()) {
		if (reader.ReadBlock(entry, block, some))
			check_block(block);
	}
	reader.TakeWarnings();
	return 0;
}
