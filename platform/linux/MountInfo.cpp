/*
 * Turns mountinfo text into MountEntry records. parse_mountinfo cuts it into lines, and parse_line
 * splits each into fields, checks their count and shape, and only then unescapes the text ones
 * into the entry. One bad line empties the whole result, so callers get the full table or none.
 */
#include "platform/linux/MountInfo.h"

#include "platform/linux/TextFields.h"

#include <cstdint>

namespace vantora {

namespace {

bool is_octal(char c)
{
	return c >= '0' && c <= '7';
}

bool parse_number(std::string_view text, uint32& value)
{
	uint64 wide;
	if (!parse_uint64(text, wide) || wide > UINT32_MAX)
		return false;
	value = static_cast<uint32>(wide);
	return true;
}

bool parse_device(std::string_view text, DeviceNumber& device)
{
	size_t colon = text.find(':');
	return colon != std::string_view::npos && parse_number(text.substr(0, colon), device.major)
		&& parse_number(text.substr(colon + 1), device.minor);
}

// Fields are separated by single blanks; an empty source shows up as two
// blanks in a row, so empty fields are kept.
std::vector<std::string_view> split_fields(std::string_view line)
{
	std::vector<std::string_view> fields;
	size_t start = 0;
	for (;;) {
		size_t blank = line.find(' ', start);
		// On the last field blank is npos, and substr cuts the oversized length at the line's end.
		fields.push_back(line.substr(start, blank - start));
		if (blank == std::string_view::npos)
			return fields;
		start = blank + 1;
	}
}

bool parse_line(std::string_view line, MountEntry& mount)
{
	std::vector<std::string_view> fields = split_fields(line);
	// id, parent, major:minor, root, mount point, options, then optional
	// fields until "-", then fstype, source and the superblock's options.
	constexpr size_t kFixedFields = 6;
	if (fields.size() < kFixedFields + 3)
		return false;
	// The search starts past the fixed fields, so a "-" among them is not taken for the separator.
	size_t separator = kFixedFields;
	while (separator < fields.size() && fields[separator] != "-")
		separator++;
	// Counts the "-" itself: 4 with type, source and superblock options, 3 without the options, 0
	// when no "-" was found.
	size_t trailing = fields.size() - separator;
	if (trailing < 3 || trailing > 4)
		return false;
	if (!parse_number(fields[0], mount.mountId) || !parse_number(fields[1], mount.parentId)
		|| !parse_device(fields[2], mount.device))
		return false;
	if (fields[3].empty() || fields[4].empty() || fields[4][0] != '/'
		|| fields[separator + 1].empty())
		return false;
	// Unescaping waits until the line is split, as an escaped blank would otherwise act as a
	// separator.
	mount.root = unescape_mount_field(fields[3]);
	mount.mountPoint = unescape_mount_field(fields[4]);
	mount.options = unescape_mount_field(fields[5]);
	mount.fsType = unescape_mount_field(fields[separator + 1]);
	mount.source = unescape_mount_field(fields[separator + 2]);
	return true;
}

} // namespace

std::string unescape_mount_field(std::string_view field)
{
	std::string text;
	text.reserve(field.size());
	for (size_t i = 0; i < field.size(); i++) {
		if (field[i] == '\\' && i + 3 < field.size() && is_octal(field[i + 1])
			&& is_octal(field[i + 2]) && is_octal(field[i + 3])) {
			// "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank. A value of 0 or above 255, such as
			// "\400" = 256, is not decoded and stays as written.
			int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
			if (value > 0 && value < 256) {
				text += static_cast<char>(value);
				i += 3;
				continue;
			}
		}
		text += field[i];
	}
	return text;
}

status_t parse_mountinfo(std::string_view text, std::vector<MountEntry>& mounts)
{
	mounts.clear();
	while (!text.empty()) {
		std::string_view line = next_line(text);
		if (line.empty())
			continue;
		MountEntry mount;
		if (!parse_line(line, mount)) {
			mounts.clear();
			return B_BAD_DATA;
		}
		mounts.push_back(std::move(mount));
	}
	return B_OK;
}

} // namespace vantora
