#include "TextFields.h"

#include <cstring>
#include <limits>

namespace vantora {

namespace {

bool is_blank(char c)
{
	return c == ' ' || c == '\t';
}

int hex_digit(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

} // namespace

std::string_view next_line(std::string_view& text)
{
	size_t end = text.find('\n');
	std::string_view line = text.substr(0, end);
	text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
	return line;
}

std::string_view next_field(std::string_view& text)
{
	size_t start = 0;
	while (start < text.size() && is_blank(text[start]))
		start++;
	size_t end = start;
	while (end < text.size() && !is_blank(text[end]))
		end++;
	std::string_view field = text.substr(start, end - start);
	text.remove_prefix(end);
	return field;
}

bool parse_uint64(std::string_view field, uint64& value)
{
	if (field.empty())
		return false;
	uint64 result = 0;
	for (char c : field) {
		if (c < '0' || c > '9')
			return false;
		uint64 digit = static_cast<uint64>(c - '0');
		if (result > (std::numeric_limits<uint64>::max() - digit) / 10)
			return false;
		result = result * 10 + digit;
	}
	value = result;
	return true;
}

bool parse_int64(std::string_view field, int64& value)
{
	bool negative = !field.empty() && field[0] == '-';
	if (negative)
		field.remove_prefix(1);
	uint64 magnitude;
	if (!parse_uint64(field, magnitude))
		return false;
	uint64 limit = static_cast<uint64>(std::numeric_limits<int64>::max()) + (negative ? 1 : 0);
	if (magnitude > limit)
		return false;
	value = negative ? static_cast<int64>(0 - magnitude) : static_cast<int64>(magnitude);
	return true;
}

bool parse_hex64(std::string_view field, uint64& value)
{
	if (field.empty() || field.size() > 16)
		return false;
	uint64 result = 0;
	for (char c : field) {
		int digit = hex_digit(c);
		if (digit < 0)
			return false;
		result = (result << 4) | static_cast<uint64>(digit);
	}
	value = result;
	return true;
}

void copy_utf8(char* target, size_t size, std::string_view text)
{
	if (size == 0)
		return;
	size_t length = text.size();
	if (length >= size) {
		length = size - 1;
		// Back off to the lead byte of a character the cut would split.
		size_t kept = length;
		while (kept > 0 && length - kept < 3
			&& (static_cast<unsigned char>(text[kept]) & 0xc0) == 0x80)
			kept--;
		if ((static_cast<unsigned char>(text[kept]) & 0xc0) != 0x80)
			length = kept;
	}
	memcpy(target, text.data(), length);
	target[length] = '\0';
}

} // namespace vantora
