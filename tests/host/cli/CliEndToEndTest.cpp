// The built vantora binary, run as a user runs it: output, errors and exit
// codes of every command, archives across two processes, and the terminal
// left as it was found.
#include "tests/support/VantoraRun.h"

#include "host/format/ArchiveFile.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vantora::test;

// Starts the vantora binary as a separate process for each check and judges it by its exit code,
// standard output and standard error. Plain runs go through run_vantora; run_stopped_on_terminal
// puts one on a pseudo-terminal and can signal it midway. Live figures differ from machine to
// machine, so they are checked by type and range, while messages and paths are compared as text.
// Archive tests hand state from one run to the next through files in a scratch folder. The test
// process itself serves as a team known to be running, and this path names it.
const std::string kOwnTeam = "/Teams/" + std::to_string(getpid());

TEST(CliEndToEnd, TreeShowsTheRoots)
{
	Outcome run = run_vantora({"tree", "--depth", "1"});
	EXPECT_EQ(run.exitCode, 0) << run.err;
	for (const char* root : {"/Total", "/Volumes", "/Teams"})
		EXPECT_NE(run.out.find(root), std::string::npos) << run.out;
}

TEST(CliEndToEnd, GetPrintsAPercentageOfCPUAndBytesOfMemory)
{
	Outcome run = run_vantora({"get", "/Total/CPU Usage/Average", "/Total/Memory Usage",
		kOwnTeam + "/Memory Usage", "--json", "--interval", "0.2"});
	ASSERT_EQ(run.exitCode, 0) << run.err;
	std::vector<nlohmann::json> values = json_lines(run.out);
	ASSERT_EQ(values.size(), 3u) << run.out;

	const nlohmann::json& cpu = values[0];
	EXPECT_EQ(cpu["path"], "/Total/CPU Usage/Average");
	EXPECT_EQ(cpu["name"], "Average");
	EXPECT_EQ(cpu["display_name"], "Average CPU Usage");
	// The JSON gives flags and unit as bare numbers, so renumbering either one breaks this check
	// along with whoever reads the output.
	EXPECT_EQ(cpu["flags"], 6);
	EXPECT_EQ(cpu["unit"], 0);
	ASSERT_TRUE(cpu["percent"].is_number()) << cpu;
	EXPECT_GE(cpu["percent"].get<double>(), 0);
	EXPECT_LE(cpu["percent"].get<double>(), 100);
	// Two samples are never exactly 0.2 seconds apart on a busy machine; anything from 0.1 to 0.3
	// passes.
	EXPECT_NEAR(cpu["interval"].get<double>(), 0.2, 0.1);

	// A value in bytes has no percent key at all; a key holding null would fail here.
	for (size_t i : {1u, 2u}) {
		ASSERT_TRUE(values[i]["bytes"].is_number()) << values[i];
		EXPECT_GT(values[i]["bytes"].get<double>(), 0) << values[i];
		EXPECT_FALSE(values[i].contains("percent"));
	}

	// Searching backwards from position 0 can match only at the very start, so the line must begin
	// with the path and two spaces.
	Outcome text = run_vantora({"get", "/Total/Team Count"});
	EXPECT_EQ(text.exitCode, 0) << text.err;
	EXPECT_EQ(text.out.rfind("/Total/Team Count  ", 0), 0u) << text.out;
}

