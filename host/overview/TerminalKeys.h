// Keys from the terminal, one at a time as they are typed: the terminal is
// put in non-canonical mode without echo (signals stay: Ctrl-C and Ctrl-Z
// still reach the process) and given back as it was found.
#ifndef VANTORA_HOST_TERMINAL_KEYS_H
#define VANTORA_HOST_TERMINAL_KEYS_H

#include <termios.h>

#include <string>

namespace vantora::host {

// Keys as Read gives them: Return is Enter, Ctrl-H is Backspace, the left
// and right arrows are Ctrl-B and Ctrl-F (back and forward, as in a line
// editor).
enum : int { kKeyEscape = 27, kKeyEnter = '\n', kKeyBackspace = 127, kKeyLeft = 2, kKeyRight = 6 };

class CTerminalKeys {
public:
	// Takes keys from `fd` when it is a terminal; otherwise does nothing.
	explicit CTerminalKeys(int fd);
	~CTerminalKeys(); // the terminal's mode as it was

	CTerminalKeys(const CTerminalKeys&) = delete;
	CTerminalKeys& operator=(const CTerminalKeys&) = delete;

	bool Active() const { return fActive; }
	int Fd() const { return fFd; }

	// Around a stop of the process: the shell gets its terminal back as it
	// left it, and the overview takes it again on continuing.
	void Suspend();
	void Resume();

	// The keys typed so far, without waiting. Escape sequences other than
	// the left and right arrows (the others, function keys) are dropped
	// whole; a lone Escape stays.
	std::string Read();

private:
	int fFd;
	bool fActive = false;
	bool fApplied = false;
	struct termios fSaved;
};

} // namespace vantora::host

#endif
