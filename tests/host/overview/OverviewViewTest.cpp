// The overview as a person drives it, with no terminal: what keys do to
// the view, the config file, colour, and what each terminal size shows.
#include "host/format/SystemText.h"
#include "host/overview/OverviewFormat.h"
#include "host/overview/OverviewKeys.h"
#include "host/overview/OverviewSettings.h"
#include "host/overview/ScreenColor.h"
#include "host/overview/TeamTree.h"
#include "host/overview/TerminalKeys.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace vantora::host;

KeyOutcome press_all(OverviewView& view, const std::string& keys)
{
	KeyOutcome last = KeyOutcome::kNothing;
	for (char key : keys)
		last = press_key(view, key);
	return last;
}

TEST(OverviewKeys, SortKeysChooseAndReverse)
{
	struct Case {
		const char* keys;
		OverviewSort sort;
		bool reversed;
	};
	const Case cases[] = {
		{"", OverviewSort::kCPU, false},
		{"P", OverviewSort::kCPU, true},
		{"PP", OverviewSort::kCPU, false},
		{"M", OverviewSort::kMemory, false},
		{"MM", OverviewSort::kMemory, true},
		{"MMT", OverviewSort::kThreads, false},
		{"N", OverviewSort::kId, false},
		{"A", OverviewSort::kName, false},
		{"AP", OverviewSort::kCPU, false},
	};
	for (const Case& c : cases) {
		OverviewView view;
		press_all(view, c.keys);
		EXPECT_EQ(view.settings.sort, c.sort) << c.keys;
		EXPECT_EQ(view.reversed, c.reversed) << c.keys;
	}
}

TEST(OverviewKeys, FiltersFollowTheTypingAndEscapeGivesTheOldOneBack)
{
	OverviewView view;
	EXPECT_EQ(press_all(view, "/vim"), KeyOutcome::kReorder);
	EXPECT_EQ(view.nameFilter, "vim");
	// While typing, letters are text, not keys.
	EXPECT_EQ(press_all(view, "q"), KeyOutcome::kReorder);
	EXPECT_EQ(view.nameFilter, "vimq");
	press_key(view, kKeyBackspace);
	EXPECT_EQ(press_key(view, kKeyEnter), KeyOutcome::kRedraw);
	EXPECT_EQ(view.nameFilter, "vim");
	EXPECT_EQ(view.prompt, OverviewView::kNoPrompt);

	press_all(view, "/xyz");
	press_key(view, kKeyEscape);
	EXPECT_EQ(view.nameFilter, "vim");
	// Backspace takes a whole character, never half of "é".
	press_all(view, "/\xc3\xa9");
	press_key(view, kKeyBackspace);
	EXPECT_EQ(view.typed, "vim");
	press_key(view, kKeyEnter);

	press_all(view, "uroot\n");
	EXPECT_EQ(view.userFilter, "root");
	OverviewQuery query = view_query(view, 7);
	EXPECT_EQ(query.shown, 7u);
	EXPECT_EQ(query.nameFilter, "vim");
	EXPECT_EQ(query.user, "root");
	EXPECT_FALSE(query.matchCommandLine);
	press_key(view, 'c');
	EXPECT_TRUE(view_query(view, 7).matchCommandLine);
	// Escape outside a prompt drops both filters.
	EXPECT_EQ(press_key(view, kKeyEscape), KeyOutcome::kReorder);
	EXPECT_EQ(view.nameFilter, "");
	EXPECT_EQ(view.userFilter, "");
}

