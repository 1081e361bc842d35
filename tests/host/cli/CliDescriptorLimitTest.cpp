// Every command under a small open-file limit, as `ulimit -n` sets it for
// soft and hard alike: it starts, works and warns of nothing, the sources'
// kept descriptors leaving room for the program's own.
#include "tests/support/LoopbackHttp.h"
#include "tests/support/VantoraRun.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using namespace vantora::test;

// `inherited`: descriptors the parent leaves open across the exec, as a
// shell or a supervisor may.
pid_t spawn_limited(
	rlim_t limit, const std::vector<std::string>& args, int out, int err, int inherited = 0)
{
	std::vector<char*> argv{const_cast<char*>(kVantora.c_str())};
	for (const std::string& arg : args)
		argv.push_back(const_cast<char*>(arg.c_str()));
	argv.push_back(nullptr);
	pid_t pid = fork();
	if (pid == 0) {
		for (int i = 0; i < inherited; i++)
			open("/dev/null", O_RDONLY);
		rlimit limited{limit, limit};
		int in = open("/dev/null", O_RDONLY);
		if (setrlimit(RLIMIT_NOFILE, &limited) != 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0
			|| dup2(err, 2) < 0)
			_exit(126);
		execv(kVantora.c_str(), argv.data());
		_exit(127);
	}
	return pid;
}

int open_output(const std::string& path)
{
	return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

// The port the server printed once it listens (a sanitized start on a busy machine may take
// seconds), or 0.
int served_port(const std::string& errPath, const std::string& outPath)
{
	for (int attempt = 0; attempt < 2000; attempt++) {
		std::string said = file_text(outPath) + file_text(errPath);
		size_t at = said.find("http://127.0.0.1:");
		if (at != std::string::npos && said.find('/', at + 17) != std::string::npos)
			return std::atoi(said.c_str() + at + 17);
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return 0;
}

TEST(CliDescriptorLimit, EveryCommandWorksUnderASmallLimit)
{
	CScratch scratch;
	const std::string saved = scratch / "saved";
	const std::vector<std::vector<std::string>> commands = {
		{"tree", "/Total"},
		{"get", "/Teams/*/Memory Usage"},
		{"watch", "--count", "3", "--interval", "0.05", "/Teams/*/CPU Usage",
			"/Teams/*/Memory Usage", "/Teams/*/Threads/*/CPU Usage"},
		{"--count", "3", "--interval", "0.05"},
		{"save", saved, "/Total/Memory Usage"},
		{"watch", "--load", saved, "--count", "1"},
	};
	for (rlim_t limit : {32, 256, 1024}) {
		for (const auto& args : commands) {
			SCOPED_TRACE("ulimit -n " + std::to_string(limit) + ": " + args[0]);
			int out = open_output(scratch / "out");
			int err = open_output(scratch / "err");
			pid_t pid = spawn_limited(limit, args, out, err);
			close(out);
			close(err);
			EXPECT_EQ(exit_code_within(pid, 20), 0);
			EXPECT_EQ(file_text(scratch / "err"), "");
			EXPECT_NE(file_text(scratch / "out"), "");
		}

		SCOPED_TRACE("ulimit -n " + std::to_string(limit) + ": serve");
		int out = open_output(scratch / "out");
		int err = open_output(scratch / "err");
		pid_t pid = spawn_limited(
			limit, {"serve", "--listen", "127.0.0.1:0", "--interval", "0.05"}, out, err);
		close(out);
		close(err);
		int port = served_port(scratch / "err", scratch / "out");
		EXPECT_NE(port, 0);
		// Over several ticks, each a sample of every team.
		for (int request = 0; port != 0 && request < 4; request++) {
			std::this_thread::sleep_for(std::chrono::milliseconds(60));
			auto metrics = vantora::test::http_get(port, "/metrics");
			ASSERT_TRUE(metrics);
			EXPECT_EQ(metrics->status, 200);
			auto page = vantora::test::http_get(port, "/");
			ASSERT_TRUE(page);
			EXPECT_EQ(page->status, 200);
		}
		kill(pid, SIGTERM);
		EXPECT_EQ(exit_code_within(pid, 20), 0);
		EXPECT_EQ(file_text(scratch / "err"), "");
	}
}

// Those numbered below `limit`: one a parent left open past it takes no
// number from the program.
size_t open_descriptors(pid_t pid, rlim_t limit)
{
	std::error_code error;
	size_t count = 0;
	for (const auto& entry :
		std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
		if (std::stoul(entry.path().filename().string()) < limit)
			count++;
	}
	return count;
}

int connect_loopback(int port)
{
	int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_port = htons(static_cast<uint16_t>(port));
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
		close(fd);
		return -1;
	}
	return fd;
}

// Descriptors a parent left open take from the limit as the program's own
// do: the kept files' share and the connections' are of what is free, and
// the server keeps room to open more (a sanitizer's check, a library's
// file) while it samples and while idle clients crowd it.
TEST(CliDescriptorLimit, DescriptorsLeftOpenByTheParentLeaveRoom)
{
	CScratch scratch;
	const rlim_t limit = 256;
	const int inherited = 100;
	int out = open_output(scratch / "out");
	int err = open_output(scratch / "err");
	pid_t pid = spawn_limited(
		limit, {"serve", "--listen", "127.0.0.1:0", "--interval", "0.05"}, out, err, inherited);
	close(out);
	close(err);
	int port = served_port(scratch / "err", scratch / "out");
	ASSERT_NE(port, 0) << file_text(scratch / "err");
	size_t most = 0;
	for (int request = 0; request < 4; request++) {
		std::this_thread::sleep_for(std::chrono::milliseconds(60));
		auto metrics = vantora::test::http_get(port, "/metrics");
		ASSERT_TRUE(metrics);
		EXPECT_EQ(metrics->status, 200);
		most = std::max(most, open_descriptors(pid, limit));
	}
	std::vector<int> idle;
	for (int i = 0; i < 100; i++) {
		int fd = connect_loopback(port);
		if (fd >= 0)
			idle.push_back(fd);
	}
	for (int look = 0; look < 20; look++) {
		most = std::max(most, open_descriptors(pid, limit));
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	for (int fd : idle)
		close(fd);
	EXPECT_LE(most + 16, limit);
	kill(pid, SIGTERM);
	EXPECT_EQ(exit_code_within(pid, 20), 0);
	EXPECT_EQ(file_text(scratch / "err"), "");
}

} // namespace
