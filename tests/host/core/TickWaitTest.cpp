// Signals that come while a tick runs: they end the wait however late the
// tick is, and the process even when the tick is stuck in a read.
#include "host/core/TickWait.h"
#include "host/core/ExitWatchdog.h"
#include "host/core/Sampler.h"

#include <OS.h>

#include "tests/support/ScriptedSystemSource.h"

#include "tests/support/VantoraRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using vantora::host::CTickWait;
using vantora::host::steady_microseconds;
using namespace vantora::test;
using vantora::test::CScopedScriptedSource;

// Puts this thread's signal mask back, whatever a wait left.
class CScopedSignalMask {
public:
	CScopedSignalMask() { pthread_sigmask(SIG_SETMASK, nullptr, &fMask); }
	~CScopedSignalMask() { pthread_sigmask(SIG_SETMASK, &fMask, nullptr); }

private:
	sigset_t fMask;
};

TEST(TickWait, ASignalThatCameDuringAnOverrunningTickEndsTheWait)
{
	for (int signal : {SIGINT, SIGTERM}) {
		CScopedSignalMask mask;
		CTickWait wait(true);
		raise(signal); // held back, as while a tick runs
		EXPECT_EQ(wait.Until(steady_microseconds() - 1000000), CTickWait::kInterrupted) << signal;
		EXPECT_EQ(wait.Until(steady_microseconds() + 1000000), CTickWait::kInterrupted) << signal;
	}
	CScopedSignalMask mask;
	CTickWait wait(true);
	raise(SIGWINCH);
	EXPECT_EQ(wait.Until(steady_microseconds() - 1), CTickWait::kResized);
	EXPECT_EQ(wait.Until(steady_microseconds() - 1), CTickWait::kTimeUp);
}

TEST(TickWait, WatchWhoseTicksOverrunTheIntervalStopsOnSIGTERM)
{
	CScratch scratch;
	std::string out = scratch / "out";
	int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
	// Every thread of the machine, every millisecond: no tick ends in time.
	pid_t pid = spawn_vantora(
		{"watch", "/Teams/*/Threads/*/CPU Usage", "--interval", "0.001"}, -1, fd, -1);
	close(fd);
	ASSERT_GT(pid, 0);
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	// Its size, not its text: the file grows faster than a sanitized reader reaches its end.
	std::error_code error;
	while (std::filesystem::file_size(out, error) < 4096
		&& std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	kill(pid, SIGTERM);
	EXPECT_EQ(exit_code_within(pid, 10), 0);
}

TEST(TickWait, ATickStuckInAReadStillEndsOnSIGTERM)
{
	int stuck[2];
	ASSERT_EQ(pipe2(stuck, O_CLOEXEC), 0);
	pid_t child = fork();
	if (child == 0) {
		// A command's tick whose team query never returns, as a read of a
		// /proc file of a process in uninterruptible sleep would not.
		CScopedScriptedSource source;
		source->AddTeam(7, "/bin/seven");
		source->beforeTeamQuery = [&](team_id) {
			if (write(stuck[1], "s", 1) != 1)
				_exit(2);
			for (;;)
				pause();
		};
		CTickWait wait;
		vantora::host::CExitWatchdog watchdog(vantora::host::kStuckTickPatience);
		team_info info;
		get_team_info(7, &info);
		_exit(3);
	}
	ASSERT_GT(child, 0);
	close(stuck[1]);
	struct pollfd blocked = {stuck[0], POLLIN, 0};
	ASSERT_EQ(poll(&blocked, 1, 20000), 1) << "the query never began";
	kill(child, SIGTERM);
	EXPECT_EQ(exit_code_within(child, 2), 0);
	close(stuck[0]);
}

TEST(TickWait, ATeardownThatHangsAfterTheLastFrameStillEnds)
{
	pid_t child = fork();
	if (child == 0) {
		{
			vantora::host::CExitWatchdog watchdog(vantora::host::kStuckTickPatience);
			watchdog.Finish(5);
		}
		// A destructor that never returns.
		for (;;)
			pause();
	}
	ASSERT_GT(child, 0);
	EXPECT_EQ(exit_code_within(child, 2), 5);
}

} // namespace
