// A bounded load for benchmarks: N processes of M threads each, idle, that
// end with the spawner, with the benchmark, or after their lifetime,
// whichever comes first.
#ifndef VANTORA_BENCH_LOAD_SPAWNER_H
#define VANTORA_BENCH_LOAD_SPAWNER_H

#include <sys/types.h>

#include <vector>

namespace vantora::bench {

class CLoadSpawner {
public:
	// Returns once every process runs all its threads.
	CLoadSpawner(int processes, int threadsPerProcess, int lifetimeSeconds = 300);
	~CLoadSpawner();

	CLoadSpawner(const CLoadSpawner&) = delete;
	CLoadSpawner& operator=(const CLoadSpawner&) = delete;

	const std::vector<pid_t>& Pids() const { return fPids; }

private:
	std::vector<pid_t> fPids;
};

// An integer from the environment, else `fallback` (for sizes such as N).
int environment_int(const char* name, int fallback);

} // namespace vantora::bench

#endif
