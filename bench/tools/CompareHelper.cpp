// What bench/compare needs beside the tools it measures:
//   load N M READY        keeps N processes of M threads running until
//                         SIGTERM; writes their pids to READY once they all
//                         run
//   busy BYTES READY      one process that holds BYTES resident and keeps a
//                         CPU busy, until SIGTERM; writes its pid to READY
//   churn RATE READY      starts RATE short-lived processes a second (each
//                         lives about a second), until SIGTERM
//   cputime CMD [ARG...]  runs CMD with its output thrown away and prints
//                         the CPU time (user + system) it used, in seconds
//   first-output CMD [ARG...]
//                         runs CMD and prints the seconds from its start to
//                         its first byte of output, then its CPU time
//   full-tick K [PIDS]    walks the whole counter tree as the host does, then
//                         samples every leaf once per tick, K ticks; prints
//                         the leaves' count and each tick's CPU time, whole
//                         and spent on the teams' and the threads' leaves;
//                         with a file of pids, only those teams' leaves
//   source-load           makes the system source VANTORA_SOURCE asks for;
//                         prints the CPU time that took and which source runs
//   gather PATH...        what `vantora watch PATH...` does before it samples:
//                         loads the add-ons and, within a tick, selects the
//                         leaves and names them; prints the CPU time that
//                         took and the leaves' count
#include "bench/support/LoadSpawner.h"
#include "host/core/CounterTree.h"
#include "host/core/LeafSelection.h"
#include "host/core/Sampler.h"

#include "platform/internal/SystemSource.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

namespace {

int usage()
{
	fprintf(stderr,
		"usage: compare_helper load N M READY | busy BYTES READY | churn RATE READY\n"
		"       | cputime CMD [ARG...] | first-output CMD [ARG...] | full-tick K [PIDS]\n"
		"       | source-load | gather PATH...\n");
	return 2;
}

sigset_t block_stop_signals()
{
	sigset_t stop;
	sigemptyset(&stop);
	sigaddset(&stop, SIGTERM);
	sigaddset(&stop, SIGINT);
	sigprocmask(SIG_BLOCK, &stop, nullptr);
	return stop;
}

// Written whole under another name first, so that a reader that sees the
// file sees all of it.
bool write_ready(const char* ready, const std::vector<pid_t>& pids)
{
	std::string text;
	for (pid_t pid : pids)
		text += std::to_string(pid) + "\n";
	std::string partial = std::string(ready) + ".partial";
	int fd = open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	if (fd < 0)
		return false;
	bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
	close(fd);
	return written && rename(partial.c_str(), ready) == 0;
}

int run_load(int processes, int threads, const char* ready)
{
	sigset_t stop = block_stop_signals();
	// Long enough for the slowest comparison; the spawner ends them sooner.
	vantora::bench::CLoadSpawner load(processes, threads, 3600);
	if (load.Pids().size() != static_cast<size_t>(processes)) {
		fprintf(
			stderr, "compare_helper: started %zu of %d processes\n", load.Pids().size(), processes);
		return 1;
	}
	if (!write_ready(ready, load.Pids()))
		return 1;
	int signal;
	sigwait(&stop, &signal);
	return 0;
}

int run_busy(long long bytes, const char* ready)
{
	sigset_t stop = block_stop_signals();
	pid_t child = fork();
	if (child == 0) {
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		sigprocmask(SIG_UNBLOCK, &stop, nullptr);
		std::vector<char> block(static_cast<size_t>(bytes), 1);
		// Busy as a program at work: the pages stay resident and one CPU
		// stays in use.
		volatile char sink = 0;
		for (size_t i = 0;; i = (i + 4096) % block.size())
			sink = sink + block[i];
	}
	if (child < 0)
		return 1;
	// Resident once its status says so.
	for (int wait = 0; wait < 600; wait++) {
		char path[64];
		snprintf(path, sizeof(path), "/proc/%d/statm", child);
		FILE* statm = fopen(path, "r");
		long long size = 0, resident = 0;
		bool read = statm != nullptr && fscanf(statm, "%lld %lld", &size, &resident) == 2;
		if (statm != nullptr)
			fclose(statm);
		if (read && resident * sysconf(_SC_PAGESIZE) >= bytes)
			break;
		usleep(100000);
	}
	if (!write_ready(ready, {child}))
		return 1;
	int signal;
	sigwait(&stop, &signal);
	kill(child, SIGKILL);
	waitpid(child, nullptr, 0);
	return 0;
}

int run_churn(int rate, const char* ready)
{
	sigset_t stop = block_stop_signals();
	if (!write_ready(ready, {}))
		return 1;
	timespec pause{0, 1000000000L / std::max(rate, 1)};
	for (;;) {
		pid_t child = fork();
		if (child == 0) {
			prctl(PR_SET_PDEATHSIG, SIGKILL);
			sleep(1);
			_exit(0);
		}
		while (waitpid(-1, nullptr, WNOHANG) > 0) { }
		siginfo_t info;
		if (sigtimedwait(&stop, &info, &pause) > 0)
			break;
	}
	while (waitpid(-1, nullptr, 0) > 0) { }
	return 0;
}

double seconds(const struct timeval& time)
{
	return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

pid_t start_quietly(char** command, int output)
{
	pid_t child = fork();
	if (child == 0) {
		dup2(output, STDOUT_FILENO);
		execvp(command[0], command);
		_exit(127);
	}
	return child;
}

bool ended_well(pid_t child, struct rusage& usage, const char* name)
{
	int status = 0;
	if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)
		|| WEXITSTATUS(status) != 0) {
		fprintf(stderr, "compare_helper: %s failed\n", name);
		return false;
	}
	return true;
}

