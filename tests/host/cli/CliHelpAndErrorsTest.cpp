// What a first-time user reads from the built binary: each command's help
// in its own words, and one plain line for a mistyped command, a branch no
// add-on publishes and a value that could not be restored later.
#include "tests/support/VantoraRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace vantora::test;

// Each test runs the built command through run_vantora and compares its exit code, standard output
// and standard error with fixed text. Help must exit with 0, a mistyped command with 2, and a path
// that cannot be read or saved with 1. The two add-on tests set VANTORA_ADDON_PATH before the run,
// because the folders named there decide which paths exist.
TEST(CliHelp, EachCommandShowsItsOwnOptionsInPlainWords)
{
	struct Case {
		std::vector<std::string> args;
		std::vector<std::string> shown;
		std::vector<std::string> absent;
	};
	// These must be missing from every help text. The search is a case-sensitive substring match,
	// so a help text containing PRINT would fail on INT.
	const std::vector<std::string> parserWords
		= {"FLOAT", "INT", "TEXT", "NUMBER from", "REQUIRED", "Excludes"};
	const Case cases[] = {
		{{"--help"},
			{"--interval SECONDS (0.001 to 86400)", "--count N (1 to 2147483647)",
				"--color auto|always|never", "Keys of the live overview:"},
			{}},
		{{"watch", "--help"}, {"--interval SECONDS (0.001 to 86400)", "--load FILE", "path ..."},
			{"Keys of the live overview:", "--teams", "--color"}},
		{{"tree", "--help"}, {"--depth N (0 to 1000000)"},
			{"Keys of the live overview:", "--interval"}},
		{{"get", "--help"}, {"--json"}, {"Keys of the live overview:", "--count"}},
		{{"save", "--help"}, {"file", "path ..."}, {"Keys of the live overview:"}},
	};
	for (const Case& c : cases) {
		Outcome run = run_vantora(c.args);
		EXPECT_EQ(run.exitCode, 0) << c.args[0];
		for (const std::string& text : c.shown)
			EXPECT_NE(run.out.find(text), std::string::npos) << text << " in:\n" << run.out;
		std::vector<std::string> absent = c.absent;
		absent.insert(absent.end(), parserWords.begin(), parserWords.end());
		for (const std::string& text : absent)
			EXPECT_EQ(run.out.find(text), std::string::npos) << text << " in:\n" << run.out;
	}
}

TEST(CliErrors, AMistypedCommandGetsOnePlainLine)
{
	// The first two names have two letters swapped, so a near command is suggested; the third is
	// near none, so the full list is expected. In the second case the 2 belongs to --count and
	// must not be taken for the command.
	const std::pair<std::vector<std::string>, std::string> cases[] = {
		{{"gte", "/Total"}, "\"gte\" is not a command; did you mean \"get\"?"},
		{{"--count", "2", "wacth", "/Total"},
			"\"wacth\" is not a command; did you mean \"watch\"?"},
		{{"frobnicate"},
			"\"frobnicate\" is not a command; the commands are tree, get, watch, save, addons, "
			"record, dump, replay, serve"},
	};
	for (const auto& [args, line] : cases) {
		Outcome run = run_vantora(args);
		EXPECT_EQ(run.exitCode, 2) << line;
		EXPECT_EQ(run.err, "vantora: " + line + " (see vantora --help)\n");
		EXPECT_EQ(run.out, "");
	}
}

TEST(CliErrors, ABranchNoAddOnPublishesNamesTheLoadedAddOnsAndTheirFolders)
{
	const std::string folder = VANTORA_TEST_ADDON_DIR;
	CScopedVariable path("VANTORA_ADDON_PATH", folder);
	Outcome run = run_vantora({"get", "/Probe/Share"});
	EXPECT_EQ(run.exitCode, 1);
	// Compared whole, so another add-on in this folder, or another order of the names, changes the
	// expected text.
	EXPECT_EQ(run.err,
		"vantora: no counter at path \"/Probe/Share\"\n"
		"vantora: no loaded add-on publishes \"/Probe\"; loaded: vantora_default.so, "
		"vantora_system.so, from "
			+ folder + " (VANTORA_ADDON_PATH sets the folders)\n");
}

TEST(CliErrors, SaveRefusesAProviderThatCouldNotBeRestored)
{
	CScratch scratch;
	const std::string file = scratch / "probe.varc";
	// The second folder has to be there: without it /Probe/Share would fail as an unknown path,
	// not as one that cannot be restored.
	CScopedVariable path("VANTORA_ADDON_PATH",
		std::string(VANTORA_TEST_ADDON_DIR) + ":" + VANTORA_TEST_PROBE_ADDON_DIR);
	Outcome run = run_vantora({"save", file, "/Total/Team Count", "/Probe/Share"});
	EXPECT_EQ(run.exitCode, 1);
	EXPECT_NE(run.err.find("vantora: \"/Probe/Share\" cannot be restored: "), std::string::npos)
		<< run.err;
	EXPECT_NE(run.err.find("; nothing saved\n"), std::string::npos) << run.err;
	EXPECT_EQ(run.out, "");
	// One refused path stops the whole save, even though /Total/Team Count was asked for as well.
	EXPECT_FALSE(std::filesystem::exists(file));
}

} // namespace
