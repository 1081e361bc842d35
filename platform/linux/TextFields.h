// Small tokenisers shared by the /proc parsers. They never read past the
// view they are given, so hostile file content can only make them fail.
// Inline: they run for every field of every line, and a call into the
// shared library would cost as much as the work.
#ifndef VANTORA_LINUX_TEXT_FIELDS_H
#define VANTORA_LINUX_TEXT_FIELDS_H

#include <SupportDefs.h>

#include <limits>
#include <string_view>

namespace vantora {

// Cuts the next line (without its '\n') off the front of `text`.
inline std::string_view next_line(std::string_view& text)
{
	size_t end = text.find('\n');
	std::string_view line = text.substr(0, end);
	text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
	return line;
}

// Cuts the next token separated by spaces or tabs off the front of `text`;
// empty when nothing is left.
inline std::string_view next_field(std::string_view& text)
{
	size_t start = 0;
	while (start < text.size() && (text[start] == ' ' || text[start] == '\t'))
		start++;
	size_t end = start;
	while (end < text.size() && text[end] != ' ' && text[end] != '\t')
		end++;
	std::string_view field = text.substr(start, end - start);
	text.remove_prefix(end);
	return field;
}

// Whole-field decimal and hexadecimal numbers; false on anything else,
// overflow included.
inline bool parse_uint64(std::string_view field, uint64& value)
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

inline bool parse_int64(std::string_view field, int64& value)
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

// One hex digit, either case; false for any other character.
inline bool hex_digit(char c, uint64& digit)
{
	if (c >= '0' && c <= '9')
		digit = static_cast<uint64>(c - '0');
	else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
		digit = static_cast<uint64>((c | 0x20) - 'a') + 10;
	else
		return false;
	return true;
}

inline bool parse_hex64(std::string_view field, uint64& value)
{
	if (field.empty() || field.size() > 16)
		return false;
	uint64 result = 0;
	for (char c : field) {
		uint64 digit;
		if (!hex_digit(c, digit))
			return false;
		result = (result << 4) | digit;
	}
	value = result;
	return true;
}

// Copies `text` into a C buffer of `size` bytes, always terminated, cut
// back to a UTF-8 character boundary when it does not fit.
void copy_utf8(char* target, size_t size, std::string_view text);

template <size_t N>
void copy_utf8(char (&target)[N], std::string_view text)
{
	copy_utf8(target, N, text);
}

} // namespace vantora

#endif
