// The screen on a pseudo-terminal of each type: every byte it writes is what
// the terminal database gives that type, in the order a frame needs.
#include "tests/support/TerminalSession.h"

#include "host/overview/ScreenColor.h"
#include "host/overview/TerminalCapabilities.h"
#include "host/overview/TerminalScreen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace vantora::host;
using vantora::test::terminal_capability;

// A pseudo-terminal of 80 by 24 that passes bytes as they are written.
class CPseudoTerminal {
public:
	CPseudoTerminal()
	{
		struct winsize size = {24, 80, 0, 0};
		if (openpty(&fController, &fTerminal, nullptr, nullptr, &size) != 0)
			return;
		struct termios raw;
		tcgetattr(fTerminal, &raw);
		cfmakeraw(&raw);
		tcsetattr(fTerminal, TCSANOW, &raw);
		fOut = fdopen(dup(fTerminal), "w");
	}
	~CPseudoTerminal()
	{
		if (fOut != nullptr)
			fclose(fOut);
		close(fTerminal);
		close(fController);
	}
	FILE* Out() const { return fOut; }

	// What was written, once `expected` bytes have come through (the
	// terminal passes them on in its own time), or after the patience.
	std::string Written(size_t expected)
	{
		std::string text;
		auto deadline = std::chrono::steady_clock::now() + vantora::test::kPatience;
		struct pollfd wait = {fController, POLLIN, 0};
		char buffer[4096];
		while (std::chrono::steady_clock::now() < deadline) {
			if (poll(&wait, 1, text.size() >= expected ? 0 : 100) <= 0) {
				if (text.size() >= expected)
					break;
				continue;
			}
			ssize_t got = read(fController, buffer, sizeof(buffer));
			if (got <= 0)
				break;
			text.append(buffer, static_cast<size_t>(got));
		}
		return text;
	}

private:
	int fController = -1;
	int fTerminal = -1;
	FILE* fOut = nullptr;
};

TEST(TerminalScreen, WritesWhatTheTerminalsEntryGives)
{
	struct Case {
		const char* term;
		bool alternateScreen;
		bool colors;
		const char* mouseOn; // null: the entry's XM, empty: none
		const char* mouseOff;
		// What can be written of the 80: one fewer where writing the last
		// column wraps the cursor at once.
		size_t columns;
	};
	const Case cases[] = {
		{"linux", false, true, "", "", 80},
		{"screen-256color", true, true, "", "", 80},
		{"tmux-256color", true, true, "\033[?1000h\033[?1006h", "\033[?1006l\033[?1000l", 80},
		{"xterm-256color", true, true, nullptr, nullptr, 80},
		{"vt100", false, false, "", "", 80},
		{"ansi", false, true, "", "", 79},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.term);
		auto cap = [&](const std::string& name) { return terminal_capability(c.term, name); };
		ASSERT_NE(cap("el"), "") << "no terminal database entry";
		CPseudoTerminal pty;
		{
			CTerminalScreen screen(pty.Out(), c.term);
			ASSERT_TRUE(screen.InPlace());
			EXPECT_EQ(screen.Columns(), c.columns);
			screen.UseColor(true);
			ScreenLine line{{"CPU ", Tone::kTitle}, {"||", Tone::kHigh}};
			const TonePalette& tones = *screen.Tones();
			screen.Draw({line_text(line, &tones, screen.Columns()), "2"});
			bool mouse = screen.ReportMouse(true);
			EXPECT_EQ(mouse, c.mouseOn == nullptr || c.mouseOn[0] != '\0');
			screen.Suspend();
			screen.Resume();
			EXPECT_EQ(tones.title, cap("bold"));
			EXPECT_EQ(tones.high, c.colors ? cap("setaf 1") : "");
			EXPECT_EQ(tones.low, c.colors ? cap("setaf 2") : "");
		}

		std::string mouseOn = c.mouseOn ? c.mouseOn : cap("XM 1");
		std::string mouseOff = c.mouseOff ? c.mouseOff : cap("XM 0");
		std::string enter = c.alternateScreen ? cap("smcup") : cap("clear");
		std::string leave = c.alternateScreen ? cap("rmcup") : cap("clear");
		enter += cap("civis");
		leave = cap("cnorm") + leave;
		std::string title = cap("bold") + "CPU " + cap("sgr0");
		std::string bars = c.colors ? cap("setaf 1") + "||" + cap("sgr0") : "||";
		std::string frame
			= cap("home") + title + bars + cap("el") + "\r\n2" + cap("el") + cap("ed");
		std::string expected
			= enter + frame + mouseOn + mouseOff + leave + enter + mouseOn + mouseOff + leave;
		EXPECT_EQ(pty.Written(expected.size()), expected);
	}
}

TEST(TerminalScreen, NoEscapesWhereTheTerminalTakesNoneOrIsUnknown)
{
	for (const char* term : {"dumb", "", "no-such-terminal", static_cast<const char*>(nullptr)}) {
		SCOPED_TRACE(term ? term : "unset");
		EXPECT_FALSE(terminal_capabilities(term).described);
		CPseudoTerminal pty;
		{
			CTerminalScreen screen(pty.Out(), term);
			EXPECT_FALSE(screen.InPlace());
			screen.UseColor(true);
			EXPECT_FALSE(screen.ReportMouse(true));
			screen.Draw({line_text({{"CPU", Tone::kTitle}}, screen.Tones(), 80)});
		}
		EXPECT_EQ(pty.Written(4), "CPU\n");
	}
}

} // namespace
