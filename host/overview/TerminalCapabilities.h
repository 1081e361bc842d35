// What a terminal of one type can do, as its entry in the terminal database
// says: the strings the screen writes, expanded once, so that drawing needs
// no lookup.
#ifndef VANTORA_HOST_TERMINAL_CAPABILITIES_H
#define VANTORA_HOST_TERMINAL_CAPABILITIES_H

#include "host/overview/ScreenColor.h"

#include <string>

namespace vantora::host {

struct TerminalCapabilities {
	bool described = false; // the database has an entry for the type
	// Redrawing in place needs the cursor home and both clearings.
	std::string home;
	std::string clearLine;
	std::string clearBelow;
	std::string clearScreen;
	// The alternate screen; both empty where the terminal has none.
	std::string enterScreen;
	std::string leaveScreen;
	std::string hideCursor;
	std::string showCursor;
	// Writing the last column wraps the cursor at once (no delayed wrap).
	bool wrapsAtLastColumn = false;
	TonePalette tones; // a tone is empty where the terminal lacks it
	// SGR (1006) mouse reports; both empty where the terminal has none.
	std::string mouseOn;
	std::string mouseOff;

	bool DrawsInPlace() const
	{
		return described && !home.empty() && !clearLine.empty() && !clearBelow.empty();
	}
};

// The capabilities of `term` (TERM's value); not described when it is
// unset or dumb, or the database has no entry for it.
TerminalCapabilities terminal_capabilities(const char* term);

} // namespace vantora::host

#endif
