// The overview on a pseudo-terminal, driven by keys as a person drives it:
// what the screen shows after each, and the terminal's mode after a stop
// and after each way of ending. Every wait is for a screen state, bounded.
#include "tests/support/TerminalSession.h"

#include <gtest/gtest.h>

#include <optional>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vantora::test::CTerminalSession;
using vantora::test::kPatience;
using vantora::test::kVantora;

using vantora::test::terminal_capability;

// The sessions' terminal is an xterm.
const std::string kEnter = terminal_capability("xterm", "smcup");
const std::string kLeave = terminal_capability("xterm", "rmcup");

// A sleeping process whose program file has a name of its own, so that a
// filter by it matches that one team.
class CNamedSleeper {
public:
	CNamedSleeper()
	{
		namespace fs = std::filesystem;
		fName = "vtprobe" + std::to_string(getpid());
		fPath = (fs::temp_directory_path() / fName).string();
		fs::copy_file("/bin/sleep", fPath, fs::copy_options::overwrite_existing);
		fPid = fork();
		if (fPid == 0) {
			execl(fPath.c_str(), fName.c_str(), "60", static_cast<char*>(nullptr));
			_exit(127);
		}
		// Until the exec has happened: before it, the child is a copy of us.
		auto deadline = std::chrono::steady_clock::now() + kPatience;
		while (fPid > 0 && std::chrono::steady_clock::now() < deadline) {
			std::ifstream comm("/proc/" + std::to_string(fPid) + "/comm");
			std::string name;
			if (std::getline(comm, name) && name == fName)
				break;
			usleep(1000);
		}
	}
	~CNamedSleeper()
	{
		if (fPid > 0) {
			kill(fPid, SIGKILL);
			waitpid(fPid, nullptr, 0);
		}
		std::filesystem::remove(fPath);
	}
	bool Started() const { return fPid > 0; }
	const std::string& Name() const { return fName; }

private:
	std::string fName;
	std::string fPath;
	pid_t fPid = -1;
};

bool takes_keys(const struct termios& mode)
{
	return (mode.c_lflag & (ICANON | ECHO)) == 0 && (mode.c_lflag & ISIG) != 0;
}

bool as_found(const struct termios& mode, const struct termios& first)
{
	return mode.c_lflag == first.c_lflag && mode.c_cc[VMIN] == first.c_cc[VMIN];
}

// The team rows of a frame: the lines below the column titles.
std::vector<std::string> team_rows(const std::vector<std::string>& frame)
{
	std::vector<std::string> rows;
	bool below = false;
	for (const std::string& line : frame) {
		if (below && line.find_first_not_of(' ') != std::string::npos)
			rows.push_back(line);
		below = below || line.find(" NAME") != std::string::npos;
	}
	return rows;
}

TEST(OverviewOnATerminal, KeysSortFilterStopAndQuit)
{
	// Filtered for below by a name no other process on the machine has:
	// other programs' command lines may hold "vantora" past what their cut
	// row shows. Started first, so the overview's first gathering finds it.
	CNamedSleeper probe;
	ASSERT_TRUE(probe.Started());
	CTerminalSession session({"--interval", "0.2"});
	ASSERT_TRUE(session.Started());
	ASSERT_TRUE(session.WaitFor(" NAME")) << session.Out();
	EXPECT_TRUE(takes_keys(session.Mode()));

	session.Send("P");
	ASSERT_TRUE(session.WaitFor("sort CPU (reversed)")) << session.Out();

	size_t before = session.Out().size();
	session.Send("/" + probe.Name() + "\n");
	ASSERT_TRUE(session.WaitFor("name holds \"" + probe.Name() + "\"", before)) << session.Out();
	// A whole frame drawn after the filter took.
	ASSERT_TRUE(session.WaitForFrames(session.Out().size(), 2));
	std::vector<std::string> rows = team_rows(session.LastWholeFrame());
	ASSERT_FALSE(rows.empty()) << session.Out();
	for (const std::string& row : rows)
		EXPECT_NE(row.find(probe.Name()), std::string::npos) << row;

	// Ctrl-Z: the shell gets its terminal back as it was, and continuing
	// takes it again and draws the whole frame.
	before = session.Out().size();
	session.Send("\x1a");
	ASSERT_TRUE(session.WaitForStop());
	EXPECT_NE(session.Out().find(kLeave, before), std::string::npos);
	EXPECT_TRUE(as_found(session.Mode(), session.FirstMode()));
	before = session.Out().size();
	session.Signal(SIGCONT);
	ASSERT_TRUE(session.WaitFor(kEnter, before)) << session.Out().substr(before);
	ASSERT_TRUE(session.WaitFor(" NAME", session.Out().find(kEnter, before)));
	EXPECT_TRUE(takes_keys(session.Mode()));

	session.Send("q");
	EXPECT_EQ(session.WaitForExit(), 0);
	EXPECT_TRUE(as_found(session.Mode(), session.FirstMode()));
	EXPECT_EQ(session.Out().substr(session.Out().rfind(kLeave) + kLeave.size()), "");
}

