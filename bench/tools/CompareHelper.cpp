// What bench/compare needs beside the tools it measures:
//   load N M READY        keeps N processes of M threads running until
//                         SIGTERM; creates READY once they all run
//   cputime CMD [ARG...]  runs CMD with its output thrown away and prints
//                         the CPU time (user + system) it used, in seconds
//   full-tick K           walks the whole counter tree as the host does, then
//                         samples every leaf once per tick, K ticks; prints
//                         the leaves' count and each tick's CPU time
//   source-load           makes the system source VANTORA_SOURCE asks for;
//                         prints the CPU time that took and which source runs
#include <bench/support/LoadSpawner.h>
#include <host/CounterTree.h>
#include <host/Sampler.h>

#include <SystemSource.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

int usage()
{
	fprintf(stderr,
		"usage: compare_helper load N M READY | cputime CMD [ARG...] | full-tick K | "
		"source-load\n");
	return 2;
}

int run_load(int processes, int threads, const char* ready)
{
	sigset_t stop;
	sigemptyset(&stop);
	sigaddset(&stop, SIGTERM);
	sigaddset(&stop, SIGINT);
	sigprocmask(SIG_BLOCK, &stop, nullptr);
	// Long enough for the slowest comparison; the spawner ends them sooner.
	vantora::bench::CLoadSpawner load(processes, threads, 3600);
	if (load.Pids().size() != static_cast<size_t>(processes)) {
		fprintf(
			stderr, "compare_helper: started %zu of %d processes\n", load.Pids().size(), processes);
		return 1;
	}
	int fd = open(ready, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	if (fd < 0)
		return 1;
	close(fd);
	int signal;
	sigwait(&stop, &signal);
	return 0;
}

double seconds(const struct timeval& time)
{
	return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

int run_cputime(char** command)
{
	pid_t child = fork();
	if (child < 0)
		return 1;
	if (child == 0) {
		int null = open("/dev/null", O_WRONLY);
		dup2(null, STDOUT_FILENO);
		execvp(command[0], command);
		_exit(127);
	}
	int status = 0;
	struct rusage usage;
	if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)
		|| WEXITSTATUS(status) != 0) {
		fprintf(stderr, "compare_helper: %s failed\n", command[0]);
		return 1;
	}
	printf("%.6f\n", seconds(usage.ru_utime) + seconds(usage.ru_stime));
	return 0;
}

double process_cpu_seconds()
{
	struct timespec now;
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

int run_full_tick(int ticks)
{
	vantora::host::CCounterTree tree;
	std::vector<std::string> problems;
	if (!tree.Load(problems)) {
		for (const std::string& problem : problems)
			fprintf(stderr, "compare_helper: %s\n", problem.c_str());
		return 1;
	}
	std::vector<vantora::host::WatchedLeaf> leaves;
	tree.ForEachLeaf(nullptr,
		[&](IPerformanceCounter* node) { leaves.push_back(vantora::host::watched_leaf(node)); });
	vantora::host::CSampler sampler;
	printf("leaves %zu\n", leaves.size());
	for (int tick = 0; tick < ticks; tick++) {
		double start = process_cpu_seconds();
		sampler.BeginTick();
		size_t answered = 0;
		for (vantora::host::WatchedLeaf& leaf : leaves)
			answered += sampler.Sample(leaf).value.has_value();
		printf("tick %.6f %zu\n", process_cpu_seconds() - start, answered);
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

} // namespace

int main(int argc, char** argv)
{
	if (argc >= 5 && strcmp(argv[1], "load") == 0)
		return run_load(atoi(argv[2]), atoi(argv[3]), argv[4]);
	if (argc >= 3 && strcmp(argv[1], "cputime") == 0)
		return run_cputime(argv + 2);
	if (argc == 3 && strcmp(argv[1], "full-tick") == 0)
		return run_full_tick(atoi(argv[2]));
	if (argc == 2 && strcmp(argv[1], "source-load") == 0)
		return run_source_load();
	return usage();
}
