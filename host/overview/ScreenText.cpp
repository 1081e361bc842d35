/*
 * Fits text to columns and writes optional figures, with a dash standing for a missing one.
 */
#include "host/overview/ScreenText.h"

#include "host/format/ReadingFormat.h"
#include "host/format/SystemText.h"

#include <cstdio>

namespace vantora::host {

std::string padded(const std::string& text, size_t width, bool right)
{
	return pad_to_width(cut_to_width(text, width), width, right);
}

std::string percent_text(const std::optional<double>& percent, int decimals)
{
	if (!percent)
		return "-";
	char buffer[32];
	// From 1000 up the decimals are dropped to save width: 1234.6 becomes "1235%".
	snprintf(buffer, sizeof(buffer), "%.*f%%", *percent >= 1000 ? 0 : decimals, *percent);
	return buffer;
}

std::string bytes_text(const std::optional<double>& bytes)
{
	return bytes ? human_bytes(*bytes) : "-";
}

} // namespace vantora::host
