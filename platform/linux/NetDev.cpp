/*
 * Turns the interface table into entries in one pass over the lines. Each line is split at its
 * first colon into a name and numbers, and one bad line empties the whole result.
 */
#include "platform/linux/NetDev.h"

#include "platform/linux/TextFields.h"

namespace vantora {

namespace {

constexpr size_t kHeaderLines = 2;
constexpr size_t kFields = 16;

} // namespace

status_t parse_net_dev(std::string_view text, std::vector<NetDevEntry>& interfaces)
{
	interfaces.clear();
	for (size_t i = 0; i < kHeaderLines; i++)
		next_line(text);
	while (!text.empty()) {
		std::string_view line = next_line(text);
		// The name may touch its first number ("eth0:123") when that is wide.
		size_t colon = line.find(':');
		// Without a colon this is the whole line, so a line of blanks trims to nothing and is
		// skipped below, while other text is an error.
		std::string_view name = line.substr(0, colon);
		while (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
			name.remove_prefix(1);
		if (colon == std::string_view::npos) {
			if (!name.empty()) {
				interfaces.clear();
				return B_BAD_DATA;
			}
			continue;
		}
		std::string_view rest = line.substr(colon + 1);
		uint64 fields[kFields];
		bool good = !name.empty() && name.find_first_of(" \t") == std::string_view::npos;
		for (uint64& field : fields)
			good = good && parse_uint64(next_field(rest), field);
		// Exactly sixteen numbers pass: a seventeenth field fails the line as a missing one does.
		if (!good || !next_field(rest).empty()) {
			interfaces.clear();
			return B_BAD_DATA;
		}
		NetDevEntry& entry = interfaces.emplace_back();
		entry.name = name;
		entry.receivedBytes = fields[0];
		entry.receivedPackets = fields[1];
		entry.receivedErrors = fields[2];
		entry.receivedDrops = fields[3];
		entry.sentBytes = fields[8];
		entry.sentPackets = fields[9];
		entry.sentErrors = fields[10];
		entry.sentDrops = fields[11];
	}
	return B_OK;
}

} // namespace vantora
