/*
 * Starts the built vantora as a child process and collects its exit code and output. spawn_vantora
 * does the launching for run_vantora, which waits without a time limit, and for callers that start
 * it in the background and then reap it through exit_code_within; run_on_terminal forks its own
 * child on a pseudo-terminal instead. A death by signal is reported as 128 plus its number
 * throughout, and -1 stands for no exit code.
 */
#include "tests/support/VantoraRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

extern char** environ;

namespace vantora::test {

const std::string kVantora = std::string(VANTORA_TEST_BIN_DIR) + "/vantora";

std::string file_text(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(file), {});
}

CScratch::CScratch()
{
	// mkdtemp replaces the X's in place, so it needs a writable buffer.
	std::string pattern = (std::filesystem::temp_directory_path() / "vantora-cli-XXXXXX");
	fPath = mkdtemp(pattern.data());
}

CScratch::~CScratch()
{
	std::filesystem::remove_all(fPath);
}

pid_t spawn_vantora(const std::vector<std::string>& args, int in, int out, int err)
{
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	const int targets[] = {in, out, err};
	for (int fd = 0; fd < 3; fd++) {
		if (targets[fd] < 0)
			posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
		else
			posix_spawn_file_actions_adddup2(&actions, targets[fd], fd);
	}
	// argv only borrows its strings, so args must outlive the posix_spawn call; the null pointer
	// marks the end of the list.
	std::vector<char*> argv{const_cast<char*>(kVantora.c_str())};
	for (const std::string& arg : args)
		argv.push_back(const_cast<char*>(arg.c_str()));
	argv.push_back(nullptr);
	pid_t pid = -1;
	if (posix_spawn(&pid, kVantora.c_str(), &actions, nullptr, argv.data(), environ) != 0)
		pid = -1;
	posix_spawn_file_actions_destroy(&actions);
	return pid;
}

int exit_code_within(pid_t pid, double seconds)
{
	if (pid <= 0)
		return -1;
	auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
	int status = 0;
	for (;;) {
		pid_t ended = waitpid(pid, &status, WNOHANG);
		if (ended == pid)
			return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
		if (ended < 0)
			return -1;
		if (std::chrono::steady_clock::now() > deadline) {
			kill(pid, SIGKILL);
			// SIGKILL cannot be caught, so this blocking wait ends soon and leaves no zombie
			// behind.
			waitpid(pid, &status, 0);
			return -1;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
}

Outcome run_vantora(const std::vector<std::string>& args)
{
	CScratch scratch;
	std::string out = scratch / "out", err = scratch / "err";
	// Files, not pipes: nothing is read until the child has ended, and a full pipe would block it
	// for good. O_CLOEXEC closes these originals in the child, while the copies dup2 makes stay
	// open.
	int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
	int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
	Outcome run;
	pid_t pid = spawn_vantora(args, -1, outFd, errFd);
	close(outFd);
	close(errFd);
	if (pid > 0) {
		int status = 0;
		waitpid(pid, &status, 0);
		run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	}
	run.out = file_text(out);
	run.err = file_text(err);
	return run;
}

Outcome run_on_terminal(const std::vector<std::string>& args, const TerminalReaction& react)
{
	int terminal;
	struct winsize size = {30, 100, 0, 0};
	pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
	if (pid == 0) {
		setenv("TERM", "xterm", 1);
		std::vector<char*> argv{const_cast<char*>(kVantora.c_str())};
		for (const std::string& arg : args)
			argv.push_back(const_cast<char*>(arg.c_str()));
		argv.push_back(nullptr);
		execv(kVantora.c_str(), argv.data());
		// Reached only when execv fails; _exit keeps the forked copy from running the test
		// program's exit handlers and flushing its buffers.
		_exit(127);
	}
	Outcome run;
	if (pid < 0)
		return run;
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	for (;;) {
		struct pollfd wait = {terminal, POLLIN, 0};
		if (poll(&wait, 1, 100) > 0) {
			char buffer[4096];
			ssize_t got = read(terminal, buffer, sizeof(buffer));
			// Linux answers the read with EIO once the last holder of the terminal's other end has
			// closed it, so an error is a normal end here.
			if (got <= 0)
				break;
			run.out.append(buffer, static_cast<size_t>(got));
		}
		if (react)
			react(run.out, terminal, pid);
		if (std::chrono::steady_clock::now() > deadline) {
			// The wait below then reports 137 (128 + 9), where exit_code_within answers -1 for a
			// timeout.
			kill(pid, SIGKILL);
			break;
		}
	}
	int status = 0;
	waitpid(pid, &status, 0);
	close(terminal);
	run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	return run;
}

std::vector<std::string> lines_of(const std::string& text)
{
	std::vector<std::string> lines;
	std::istringstream stream(text);
	for (std::string line; std::getline(stream, line);)
		lines.push_back(line);
	return lines;
}

std::vector<nlohmann::json> json_lines(const std::string& text)
{
	std::vector<nlohmann::json> objects;
	for (const std::string& line : lines_of(text)) {
		// With exceptions off, a bad line parses to a discarded value; it fails the test but is
		// still appended, so indexes keep matching the lines.
		nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
		EXPECT_TRUE(object.is_object()) << "not a JSON object: " << line;
		objects.push_back(object);
	}
	return objects;
}

std::string terminal_capability(const std::string& term, const std::string& capability)
{
	// -x: "clear" as the entry has it, without the scrollback's.
	std::string command = "tput -x -T " + term + " " + capability + " 2>/dev/null";
	std::string text;
	FILE* pipe = popen(command.c_str(), "r");
	if (pipe == nullptr)
		return text;
	char buffer[256];
	size_t got;
	while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		text.append(buffer, got);
	return pclose(pipe) == 0 ? text : "";
}

} // namespace vantora::test