// A rate answers nothing at its first sample, whatever its kind: get and
// watch take its starting point an interval before the value they print.
TEST(CliEndToEnd, ARateIsPrintedFromItsSecondSample)
{
	CScopedVariable path("VANTORA_ADDON_PATH",
		std::string(VANTORA_TEST_ADDON_DIR) + ":" + VANTORA_TEST_PROBE_ADDON_DIR);
	const std::vector<std::vector<std::string>> commands = {
		{"get", "/Probe/Disks/sda/Read Bytes", "/Network/lo/Received Bytes", "/Total/Team Count"},
		{"watch", "/Probe/Disks/sda/Read Bytes", "/Network/lo/Received Bytes", "/Total/Team Count",
			"--count", "1"},
	};
	// Taken by value, since the options common to both commands are appended to each one.
	for (std::vector<std::string> args : commands) {
		args.insert(args.end(), {"--json", "--interval", "0.1"});
		Outcome run = run_vantora(args);
		ASSERT_EQ(run.exitCode, 0) << run.err;
		std::vector<nlohmann::json> values = json_lines(run.out);
		ASSERT_EQ(values.size(), 3u) << run.out;
		// The probe's disk counter must come out as exactly 4096. Loopback traffic can be any
		// amount, even none, so that value need only be a number of at least 0, and the team
		// count, which is no rate, must still be printed beside them.
		EXPECT_EQ(values[0]["value"], 4096) << args[0];
		ASSERT_TRUE(values[1]["value"].is_number()) << args[0] << ": " << values[1];
		EXPECT_GE(values[1]["value"].get<double>(), 0);
		EXPECT_TRUE(values[2]["value"].is_number()) << args[0] << ": " << values[2];
	}
}

TEST(CliEndToEnd, WrongPathsAndUsageAreErrorsNamingWhatIsWrong)
{
	struct Case {
		std::vector<std::string> args;
		int exitCode;
		std::string error;
	};
	// Exit code 1 goes with a command that was understood but named nothing it can use, 2 with
	// arguments that were refused as such.
	const Case cases[] = {
		{{"get", "/Total"}, 1, "\"/Total\" is a folder, not a value"},
		{{"get", "/Total/Memory Usage", "/Nowhere"}, 1, "no counter at path \"/Nowhere\""},
		{{"watch", "/Teams/*/Nothing", "--count", "1"}, 1, "nothing matches \"/Teams/*/Nothing\""},
		{{"tree", "/Nowhere"}, 1, "no counter at path \"/Nowhere\""},
		{{"get"}, 2, "path is required"},
		{{"watch", "/Total/Memory Usage", "--count", "0"}, 2, "--count"},
		{{"watch", "/Total/Memory Usage", "--json", "--csv"}, 2, "excludes"},
		{{"watch"}, 2, "either paths or --load"},
		{{"--count", "2", "tree"}, 2, "belong to the live overview"},
		{{"frobnicate"}, 2, "frobnicate"},
	};
	for (const Case& c : cases) {
		Outcome run = run_vantora(c.args);
		EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0] << ": " << run.err;
		EXPECT_NE(run.err.find(c.error), std::string::npos) << "stderr: " << run.err;
		// A failed selection prints no values at all: with /Total/Memory Usage followed by
		// /Nowhere, the good path must not be printed before the error. Usage errors are exempt
		// from this check.
		EXPECT_TRUE(c.exitCode == 2 || run.out.empty()) << run.out;
	}
}

