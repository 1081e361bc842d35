// Signals and priorities on live processes: a child of the test's own, and
// what an ordinary user may not do to root's.
#include "tests/platform/ProcTree.h"

#include <OS.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A child that sleeps until signalled; reaped by the test.
pid_t sleeping_child()
{
	pid_t child = fork();
	if (child == 0) {
		for (;;)
			pause();
	}
	return child;
}

int end_signal(pid_t child)
{
	int status = 0;
	if (waitpid(child, &status, 0) != child || !WIFSIGNALED(status))
		return -1;
	return WTERMSIG(status);
}

TEST(ProcessActions, SignalAndPriorityOfAChildThenOfOneThatEnded)
{
	pid_t child = sleeping_child();
	ASSERT_GT(child, 0);
	// Nice 5 is priority 5; a nicer level is always allowed.
	EXPECT_EQ(set_thread_priority(child, 5), B_OK);
	errno = 0;
	EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(child)), 5);
	thread_info thread;
	ASSERT_EQ(get_thread_info(child, &thread), B_OK);
	EXPECT_EQ(thread.priority, 5);
	EXPECT_EQ(set_thread_priority(child, -9), B_OK); // nice 19, below the kits' 1
	EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(child)), 19);
	EXPECT_EQ(set_thread_priority(child, 31), B_BAD_VALUE); // no nice level is that
	EXPECT_EQ(set_thread_priority(child, -10), B_BAD_VALUE);

	EXPECT_EQ(send_signal(child, 0), B_OK);
	EXPECT_EQ(send_signal(child, SIGTERM), B_OK);
	EXPECT_EQ(end_signal(child), SIGTERM);
	EXPECT_EQ(send_signal(child, SIGTERM), B_BAD_THREAD_ID);
	EXPECT_EQ(set_thread_priority(child, 10), B_BAD_THREAD_ID);

	child = sleeping_child();
	ASSERT_GT(child, 0);
	EXPECT_EQ(kill_team(child), B_OK);
	EXPECT_EQ(end_signal(child), SIGKILL);
	EXPECT_EQ(kill_team(child), B_BAD_TEAM_ID);

	// Never a process group, nor every process.
	EXPECT_EQ(send_signal(0, 0), B_BAD_THREAD_ID);
	EXPECT_EQ(send_signal(-1, 0), B_BAD_THREAD_ID);
	EXPECT_EQ(send_signal(getpid(), 100000), B_BAD_VALUE);
}

TEST(ProcessActions, AnOrdinaryUserMayNotTouchRootsProcess)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "needs root to become an ordinary user and own a process";
	pid_t target = sleeping_child();
	ASSERT_GT(target, 0);
	pid_t asker = fork();
	if (asker == 0) {
		if (setgid(65534) != 0 || setuid(65534) != 0)
			_exit(2);
		bool refused = send_signal(target, SIGTERM) == B_PERMISSION_DENIED
			&& set_thread_priority(target, 0) == B_PERMISSION_DENIED;
		_exit(refused ? 0 : 1);
	}
	int status = 0;
	ASSERT_EQ(waitpid(asker, &status, 0), asker);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
	EXPECT_EQ(send_signal(target, 0), B_OK); // still alive
	kill(target, SIGKILL);
	EXPECT_EQ(end_signal(target), SIGKILL);
}

TEST(ProcessActions, ARecordedTreeIsNotActedOn)
{
	vantora::test::CInstalledTree tree(vantora::test::recorded_tree());
	EXPECT_EQ(send_signal(120, SIGTERM), B_NOT_ALLOWED);
	EXPECT_EQ(kill_team(120), B_NOT_ALLOWED);
	EXPECT_EQ(set_thread_priority(120, 10), B_NOT_ALLOWED);
}

} // namespace
