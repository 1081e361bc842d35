// The figures of the overview's screen as text of a set width.
#ifndef VANTORA_HOST_OVERVIEW_SCREEN_TEXT_H
#define VANTORA_HOST_OVERVIEW_SCREEN_TEXT_H

#include <optional>
#include <string>

namespace vantora::host {

// Cut to `width` display columns, then padded to them.
std::string padded(const std::string& text, size_t width, bool right = false);
// "12.5%"; "-" for none.
std::string percent_text(const std::optional<double>& percent, int decimals = 1);
std::string bytes_text(const std::optional<double>& bytes);

} // namespace vantora::host

#endif