// A path that names nothing keeps its error line, and the line after it names
// what was most likely meant: the words of a path that was not quoted, a
// component miscased or a letter off; never another team's id, never a far name.
TEST(CliEndToEnd, APathThatNamesNothingSaysWhatWasMeant)
{
	CScratch scratch;
	const std::string file = scratch / "selection";
	// One below the largest signed 32-bit number and far above the highest process id Linux gives
	// out, so no team or thread can have it.
	const std::string noTeam = "/Teams/2147483646";
	struct Case {
		std::vector<std::string> args;
		int exitCode;
		std::string err;
	};
	// Words that the shell split are joined again with single spaces: /Total/CPU, Usage/CPU and 1
	// become /Total/CPU Usage/CPU 1. Options that follow, such as --count 1, take no part in the
	// joined path.
	const Case cases[] = {
		{{"get", "/Total/Thread", "Count"}, 1,
			"no counter at path \"/Total/Thread\"\n"
			"did you mean \"/Total/Thread Count\"? quote paths with spaces"},
		{{"watch", "/Total/CPU", "Usage/CPU", "1", "--count", "1"}, 1,
			"no counter at path \"/Total/CPU\"\n"
			"did you mean \"/Total/CPU Usage/CPU 1\"? quote paths with spaces"},
		{{"save", file, "/Teams/*/Memory", "Usage"}, 1,
			"nothing matches \"/Teams/*/Memory\"\n"
			"did you mean \"/Teams/*/Memory Usage\"? quote paths with spaces"},
		{{"tree", "/Total/CPU", "Usage"}, 2,
			"tree takes one path, not 2 (see vantora --help)\n"
			"did you mean \"/Total/CPU Usage\"? quote paths with spaces"},
		{{"get", "/total/team count"}, 1,
			"no counter at path \"/total/team count\"\n"
			"did you mean \"/Total/Team Count\"?"},
		{{"get", "/Total/Memry Usage"}, 1,
			"no counter at path \"/Total/Memry Usage\"\n"
			"did you mean \"/Total/Memory Usage\"?"},
		{{"tree", "/Totl"}, 1, "no counter at path \"/Totl\"\ndid you mean \"/Total\"?"},
		{{"get", "/Total/Bogus"}, 1, "no counter at path \"/Total/Bogus\""},
		{{"get", noTeam + "/CPU Usage"}, 1,
			"no counter at path \"" + noTeam + "/CPU Usage\"\nteam 2147483646 is not running"},
		{{"get", kOwnTeam + "/Threads/2147483646/CPU Usage"}, 1,
			"no counter at path \"" + kOwnTeam + "/Threads/2147483646/CPU Usage\"\nteam "
				+ std::to_string(getpid()) + " has no thread 2147483646"},
	};
	for (const Case& c : cases) {
		Outcome run = run_vantora(c.args);
		// The table holds the bare message lines, and each gets the program's prefix here. For
		// /Totl the result is two lines, "vantora: no counter at path "/Totl"" and "vantora: did
		// you mean "/Total"?".
		std::string expected;
		for (const std::string& line : lines_of(c.err))
			expected += "vantora: " + line + "\n";
		// The second argument labels a failure, so each case needs at least two.
		EXPECT_EQ(run.exitCode, c.exitCode) << c.args[1];
		// Compared whole, so a hint too many fails as well: the message for /Total/Bogus must end
		// after its first line.
		EXPECT_EQ(run.err, expected);
		EXPECT_EQ(run.out, "");
	}
	// The save case fails on its selection, before any output file is made, so not even an empty
	// one may remain.
	EXPECT_FALSE(std::filesystem::exists(file));
}

// Each number option refuses what is not a number, not finite or out of range, before anything
// runs, in one line that says which.
TEST(CliEndToEnd, NumberOptionsAreCheckedWithOneExactLine)
{
	// A number too large for 32 bits, such as 99999999999, must be reported as out of range and
	// neither wrap nor pass for malformed text. The words nan and inf, which C's number parsing
	// accepts, count as no number here. The -1 after --depth has to be read as its value, not as
	// another option.
	const std::pair<std::vector<std::string>, std::string> cases[] = {
		{{"--count", "0"}, "--count: 0 is out of range: give a whole number from 1 to 2147483647"},
		{{"--teams", "0"}, "--teams: 0 is out of range: give a whole number from 1 to 1000000"},
		{{"--count", "1.5"}, "--count: \"1.5\" is not a whole number"},
		{{"--count", "99999999999"},
			"--count: 99999999999 is out of range: give a whole number from 1 to 2147483647"},
		{{"--interval", "nan"}, "--interval: \"nan\" is not a number"},
		{{"get", "/Total/Team Count", "--interval", "inf"}, "--interval: \"inf\" is not a number"},
		{{"watch", "/Total/Team Count", "--interval", "0"},
			"--interval: 0 is out of range: give a number from 0.001 to 86400"},
		{{"tree", "--depth", "-1"},
			"--depth: -1 is out of range: give a whole number from 0 to 1000000"},
		{{"tree", "--depth", "x"}, "--depth: \"x\" is not a whole number"},
		{{"tree", "--depth", "2147483647"},
			"--depth: 2147483647 is out of range: give a whole number from 0 to 1000000"},
	};
	for (const auto& [args, message] : cases) {
		Outcome run = run_vantora(args);
		EXPECT_EQ(run.exitCode, 2) << message;
		// The pointer to the help is the same for every option, so it is added here and the table
		// keeps only what differs.
		EXPECT_EQ(run.err, "vantora: " + message + " (see vantora --help)\n");
		EXPECT_EQ(run.out, "");
	}
}