int run_cputime(char** command)
{
	int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
	pid_t child = start_quietly(command, null);
	close(null);
	struct rusage usage;
	if (!ended_well(child, usage, command[0]))
		return 1;
	printf("%.6f\n", seconds(usage.ru_utime) + seconds(usage.ru_stime));
	return 0;
}

double wall_seconds()
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

int run_first_output(char** command)
{
	int output[2];
	if (pipe2(output, O_CLOEXEC) != 0)
		return 1;
	double start = wall_seconds();
	pid_t child = start_quietly(command, output[1]);
	close(output[1]);
	char buffer[4096];
	double first = -1;
	ssize_t got;
	while ((got = read(output[0], buffer, sizeof(buffer))) > 0) {
		if (first < 0)
			first = wall_seconds() - start;
	}
	close(output[0]);
	struct rusage usage;
	if (!ended_well(child, usage, command[0]) || first < 0)
		return 1;
	printf("%.6f %.6f\n", first, seconds(usage.ru_utime) + seconds(usage.ru_stime));
	return 0;
}

double process_cpu_seconds()
{
	struct timespec now;
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The team a leaf belongs to ("/Teams/ID/..."), -1 for the rest; `thread`
// tells a thread's leaf.
team_id leaf_team(const std::string& path, bool& thread)
{
	thread = path.find("/Threads/") != std::string::npos;
	if (path.rfind("/Teams/", 0) != 0)
		return -1;
	return static_cast<team_id>(atoi(path.c_str() + strlen("/Teams/")));
}

int run_full_tick(int ticks, const char* pidsFile)
{
	vantora::host::CCounterTree tree;
	std::vector<std::string> problems;
	if (!tree.Load(problems)) {
		for (const std::string& problem : problems)
			fprintf(stderr, "compare_helper: %s\n", problem.c_str());
		return 1;
	}
	std::set<team_id> wanted;
	if (pidsFile != nullptr) {
		FILE* pids = fopen(pidsFile, "r");
		int pid;
		while (pids != nullptr && fscanf(pids, "%d", &pid) == 1)
			wanted.insert(pid);
		if (pids != nullptr)
			fclose(pids);
	}
	// The system's leaves, then each team's with its threads', as a host
	// that shows the tree samples them.
	std::vector<vantora::host::WatchedLeaf> system, teams, threads;
	tree.ForEachLeaf(nullptr, [&](IPerformanceCounter* node) {
		vantora::host::WatchedLeaf leaf = vantora::host::watched_leaf(node);
		bool thread;
		team_id team = leaf_team(leaf.path, thread);
		if (team < 0)
			system.push_back(std::move(leaf));
		else if (wanted.empty() || wanted.count(team) != 0)
			(thread ? threads : teams).push_back(std::move(leaf));
	});
	vantora::host::CSampler sampler;
	printf("leaves %zu\n", system.size() + teams.size() + threads.size());
	for (int tick = 0; tick < ticks; tick++) {
		size_t answered = 0;
		auto sample = [&](std::vector<vantora::host::WatchedLeaf>& leaves) {
			double start = process_cpu_seconds();
			for (vantora::host::WatchedLeaf& leaf : leaves)
				answered += sampler.Sample(leaf).value.has_value();
			return process_cpu_seconds() - start;
		};
		double start = process_cpu_seconds();
		sampler.BeginTick();
		sample(system);
		double teamPart = sample(teams);
		double threadPart = sample(threads);
		printf("tick %.6f %zu teams %.6f threads %.6f\n", process_cpu_seconds() - start, answered,
			teamPart, threadPart);
	}
	return 0;
}

// The BPF source's open, load, verify and attach happen here.
int run_source_load()
{
	double start = process_cpu_seconds();
	std::string description = vantora::system_source_description();
	printf("load %.6f %s\n", process_cpu_seconds() - start, description.c_str());
	return 0;
}

int run_gather(int count, char** paths)
{
	double start = process_cpu_seconds();
	vantora::host::CCounterTree tree;
	std::vector<std::string> problems;
	if (!tree.Load(problems))
		return 1;
	vantora::host::CSampler sampler;
	sampler.BeginTick();
	std::vector<IPerformanceCounter*> leaves;
	std::string error;
	if (!vantora::host::select_leaves(
			tree, std::vector<std::string>(paths, paths + count), leaves, error)) {
		fprintf(stderr, "compare_helper: %s\n", error.c_str());
		return 1;
	}
	size_t named = 0;
	for (IPerformanceCounter* leaf : leaves)
		named += leaf->DataProvider()->DisplayName().Length() > 0 ? 1 : 0;
	printf("gather %.6f %zu %zu\n", process_cpu_seconds() - start, leaves.size(), named);
	return 0;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc >= 5 && strcmp(argv[1], "load") == 0)
		return run_load(atoi(argv[2]), atoi(argv[3]), argv[4]);
	if (argc == 4 && strcmp(argv[1], "busy") == 0)
		return run_busy(atoll(argv[2]), argv[3]);
	if (argc == 4 && strcmp(argv[1], "churn") == 0)
		return run_churn(atoi(argv[2]), argv[3]);
	if (argc >= 3 && strcmp(argv[1], "cputime") == 0)
		return run_cputime(argv + 2);
	if (argc >= 3 && strcmp(argv[1], "first-output") == 0)
		return run_first_output(argv + 2);
	if ((argc == 3 || argc == 4) && strcmp(argv[1], "full-tick") == 0)
		return run_full_tick(atoi(argv[2]), argc == 4 ? argv[3] : nullptr);
	if (argc == 2 && strcmp(argv[1], "source-load") == 0)
		return run_source_load();
	if (argc >= 3 && strcmp(argv[1], "gather") == 0)
		return run_gather(argc - 2, argv + 2);
	return usage();
}
