#include "host/overview/ScreenColor.h"

#include "host/format/SystemText.h"
#include "host/overview/TerminalScreen.h"

namespace vantora::host {

namespace {

const char* sequence_of(Tone tone)
{
	switch (tone) {
		case Tone::kTitle:
			return "\033[1m";
		case Tone::kColumns:
			return "\033[7m";
		case Tone::kLow:
			return "\033[32m";
		case Tone::kMiddle:
			return "\033[33m";
		case Tone::kHigh:
			return "\033[31m";
		case Tone::kSelected:
			return "\033[30;46m";
		case Tone::kPlain:
			break;
	}
	return "";
}

const char* const kReset = "\033[0m";

} // namespace

Tone level_tone(const std::optional<double>& percent)
{
	double level = percent.value_or(0);
	return level >= 80 ? Tone::kHigh : level >= 50 ? Tone::kMiddle : Tone::kLow;
}

bool color_wanted(ColorMode mode, bool inPlace, const char* noColor, const char* term)
{
	if (mode == ColorMode::kNever || !terminal_takes_escapes(term))
		return false;
	if (mode == ColorMode::kAlways)
		return true;
	return inPlace && (noColor == nullptr || noColor[0] == '\0');
}

std::string line_text(const ScreenLine& line, bool color, size_t columns)
{
	std::string text;
	size_t left = columns;
	for (const Run& run : line) {
		if (left == 0)
			break;
		std::string part = cut_to_width(run.text, left);
		left -= std::min(left, display_width(part));
		bool toned = color && run.tone != Tone::kPlain && !part.empty();
		if (toned)
			text += sequence_of(run.tone);
		text += part;
		if (toned)
			text += kReset;
	}
	return text;
}

} // namespace vantora::host
