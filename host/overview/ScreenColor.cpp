/*
 * Decides whether colour is used, picks tones by level, and turns lines of toned runs into text
 * cut to a width.
 */
#include "host/overview/ScreenColor.h"

#include "host/format/SystemText.h"
#include "host/overview/TerminalScreen.h"

namespace vantora::host {

const std::string& TonePalette::Of(Tone tone) const
{
	// Static because a reference to it is returned and must outlive the call.
	static const std::string kNone;
	switch (tone) {
		case Tone::kTitle:
			return title;
		case Tone::kColumns:
			return columnTitles;
		case Tone::kLow:
			return low;
		case Tone::kMiddle:
			return middle;
		case Tone::kHigh:
			return high;
		case Tone::kSelected:
			return selected;
		case Tone::kPlain:
			break;
	}
	return kNone;
}

Tone level_tone(const std::optional<double>& percent)
{
	// A missing percentage counts as 0 and so gets the low tone.
	double level = percent.value_or(0);
	return level >= 80 ? Tone::kHigh : level >= 50 ? Tone::kMiddle : Tone::kLow;
}

bool color_wanted(ColorMode mode, bool inPlace, const char* noColor, const char* term)
{
	// Tested first, so that even kAlways gives no colour on a terminal that takes no escapes.
	if (mode == ColorMode::kNever || !terminal_takes_escapes(term))
		return false;
	if (mode == ColorMode::kAlways)
		return true;
	return inPlace && (noColor == nullptr || noColor[0] == '\0');
}

std::string line_text(const ScreenLine& line, const TonePalette* tones, size_t columns)
{
	std::string text;
	size_t left = columns;
	for (const Run& run : line) {
		if (left == 0)
			break;
		// The cut comes before the tone is added, so the sequences use up no columns and are not
		// cut through. Each toned run ends with its own reset, which keeps a tone from running
		// into the next one.
		std::string part = cut_to_width(run.text, left);
		left -= std::min(left, display_width(part));
		const std::string* tone
			= tones != nullptr && !part.empty() ? &tones->Of(run.tone) : nullptr;
		bool toned = tone != nullptr && !tone->empty();
		if (toned)
			text += *tone;
		text += part;
		if (toned)
			text += tones->reset;
	}
	return text;
}

} // namespace vantora::host
