#include "host/overview/TerminalScreen.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace vantora::host {

namespace {

// xterm's alternate screen, cursor visibility, mouse reports (presses and
// the wheel, in SGR form, which no column number overflows), home, and
// clearing. A terminal without mouse reports ignores their modes.
const char* const kEnter = "\033[?1049h\033[?25l\033[?1000h\033[?1006h";
const char* const kLeave = "\033[?1006l\033[?1000l\033[?25h\033[?1049l";
const char* const kHome = "\033[H";
const char* const kClearLine = "\033[K";
const char* const kClearBelow = "\033[J";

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
	fInPlace(isatty(fileno(out)) == 1 && terminal_takes_escapes(term))
{
	Resume();
}

CTerminalScreen::~CTerminalScreen()
{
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

void CTerminalScreen::Suspend()
{
	if (!fEntered)
		return;
	fputs(kLeave, fOut);
	fflush(fOut);
	fEntered = false;
}

void CTerminalScreen::Resume()
{
	if (!fInPlace || fEntered)
		return;
	fputs(kEnter, fOut);
	fflush(fOut);
	fEntered = true;
}

size_t CTerminalScreen::Columns() const
{
	struct winsize size;
	return fInPlace && window_size(fOut, size) ? size.ws_col : 80;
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
	size_t rows = Rows();
	fLast.assign(lines.begin(), lines.begin() + static_cast<long>(std::min(rows, lines.size())));
	std::string frame = kHome;
	for (size_t i = 0; i < fLast.size(); i++) {
		if (i > 0)
			frame += "\r\n";
		frame += fLast[i];
		frame += kClearLine;
	}
	frame += kClearBelow;
	fputs(frame.c_str(), fOut);
	fflush(fOut);
	fDrawn = true;
}

} // namespace vantora::host
