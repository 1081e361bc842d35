#include "host/overview/TerminalKeys.h"

#include <unistd.h>

namespace vantora::host {

CTerminalKeys::CTerminalKeys(int fd) :
	fFd(fd)
{
	fActive = isatty(fd) == 1 && tcgetattr(fd, &fSaved) == 0;
	Resume();
}

CTerminalKeys::~CTerminalKeys()
{
	Suspend();
}

void CTerminalKeys::Suspend()
{
	if (!fApplied)
		return;
	// Flushing drops what was typed and not read, so that no half-typed
	// line reaches the shell once the overview is gone.
	tcsetattr(fFd, TCSAFLUSH, &fSaved);
	fApplied = false;
}

void CTerminalKeys::Resume()
{
	if (!fActive || fApplied)
		return;
	struct termios keys = fSaved;
	keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
	keys.c_lflag |= ISIG;
	keys.c_cc[VMIN] = 0;
	keys.c_cc[VTIME] = 0;
	fApplied = tcsetattr(fFd, TCSANOW, &keys) == 0;
}

std::string CTerminalKeys::Read()
{
	std::string keys;
	if (!fApplied)
		return keys;
	unsigned char buffer[256];
	ssize_t got;
	std::string bytes;
	while ((got = read(fFd, buffer, sizeof(buffer))) > 0)
		bytes.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(got));
	for (size_t i = 0; i < bytes.size(); i++) {
		unsigned char c = static_cast<unsigned char>(bytes[i]);
		if (c == '\r')
			c = kKeyEnter;
		if (c == 0x08)
			c = kKeyBackspace;
		if (c != kKeyEscape || i + 1 >= bytes.size()
			|| (bytes[i + 1] != '[' && bytes[i + 1] != 'O')) {
			keys.push_back(static_cast<char>(c));
			continue;
		}
		// CSI or SS3: parameters, then one final byte from @ to ~.
		size_t end = i + 2;
		while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e))
			end++;
		if (end == i + 2 && end < bytes.size() && (bytes[end] == 'D' || bytes[end] == 'C'))
			keys.push_back(static_cast<char>(bytes[end] == 'D' ? kKeyLeft : kKeyRight));
		i = end;
	}
	return keys;
}

} // namespace vantora::host
