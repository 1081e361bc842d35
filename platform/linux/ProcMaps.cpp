#include "platform/linux/ProcMaps.h"

#include "platform/linux/TextFields.h"

#include <OS.h>

namespace vantora {

namespace {

// The kernel writes the fields with single spaces between them
// (show_vma_header_prefix), so one pass reads each number up to the
// character that must follow it.
class CLineCursor {
public:
	explicit CLineCursor(std::string_view line) :
		fLine(line)
	{
	}

	bool Hex(char stop, uint64& value)
	{
		// Locals, so that the loop is not held up by the chars it reads
		// possibly aliasing the cursor.
		const char* at = fLine.data() + fPosition;
		const char* end = fLine.data() + fLine.size();
		const char* first = at;
		uint64 result = 0;
		for (; at < end && *at != stop; at++) {
			uint64 digit;
			if (!hex_digit(*at, digit))
				return false;
			result = (result << 4) | digit;
		}
		size_t digits = static_cast<size_t>(at - first);
		fPosition += digits;
		value = result;
		return digits > 0 && digits <= 16 && Skip(stop);
	}

	bool Decimal(uint64& value)
	{
		size_t start = fPosition;
		size_t end = fLine.find(' ', start);
		fPosition = end == std::string_view::npos ? fLine.size() : end;
		return parse_uint64(fLine.substr(start, fPosition - start), value);
	}

	bool Protection(uint32& protection)
	{
		if (fLine.size() - fPosition < 5)
			return false;
		const char* perms = fLine.data() + fPosition;
		if ((perms[0] != 'r' && perms[0] != '-') || (perms[1] != 'w' && perms[1] != '-')
			|| (perms[2] != 'x' && perms[2] != '-') || (perms[3] != 'p' && perms[3] != 's'))
			return false;
		protection = (perms[0] == 'r' ? B_READ_AREA : 0) | (perms[1] == 'w' ? B_WRITE_AREA : 0)
			| (perms[2] == 'x' ? B_EXECUTE_AREA : 0);
		fPosition += 4;
		return Skip(' ');
	}

	// What is left after the padding: the path, which may hold spaces.
	std::string_view Rest()
	{
		size_t start = fLine.find_first_not_of(' ', fPosition);
		fPosition = start == std::string_view::npos ? fLine.size() : start;
		return fLine.substr(fPosition);
	}

private:
	bool Skip(char expected)
	{
		if (fPosition >= fLine.size() || fLine[fPosition] != expected)
			return false;
		fPosition++;
		return true;
	}

	std::string_view fLine;
	size_t fPosition = 0;
};

bool parse_mapping(std::string_view line, MapEntry& entry)
{
	CLineCursor cursor(line);
	uint64 major, minor;
	if (!cursor.Hex('-', entry.start) || !cursor.Hex(' ', entry.end) || entry.end < entry.start
		|| !cursor.Protection(entry.protection) || !cursor.Hex(' ', entry.offset)
		|| !cursor.Hex(':', major) || !cursor.Hex(' ', minor) || major > UINT32_MAX
		|| minor > UINT32_MAX)
		return false;
	entry.major = static_cast<uint32>(major);
	entry.minor = static_cast<uint32>(minor);
	if (!cursor.Decimal(entry.inode))
		return false;
	entry.path = cursor.Rest();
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

// Most of smaps is "Key: value" lines of no interest here, so a line is
// told by its first character: mappings start with a hexadecimal digit
// (the kernel prints lower case), keys with a capital letter.
status_t parse_smaps(std::string_view text, std::vector<MapEntry>& entries)
{
	entries.clear();
	bool inEntry = false; // whether key lines belong to a kept entry
	bool seenHeader = false;
	while (!text.empty()) {
		std::string_view line = next_line(text);
		if (line.empty())
			continue;
		char first = line[0];
		if (first >= 'A' && first <= 'Z') {
			if (!seenHeader || line.find(':') == std::string_view::npos) {
				entries.clear();
				return B_BAD_DATA;
			}
			if (inEntry && line.starts_with("Rss:")) {
				std::string_view rest = line.substr(4);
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