TEST(CliEndToEnd, VersionAndUsageNameTheProgramAsUsersCallIt)
{
	Outcome version = run_vantora({"--version"});
	EXPECT_EQ(version.exitCode, 0);
	// The literals on both sides join with VANTORA_TEST_VERSION at compile time, so that macro
	// must be a string literal. What follows "system source: " is left open.
	EXPECT_EQ(version.out.rfind("vantora " VANTORA_TEST_VERSION "\nsystem source: ", 0), 0u)
		<< version.out;
	Outcome help = run_vantora({"tree", "--help"});
	EXPECT_NE(help.out.find("Usage: vantora tree"), std::string::npos) << help.out;
}

TEST(CliEndToEnd, EveryCommandHasHelp)
{
	for (const char* command : {"", "tree", "get", "watch", "save"}) {
		std::vector<std::string> args;
		// The empty string stands for the program without a command, which is then given --help
		// alone.
		if (command[0] != '\0')
			args.push_back(command);
		args.push_back("--help");
		Outcome run = run_vantora(args);
		EXPECT_EQ(run.exitCode, 0) << command;
		EXPECT_NE(run.out.find("Usage:"), std::string::npos) << command << ": " << run.out;
	}
}

TEST(CliEndToEnd, WatchPrintsAValidJSONLinePerValueAndTick)
{
	Outcome run = run_vantora({"watch", "/Total/CPU Usage/Average", kOwnTeam + "/Thread Count",
		"--count", "2", "--json", "--interval", "0.2"});
	ASSERT_EQ(run.exitCode, 0) << run.err;
	std::vector<nlohmann::json> lines = json_lines(run.out);
	ASSERT_EQ(lines.size(), 4u) << run.out;
	for (const nlohmann::json& line : lines) {
		EXPECT_TRUE(line["time"].is_string());
		EXPECT_TRUE(line["value"].is_number()) << line;
	}
	EXPECT_EQ(lines[0]["path"], "/Total/CPU Usage/Average");
	EXPECT_EQ(lines[1]["path"], kOwnTeam + "/Thread Count");
	// Values of one tick share one time. The next tick comes about 0.2 seconds later, so the
	// printed time must resolve less than a second for the two to differ reliably.
	EXPECT_EQ(lines[0]["time"], lines[1]["time"]);
	EXPECT_NE(lines[0]["time"], lines[2]["time"]);

	Outcome csv = run_vantora({"watch", "/Total/Memory Usage", "--count", "2", "--csv"});
	ASSERT_EQ(csv.exitCode, 0) << csv.err;
	std::vector<std::string> rows = lines_of(csv.out);
	// A header, then one row for each of the two ticks.
	ASSERT_EQ(rows.size(), 3u) << csv.out;
	EXPECT_EQ(
		rows[0], "time,path,name,display_name,flags,unit,value,percent,bytes,flag_names,unit_name");
	// The time before this part and the value after it cannot be foreseen, so only the middle is
	// matched: path, name, display name, flags 1 and unit 4.
	EXPECT_NE(
		rows[1].find(",/Total/Memory Usage,Memory Usage,Memory Usage,1,4,"), std::string::npos)
		<< rows[1];
}

TEST(CliEndToEnd, SavedValuesAreWatchedInALaterProcess)
{
	CScratch scratch;
	std::string file = scratch / "selection";
	Outcome save = run_vantora({"save", file, "/Total/CPU Usage/CPU 1", "/Total/Memory Usage",
		"/Volumes/*/Capacity", kOwnTeam + "/Thread Count"});
	ASSERT_EQ(save.exitCode, 0) << save.err;

	Outcome watch
		= run_vantora({"watch", "--load", file, "--count", "1", "--json", "--interval", "0.2"});
	ASSERT_EQ(watch.exitCode, 0) << watch.err;
	std::vector<nlohmann::json> lines = json_lines(watch.out);
	// How many volumes the pattern names depends on the machine, so the known values are looked up
	// from the ends: two at the front and the thread count last. This works only because loading
	// keeps the order in which they were saved.
	ASSERT_GE(lines.size(), 3u) << watch.out;
	EXPECT_EQ(lines.front()["path"], "/Total/CPU Usage/CPU 1");
	EXPECT_EQ(lines.front()["display_name"], "CPU 1");
	EXPECT_TRUE(lines.front()["percent"].is_number()) << lines.front();
	EXPECT_EQ(lines[1]["path"], "/Total/Memory Usage");
	EXPECT_EQ(lines.back()["path"], kOwnTeam + "/Thread Count");
	for (const nlohmann::json& line : lines)
		EXPECT_TRUE(line["value"].is_number()) << line;
}

