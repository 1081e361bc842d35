// The process table on a pseudo-terminal: the tree of the test and its
// child, the child's named threads, a click on a column's title, and a
// signal sent to the child through the menu and its confirmation.
#include "tests/support/TerminalSession.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using vantora::test::CTerminalSession;
using vantora::test::kPatience;

void* wait_forever(void*)
{
	for (;;)
		pause();
	return nullptr;
}

// A child with two named threads beside its main one, reaped by the test.
class CThreadedChild {
public:
	CThreadedChild()
	{
		fPid = fork();
		if (fPid == 0) {
			for (const char* name : {"vtworker-a", "vtworker-b"}) {
				pthread_t thread;
				if (pthread_create(&thread, nullptr, wait_forever, nullptr) != 0)
					_exit(2);
				pthread_setname_np(thread, name);
			}
			wait_forever(nullptr);
		}
		// Until both threads are there, named.
		auto deadline = std::chrono::steady_clock::now() + kPatience;
		while (fPid > 0 && std::chrono::steady_clock::now() < deadline && !Named())
			usleep(1000);
	}
	~CThreadedChild()
	{
		if (fPid > 0) {
			kill(fPid, SIGKILL);
			waitpid(fPid, nullptr, 0);
		}
	}
	pid_t Pid() const { return fPid; }
	// The signal that ended it, once it has; 0 while it runs.
	int Ended()
	{
		int status = 0;
		auto deadline = std::chrono::steady_clock::now() + kPatience;
		while (std::chrono::steady_clock::now() < deadline) {
			if (waitpid(fPid, &status, WNOHANG) == fPid) {
				fPid = -1;
				return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
			}
			usleep(1000);
		}
		return 0;
	}

private:
	bool Named() const
	{
		std::ifstream status("/proc/" + std::to_string(fPid) + "/status");
		std::string line;
		while (std::getline(status, line)) {
			if (line == "Threads:\t3")
				return true;
		}
		return false;
	}

	pid_t fPid = -1;
};

// The screen row of the line holding `text` in the last whole frame.
std::optional<size_t> row_of(const CTerminalSession& session, const std::string& text)
{
	std::vector<std::string> frame = session.LastWholeFrame();
	for (size_t row = 0; row < frame.size(); row++) {
		if (frame[row].find(text) != std::string::npos)
			return row;
	}
	return std::nullopt;
}

TEST(ProcessTableOnATerminal, TreeThreadsClickAndSignal)
{
	CThreadedChild child;
	ASSERT_GT(child.Pid(), 0);
	const std::string pid = std::to_string(child.Pid());
	const std::string ids = std::to_string(getpid()) + "," + pid;
	CTerminalSession session({"--interval", "0.2", "--tree", "--pid", ids, "--sort", "id"});
	ASSERT_TRUE(session.Started());
	// The child under the test, its parent.
	ASSERT_TRUE(session.WaitFor("└─ ")) << session.Out();

	// A click on PID's title sorts by id again: reversed.
	size_t before = session.Out().size();
	ASSERT_TRUE(session.WaitForFrames(before, 1));
	std::optional<size_t> header = row_of(session, "    PID ");
	ASSERT_TRUE(header) << session.Out();
	session.Send("\033[<0;4;" + std::to_string(*header + 1) + "M\033[<0;4;"
		+ std::to_string(*header + 1) + "m");
	ASSERT_TRUE(session.WaitFor("sort id (reversed)", before)) << session.Out().substr(before);

	// Out of the tree, reversed by id the child comes first (unless ids
	// wrapped between the two) and is selected; Enter shows its threads.
	before = session.Out().size();
	session.Send(child.Pid() > getpid() ? "t\n" : "t\033[B\n");
	ASSERT_TRUE(session.WaitFor("threads of process " + pid, before))
		<< session.Out().substr(before);
	for (const char* name : {"vtworker-a", "vtworker-b"})
		EXPECT_TRUE(session.WaitFor(name, before)) << name << session.Out().substr(before);
	before = session.Out().size();
	session.Send("\033");
	ASSERT_TRUE(session.WaitFor("THR NAME", before)) << session.Out().substr(before);

	// k, SIGTERM by Enter, then y.
	before = session.Out().size();
	session.Send("k");
	ASSERT_TRUE(session.WaitFor("signal to " + pid + ": [1 TERM]", before))
		<< session.Out().substr(before);
	session.Send("\n");
	ASSERT_TRUE(session.WaitFor("send SIGTERM (ask to end) to process " + pid, before))
		<< session.Out().substr(before);
	session.Send("y");
	ASSERT_TRUE(session.WaitFor("SIGTERM sent to process " + pid, before))
		<< session.Out().substr(before);
	EXPECT_EQ(child.Ended(), SIGTERM);

	session.Send("q");
	EXPECT_EQ(session.WaitForExit(), 0);
}

} // namespace