TEST(OverviewOnATerminal, EveryEndingGivesTheTerminalBack)
{
	struct Case {
		const char* how;
		const char* keys;
		int signal;
	};
	const Case cases[] = {
		{"Ctrl-C", "\x03", 0},
		{"SIGTERM", "", SIGTERM},
		{"SIGHUP", "", SIGHUP},
		{"SIGINT after keys typed", "echo LEAKED", SIGINT},
	};
	for (const Case& c : cases) {
		CTerminalSession session({"--interval", "0.2"});
		ASSERT_TRUE(session.WaitFor(" NAME")) << c.how;
		session.Send(c.keys);
		if (c.signal != 0)
			session.Signal(c.signal);
		EXPECT_EQ(session.WaitForExit(), 0) << c.how;
		EXPECT_TRUE(as_found(session.Mode(), session.FirstMode())) << c.how;
		EXPECT_NE(session.Out().rfind(kLeave), std::string::npos) << c.how;
	}
}

TEST(OverviewOnATerminal, EachTypeOfTerminalGetsWhatItsEntryGives)
{
	struct Case {
		const char* term;
		bool alternateScreen;
	};
	const Case cases[] = {
		{"linux", false},
		{"screen-256color", true},
		{"xterm-256color", true},
		{"dumb", false},
		{nullptr, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.term ? c.term : "unset");
		CTerminalSession session(
			{"--count", "2", "--interval", "0.2", "--color=always"}, 100, 30, "", c.term);
		EXPECT_EQ(session.WaitForExit(), 0);
		const std::string& out = session.Out();
		EXPECT_NE(out.find(" NAME"), std::string::npos) << out;
		if (c.term == nullptr || std::string(c.term) == "dumb") {
			EXPECT_EQ(out.find('\033'), std::string::npos);
			continue;
		}
		auto cap = [&](const std::string& name) { return terminal_capability(c.term, name); };
		std::string enter = c.alternateScreen ? cap("smcup") : cap("clear");
		std::string leave = c.alternateScreen ? cap("rmcup") : cap("clear");
		EXPECT_EQ(out.rfind(enter + cap("civis"), 0), 0u) << out;
		// Each frame from home, each line cleared to its end, then below it.
		size_t frame = out.find(cap("home") + cap("bold") + "vantora", enter.size());
		ASSERT_NE(frame, std::string::npos) << out;
		size_t end = out.find(cap("ed"), frame);
		ASSERT_NE(end, std::string::npos);
		EXPECT_NE(out.find(cap("el") + "\r", frame), std::string::npos);
		EXPECT_NE(out.find(cap("rev"), frame), std::string::npos);
		EXPECT_NE(out.find(cap("sgr0"), frame), std::string::npos);
		// The frame kept on the normal screen after it is left.
		size_t left = out.rfind(cap("cnorm") + leave);
		ASSERT_NE(left, std::string::npos);
		EXPECT_GT(left, end);
		EXPECT_NE(out.find("vantora", left), std::string::npos);
	}
}

