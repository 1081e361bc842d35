/*
 * Switches a terminal to unbuffered input and turns the bytes it sends into keys and mouse events.
 * The constructor saves the terminal's mode and applies the new one; Suspend and Resume swap the
 * two, and the destructor ends with the saved one. Read drains what is waiting and hands it to
 * decode_keys, which tries an escape sequence as a mouse report first and then as a moving key.
 */
#include "host/overview/TerminalKeys.h"

#include <unistd.h>

#include <charconv>
#include <optional>
#include <string_view>

namespace vantora::host {

CTerminalKeys::CTerminalKeys(int fd) :
	fFd(fd)
{
	// fSaved is filled only when this succeeds, so fActive guards every later use of it.
	fActive = isatty(fd) == 1 && tcgetattr(fd, &fSaved) == 0;
	Resume();
}

CTerminalKeys::~CTerminalKeys()
{
	Suspend();
}

void CTerminalKeys::Suspend()
{
	// Makes a second call harmless, as when the destructor follows a Suspend.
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
	// With both at 0 a read returns at once when nothing is waiting, which is what ends the loop
	// in Read.
	keys.c_cc[VMIN] = 0;
	keys.c_cc[VTIME] = 0;
	fApplied = tcsetattr(fFd, TCSANOW, &keys) == 0;
}

std::vector<TerminalKey> CTerminalKeys::Read()
{
	if (!fApplied)
		return {};
	unsigned char buffer[256];
	ssize_t got;
	std::string bytes;
	// All chunks are gathered before decoding, so a sequence split across two buffers is still
	// seen whole.
	while ((got = read(fFd, buffer, sizeof(buffer))) > 0)
		bytes.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(got));
	return decode_keys(bytes);
}

namespace {

// "\033[<0;12;5M": button, column and row from 1, M pressed (m released).
std::optional<TerminalKey> mouse_report(std::string_view parameters, char final)
{
	if (parameters.empty() || parameters[0] != '<' || final != 'M')
		return std::nullopt;
	unsigned long numbers[3];
	size_t count = 0;
	const char* at = parameters.data() + 1;
	const char* end = parameters.data() + parameters.size();
	while (count < 3 && at < end) {
		auto [next, error] = std::from_chars(at, end, numbers[count]);
		if (error != std::errc() || next == at)
			return std::nullopt;
		count++;
		at = next < end && *next == ';' ? next + 1 : next;
	}
	// Cells are reported from 1; a 0 would wrap when 1 is taken off below.
	if (count != 3 || at != end || numbers[1] == 0 || numbers[2] == 0)
		return std::nullopt;
	// The low bits the button; 32 a drag, 64 the wheel; 4, 8 and 16 the
	// modifiers, which change nothing here.
	unsigned long button = numbers[0] & ~0x1cUL;
	// Button 20 (16 + 4) has become 0 here, a plain click; a drag's 32 stays and is refused.
	int code;
	if (button == 0)
		code = kMouseClick;
	else if (button == 64)
		code = kMouseWheelUp;
	else if (button == 65)
		code = kMouseWheelDown;
	else
		return std::nullopt;
	return TerminalKey{code, numbers[1] - 1, numbers[2] - 1};
}

// CSI "A".."D", "H", "F" and "N~"; SS3 "A".."D", "H", "F".
std::optional<TerminalKey> moving_key(std::string_view parameters, char final)
{
	// Modifiers are ignored: "1;5" before 'A' is still the up arrow.
	if (parameters.empty()
		|| parameters.find_first_not_of("0123456789;") == std::string_view::npos) {
		switch (final) {
			case 'A':
				return TerminalKey{kKeyUp};
			case 'B':
				return TerminalKey{kKeyDown};
			case 'C':
				return TerminalKey{kKeyRight};
			case 'D':
				return TerminalKey{kKeyLeft};
			case 'H':
				return TerminalKey{kKeyHome};
			case 'F':
				return TerminalKey{kKeyEnd};
			case '~':
				break;
			default:
				return std::nullopt;
		}
	}
	if (final != '~')
		return std::nullopt;
	// "5;2" gives "5"; without a semicolon the whole text is taken.
	std::string_view number = parameters.substr(0, parameters.find(';'));
	if (number == "1" || number == "7")
		return TerminalKey{kKeyHome};
	if (number == "4" || number == "8")
		return TerminalKey{kKeyEnd};
	if (number == "5")
		return TerminalKey{kKeyPageUp};
	if (number == "6")
		return TerminalKey{kKeyPageDown};
	return std::nullopt;
}

} // namespace

std::vector<TerminalKey> decode_keys(const std::string& bytes)
{
	std::vector<TerminalKey> keys;
	for (size_t i = 0; i < bytes.size(); i++) {
		unsigned char c = static_cast<unsigned char>(bytes[i]);
		if (c == '\r')
			c = kKeyEnter;
		if (c == 0x08)
			c = kKeyBackspace;
		// An Escape that opens no sequence is a key itself, and the byte after it is decoded on
		// its own.
		if (c != kKeyEscape || i + 1 >= bytes.size()
			|| (bytes[i + 1] != '[' && bytes[i + 1] != 'O')) {
			keys.push_back({c});
			continue;
		}
		// CSI or SS3: parameters, then one final byte from @ to ~.
		size_t end = i + 2;
		// Digits, ';' and '<' all lie below 0x40, so the scan passes over them to the final byte.
		while (end < bytes.size()
			&& (static_cast<unsigned char>(bytes[end]) < 0x40
				|| static_cast<unsigned char>(bytes[end]) > 0x7e))
			end++;
		if (end < bytes.size()) {
			std::string_view parameters(bytes.data() + i + 2, end - i - 2);
			std::optional<TerminalKey> key
				= bytes[i + 1] == '[' ? mouse_report(parameters, bytes[end]) : std::nullopt;
			// A button release falls through both: its 'm' is no press, and its '<' no moving
			// key's parameter.
			if (!key)
				key = moving_key(parameters, bytes[end]);
			if (key)
				keys.push_back(*key);
		}
		// The loop's own increment then steps past the final byte.
		i = end;
	}
	return keys;
}

} // namespace vantora::host
