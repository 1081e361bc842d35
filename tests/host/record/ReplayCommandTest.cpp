// `vantora replay` over a recorded day: the overview's frame of the time
// asked for, with its recorded date and time, and keys that step through
// the ticks on a pseudo-terminal.
#include "tests/host/record/ScriptedTicks.h"

#include "host/record/RecordFolder.h"
#include "host/record/RecordWriter.h"

#include "tests/support/TerminalSession.h"
#include "tests/support/VantoraRun.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace vantora::test;

class ReplayCommandTest : public testing::Test {
protected:
	void SetUp() override
	{
		// The recorded times are shown in local time.
		setenv("TZ", "UTC", 1);
		vantora::host::CRecordWriter writer;
		std::string error;
		ASSERT_TRUE(writer.Open(File(), error)) << error;
		for (const vantora::host::RecordedTick& tick : scripted_ticks(40))
			ASSERT_TRUE(writer.Append(tick, error)) << error;
		ASSERT_TRUE(writer.Finish(error)) << error;
	}

	std::string File() const { return fScratch / vantora::host::day_file_name(kRecordStart); }

	CScratch fScratch;
};

TEST_F(ReplayCommandTest, ShowsTheOverviewOfTheTimeAskedFor)
{
	Outcome outcome = run_vantora({"replay", fScratch.Path(), "--at", "2026-01-01T00:01:05Z"});
	ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
	EXPECT_NE(outcome.out.find("recorded 2026-01-01 00:01:00 UTC  paused"), std::string::npos)
		<< outcome.out;
	// Teams 100..104 as the record holds them at that tick, names shown by
	// the text rule.
	EXPECT_NE(outcome.out.find(" 101 root "), std::string::npos) << outcome.out;
	EXPECT_EQ(outcome.out.find('\x1b'), std::string::npos);
	EXPECT_NE(outcome.out.find("\\u{202E}evil"), std::string::npos) << outcome.out;
	// Another add-on's branch, as the live overview shows it: one value, in
	// the header.
	EXPECT_NE(outcome.out.find("Load 1.50  sort CPU"), std::string::npos) << outcome.out;

	Outcome early = run_vantora({"replay", File(), "--at", "2025-06-01"});
	ASSERT_EQ(early.exitCode, 0) << early.err;
	EXPECT_NE(early.out.find("recorded 2026-01-01 00:00:00 UTC"), std::string::npos);
	Outcome bad = run_vantora({"replay", fScratch.Path(), "--at", "teatime"});
	EXPECT_EQ(bad.exitCode, 2);
	Outcome none = run_vantora({"replay", fScratch / "nothing"});
	EXPECT_EQ(none.exitCode, 1);
}

TEST_F(ReplayCommandTest, KeysAndArrowsStepATickAMinuteAndBackAndGoToATypedTimeOnATerminal)
{
	CTerminalSession session({"replay", fScratch.Path(), "--at", "2026-01-01T00:01:00Z"});
	ASSERT_TRUE(session.Started());
	const std::vector<std::pair<std::string, std::string>> steps = {
		{"", "recorded 2026-01-01 00:01:00"},
		{".", "recorded 2026-01-01 00:01:10"},
		{"\033[C", "recorded 2026-01-01 00:01:20"},
		{"]", "recorded 2026-01-01 00:02:20"},
		{",", "recorded 2026-01-01 00:02:10"},
		{"\033[D", "recorded 2026-01-01 00:02:00"},
		{"[", "recorded 2026-01-01 00:01:00"},
		{"{", "recorded 2026-01-01 00:00:00"},
		{"g00:05:3", "go to: 00:05:3_"},
		{"0\n", "recorded 2026-01-01 00:05:30"},
		{"gteatime\n", "\"teatime\" is no time"},
	};
	size_t from = 0;
	for (const auto& [keys, shown] : steps) {
		session.Send(keys);
		ASSERT_TRUE(session.WaitFor(shown, from)) << keys << ": " << session.Out().substr(from);
		from = session.Out().find(shown, from);
	}
	session.Send("q");
	EXPECT_EQ(session.WaitForExit(), 0);
}

} // namespace
