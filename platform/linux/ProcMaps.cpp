#include "ProcMaps.h"

#include "TextFields.h"

#include <OS.h>

namespace vantora {

namespace {

bool parse_protection(std::string_view perms, uint32& protection)
{
	if (perms.size() != 4 || (perms[0] != 'r' && perms[0] != '-')
		|| (perms[1] != 'w' && perms[1] != '-') || (perms[2] != 'x' && perms[2] != '-')
		|| (perms[3] != 'p' && perms[3] != 's'))
		return false;
	protection = (perms[0] == 'r' ? B_READ_AREA : 0) | (perms[1] == 'w' ? B_WRITE_AREA : 0)
		| (perms[2] == 'x' ? B_EXECUTE_AREA : 0);
	return true;
}

bool parse_device(std::string_view device, uint32& major, uint32& minor)
{
	size_t colon = device.find(':');
	uint64 high, low;
	if (colon == std::string_view::npos || !parse_hex64(device.substr(0, colon), high)
		|| !parse_hex64(device.substr(colon + 1), low) || high > UINT32_MAX || low > UINT32_MAX)
		return false;
	major = static_cast<uint32>(high);
	minor = static_cast<uint32>(low);
	return true;
}

bool parse_mapping(std::string_view line, MapEntry& entry)
{
	std::string_view range = next_field(line);
	size_t dash = range.find('-');
	if (dash == std::string_view::npos || !parse_hex64(range.substr(0, dash), entry.start)
		|| !parse_hex64(range.substr(dash + 1), entry.end) || entry.end < entry.start)
		return false;
	if (!parse_protection(next_field(line), entry.protection)
		|| !parse_hex64(next_field(line), entry.offset)
		|| !parse_device(next_field(line), entry.major, entry.minor)
		|| !parse_uint64(next_field(line), entry.inode))
		return false;
	size_t path = line.find_first_not_of(" \t");
	entry.path = path == std::string_view::npos ? std::string_view() : line.substr(path);
	return true;
}

bool is_vsyscall(const MapEntry& entry)
{
	return entry.path == "[vsyscall]";
}

} // namespace

status_t parse_maps(std::string_view text, std::vector<MapEntry>& entries)
{
	entries.clear();
	while (!text.empty()) {
		std::string_view line = next_line(text);
		if (line.empty())
			continue;
		MapEntry entry;
		if (!parse_mapping(line, entry)) {
			entries.clear();
			return B_BAD_DATA;
		}
		if (!is_vsyscall(entry))
			entries.push_back(entry);
	}
	return B_OK;
}

status_t parse_smaps(std::string_view text, std::vector<MapEntry>& entries)
{
	entries.clear();
	bool inEntry = false; // whether key lines belong to a kept entry
	bool seenHeader = false;
	while (!text.empty()) {
		std::string_view line = next_line(text);
		std::string_view rest = line;
		std::string_view key = next_field(rest);
		if (key.empty())
			continue;
		if (key.back() == ':') {
			if (!seenHeader) {
				entries.clear();
				return B_BAD_DATA;
			}
			if (inEntry && key == "Rss:") {
				uint64 kib;
				if (!parse_uint64(next_field(rest), kib) || kib > UINT64_MAX / 1024) {
					entries.clear();
					return B_BAD_DATA;
				}
				entries.back().residentBytes = kib * 1024;
			}
			continue;
		}
		MapEntry entry;
		if (!parse_mapping(line, entry)) {
			entries.clear();
			return B_BAD_DATA;
		}
		seenHeader = true;
		inEntry = !is_vsyscall(entry);
		if (inEntry)
			entries.push_back(entry);
	}
	return B_OK;
}

} // namespace vantora
