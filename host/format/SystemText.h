// Text that comes from the system (process and thread names, volume labels,
// mount points, archive paths) is written by whoever controls it. Every
// output passes it through here, so no name can drive the terminal, break a
// line or a column, or make a JSON or CSV output invalid. Widths come from a
// Unicode table, never from the locale, so columns line up in the C locale too.
#ifndef VANTORA_HOST_SYSTEM_TEXT_H
#define VANTORA_HOST_SYSTEM_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace vantora::host {

// Text from the system made safe for a terminal: C0/C1 controls, DEL, Unicode
// format characters (Cf), line and paragraph separators and invalid or
// overlong UTF-8 shown visibly (\xHH for a byte, \u{HHHH} for a character);
// valid UTF-8 kept. Its own output comes back unchanged.
std::string visible_text(std::string_view raw);
// Valid UTF-8 for JSON and CSV: each byte that does not begin a valid
// sequence (stray, truncated, overlong, surrogate, beyond U+10FFFF) becomes
// U+FFFD; everything else, controls included, is kept for the format's own
// quoting.
std::string valid_utf8(std::string_view raw);
// Display columns of valid UTF-8 (wide characters 2, combining marks 0),
// whatever the locale. A byte that is not valid UTF-8 counts 1.
size_t display_width(std::string_view text);
// Cut to at most `columns` display columns on a character boundary.
std::string cut_to_width(std::string_view text, size_t columns);
// Padded with spaces to `columns` display columns; right-aligned when asked.
// Text already wider is returned whole.
std::string pad_to_width(std::string_view text, size_t columns, bool alignRight = false);

} // namespace vantora::host

#endif