TEST(OverviewKeys, EveryOtherKey)
{
	OverviewView view;
	EXPECT_EQ(press_key(view, 'q'), KeyOutcome::kQuit);
	EXPECT_EQ(press_key(view, ' '), KeyOutcome::kRefresh);
	EXPECT_EQ(press_key(view, 'W'), KeyOutcome::kSaveSettings);
	EXPECT_EQ(press_key(view, 'x'), KeyOutcome::kNothing);
	// Of one CPU as top shows it, until 1 asks for the machine's share.
	EXPECT_TRUE(view.settings.sharesOfOneCPU);
	EXPECT_EQ(press_key(view, '1'), KeyOutcome::kRedraw);
	EXPECT_FALSE(view.settings.sharesOfOneCPU);
	EXPECT_EQ(press_key(view, '?'), KeyOutcome::kRedraw);
	EXPECT_TRUE(view.help);
	// Any key leaves the help, and does nothing else.
	EXPECT_EQ(press_key(view, 'P'), KeyOutcome::kRedraw);
	EXPECT_FALSE(view.help);
	EXPECT_EQ(view.settings.sort, OverviewSort::kCPU);

	EXPECT_EQ(press_key(view, '+'), KeyOutcome::kReschedule);
	EXPECT_DOUBLE_EQ(view.settings.interval, 2);
	press_all(view, "----");
	EXPECT_DOUBLE_EQ(view.settings.interval, 0.1);
	EXPECT_EQ(press_key(view, '-'), KeyOutcome::kNothing);
	// An interval given off the steps goes to the next step.
	view.settings.interval = 0.7;
	press_key(view, '+');
	EXPECT_DOUBLE_EQ(view.settings.interval, 1);
}

TEST(OverviewKeys, MovesFoldsAndTheThreadView)
{
	OverviewView view;
	view.pageRows = 10;
	struct Case {
		const char* what;
		std::vector<int> keys;
		int64 move;
	};
	const Case moves[] = {
		{"down and up", {kKeyDown, kKeyDown, kKeyUp}, 1},
		{"pages", {kKeyPageDown, kKeyPageDown, kKeyPageUp}, 10},
		{"the wheel", {kMouseWheelDown}, 3},
		{"an end, then on from it", {kKeyDown, kKeyEnd}, kToLast},
		{"home wins over what came before", {kKeyPageDown, kKeyHome}, kToFirst},
	};
	for (const Case& c : moves) {
		view.move = 0;
		for (int key : c.keys)
			EXPECT_EQ(press_key(view, key), KeyOutcome::kReorder) << c.what;
		EXPECT_EQ(view.move, c.move) << c.what;
		// Once moved, the selection keeps to its process.
		EXPECT_TRUE(view_query(view, 5).selected == view.shownSelected) << c.what;
	}

	// Nothing selected yet: no action, no threads, no fold.
	OverviewView fresh;
	for (int key : std::vector<int>{'k', 'r', 'H', kKeyEnter})
		EXPECT_EQ(press_key(fresh, key), KeyOutcome::kNothing) << key;
	EXPECT_EQ(view_query(fresh, 5).selected, -1);

	view.shownSelected = 42;
	view.selectedName = "shell";
	EXPECT_EQ(press_key(view, 't'), KeyOutcome::kReorder);
	EXPECT_TRUE(view_query(view, 5).tree);
	EXPECT_EQ(press_key(view, '-'), KeyOutcome::kReorder);
	EXPECT_EQ(view.folded, (std::vector<team_id>{42}));
	EXPECT_EQ(press_key(view, '-'), KeyOutcome::kNothing);
	EXPECT_EQ(press_key(view, '+'), KeyOutcome::kReorder);
	EXPECT_TRUE(view.folded.empty());
	// Outside the tree + and - are the interval's again.
	press_key(view, 't');
	EXPECT_EQ(press_key(view, '+'), KeyOutcome::kReschedule);

	EXPECT_EQ(press_key(view, 'H'), KeyOutcome::kReorder);
	EXPECT_EQ(view_query(view, 5).threadsOf, 42);
	EXPECT_EQ(press_key(view, kKeyEnter), KeyOutcome::kNothing); // already there
	view.shownSelected = 4201; // a thread selected
	// Escape goes back, with the process selected again.
	EXPECT_EQ(press_key(view, kKeyEscape), KeyOutcome::kReorder);
	EXPECT_EQ(view_query(view, 5).threadsOf, -1);
	EXPECT_EQ(view_query(view, 5).selected, 42);
	EXPECT_EQ(press_key(view, kKeyEnter), KeyOutcome::kReorder);
	EXPECT_EQ(view.threadsOf, 42);
}