TEST(CliEndToEnd, ASavedTeamThatEndedGivesNoValue)
{
	// The child does nothing but wait, which makes it a real team that lives exactly as long as
	// the test wants. It leaves through _exit so that it never runs the test program's own exit
	// handlers.
	pid_t child = fork();
	if (child == 0) {
		pause();
		_exit(0);
	}
	ASSERT_GT(child, 0);
	std::string team = "/Teams/" + std::to_string(child);
	CScratch scratch;
	std::string file = scratch / "team";
	Outcome save = run_vantora(
		{"save", file, team + "/CPU Usage", team + "/Memory Usage", team + "/Thread Count"});
	// The child is ended before the save is judged, so a failed assertion leaves no process
	// behind. It must be reaped too: until then a killed process stays in /proc as a zombie and
	// could still be found as a team.
	kill(child, SIGKILL);
	waitpid(child, nullptr, 0);
	ASSERT_EQ(save.exitCode, 0) << save.err;

	Outcome watch
		= run_vantora({"watch", "--load", file, "--count", "1", "--json", "--interval", "0.1"});
	ASSERT_EQ(watch.exitCode, 0) << watch.err;
	std::vector<nlohmann::json> lines = json_lines(watch.out);
	// A counter whose team is gone keeps its line, with null for the value, and the run still
	// succeeds. Dropping the line would leave readers unable to tell which value is missing.
	ASSERT_EQ(lines.size(), 3u) << watch.out;
	for (const nlohmann::json& line : lines)
		EXPECT_TRUE(line["value"].is_null()) << line;

	Outcome text = run_vantora({"watch", "--load", file, "--count", "1", "--interval", "0.1"});
	EXPECT_NE(text.out.find("no value"), std::string::npos) << text.out;
}

TEST(CliEndToEnd, ADamagedOrForeignArchiveIsAnErrorAndLeftAsItWas)
{
	CScratch scratch;
	std::string good = scratch / "good";
	ASSERT_EQ(
		run_vantora({"save", good, "/Total/Memory Usage", "/Total/Thread Count"}).exitCode, 0);
	std::string bytes = file_text(good);
	// The cuts below need some length: taking 7 from the size of a shorter file would wrap around
	// to a huge number.
	ASSERT_GT(bytes.size(), 16u);

	struct Case {
		const char* name;
		std::string content;
	};
	std::string flipped = bytes;
	// Exclusive or with a nonzero value always changes the byte, so this copy surely differs from
	// the good one. Its length is unchanged, so a check of the size alone would not notice.
	flipped[flipped.size() / 2] ^= 0x5a;
	const Case cases[] = {
		{"truncated", bytes.substr(0, bytes.size() - 7)},
		{"foreign", "#!/bin/sh\necho hello\n"},
		{"empty", ""},
		{"flipped", flipped},
	};
	for (const Case& c : cases) {
		std::string path = scratch / c.name;
		// The unnamed stream is closed at the end of this statement, so the content is written out
		// before vantora opens the file.
		std::ofstream(path, std::ios::binary) << c.content;
		Outcome run = run_vantora({"watch", "--load", path, "--count", "1"});
		EXPECT_EQ(run.exitCode, 1) << c.name << ": " << run.err;
		EXPECT_NE(run.err.find(path + ": "), std::string::npos) << c.name << ": " << run.err;
		EXPECT_TRUE(run.out.empty()) << c.name << ": " << run.out;
		// Loading must only read: a refused file is neither repaired nor emptied.
		EXPECT_EQ(file_text(path), c.content) << c.name;
	}

	Outcome missing = run_vantora({"watch", "--load", scratch / "missing", "--count", "1"});
	EXPECT_EQ(missing.exitCode, 1);
	EXPECT_NE(missing.err.find("missing: cannot open"), std::string::npos) << missing.err;

	// A save that cannot succeed leaves the file it would replace alone.
	Outcome folder = run_vantora({"save", good, "/Total"});
	EXPECT_EQ(folder.exitCode, 1);
	EXPECT_EQ(file_text(good), bytes);
	// Here the selection is good and the write fails, as the parent folder does not exist; in the
	// run before, the selection itself failed.
	Outcome nowhere = run_vantora({"save", scratch / "no/such/folder", "/Total/Memory Usage"});
	EXPECT_EQ(nowhere.exitCode, 1);
	EXPECT_NE(nowhere.err.find("no/such/folder"), std::string::npos) << nowhere.err;
}

