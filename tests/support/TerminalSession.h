// vantora on a pseudo-terminal of its own, driven by keys as a person
// drives it: what it draws, its exit, the terminal's mode. Every wait is
// for a state of the screen or the process, bounded.
#ifndef VANTORA_TESTS_SUPPORT_TERMINAL_SESSION_H
#define VANTORA_TESTS_SUPPORT_TERMINAL_SESSION_H

#include "tests/support/VantoraRun.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace vantora::test {

const std::string kHome = "\033[H";
const auto kPatience = std::chrono::seconds(15);

// vantora on a terminal of its own, with no config file of the user's.
class CTerminalSession {
public:
	CTerminalSession(const std::vector<std::string>& args, unsigned short columns = 100,
		unsigned short rows = 30, const std::string& sysroot = "", const char* term = "xterm")
	{
		struct winsize size = {rows, columns, 0, 0};
		std::string config = testing::TempDir() + "vantora-no-config";
		fPid = forkpty(&fTerminal, nullptr, nullptr, &size);
		if (fPid == 0) {
			if (term != nullptr)
				setenv("TERM", term, 1);
			else
				unsetenv("TERM");
			setenv("XDG_CONFIG_HOME", config.c_str(), 1);
			if (!sysroot.empty())
				setenv("VANTORA_SYSROOT", sysroot.c_str(), 1);
			std::vector<char*> argv{const_cast<char*>(kVantora.c_str())};
			for (const std::string& arg : args)
				argv.push_back(const_cast<char*>(arg.c_str()));
			argv.push_back(nullptr);
			execv(kVantora.c_str(), argv.data());
			_exit(127);
		}
		tcgetattr(fTerminal, &fFirstMode);
	}

	~CTerminalSession()
	{
		if (fPid > 0 && !fEnded) {
			kill(fPid, SIGKILL);
			waitpid(fPid, nullptr, 0);
		}
		if (fTerminal >= 0)
			close(fTerminal);
	}

	bool Started() const { return fPid > 0; }
	const std::string& Out() const { return fOut; }
	const struct termios& FirstMode() const { return fFirstMode; }

	// The terminal's mode as the program left it.
	struct termios Mode() const
	{
		struct termios mode = {};
		tcgetattr(fTerminal, &mode);
		return mode;
	}

	void Send(const std::string& keys)
	{
		ASSERT_EQ(write(fTerminal, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
	}
	void Signal(int signal) { kill(fPid, signal); }

	// Reads until `text` appears after `from`, or the patience runs out.
	bool WaitFor(const std::string& text, size_t from = 0)
	{
		auto deadline = std::chrono::steady_clock::now() + kPatience;
		while (fOut.find(text, from) == std::string::npos) {
			if (std::chrono::steady_clock::now() > deadline || !_Read(100))
				return fOut.find(text, from) != std::string::npos;
		}
		return true;
	}

	// Until the program stops (true) or the patience runs out.
	bool WaitForStop()
	{
		auto deadline = std::chrono::steady_clock::now() + kPatience;
		while (std::chrono::steady_clock::now() < deadline) {
			int status = 0;
			if (waitpid(fPid, &status, WNOHANG | WUNTRACED) == fPid && WIFSTOPPED(status)) {
				// What it wrote before stopping may still wait in the terminal.
				while (_Read(0)) { }
				return true;
			}
			_Read(20);
		}
		return false;
	}

	// The exit code, or -1 when it did not end in time.
	int WaitForExit()
	{
		auto deadline = std::chrono::steady_clock::now() + kPatience;
		while (std::chrono::steady_clock::now() < deadline) {
			int status = 0;
			if (waitpid(fPid, &status, WNOHANG) == fPid) {
				fEnded = true;
				while (_Read(0)) { }
				return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
			}
			_Read(20);
		}
		return -1;
	}

	// The last frame drawn, as lines without tones or clearing.
	std::vector<std::string> LastFrame() const { return Lines(fOut.substr(fOut.rfind(kHome) + 3)); }

	// Until `count` frames have begun after `from`: all but the last are whole.
	bool WaitForFrames(size_t from, int count)
	{
		auto deadline = std::chrono::steady_clock::now() + kPatience;
		for (;;) {
			int begun = 0;
			for (size_t at = fOut.find(kHome, from); at != std::string::npos;
				 at = fOut.find(kHome, at + 1))
				begun++;
			if (begun >= count)
				return true;
			if (std::chrono::steady_clock::now() > deadline || !_Read(100))
				return false;
		}
	}

	// The frame before the one still arriving, whole.
	std::vector<std::string> LastWholeFrame() const
	{
		size_t last = fOut.rfind(kHome);
		size_t before = fOut.rfind(kHome, last - 1);
		return Lines(fOut.substr(before + 3, last - before - 3));
	}

private:
	// A frame's text as lines without tones, clearing or other controls.
	static std::vector<std::string> Lines(const std::string& frame)
	{
		std::string plain;
		for (size_t i = 0; i < frame.size(); i++) {
			unsigned char c = static_cast<unsigned char>(frame[i]);
			if (c == '\033' && i + 1 < frame.size() && frame[i + 1] == '[') {
				// CSI: parameters up to a final byte.
				i += 2;
				while (i < frame.size() && (frame[i] < 0x40 || frame[i] > 0x7e))
					i++;
			} else if (c == '\033') {
				// A character set's choice ("ESC ( B") or another escape.
				i += i + 1 < frame.size() && (frame[i + 1] == '(' || frame[i + 1] == ')') ? 2 : 1;
			} else if (c == '\n' || (c >= 0x20 && c != 0x7f)) {
				plain += frame[i];
			}
		}
		std::vector<std::string> lines;
		std::istringstream stream(plain);
		for (std::string line; std::getline(stream, line);)
			lines.push_back(line);
		return lines;
	}

	bool _Read(int milliseconds)
	{
		struct pollfd wait = {fTerminal, POLLIN, 0};
		if (poll(&wait, 1, milliseconds) <= 0)
			return milliseconds > 0;
		char buffer[8192];
		ssize_t got = read(fTerminal, buffer, sizeof(buffer));
		if (got <= 0)
			return false;
		fOut.append(buffer, static_cast<size_t>(got));
		return true;
	}

	int fTerminal = -1;
	pid_t fPid = -1;
	bool fEnded = false;
	std::string fOut;
	struct termios fFirstMode = {};
};

} // namespace vantora::test

#endif