TEST(TeamTree, AChainOfAnyLengthAndEveryTeamOnce)
{
	// Each the parent of the next, the last naming the first: a loop as
	// long as a system's ids, walked without recursion and cut once.
	const int32 length = 100000;
	std::vector<int32> ids, parents;
	for (int32 id = 1; id <= length; id++) {
		ids.push_back(id);
		parents.push_back(id == 1 ? length : id - 1);
	}
	std::vector<TreeRow> rows = tree_rows(ids, parents, {});
	ASSERT_EQ(rows.size(), size_t(length));
	EXPECT_EQ(rows.front().index, 0u);
	EXPECT_EQ(rows.front().guides, "");
	EXPECT_EQ(rows.back().index, size_t(length - 1));
	EXPECT_FALSE(rows.back().hasChildren);
	// The guides stop growing, or the rows would hold the chain's square.
	EXPECT_EQ(rows.back().guides, rows[40].guides);
	EXPECT_LT(rows.back().guides.size(), 200u);
	// Folding the head leaves it alone.
	EXPECT_EQ(tree_rows(ids, parents, {1}).size(), 1u);
	EXPECT_TRUE(tree_rows({}, {}, {}).empty());
}

TEST(TerminalKeys, KeysComeOneByOneAndEscapeSequencesGoWhole)
{
	int controller, terminal;
	ASSERT_EQ(openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
	{
		CTerminalKeys keys(terminal);
		ASSERT_TRUE(keys.Active());
		struct termios mode;
		tcgetattr(terminal, &mode);
		EXPECT_EQ(mode.c_lflag & (ICANON | ECHO), 0u);
		EXPECT_NE(mode.c_lflag & ISIG, 0u);
		EXPECT_TRUE(keys.Read().empty());
		// Arrows up, right (both spellings) and left, a function key, Return,
		// Ctrl-H and a lone Escape.
		const std::string typed = "P\033[A/\033[C\033OC\033[D\033[15~x\r\b\033";
		ASSERT_EQ(write(controller, typed.data(), typed.size()), ssize_t(typed.size()));
		std::vector<int> read;
		for (int tries = 0; tries < 200 && read.size() < 10; tries++) {
			for (const TerminalKey& key : keys.Read())
				read.push_back(key.code);
			usleep(5000);
		}
		EXPECT_EQ(read,
			(std::vector<int>{'P', kKeyUp, '/', kKeyRight, kKeyRight, kKeyLeft, 'x', kKeyEnter,
				kKeyBackspace, kKeyEscape}));
	}
	struct termios after;
	tcgetattr(terminal, &after);
	EXPECT_NE(after.c_lflag & ICANON, 0u);
	close(terminal);
	close(controller);
	// What is no terminal takes no keys and changes nothing.
	CTerminalKeys none(-1);
	EXPECT_FALSE(none.Active());
	EXPECT_TRUE(none.Read().empty());
}

TEST(TerminalKeys, MovesAndMouseReportsAreDecodedAndTheRestDropped)
{
	struct Case {
		const char* bytes;
		std::vector<TerminalKey> keys;
	};
	const Case cases[] = {
		{"\033[A\033[B\033OA\033OB", {{kKeyUp}, {kKeyDown}, {kKeyUp}, {kKeyDown}}},
		{"\033[1;5A", {{kKeyUp}}}, // with Ctrl
		{"\033[5~\033[6~", {{kKeyPageUp}, {kKeyPageDown}}},
		// Home and End as xterm, the Linux console, rxvt and SS3 send them.
		{"\033[H\033[F\033[1~\033[4~\033[7~\033[8~\033OH\033OF",
			{{kKeyHome}, {kKeyEnd}, {kKeyHome}, {kKeyEnd}, {kKeyHome}, {kKeyEnd}, {kKeyHome},
				{kKeyEnd}}},
		// Column and row from 1 on the wire, from 0 here.
		{"\033[<0;12;5M", {{kMouseClick, 11, 4}}}, {"\033[<0;12;5m", {}}, // the release
		{"\033[<64;1;1M\033[<65;3;2M", {{kMouseWheelUp, 0, 0}, {kMouseWheelDown, 2, 1}}},
		{"\033[<16;2;2M", {{kMouseClick, 1, 1}}}, // with Ctrl
		{"\033[<2;2;2M\033[<32;2;2M", {}}, // the right button, a drag
		{"\033[<0;0;5M\033[<0;5M\033[<0;-1;5M\033[<0;1;2;3M", {}}, // malformed
		{"\033[<0;99999999999999999999;1M", {}}, {"\033[15~\033[2J", {}},
		{"a\033[<0;1", {{'a'}}}, // cut short
	};
	for (const Case& c : cases)
		EXPECT_EQ(decode_keys(c.bytes), c.keys) << visible_text(c.bytes);
}

TEST(OverviewSettings, ReadWrittenAndRefusedLineByLine)
{
	OverviewSettings settings;
	settings.interval = 2.5;
	settings.sort = OverviewSort::kMemory;
	settings.color = ColorMode::kNever;
	settings.sharesOfOneCPU = false;
	OverviewSettings read;
	std::vector<std::string> problems;
	parse_settings(settings_text(settings), read, problems);
	EXPECT_TRUE(problems.empty());
	EXPECT_DOUBLE_EQ(read.interval, 2.5);
	EXPECT_EQ(read.sort, OverviewSort::kMemory);
	EXPECT_EQ(read.color, ColorMode::kNever);
	EXPECT_FALSE(read.sharesOfOneCPU);

	OverviewSettings kept;
	parse_settings(
		"# note\n\n  sort = name  # by name\ninterval = nan\ninterval = 0\ncolour = always\n"
		"sort\ncolor = loud\ninterval=3\n",
		kept, problems);
	EXPECT_EQ(kept.sort, OverviewSort::kName);
	EXPECT_DOUBLE_EQ(kept.interval, 3);
	EXPECT_EQ(kept.color, ColorMode::kAuto);
	ASSERT_EQ(problems.size(), 5u);
	EXPECT_EQ(problems[0].rfind("line 4: ", 0), 0u) << problems[0];
	EXPECT_NE(problems[2].find("unknown key \"colour\""), std::string::npos);
}

TEST(OverviewSettings, TheFileLivesUnderTheConfigHome)
{
	std::string folder = testing::TempDir() + "vantora-settings";
	std::filesystem::remove_all(folder);
	setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
	std::string path = settings_path();
	EXPECT_EQ(path, folder + "/vantora/config");
	OverviewSettings settings, read;
	settings.sort = OverviewSort::kThreads;
	std::string error;
	ASSERT_TRUE(save_settings(path, settings, error)) << error;
	std::vector<std::string> problems;
	load_settings(path, read, problems);
	EXPECT_TRUE(problems.empty());
	EXPECT_EQ(read.sort, OverviewSort::kThreads);
	EXPECT_FALSE(std::filesystem::exists(path + ".new"));
	// A relative XDG_CONFIG_HOME is to be ignored.
	setenv("XDG_CONFIG_HOME", "relative", 1);
	setenv("HOME", "/home/someone", 1);
	EXPECT_EQ(settings_path(), "/home/someone/.config/vantora/config");
	unsetenv("XDG_CONFIG_HOME");
	std::filesystem::remove_all(folder);
}

TEST(ScreenColor, ModesAndTheTerminalDecide)
{
	struct Case {
		ColorMode mode;
		bool inPlace;
		const char* noColor;
		const char* term;
		bool wanted;
	};
	const Case cases[] = {
		{ColorMode::kAuto, true, nullptr, "xterm", true},
		{ColorMode::kAuto, false, nullptr, "xterm", false},
		{ColorMode::kAuto, true, "1", "xterm", false},
		{ColorMode::kAuto, true, "", "xterm", true},
		{ColorMode::kAlways, false, "1", "xterm", true},
		{ColorMode::kAlways, true, nullptr, "dumb", false},
		{ColorMode::kAlways, true, nullptr, nullptr, false},
		{ColorMode::kAuto, true, nullptr, "", false},
		{ColorMode::kNever, true, nullptr, "xterm", false},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(color_wanted(c.mode, c.inPlace, c.noColor, c.term), c.wanted)
			<< static_cast<int>(c.mode) << " " << c.inPlace << " " << (c.noColor ? c.noColor : "-")
			<< " " << (c.term ? c.term : "-");
	}
	ScreenLine line{{"CPU ", Tone::kPlain}, {"||||", Tone::kHigh}, {"  ", Tone::kLow}};
	TonePalette tones;
	tones.high = "<red>";
	tones.low = "<green>";
	tones.reset = "<end>";
	EXPECT_EQ(line_text(line, nullptr, 80), "CPU ||||  ");
	EXPECT_EQ(line_text(line, &tones, 80), "CPU <red>||||<end><green>  <end>");
	// Cut by columns, never inside a sequence; a tone the terminal lacks
	// leaves its text plain.
	EXPECT_EQ(line_text(line, &tones, 6), "CPU <red>||<end>");
	tones.high.clear();
	EXPECT_EQ(line_text(line, &tones, 6), "CPU ||");
}

OverviewTeam team_row(team_id id, const std::string& user, const std::string& name,
	const std::string& commandLine, double cpuPercent = 1.0)
{
	OverviewTeam team;
	team.id = id;
	team.user = user;
	team.state = 'S';
	team.name = name;
	team.commandLine = commandLine;
	team.cpuPercent = cpuPercent;
	team.memoryBytes = 1e6;
	team.threads = 2;
	return team;
}

OverviewFrame machine(size_t cpus, size_t teams)
{
	OverviewFrame frame;
	frame.intervalSeconds = 1;
	frame.cpuCount = static_cast<int32>(cpus);
	for (size_t i = 0; i < cpus; i++)
		frame.cpus.push_back({"CPU " + std::to_string(i + 1), static_cast<double>(i % 101)});
	frame.averagePercent = 42;
	frame.memoryUsedBytes = 3.0 * (1 << 30);
	frame.memoryTotalBytes = 16.0 * (1 << 30);
	frame.threadCount = 900;
	frame.teamCount = static_cast<double>(teams);
	frame.volumes.push_back({"system", 1e9, 2e9, 50});
	frame.volumes.push_back({"label\033[2J\nwith\xe2\x80\xaeswitch", 1e9, 4e9, 25});
	for (size_t i = 0; i < teams; i++)
		frame.teams.push_back(team_row(static_cast<team_id>(100 + i), "user" + std::to_string(i),
			"team\033]0;x\007" + std::to_string(i), "cmd"));
	frame.teamsSampled = frame.teamsMatching = teams;
	return frame;
}

std::string plain(const std::vector<std::string>& lines)
{
	std::string text;
	for (const std::string& line : lines)
		text += line + "\n";
	return text;
}

std::string screen(
	const OverviewFrame& frame, const OverviewView& view, size_t columns, size_t rows)
{
	return plain(render_overview(frame, view, columns, rows, nullptr));
}

// Team rows, told by their ids (100 on) at the start of a line.
size_t team_rows(const std::string& text)
{
	size_t rows = 0;
	for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
		size_t digits = text.find_first_not_of(' ', at);
		rows += text.compare(digits, 1, "1") == 0 && text.compare(digits + 3, 1, " ") == 0
			&& digits - at == 4;
	}
	return rows;
}

