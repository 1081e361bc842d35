// Small tokenisers shared by the /proc parsers. They never read past the
// view they are given, so hostile file content can only make them fail.
#ifndef VANTORA_LINUX_TEXT_FIELDS_H
#define VANTORA_LINUX_TEXT_FIELDS_H

#include <SupportDefs.h>

#include <string_view>

namespace vantora {

// Cuts the next line (without its '\n') off the front of `text`.
std::string_view next_line(std::string_view& text);

// Cuts the next token separated by spaces or tabs off the front of `text`;
// empty when nothing is left.
std::string_view next_field(std::string_view& text);

// Whole-field decimal and hexadecimal numbers; false on anything else,
// overflow included.
bool parse_uint64(std::string_view field, uint64& value);
bool parse_int64(std::string_view field, int64& value);
bool parse_hex64(std::string_view field, uint64& value);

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
