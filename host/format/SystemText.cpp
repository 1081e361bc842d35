/*
 * Rewrites text from the system so that it can be printed or stored, and measures it in terminal
 * columns. The loops walk a string through step_at, which yields one character or one bad byte and
 * always moves on, so malformed input cannot stall them. Text for a terminal goes through
 * visible_text first and is measured or cut afterwards, since cut_to_width recognises the escapes
 * visible_text writes.
 */
#include "host/format/SystemText.h"

#include <utf8proc.h>

#include <cstdio>

namespace vantora::host {

namespace {

// One step through `text` at `offset`: the character there, or -1 with a
// length of 1 for a byte that does not begin a valid sequence.
struct Step {
	int32_t character;
	size_t length;
};

// `offset` must lie inside `text`, as the first byte is read unchecked.
Step step_at(std::string_view text, size_t offset)
{
	// Most of what is shown (paths, program names) is plain ASCII.
	unsigned char first = static_cast<unsigned char>(text[offset]);
	if (first < 0x80)
		return {first, 1};
	utf8proc_int32_t character = -1;
	utf8proc_ssize_t length
		= utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + offset),
			static_cast<utf8proc_ssize_t>(text.size() - offset), &character);
	// Only one byte is given up, so the next may still begin a valid character. A sequence cut
	// short after E2 82 therefore counts as two bad bytes.
	if (length <= 0)
		return {-1, 1};
	return {character, static_cast<size_t>(length)};
}

bool shown_escaped(int32_t character)
{
	if (character < 0x20 || (character >= 0x7f && character < 0xa0))
		return true;
	// Printable ASCII is settled before the table lookup. The backslash is among it, which is why
	// visible_text leaves its own escapes unchanged.
	if (character < 0x7f)
		return false;
	switch (utf8proc_category(character)) {
		case UTF8PROC_CATEGORY_CF:
		case UTF8PROC_CATEGORY_ZL:
		case UTF8PROC_CATEGORY_ZP:
			return true;
		default:
			return false;
	}
}

size_t width_of(int32_t character)
{
	if (character < 0 || (character >= 0x20 && character < 0x7f))
		return 1;
	int width = utf8proc_charwidth(character);
	return width > 0 ? static_cast<size_t>(width) : 0;
}

bool is_hex(char c)
{
	// Upper case only, as the %X formats in visible_text write it.
	return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The length of the escape visible_text writes ("\xHH", "\u{HHHH}") that
// starts at `offset`, or 0: a cut keeps an escape whole or drops it.
size_t escape_length(std::string_view text, size_t offset)
{
	std::string_view rest = text.substr(offset);
	if (rest.size() >= 4 && rest[0] == '\\' && rest[1] == 'x' && is_hex(rest[2]) && is_hex(rest[3]))
		return 4;
	if (rest.size() < 5 || rest.substr(0, 3) != "\\u{")
		return 0;
	size_t end = 3;
	while (end < rest.size() && end < 10 && is_hex(rest[end]))
		end++;
	return end > 3 && end < rest.size() && rest[end] == '}' ? end + 1 : 0;
}

} // namespace

std::string visible_text(std::string_view raw)
{
	std::string shown;
	shown.reserve(raw.size());
	for (size_t offset = 0; offset < raw.size();) {
		Step step = step_at(raw, offset);
		char escape[16];
		if (step.character < 0) {
			snprintf(escape, sizeof(escape), "\\x%02X", static_cast<unsigned char>(raw[offset]));
			shown += escape;
		} else if (step.character < 0x80 && shown_escaped(step.character)) {
			snprintf(escape, sizeof(escape), "\\x%02X", static_cast<unsigned>(step.character));
			shown += escape;
		} else if (shown_escaped(step.character)) {
			snprintf(escape, sizeof(escape), "\\u{%04X}", static_cast<unsigned>(step.character));
			shown += escape;
		} else {
			shown.append(raw, offset, step.length);
		}
		offset += step.length;
	}
	return shown;
}

std::string valid_utf8(std::string_view raw)
{
	std::string valid;
	valid.reserve(raw.size());
	for (size_t offset = 0; offset < raw.size();) {
		Step step = step_at(raw, offset);
		if (step.character < 0)
			valid += "\xEF\xBF\xBD";
		else
			valid.append(raw, offset, step.length);
		offset += step.length;
	}
	return valid;
}

size_t display_width(std::string_view text)
{
	size_t columns = 0;
	for (size_t offset = 0; offset < text.size();) {
		Step step = step_at(text, offset);
		columns += width_of(step.character);
		offset += step.length;
	}
	return columns;
}

std::string cut_to_width(std::string_view text, size_t columns)
{
	size_t used = 0;
	size_t offset = 0;
	while (offset < text.size()) {
		size_t escape = escape_length(text, offset);
		Step step = escape > 0 ? Step{'\\', escape} : step_at(text, offset);
		size_t width = escape > 0 ? escape : width_of(step.character);
		// An escape counts with its full width: "ab\x1B" cut to 5 columns gives "ab", as 2 + 4 is
		// too wide. A combining mark has width 0, so it still fits after its base character when
		// the columns are used up.
		if (used + width > columns)
			break;
		used += width;
		offset += step.length;
	}
	return std::string(text.substr(0, offset));
}

std::string quoted_name(std::string_view raw)
{
	const size_t kMostColumns = 128;
	std::string shown = visible_text(raw);
	if (display_width(shown) <= kMostColumns)
		return shown;
	// One column is kept free for the ellipsis.
	return cut_to_width(shown, kMostColumns - 1) + "\u2026";
}

std::string pad_to_width(std::string_view text, size_t columns, bool alignRight)
{
	size_t width = display_width(text);
	if (width >= columns)
		return std::string(text);
	std::string fill(columns - width, ' ');
	return alignRight ? fill + std::string(text) : std::string(text) + fill;
}

} // namespace vantora::host
