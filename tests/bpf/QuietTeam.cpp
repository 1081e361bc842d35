/*
 * Forks a child whose threads sleep and whose executable mappings grow by one for each command, so
 * that tests can read a steady /proc entry. The constructor writes the image files before it
 * forks, then waits for the child's 'r'. After that, each mapping is one byte sent on fCommands
 * and one byte answered on fReplies. The other methods read /proc/PID/task, and the destructor
 * kills and reaps the child.
 */
#include "tests/bpf/QuietTeam.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace vantora::test {

namespace {

void* sleep_forever(void*)
{
	for (;;)
		pause();
	return nullptr;
}

std::string file_name(const std::string& folder, int index)
{
	return folder + "/image-" + std::to_string(index);
}

bool map_executable(const std::string& path)
{
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return false;
	void* address = mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0);
	close(fd);
	return address != MAP_FAILED;
}

void burn_cpu(long milliseconds)
{
	timespec start;
	timespec now;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
	do
		clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	// The nanosecond part may be negative: from 1.99 s to 2.02 s gives 1 * 1000 + (-970), which is
	// 30, so a wait for 30 ends there.
	while ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000
		< milliseconds);
}

[[noreturn]] void run_child(
	int threads, int files, const std::string& folder, int commands, int replies)
{
	int mapped = 0;
	while (mapped < files)
		if (!map_executable(file_name(folder, mapped++)))
			_exit(1);
	for (int i = 1; i < threads; i++) {
		pthread_t thread;
		if (pthread_create(&thread, nullptr, sleep_forever, nullptr) != 0)
			_exit(1);
	}
	burn_cpu(30);
	char reply = 'r';
	if (write(replies, &reply, 1) != 1)
		_exit(1);
	char command;
	while (read(commands, &command, 1) == 1) {
		reply = map_executable(file_name(folder, mapped++)) ? 'm' : 'x';
		if (write(replies, &reply, 1) != 1)
			break;
	}
	_exit(0);
}

} // namespace

CQuietTeam::CQuietTeam(int threads, int files, const std::string& folder)
{
	// One spare file for MapAnother.
	for (int i = 0; i <= files + 8; i++) {
		// Indexes run from 0 to files + 8: with files = 3 the child maps 0 to 2 at the start, and
		// 3 to 11 remain for later commands.
		FILE* file = fopen(file_name(folder, i).c_str(), "w");
		if (file == nullptr)
			return;
		std::string content(4096, static_cast<char>(i));
		fwrite(content.data(), 1, content.size(), file);
		fclose(file);
	}
	int commands[2];
	int replies[2];
	if (pipe2(commands, O_CLOEXEC) != 0)
		return;
	if (pipe2(replies, O_CLOEXEC) != 0) {
		close(commands[0]);
		close(commands[1]);
		return;
	}
	fPid = fork();
	if (fPid == 0) {
		close(commands[1]);
		close(replies[0]);
		run_child(threads, files, folder, commands[0], replies[1]);
	}
	// With the child's ends closed here, a child that exits early gives the read below an end of
	// file instead of blocking it.
	close(commands[0]);
	close(replies[1]);
	fCommands = commands[1];
	fReplies = replies[0];
	char reply;
	fReady = fPid > 0 && read(fReplies, &reply, 1) == 1 && reply == 'r';
}

CQuietTeam::~CQuietTeam()
{
	if (fCommands >= 0)
		close(fCommands);
	if (fReplies >= 0)
		close(fReplies);
	// A failed fork leaves -1 here, and kill(-1) would signal every process the user may signal.
	if (fPid > 0) {
		kill(fPid, SIGKILL);
		waitpid(fPid, nullptr, 0);
	}
}

bool CQuietTeam::WaitAsleep() const
{
	std::string tasks = "/proc/" + std::to_string(fPid) + "/task";
	for (int attempt = 0; attempt < 500; attempt++) {
		bool asleep = true;
		std::error_code error;
		for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
			std::ifstream file(task.path() / "stat");
			std::string stat(
				(std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
			// The name in parentheses may itself hold spaces or ')', so the state letter is looked
			// for two characters past the last ')'.
			size_t close = stat.rfind(')');
			asleep = asleep && close != std::string::npos && close + 2 < stat.size()
				&& stat[close + 2] == 'S';
		}
		// A task directory that cannot be opened runs the loop zero times and leaves `asleep`
		// true, so the error has to be checked too.
		if (asleep && !error)
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return false;
}

std::vector<thread_id> CQuietTeam::Threads() const
{
	std::vector<thread_id> threads;
	std::error_code error;
	std::string tasks = "/proc/" + std::to_string(fPid) + "/task";
	for (const auto& task : std::filesystem::directory_iterator(tasks, error))
		threads.push_back(std::stoi(task.path().filename()));
	std::sort(threads.begin(), threads.end());
	return threads;
}

uint64 CQuietTeam::Runtime() const
{
	uint64 runtime = 0;
	for (thread_id thread : Threads()) {
		std::ifstream schedstat(
			"/proc/" + std::to_string(fPid) + "/task/" + std::to_string(thread) + "/schedstat");
		// Stays 0 if the thread ended after the listing, which then adds nothing.
		uint64 ran = 0;
		schedstat >> ran;
		runtime += ran;
	}
	return runtime;
}

bool CQuietTeam::MapAnother()
{
	char command = 'm';
	char reply;
	return write(fCommands, &command, 1) == 1 && read(fReplies, &reply, 1) == 1 && reply == 'm';
}

} // namespace vantora::test
