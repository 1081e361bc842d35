/*
 * Writes frames of text lines to a stdio stream, over the previous frame on a capable terminal and
 * as blocks with a blank line between them elsewhere. The constructor settles that choice and
 * enters the screen through Resume; the destructor leaves it through Suspend. fEntered tells
 * whether the enter sequences are in force, so a repeated Suspend or Resume writes nothing. fMouse
 * outlives a Suspend, which lets Resume turn the reports on again.
 */
#include "host/overview/TerminalScreen.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace vantora::host {

namespace {

// A successful call that reports zero columns or rows counts as a failure too, so that the callers
// fall back to 80 by 24.
bool window_size(FILE* out, struct winsize& size)
{
	return ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0;
}

} // namespace

bool terminal_takes_escapes(const char* term)
{
	return term != nullptr && term[0] != '\0' && strcmp(term, "dumb") != 0;
}

CTerminalScreen::CTerminalScreen(FILE* out, const char* term) :
	fOut(out),
	fTerminal(terminal_capabilities(term))
{
	bool terminal = isatty(fileno(out)) == 1;
	fInPlace = terminal && fTerminal.DrawsInPlace();
	if (terminal && terminal_takes_escapes(term) && !fTerminal.described)
		fprintf(stderr,
			"vantora: the terminal database has no entry for TERM=%s; drawing line by line\n",
			term);
	// fInPlace has to be settled by now: Resume returns at once when it is false.
	Resume();
}

CTerminalScreen::~CTerminalScreen()
{
	// Leaving comes first: lines written before it would land on the alternate screen and vanish
	// with it.
	Suspend();
	if (fInPlace && fKeepLast && fDrawn) {
		// One row is left for the shell's prompt, so the header stays in view.
		size_t kept = std::min(fLast.size(), Rows() > 1 ? Rows() - 1 : 1);
		for (size_t i = 0; i < kept; i++) {
			fputs(fLast[i].c_str(), fOut);
			fputc('\n', fOut);
		}
		fflush(fOut);
	}
}

void CTerminalScreen::_Write(const std::string& text)
{
	fputs(text.c_str(), fOut);
	fflush(fOut);
}

void CTerminalScreen::UseColor(bool color)
{
	fTones = color ? &fTerminal.tones : nullptr;
}

bool CTerminalScreen::ReportMouse(bool on)
{
	on = on && fInPlace && !fTerminal.mouseOn.empty();
	// While suspended only fMouse changes, and Resume sends the sequence later.
	if (on != fMouse && fEntered)
		_Write(on ? fTerminal.mouseOn : fTerminal.mouseOff);
	fMouse = on;
	return fMouse;
}

void CTerminalScreen::Suspend()
{
	if (!fEntered)
		return;
	std::string leave = fMouse ? fTerminal.mouseOff : "";
	leave += fTerminal.showCursor;
	// Without an alternate screen, the shell gets a clean one.
	leave += fTerminal.leaveScreen.empty() ? fTerminal.clearScreen : fTerminal.leaveScreen;
	_Write(leave);
	fEntered = false;
}

void CTerminalScreen::Resume()
{
	if (!fInPlace || fEntered)
		return;
	std::string enter
		= fTerminal.enterScreen.empty() ? fTerminal.clearScreen : fTerminal.enterScreen;
	enter += fTerminal.hideCursor;
	if (fMouse)
		enter += fTerminal.mouseOn;
	_Write(enter);
	fEntered = true;
}

size_t CTerminalScreen::Columns() const
{
	struct winsize size;
	if (!fInPlace || !window_size(fOut, size))
		return 80;
	// Where the last column wraps it is given up: 80 columns become 79, while a width of 1 stays 1
	// and never becomes 0.
	return fTerminal.wrapsAtLastColumn && size.ws_col > 1 ? size.ws_col - 1u : size.ws_col;
}

size_t CTerminalScreen::Rows() const
{
	struct winsize size;
	return fInPlace && window_size(fOut, size) ? size.ws_row : 24;
}

void CTerminalScreen::Draw(const std::vector<std::string>& lines)
{
	if (!fInPlace) {
		if (fDrawn)
			fputc('\n', fOut);
		for (const std::string& line : lines) {
			fputs(line.c_str(), fOut);
			fputc('\n', fOut);
		}
		fDrawn = true;
		fflush(fOut);
		return;
	}
	// Never past the last row: the terminal would scroll the frame away.
	fLast.assign(lines.begin(), lines.begin() + static_cast<long>(std::min(Rows(), lines.size())));
	// The frame is drawn over the old one without clearing the screen first: each row clears its
	// own tail, and clearBelow removes the rows of a longer frame before it.
	std::string frame = fTerminal.home;
	for (size_t i = 0; i < fLast.size(); i++) {
		// The break goes between rows and not after the last, since on the bottom row it would
		// scroll the screen.
		if (i > 0)
			frame += "\r\n";
		frame += fLast[i];
		frame += fTerminal.clearLine;
	}
	frame += fTerminal.clearBelow;
	_Write(frame);
	fDrawn = true;
}

} // namespace vantora::host