// The reason is one the add-on's developer can act on, not a bare status.
TEST(CliEndToEnd, AProviderThatCannotBeRestoredIsNamedWithTheReason)
{
	CScratch scratch;
	std::string file = scratch / "inline.varc";
	// Built by hand and written with the host's own writer, so the file is well formed and the
	// add-on it names is a real one. Only the class can then be the cause of the failure.
	vantora::host::ArchivedCounter counter;
	counter.path = "/Total/Memory Usage";
	counter.archive.AddString("class", "CInlineProvider");
	counter.archive.AddString("add_on", "application/x-vnd.vantora_default");
	std::string error;
	ASSERT_EQ(vantora::host::write_archive_file(file, {counter}, error), B_OK) << error;

	Outcome run = run_vantora({"watch", "--load", file, "--count", "1"});
	EXPECT_EQ(run.exitCode, 1);
	EXPECT_NE(run.err.find("\"/Total/Memory Usage\" cannot be restored: class CInlineProvider "
						   "exports no Instantiate(BMessage*) (defined inline"),
		std::string::npos)
		<< run.err;
}

// An archive may hold names of any length: an error quotes the start of
// each, on a line of its own size.
TEST(CliEndToEnd, AnErrorCutsTheNamesItQuotesFromAnArchive)
{
	CScratch scratch;
	// 1 << 20 is 1048576 characters, far more than any message should repeat.
	const std::string huge(1 << 20, 'C');
	struct Case {
		const char* what;
		std::string path;
		std::string className;
	};
	const Case cases[] = {
		{"a class name", "/Total/Memory Usage", huge},
		{"a counter path", "/" + huge, "CInlineProvider"},
	};
	for (const Case& sample : cases) {
		SCOPED_TRACE(sample.what);
		std::string file = scratch / "huge.varc";
		vantora::host::ArchivedCounter counter;
		counter.path = sample.path;
		counter.archive.AddString("class", sample.className.c_str());
		counter.archive.AddString("add_on", "application/x-vnd.vantora_default");
		std::string error;
		ASSERT_EQ(vantora::host::write_archive_file(file, {counter}, error), B_OK) << error;

		Outcome run = run_vantora({"watch", "--load", file, "--count", "1"});
		EXPECT_EQ(run.exitCode, 1);
		// The limit covers everything the run wrote to standard error, not just the quoted name.
		EXPECT_LT(run.err.size(), 1024u);
		// The ellipsis right after the letters shows that the name was cut and marked as cut, not
		// left out. The long class name and the long path are made of the same letter, so one
		// check serves both cases.
		EXPECT_NE(run.err.find("CCCCCCCC\u2026"), std::string::npos);
	}
}

