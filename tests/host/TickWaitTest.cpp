// The tick wait against signals that come while a tick runs: they end the
// wait however late the tick is.
#include <host/Sampler.h>
#include <host/TickWait.h>

#include "support/VantoraRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using vantora::host::CTickWait;
using vantora::host::steady_microseconds;
using namespace vantora::test;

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
	while (file_text(out).size() < 4096 && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	kill(pid, SIGTERM);
	EXPECT_EQ(exit_code_within(pid, 10), 0);
}

} // namespace
