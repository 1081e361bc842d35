// The overview's output: redrawn in place on a terminal (the alternate
// screen, left again on exit), plain blocks one after another otherwise.
#ifndef VANTORA_HOST_TERMINAL_SCREEN_H
#define VANTORA_HOST_TERMINAL_SCREEN_H

#include <cstdio>
#include <string>
#include <vector>

namespace vantora::host {

class CTerminalScreen {
public:
	explicit CTerminalScreen(FILE* out);
	~CTerminalScreen(); // puts the terminal back as it was

	CTerminalScreen(const CTerminalScreen&) = delete;
	CTerminalScreen& operator=(const CTerminalScreen&) = delete;

	bool InPlace() const { return fInPlace; }
	// The terminal's size now; 80 by 24 when there is no terminal.
	size_t Columns() const;
	size_t Rows() const;

	void Draw(const std::vector<std::string>& lines);

private:
	FILE* fOut;
	bool fInPlace;
	bool fDrawn = false;
};

} // namespace vantora::host

#endif
