// The overview's options as a script uses them with --count: each chooses
// the processes or the view, and a value that names nothing is refused.
#include "tests/support/VantoraRun.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using namespace vantora::test;

// A sleeping child of the test's, so that the test and it make a tree.
class CSleepingChild {
public:
	// The child must never leave this block, or a second copy of the test program would go on
	// running the tests. pause returns after a handled signal, hence the loop.
	CSleepingChild()
	{
		fPid = fork();
		if (fPid == 0) {
			for (;;)
				pause();
		}
	}
	// The kill comes first, since the child never exits by itself and waitpid would block for
	// good. Waiting then reaps it, so no zombie stays in the process list for later runs.
	~CSleepingChild()
	{
		kill(fPid, SIGKILL);
		waitpid(fPid, nullptr, 0);
	}
	std::string Id() const { return std::to_string(fPid); }

private:
	pid_t fPid;
};

// "   1234 " as a row begins with the id.
std::string row(const std::string& id)
{
	// Pads the id to seven columns: 1234 gets three spaces before it. The min keeps the unsigned
	// subtraction from wrapping for a longer id. The padding also stops row("1") from matching
	// inside the row of process 21.
	return std::string(7 - std::min<size_t>(id.size(), 7), ' ') + id + " ";
}

TEST(CliOverviewOptions, EachChoosesTheProcessesOrTheView)
{
	CSleepingChild child;
	const std::string self = std::to_string(getpid());
	const std::string both = self + "," + child.Id();
	const passwd* owner = getpwuid(geteuid());
	ASSERT_NE(owner, nullptr);
	// The name is copied at once because getpwuid returns static storage that a later call may
	// overwrite.
	const std::string user = owner->pw_name, uid = std::to_string(geteuid());
	struct Case {
		std::vector<std::string> args;
		std::vector<std::string> shown;
		std::vector<std::string> absent;
	};
	// Both processes belong to the effective user, so the name and the number must each keep them;
	// the nobody case therefore needs the tests to run as someone else. In the tree case the
	// newline before the row puts the parent at the start of a line, with its child behind a
	// branch mark. The keys pid and %MEM are shown under the names id and memory.
	const Case cases[] = {
		{{"--pid", both}, {row(self), row(child.Id())}, {row("1")}},
		{{"--pid", child.Id()}, {row(child.Id())}, {row(self)}},
		{{"--pid", both, "--tree", "--sort", "id"}, {"\n" + row(self), "└─ "}, {}},
		{{"--pid", both, "--sort", "pid"}, {"sort id"}, {"└─ "}},
		{{"--pid", both, "--sort", "%MEM"}, {"sort memory"}, {}},
		{{"--pid", both, "--user", user}, {row(self)}, {}},
		{{"--pid", both, "--user", uid}, {row(self)}, {}},
		{{"--pid", both, "--user", "nobody"}, {"no process matches"}, {row(self)}},
		{{"--pid", both, "--filter", "no such name here"}, {"no process matches"}, {row(self)}},
		{{"--pid", child.Id(), "--threads"}, {"threads of process " + child.Id(), row(child.Id())},
			{}},
	};
	for (const Case& c : cases) {
		std::vector<std::string> args = {"--count", "1"};
		args.insert(args.end(), c.args.begin(), c.args.end());
		Outcome run = run_vantora(args);
		std::string what = testing::PrintToString(c.args);
		EXPECT_EQ(run.exitCode, 0) << what << run.err;
		for (const std::string& text : c.shown)
			EXPECT_NE(run.out.find(text), std::string::npos) << what << ": " << text << "\n"
															 << run.out;
		for (const std::string& text : c.absent)
			EXPECT_EQ(run.out.find(text), std::string::npos) << what << ": " << text << "\n"
															 << run.out;
	}
}

TEST(CliOverviewOptions, AValueThatNamesNothingIsRefused)
{
	struct Case {
		std::vector<std::string> args;
		const char* error;
	};
	// One bad item refuses a whole list: in "1,x" the 1 is valid, and "1,,2" fails on its empty
	// item. 99999999999 is above 4294967295, so it fits no 32-bit id.
	const Case cases[] = {
		{{"--sort", "size"}, "--sort: \"size\" is no key"},
		{{"--user", "no-such-user-here"}, "--user: no user \"no-such-user-here\""},
		{{"--user", "99999999999"}, "--user: no user"},
		{{"--pid", "1,x"}, "--pid: process ids are whole numbers"},
		{{"--pid", "0"}, "--pid: process ids are whole numbers"},
		{{"--pid", "1,,2"}, "--pid: process ids are whole numbers"},
		{{"--pid", "99999999999"}, "--pid: process ids are whole numbers"},
	};
	for (const Case& c : cases) {
		std::vector<std::string> args = {"--count", "1"};
		args.insert(args.end(), c.args.begin(), c.args.end());
		Outcome run = run_vantora(args);
		EXPECT_EQ(run.exitCode, 2) << c.error;
		EXPECT_NE(run.err.find(c.error), std::string::npos) << c.error << "\n" << run.err;
		// Nothing on standard output means the value was refused before a frame was printed.
		EXPECT_TRUE(run.out.empty()) << run.out;
	}
}

} // namespace
