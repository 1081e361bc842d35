#include "host/overview/TerminalCapabilities.h"

#include "host/overview/TerminalScreen.h"

#include <term.h>

#include <cstring>

namespace vantora::host {

namespace {

// The delays ("$<5>") of entries for old terminals go: no terminal the
// overview meets needs padding.
std::string without_delays(const char* text)
{
	std::string kept;
	for (const char* at = text; *at != '\0'; at++) {
		const char* end = at[0] == '$' && at[1] == '<' ? strchr(at, '>') : nullptr;
		if (end != nullptr)
			at = end;
		else
			kept.push_back(*at);
	}
	return kept;
}

// A string capability of the current entry; empty where it has none.
std::string entry_string(const char* name)
{
	const char* text = tigetstr(name);
	if (text == nullptr || text == reinterpret_cast<const char*>(-1))
		return "";
	return without_delays(text);
}

std::string expanded(const char* name, int first, int second = 0)
{
	const char* text = tigetstr(name);
	if (text == nullptr || text == reinterpret_cast<const char*>(-1))
		return "";
	const char* result = tiparm(text, first, second);
	return result != nullptr ? without_delays(result) : "";
}

void find_tones(TerminalCapabilities& found)
{
	TonePalette& tones = found.tones;
	tones.reset = entry_string("sgr0");
	if (tones.reset.empty())
		return; // what is set could not be taken back
	tones.title = entry_string("bold");
	tones.columnTitles = entry_string("rev");
	// Without colours, apart from the column titles by its boldness.
	tones.selected = tones.title + tones.columnTitles;
	if (tigetnum("colors") >= 8) {
		// The ANSI colour numbers every setaf takes.
		tones.low = expanded("setaf", 2);
		tones.middle = expanded("setaf", 3);
		tones.high = expanded("setaf", 1);
		// Black on cyan.
		tones.selected = expanded("setab", 6) + expanded("setaf", 0);
	}
}

// An entry that names the switch (XM) or the report (kmous) of SGR mouse
// reports; tmux takes them whatever its entry says.
void find_mouse(TerminalCapabilities& found, const char* term)
{
	std::string on = expanded("XM", 1);
	if (on.find("1006") != std::string::npos) {
		found.mouseOn = on;
		found.mouseOff = expanded("XM", 0);
		return;
	}
	if (entry_string("kmous") == "\033[<" || strncmp(term, "tmux", 4) == 0) {
		found.mouseOn = "\033[?1000h\033[?1006h";
		found.mouseOff = "\033[?1006l\033[?1000l";
	}
}

} // namespace

TerminalCapabilities terminal_capabilities(const char* term)
{
	TerminalCapabilities found;
	if (!terminal_takes_escapes(term))
		return found;
	// The library's current entry is put back as it was: the lookup leaves
	// nothing behind.
	TERMINAL* previous = cur_term;
	int error = 0;
	// 1: found; the library reports into `error` rather than ending the program.
	if (setupterm(term, -1, &error) != 0 || error != 1) {
		set_curterm(previous);
		return found;
	}
	found.described = true;
	found.home = entry_string("home");
	if (found.home.empty())
		found.home = expanded("cup", 0, 0);
	found.clearLine = entry_string("el");
	found.clearBelow = entry_string("ed");
	found.clearScreen = entry_string("clear");
	found.enterScreen = entry_string("smcup");
	found.leaveScreen = entry_string("rmcup");
	found.hideCursor = entry_string("civis");
	found.showCursor = entry_string("cnorm");
	found.wrapsAtLastColumn = tigetflag("am") == 1 && tigetflag("xenl") != 1;
	find_tones(found);
	find_mouse(found, term);
	del_curterm(set_curterm(previous));
	return found;
}

} // namespace vantora::host