size_t count_of(const std::string& text, const std::string& part)
{
	size_t found = 0;
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
		found++;
	return found;
}

// How many CPUs a layout shows, by their labels or their blocks.
size_t cpus_shown(const std::string& text, size_t cpus)
{
	size_t labelled = 0;
	for (size_t i = 1; i <= cpus; i++)
		labelled += text.find(std::to_string(i) + " [") != std::string::npos;
	if (labelled > 0)
		return labelled;
	size_t blocks = 0;
	for (const char* block : {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"})
		blocks += count_of(text, block);
	size_t group = 1;
	size_t at = text.find("CPU×");
	if (at != std::string::npos)
		group = std::stoul(text.substr(at + std::string("CPU×").size()));
	return std::min(cpus, blocks * group);
}

// The widest bar, "[" to "]", in display columns.
size_t longest_bar(const std::string& text)
{
	size_t longest = 0;
	for (size_t at = text.find('['); at != std::string::npos; at = text.find('[', at + 1)) {
		size_t end = text.find(']', at);
		if (end != std::string::npos && text.find('\n', at) > end)
			longest = std::max(longest, display_width(text.substr(at, end + 1 - at)));
	}
	return longest;
}

TEST(OverviewLayout, EverySizeShowsEveryPartAndNothingWraps)
{
	const size_t sizes[][2] = {{40, 12}, {80, 24}, {200, 60}};
	const size_t cpuCounts[] = {1, 15, 64, 256};
	OverviewView view;
	for (const auto& size : sizes) {
		for (size_t cpus : cpuCounts) {
			OverviewFrame frame = machine(cpus, 100);
			std::vector<std::string> lines
				= render_overview(frame, view, size[0], size[1], nullptr);
			std::string where = std::to_string(size[0]) + "x" + std::to_string(size[1]) + ", "
				+ std::to_string(cpus) + " CPUs";
			ASSERT_LE(lines.size(), size[1]) << where;
			std::string text = plain(lines);
			EXPECT_EQ(text.find('\033'), std::string::npos) << where;
			for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1)
				EXPECT_LE(display_width(text.substr(at, text.find('\n', at) - at)), size[0])
					<< where;
			EXPECT_NE(text.find("Mem  ["), std::string::npos) << where << "\n" << text;
			EXPECT_NE(text.find("3.0 GiB of 16.0 GiB"), std::string::npos) << where;
			EXPECT_NE(text.find("system"), std::string::npos) << where << "\n" << text;
			EXPECT_GE(team_rows(text), size[1] >= 20 ? 5u : 3u) << where << "\n" << text;
			EXPECT_EQ(cpus_shown(text, cpus), cpus) << where << "\n" << text;
			// Every row is used.
			EXPECT_EQ(lines.size(), size[1]) << where << "\n" << text;
			// The header whole: the CPUs and the keys' hint never go.
			std::string count = std::to_string(cpus) + (cpus == 1 ? " CPU " : " CPUs ");
			EXPECT_NE(lines[0].find(count), std::string::npos) << where << "\n" << lines[0];
			EXPECT_EQ(lines[0].substr(lines[0].size() - 7), "h: keys") << where;
			EXPECT_LE(longest_bar(text), 100u) << where << "\n" << text;
			// A wide terminal has the totals beside the CPUs.
			if (size[0] == 200) {
				EXPECT_NE(text.find(" CPU  ["), std::string::npos) << where << "\n" << text;
			}
		}
	}
}

TEST(OverviewLayout, BarsAndNamesTakeTheWidthGiven)
{
	OverviewView view;
	OverviewFrame frame = machine(1, 3);
	// The width of the memory meter: all there is, up to the widest a meter
	// takes; beside the CPUs, what half the width leaves.
	const size_t widths[][2] = {{40, 40}, {80, 80}, {110, 100}, {200, 99}};
	for (const auto& [width, meter] : widths) {
		for (const std::string& text : render_overview(frame, view, width, 24, nullptr)) {
			// The memory figures end its meter, and the team rows reach the
			// right edge, so no figure is left far from what it belongs to.
			size_t mem = text.find("Mem  [");
			if (mem != std::string::npos) {
				EXPECT_EQ(display_width(text.substr(mem)), meter) << text;
			}
			if (text.rfind("    100 ", 0) == 0) {
				EXPECT_EQ(display_width(text), width) << text;
			}
		}
	}
	// The name follows its figures at once, however wide the terminal.
	std::string text = screen(frame, view, 119, 24);
	EXPECT_NE(text.find("1.0%  976.6 KiB    2 team"), std::string::npos) << text;
	std::string wide = screen(frame, view, 200, 24);
	EXPECT_NE(wide.find("1.0%  976.6 KiB    2     -         - team"), std::string::npos) << wide;
	// The volume's label is shown by the text rule.
	EXPECT_NE(wide.find("label\\x1B[2J\\x0Awith\\u{202E}"), std::string::npos) << wide;
}

// Words give way before figures, and figures the reader needs least before
// the others; the CPUs and the keys' hint always stay.
TEST(OverviewLayout, TheHeaderKeepsWholeWordsAtEveryWidth)
{
	struct Case {
		size_t width;
		bool busy; // reversed, ticks overrunning, many CPUs
		const char* header;
	};
	const Case cases[] = {
		{100, false, "vantora  HH:MM:SS  interval 1.0 s  15 CPUs  sort CPU  h: keys"},
		{56, false, "vantora HH:MM:SS interval 1.0 s 15 CPUs sort CPU h: keys"},
		{50, false, "HH:MM:SS interval 1.0 s 15 CPUs sort CPU h: keys"},
		{40, false, "HH:MM:SS 1.0 s 15 CPUs sort CPU h: keys"},
		{100, true,
			"vantora  HH:MM:SS  interval 0.1 s, ticks take 0.3 s  256 CPUs  sort memory "
			"(reversed)  h: keys"},
		{80, true, "HH:MM:SS 0.1 s, ticks take 0.3 s 256 CPUs sort memory (reversed) h: keys"},
		{60, true, "HH:MM:SS takes 0.3 s 256 CPUs sort memory (reversed) h: keys"},
		{51, true, "HH:MM:SS takes 0.3 s 256 CPUs by memory rev h: keys"},
		{50, true, "takes 0.3 s 256 CPUs by memory rev h: keys"},
		{40, true, "256 CPUs by memory rev h: keys"},
	};
	for (const Case& c : cases) {
		OverviewView view;
		OverviewFrame frame = machine(c.busy ? 256 : 15, 3);
		if (c.busy) {
			press_all(view, "MM");
			view.settings.interval = 0.1;
			frame.intervalSeconds = 0.3;
			frame.tickSeconds = 0.28;
		}
		std::string header = render_overview(frame, view, c.width, 24, nullptr)[0];
		header = std::regex_replace(header, std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}"), "HH:MM:SS");
		EXPECT_EQ(header, c.header) << c.width;
	}
}

TEST(OverviewLayout, ColumnsLineUpWhateverTheNamesLetters)
{
	OverviewView view;
	OverviewFrame frame = machine(1, 0);
	for (const char* name :
		{"plain", "caf\u00E9-na\u00EFve", "\u6F22\u5B57\u6F22\u5B57\u6F22\u5B57\u6F22"})
		frame.teams.push_back(team_row(7, "\u00E9ric", name, "", 1.5));
	std::vector<size_t> widths;
	for (const std::string& line : render_overview(frame, view, 80, 24, nullptr)) {
		if (line.find("1.5%") != std::string::npos)
			widths.push_back(display_width(line));
	}
	EXPECT_EQ(widths, (std::vector<size_t>{80, 80, 80}));
}

TEST(OverviewLayout, WideTablesTreesThreadsAndTheSelection)
{
	OverviewView view;
	OverviewFrame frame = machine(4, 3);
	frame.time = std::chrono::system_clock::from_time_t(1767139200); // 2026-12-31 00:00 UTC
	frame.bootTime = (1767139200LL - 7200) * 1000000;
	frame.teams[1].parent = 100;
	frame.teams[1].guides = "└─ ";
	frame.teams[1].nice = -5;
	frame.teams[1].startTime = 3600LL * 1000000; // an hour after boot
	frame.teams[1].cpuSeconds = 75.25;
	frame.teams[1].commandLine = "/usr/bin/team --with args";
	frame.teams[2].folded = true;
	frame.teams[2].hasChildren = true;
	frame.firstShown = 0;
	frame.selectedIndex = 1;
	setenv("TZ", "UTC", 1);
	tzset();
	struct Case {
		size_t width;
		OverviewView::SelectionMark mark;
		std::vector<std::string> holds;
		std::vector<std::string> lacks;
	};
	const Case cases[] = {
		{80, OverviewView::kHidden,
			{"    PID USER      S   CPU%", "team\\x1B]0;x\\x071", "└─ team"},
			{"PPID", "TIME+", "--with args", ">"}},
		{200, OverviewView::kToned,
			{"    PID    PPID USER      S  NI   CPU%", "START     TIME+ NAME",
				"    101     100 user1     S  -5", "23:00   1:15.25 └─ team",
				"/usr/bin/team --with args", "[+]"},
			{">"}},
		// Without colour, the selection is marked.
		{80, OverviewView::kMarked, {">   101 user1"}, {">   100"}},
	};
	for (const Case& c : cases) {
		view.selectionMark = c.mark;
		std::string text = screen(frame, view, c.width, 24);
		for (const std::string& part : c.holds)
			EXPECT_NE(text.find(part), std::string::npos) << c.width << ": " << part << "\n"
														  << text;
		for (const std::string& part : c.lacks)
			EXPECT_EQ(text.find(part), std::string::npos) << c.width << ": " << part << "\n"
														  << text;
	}
	// In colour the selected row is in a tone of its own.
	view.selectionMark = OverviewView::kToned;
	TonePalette tones;
	tones.selected = "<selected>";
	tones.reset = "<end>";
	std::vector<std::string> coloured = render_overview(frame, view, 80, 24, &tones);
	bool toned = false;
	for (const std::string& line : coloured)
		toned = toned || line.rfind("<selected>    101 user1", 0) == 0;
	EXPECT_TRUE(toned);

	// The thread view: its process named, its threads' figures.
	frame.threadsOf = 101;
	frame.threadsOfName = "team";
	frame.threadsMatching = 2;
	frame.threads = {{101, "main", 'S', 0.5, 0, 1.5}, {102, "io\033[2J", 'R', 12.5, 19, 61}};
	frame.selectedIndex = 0;
	view.selectionMark = OverviewView::kMarked;
	std::string text = screen(frame, view, 80, 24);
	EXPECT_NE(text.find("threads of process 101 (team): 2"), std::string::npos) << text;
	EXPECT_NE(text.find("    TID S  NI   CPU%     TIME+ NAME"), std::string::npos) << text;
	// Of one CPU by default, as top shows it: 12.5 % of 4 CPUs is 50 %.
	EXPECT_NE(text.find("    102 R  19  50.0%   1:01.00 io\\x1B[2J"), std::string::npos) << text;
	EXPECT_NE(text.find(">   101 S   0   2.0%"), std::string::npos) << text;
	frame.threads.clear();
	text = screen(frame, view, 80, 24);
	EXPECT_NE(text.find("the process has ended"), std::string::npos) << text;
}

TEST(OverviewLayout, SharesHeaderFiltersAndHelp)
{
	OverviewView view;
	OverviewFrame frame = machine(15, 3);
	frame.teams[0].cpuPercent = 100.0 / 15;
	std::string text = screen(frame, view, 80, 24);
	EXPECT_NE(text.find(" CPU%"), std::string::npos);
	EXPECT_NE(text.find("100.0%"), std::string::npos) << text;
	view.settings.sharesOfOneCPU = false;
	text = screen(frame, view, 80, 24);
	EXPECT_NE(text.find("MACH%"), std::string::npos);
	EXPECT_NE(text.find("  6.7%"), std::string::npos) << text;

	EXPECT_EQ(text.find("ticks take"), std::string::npos) << text;
	view.settings.interval = 0.1;
	frame.intervalSeconds = 0.3;
	frame.tickSeconds = 0.28;
	text = screen(frame, view, 80, 24);
	EXPECT_NE(text.find("interval 0.1 s, ticks take 0.3 s"), std::string::npos) << text;

	press_all(view, "/te");
	text = screen(frame, view, 80, 24);
	EXPECT_NE(text.find("name holds: te_  (Enter keeps, Escape drops)"), std::string::npos) << text;
	// A narrow terminal has the typing whole, without the hint.
	EXPECT_EQ(render_overview(frame, view, 40, 12, nullptr)[1], "name holds: te_");
	// A message too long gives way by its last groups, never mid-word.
	OverviewView told;
	told.message = "recorded 00:22:39  paused   arrows , . tick  [ ] minute  space play";
	EXPECT_EQ(render_overview(frame, told, 40, 12, nullptr)[1], "recorded 00:22:39  paused");
	EXPECT_EQ(render_overview(frame, told, 60, 12, nullptr)[1],
		"recorded 00:22:39  paused   arrows , . tick  [ ] minute");
	press_all(view, "\n?");
	text = screen(frame, view, 80, 24);
	EXPECT_NE(text.find("name holds \"te\""), std::string::npos) << text;
	EXPECT_NE(text.find("sort by CPU, memory"), std::string::npos) << text;
	EXPECT_EQ(text.find("MEMORY"), std::string::npos) << text;
}

} // namespace
