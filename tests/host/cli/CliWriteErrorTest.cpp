// Output that cannot be written: a full disk and a reader that has gone end
// every command with an error, never with success or a process left running.
#include "tests/support/VantoraRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

using namespace vantora::test;

TEST(CliWriteError, AFullDiskIsAnErrorForEveryCommand)
{
	CScratch scratch;
	const std::vector<std::vector<std::string>> commands = {
		{"tree", "/Total"},
		{"tree", "/Total", "--json"},
		{"get", "/Total/Memory Usage"},
		{"watch", "/Total/Memory Usage", "--count", "3", "--interval", "0.01"},
		{"watch", "/Total/Memory Usage", "--count", "3", "--interval", "0.01", "--csv"},
		{"save", scratch / "saved", "/Total/Memory Usage"},
		{"--count", "2", "--interval", "0.01"},
	};
	for (const auto& args : commands) {
		int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
		ASSERT_GE(full, 0);
		int errors[2];
		ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
		pid_t pid = spawn_vantora(args, -1, full, errors[1]);
		close(full);
		close(errors[1]);
		int exitCode = exit_code_within(pid, 20);
		std::string err;
		char buffer[4096];
		for (ssize_t got; (got = read(errors[0], buffer, sizeof(buffer))) > 0;)
			err.append(buffer, static_cast<size_t>(got));
		close(errors[0]);
		EXPECT_EQ(exitCode, 1) << args[0] << ": " << err;
		EXPECT_NE(err.find("vantora: cannot write to standard output"), std::string::npos)
			<< args[0] << ": " << err;
	}
}

TEST(CliWriteError, WithSIGPIPEIgnoredAGoneReaderEndsWatchAndTheOverview)
{
	// As some supervisors leave it; the setting is inherited across exec.
	struct sigaction ignore = {}, previous;
	ignore.sa_handler = SIG_IGN;
	sigaction(SIGPIPE, &ignore, &previous);
	const std::vector<std::vector<std::string>> commands = {
		{"watch", "/Total/Memory Usage", "--interval", "0.01"},
		{"--interval", "0.01"},
	};
	for (const auto& args : commands) {
		int output[2];
		ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
		close(output[0]);
		pid_t pid = spawn_vantora(args, -1, output[1]);
		close(output[1]);
		EXPECT_EQ(exit_code_within(pid, 20), 1) << args[0];
	}
	sigaction(SIGPIPE, &previous, nullptr);
}

} // namespace
