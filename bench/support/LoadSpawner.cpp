/*
 * Forks the children one by one, then waits on a shared pipe for one byte from each, sent once its
 * threads are created. The children then sleep in pause until a signal ends them.
 */
#include "bench/support/LoadSpawner.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <pthread.h>

namespace vantora::bench {

namespace {

void* idle_thread(void*)
{
	for (;;)
		pause();
	return nullptr;
}

[[noreturn]] void run_child(int threads, int lifetimeSeconds, int readyFd)
{
	// Never outlive the benchmark, even when it is killed.
	prctl(PR_SET_PDEATHSIG, SIGKILL);
	alarm(static_cast<unsigned>(lifetimeSeconds));
	// Starts at 1 because the child's main thread counts: 4 threads take 3 creations.
	for (int i = 1; i < threads; i++) {
		pthread_t thread;
		pthread_attr_t attributes;
		pthread_attr_init(&attributes);
		pthread_attr_setstacksize(&attributes, 64 * 1024);
		pthread_create(&thread, &attributes, idle_thread, nullptr);
		pthread_attr_destroy(&attributes);
	}
	char ready = 1;
	if (write(readyFd, &ready, 1) != 1)
		_exit(1);
	close(readyFd);
	for (;;)
		pause();
}

} // namespace

CLoadSpawner::CLoadSpawner(int processes, int threadsPerProcess, int lifetimeSeconds)
{
	int ready[2];
	if (pipe(ready) != 0)
		return;
	for (int i = 0; i < processes; i++) {
		pid_t pid = fork();
		if (pid == 0) {
			close(ready[0]);
			run_child(threadsPerProcess, lifetimeSeconds, ready[1]);
		}
		if (pid > 0)
			fPids.push_back(pid);
	}
	// With the parent's write end open, a child dying before its byte would leave the read below
	// blocked; closed, the read sees end of file.
	close(ready[1]);
	char byte;
	for (size_t started = 0; started < fPids.size(); started++) {
		if (read(ready[0], &byte, 1) != 1)
			break;
	}
	close(ready[0]);
}

CLoadSpawner::~CLoadSpawner()
{
	for (pid_t pid : fPids)
		kill(pid, SIGKILL);
	// Reaped only after all are signalled, so the children die side by side.
	for (pid_t pid : fPids)
		waitpid(pid, nullptr, 0);
}

int environment_int(const char* name, int fallback)
{
	const char* text = getenv(name);
	if (text == nullptr || text[0] == '\0')
		return fallback;
	char* end;
	long value = strtol(text, &end, 10);
	// Accepts 1 to 999999 with nothing trailing; "12x" or "0" gives the fallback.
	return *end == '\0' && value > 0 && value < 1000000 ? static_cast<int>(value) : fallback;
}

} // namespace vantora::bench
