// The overview's output: redrawn in place on a terminal (its alternate
// screen where it has one, left again on exit), plain blocks one after
// another otherwise. What is written comes from the terminal's entry in the
// terminal database.
#ifndef VANTORA_HOST_TERMINAL_SCREEN_H
#define VANTORA_HOST_TERMINAL_SCREEN_H

#include "host/overview/ScreenColor.h"
#include "host/overview/TerminalCapabilities.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vantora::host {

// Whether a terminal of type `term` (TERM's value; null when unset) takes
// escape sequences at all.
bool terminal_takes_escapes(const char* term);

class CTerminalScreen {
public:
	// In place when `out` is a terminal whose type the database describes
	// well enough to redraw; a type it lacks is told on standard error and
	// drawn as plain blocks.
	CTerminalScreen(FILE* out, const char* term);
	~CTerminalScreen(); // puts the terminal back as it was

	CTerminalScreen(const CTerminalScreen&) = delete;
	CTerminalScreen& operator=(const CTerminalScreen&) = delete;

	bool InPlace() const { return fInPlace; }
	// The columns that can be written without wrapping, and the rows; 80
	// by 24 when there is no terminal.
	size_t Columns() const;
	size_t Rows() const;

	// The terminal's sequences of the tones when `color`; none otherwise.
	void UseColor(bool color);
	const TonePalette* Tones() const { return fTones; }
	// Mouse reports on or off; whether they are on (never where the
	// terminal makes none).
	bool ReportMouse(bool on);

	void Draw(const std::vector<std::string>& lines);

	// Around a stop of the process: the normal screen, cursor and mouse
	// while stopped; the next Draw after Resume draws the whole frame again.
	void Suspend();
	void Resume();
	// The last frame is written again on the normal screen when the screen
	// is left, where it stays after exit.
	void KeepLastFrame() { fKeepLast = true; }

private:
	void _Write(const std::string& text);

	FILE* fOut;
	TerminalCapabilities fTerminal;
	bool fInPlace;
	const TonePalette* fTones = nullptr;
	bool fMouse = false;
	bool fEntered = false;
	bool fDrawn = false;
	bool fKeepLast = false;
	std::vector<std::string> fLast;
};

} // namespace vantora::host

#endif