TEST(CliEndToEnd, TheOverviewPrintsPlainBlocksWhenNotOnATerminal)
{
	Outcome run = run_vantora({"--count", "2", "--interval", "0.2", "--teams", "3"});
	ASSERT_EQ(run.exitCode, 0) << run.err;
	// The escape character starts every terminal control sequence, and none may end up in a pipe
	// or a file.
	EXPECT_EQ(run.out.find('\033'), std::string::npos);
	std::vector<std::string> lines = lines_of(run.out);
	// Each block opens with a line that starts with the program's name and two spaces, so counting
	// those lines counts the blocks. The comparison below adds 1 for a match and 0 otherwise.
	size_t blocks = 0;
	for (const std::string& line : lines)
		blocks += line.rfind("vantora  ", 0) == 0;
	EXPECT_EQ(blocks, 2u) << run.out;
	for (const char* part : {"CPU  [", "Mem  [", "Threads", "NAME"})
		EXPECT_NE(run.out.find(part), std::string::npos) << part;
}

// Runs vantora on a pseudo-terminal until it ends, or until `stopWith`
// once the first frame is drawn; what it wrote, and its exit code.
Outcome run_stopped_on_terminal(const std::vector<std::string>& args, int stopWith)
{
	// With 0 there is no signal to send, so the run counts as stopped from the start and ends by
	// itself.
	bool stopped = stopWith == 0;
	return vantora::test::run_on_terminal(args, [&](const std::string& out, int, pid_t pid) {
		// NAME heads the table of teams, so its arrival shows that a frame is being drawn. The
		// flag keeps a later call that finds it again from sending a second signal.
		if (!stopped && out.find("NAME") != std::string::npos) {
			kill(pid, stopWith);
			stopped = true;
		}
	});
}

TEST(CliEndToEnd, OnATerminalTheOverviewRedrawsInPlaceAndRestoresTheScreen)
{
	// The runs' terminal is an xterm.
	const std::string enter = vantora::test::terminal_capability("xterm", "smcup");
	// Searched for as one string, so the cursor must be shown again first and the alternate screen
	// left right after, with nothing in between.
	const std::string leave = vantora::test::terminal_capability("xterm", "cnorm")
		+ vantora::test::terminal_capability("xterm", "rmcup");
	const std::string home = "\033[H";
	struct Case {
		const char* how;
		std::vector<std::string> args;
		int signal;
	};
	const Case cases[] = {
		{"--count", {"--count", "2", "--interval", "0.2"}, 0},
		{"SIGINT", {"--interval", "0.2"}, SIGINT},
		{"SIGTERM", {"--interval", "0.2"}, SIGTERM},
	};
	for (const Case& c : cases) {
		Outcome run = run_stopped_on_terminal(c.args, c.signal);
		EXPECT_EQ(run.exitCode, 0) << c.how;
		// The alternate screen is entered before anything else is written; otherwise that output
		// would stay behind on the user's normal screen.
		EXPECT_EQ(run.out.find(enter), 0u) << c.how;
		// The last occurrence is taken, so that what follows it is all that was written to the
		// normal screen.
		size_t left = run.out.rfind(leave);
		ASSERT_NE(left, std::string::npos) << c.how;
		// Searching from position 1 skips the entry at the start: the screen is entered once, not
		// again for each frame.
		EXPECT_EQ(run.out.find(enter, 1), std::string::npos) << c.how;
		EXPECT_GT(run.out.find(home), 0u) << c.how;
		// After the screen is left, only --count writes its last frame again,
		// on the normal screen, where it stays.
		std::string after = run.out.substr(left + leave.size());
		if (c.signal == 0) {
			EXPECT_NE(after.find("vantora  "), std::string::npos) << c.how;
			EXPECT_NE(after.find("NAME"), std::string::npos) << c.how;
			EXPECT_EQ(after.find(home), std::string::npos) << c.how;
		} else {
			EXPECT_EQ(after, "") << c.how;
		}
	}
	Outcome twice = run_stopped_on_terminal({"--count", "2", "--interval", "0.2"}, 0);
	// Each frame drawn in place begins by moving the cursor home, so those sequences count the
	// frames. The copy of the last frame on the normal screen has none, which keeps the count at
	// 2, not 3.
	size_t frames = 0;
	for (size_t at = twice.out.find(home); at != std::string::npos;
		 at = twice.out.find(home, at + 1))
		frames++;
	EXPECT_EQ(frames, 2u);
}

} // namespace
