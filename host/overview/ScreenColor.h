// Colour on the overview's screen: lines as runs of text of one tone each,
// written with the sequences of the terminal's tones, or plain.
#ifndef VANTORA_HOST_SCREEN_COLOR_H
#define VANTORA_HOST_SCREEN_COLOR_H

#include "host/overview/OverviewSettings.h"

#include <optional>
#include <string>
#include <vector>

namespace vantora::host {

enum class Tone { kPlain, kTitle, kColumns, kLow, kMiddle, kHigh, kSelected };

struct Run {
	std::string text; // already safe for a terminal
	Tone tone = Tone::kPlain;
};

typedef std::vector<Run> ScreenLine;

// What one terminal writes for each tone, and what ends a tone.
struct TonePalette {
	std::string title;
	std::string columnTitles;
	std::string low;
	std::string middle;
	std::string high;
	std::string selected; // the table's selected row
	std::string reset;

	const std::string& Of(Tone tone) const;
};

// Green, yellow or red by how full a bar of `percent` is.
Tone level_tone(const std::optional<double>& percent);

// Whether the overview colours its output: `never`; `always` on any
// output; `auto` on a terminal in place unless NO_COLOR is set and not
// empty. Never where TERM (`term`) is unset or dumb.
bool color_wanted(ColorMode mode, bool inPlace, const char* noColor, const char* term);

// The line's text, cut to `columns` display columns, with the sequences of
// `tones` (none: plain).
std::string line_text(const ScreenLine& line, const TonePalette* tones, size_t columns);

} // namespace vantora::host

#endif
