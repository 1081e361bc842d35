// The overview's output: redrawn in place on a terminal (the alternate
// screen, left again on exit), plain blocks one after another otherwise.
#ifndef VANTORA_HOST_TERMINAL_SCREEN_H
#define VANTORA_HOST_TERMINAL_SCREEN_H

#include <cstdio>
#include <string>
#include <vector>

namespace vantora::host {

// Whether a terminal of type `term` (TERM's value; null when unset) takes
// escape sequences at all.
bool terminal_takes_escapes(const char* term);

class CTerminalScreen {
public:
	// In place when `out` is a terminal that takes escape sequences.
	CTerminalScreen(FILE* out, const char* term);
	~CTerminalScreen(); // puts the terminal back as it was

	CTerminalScreen(const CTerminalScreen&) = delete;
	CTerminalScreen& operator=(const CTerminalScreen&) = delete;

	bool InPlace() const { return fInPlace; }
	// The terminal's size now; 80 by 24 when there is no terminal.
	size_t Columns() const;
	size_t Rows() const;

	void Draw(const std::vector<std::string>& lines);

	// Around a stop of the process: the normal screen and cursor while
	// stopped; the next Draw after Resume draws the whole frame again.
	void Suspend();
	void Resume();
	// The last frame is written again on the normal screen when the screen
	// is left, where it stays after exit.
	void KeepLastFrame() { fKeepLast = true; }

private:
	FILE* fOut;
	bool fInPlace;
	bool fEntered = false;
	bool fDrawn = false;
	bool fKeepLast = false;
	std::vector<std::string> fLast;
};

} // namespace vantora::host

#endif