// A recorded system with `cpus` CPUs and a dozen teams: the fixture tree,
// its one sleeping process copied under new ids, and a mount table.
class CSysroot {
public:
	explicit CSysroot(int cpus)
	{
		namespace fs = std::filesystem;
		std::string pattern = (fs::temp_directory_path() / "vantora-sysroot-XXXXXX").string();
		fRoot = mkdtemp(pattern.data());
		const std::string fixtures = VANTORA_TEST_FIXTURES;
		auto options = fs::copy_options::recursive | fs::copy_options::copy_symlinks;
		fs::copy(fixtures + "/proc-tree", fRoot, options);
		fs::copy(fixtures + "/mounts/vm", fRoot, options | fs::copy_options::overwrite_existing);
		std::ofstream stat(fRoot + "/proc/stat", std::ios::trunc);
		stat << "cpu  " << cpus * 1000 << " 0 0 " << cpus * 60000 << " 0 0 0 0 0 0\n";
		for (int i = 0; i < cpus; i++)
			stat << "cpu" << i << " 1000 0 0 60000 0 0 0 0 0 0\n";
		stat << "btime 1797918723\n";
		for (int team = 121; team < 130; team++) {
			std::string folder = fRoot + "/proc/" + std::to_string(team);
			fs::copy(fRoot + "/proc/120", folder, options);
			fs::rename(folder + "/task/120", folder + "/task/" + std::to_string(team));
			for (const std::string& file :
				{std::string("/stat"), "/task/" + std::to_string(team) + "/stat"})
				Renumber(folder + file, team);
		}
	}
	~CSysroot() { std::filesystem::remove_all(fRoot); }
	const std::string& Path() const { return fRoot; }

private:
	static void Renumber(const std::string& path, int team)
	{
		std::ifstream in(path);
		std::string text((std::istreambuf_iterator<char>(in)), {});
		text.replace(0, text.find(' '), std::to_string(team));
		std::ofstream(path, std::ios::trunc) << text;
	}

	std::string fRoot;
};

TEST(OverviewOnATerminal, SixtyFourCPUsLeaveRoomForEverythingOnEightyByTwentyFour)
{
	CSysroot system(64);
	CTerminalSession session({"--interval", "0.2"}, 80, 24, system.Path());
	ASSERT_TRUE(session.WaitFor(" NAME")) << session.Out();
	ASSERT_TRUE(session.WaitFor("\033[J", session.Out().rfind(" NAME")));
	std::vector<std::string> frame = session.LastFrame();
	std::string all;
	for (const std::string& line : frame)
		all += line + "\n";
	EXPECT_LE(frame.size(), 24u) << all;
	EXPECT_NE(all.find("64 CPUs"), std::string::npos) << all;
	size_t blocks = 0;
	for (size_t at = all.find("▁"); at != std::string::npos; at = all.find("▁", at + 1))
		blocks++;
	EXPECT_EQ(blocks, 64u) << all;
	EXPECT_NE(all.find("Mem  ["), std::string::npos) << all;
	EXPECT_NE(all.find("vda"), std::string::npos) << all;
	EXPECT_GE(team_rows(frame).size(), 5u) << all;
	session.Send("q");
	EXPECT_EQ(session.WaitForExit(), 0);
}

} // namespace

// A branch of an add-on that the overview has no layout of its own for
// still gets its lines, and `v` moves the room round the branches.
TEST(OverviewOnATerminal, ShowsTheBranchesOfOtherAddOns)
{
	const char* was = getenv("VANTORA_ADDON_PATH");
	std::optional<std::string> before;
	if (was != nullptr)
		before = was;
	std::string both = std::string(VANTORA_TEST_ADDON_DIR) + ":" + VANTORA_TEST_PROBE_ADDON_DIR;
	setenv("VANTORA_ADDON_PATH", both.c_str(), 1);
	CTerminalSession session({"--interval", "0.2"});
	// Put back as it was: unset stays unset.
	if (before)
		setenv("VANTORA_ADDON_PATH", before->c_str(), 1);
	else
		unsetenv("VANTORA_ADDON_PATH");
	ASSERT_TRUE(session.Started());
	ASSERT_TRUE(session.WaitFor("1 min 0.50")) << session.Out();
	EXPECT_NE(session.Out().find("Probe"), std::string::npos);
	size_t shown = session.Out().size();
	session.Send("v");
	ASSERT_TRUE(session.WaitFor("1 min 0.50", shown)) << session.Out().substr(shown);
	session.Send("q");
	EXPECT_EQ(session.WaitForExit(), 0);
}
