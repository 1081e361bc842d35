// One sampling tick of /Teams: the five values of every team and the CPU
// of every thread, beside bare reads of the kernel files those values come
// from, with N processes of M threads running. Each tick begins as the
// host's does, with one fresh snapshot of the host's CSystemInfo. A third
// benchmark gives the shared snapshot that each CPU-time sample takes for
// the CPU count.
//
// Sizes: VANTORA_BENCH_TEAMS (N; default 200 and 1000), VANTORA_BENCH_THREADS
// (M; default 4); VANTORA_BENCH_SMOKE picks N = 4, M = 2.
#include "bench/support/BareRead.h"
#include "bench/support/LoadSpawner.h"
#include "framework/SystemInfo.h"
#include "providers/TeamDataProviders.h"
#include "providers/ThreadCPUDataProvider.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using vantora::bench::CLoadSpawner;
using vantora::bench::environment_int;

bool smoke()
{
	return getenv("VANTORA_BENCH_SMOKE") != nullptr;
}

int threads_per_process()
{
	return smoke() ? 2 : environment_int("VANTORA_BENCH_THREADS", 4);
}

// One load at a time, kept across the benchmark's repeated runs of a size.
void ensure_load(int processes)
{
	static std::unique_ptr<CLoadSpawner> sLoad;
	static int sProcesses = -1;
	if (sProcesses == processes)
		return;
	sLoad.reset();
	sLoad = std::make_unique<CLoadSpawner>(processes, threads_per_process());
	sProcesses = processes;
}

struct Targets {
	std::vector<team_id> teams;
	std::vector<thread_id> threads;
	std::vector<team_id> threadTeams; // the team of each thread
};

Targets list_targets()
{
	Targets targets;
	int32 teamCookie = 0;
	team_info team;
	while (get_next_team_info(&teamCookie, &team) == B_OK) {
		targets.teams.push_back(team.team);
		int32 threadCookie = 0;
		thread_info thread;
		while (get_next_thread_info(team.team, &threadCookie, &thread) == B_OK) {
			targets.threads.push_back(thread.thread);
			targets.threadTeams.push_back(team.team);
		}
	}
	return targets;
}

// What a run samples: every value, or one kind of value only, to show
// where a tick's time goes.
enum ValueKind { kAll, kCPU, kMemory, kThreadCount, kAreaCount, kImageCount, kThreadCPU, kKinds };

const char* const kKindNames[kKinds]
	= {"all", "cpu", "memory", "thread_count", "area_count", "image_count", "thread_cpu"};

bool samples(benchmark::State& state, ValueKind kind)
{
	return state.range(1) == kAll || state.range(1) == kind;
}

void report(benchmark::State& state, const Targets& targets)
{
	state.SetLabel(kKindNames[state.range(1)]);
	state.counters["teams"] = static_cast<double>(targets.teams.size());
	state.counters["threads"] = static_cast<double>(targets.threads.size());
	state.counters["per_team"] = benchmark::Counter(static_cast<double>(targets.teams.size()),
		benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// As the host's sampler does: a non-null second argument takes the tick's
// snapshot, which the providers then share.
void begin_tick()
{
	system_info info;
	long long refresh = 0;
	status_t status = CSystemInfo::CreateInstance()->GetSystemInfo(&info, &refresh);
	benchmark::DoNotOptimize(status);
}

void BM_TeamTick(benchmark::State& state)
{
	ensure_load(static_cast<int>(state.range(0)));
	Targets targets = list_targets();
	std::vector<std::unique_ptr<IDataProvider>> providers;
	for (team_id team : targets.teams) {
		if (samples(state, kCPU))
			providers.emplace_back(new CTeamCPUDataProvider(team));
		if (samples(state, kMemory))
			providers.emplace_back(new CTeamMemoryDataProvider(team));
		if (samples(state, kThreadCount))
			providers.emplace_back(new CTeamThreadCountDataProvider(team));
		if (samples(state, kAreaCount))
			providers.emplace_back(new CTeamAreaCountDataProvider(team));
		if (samples(state, kImageCount))
			providers.emplace_back(new CTeamImageCountDataProvider(team));
	}
	if (samples(state, kThreadCPU)) {
		for (thread_id thread : targets.threads)
			providers.emplace_back(new CThreadCPUDataProvider(thread));
	}
	// The CPU providers' first sample only finds their starting point.
	float value;
	begin_tick();
	for (auto& provider : providers)
		provider->GetNextValue(value);

	for (auto _ : state) {
		begin_tick();
		for (auto& provider : providers) {
			bool sampled = provider->GetNextValue(value);
			benchmark::DoNotOptimize(sampled);
			benchmark::DoNotOptimize(value);
		}
	}
	report(state, targets);
}

// The snapshot's files and the /proc listing, as a tick's snapshot reads
// them.
void read_snapshot_files(int proc)
{
	for (const char* file : {"stat", "meminfo", "loadavg"})
		vantora::bench::bare_read(file, proc);
	DIR* listing = opendir("/proc");
	if (listing == nullptr)
		return;
	while (readdir(listing) != nullptr) { }
	closedir(listing);
}

// The cheapest exact reads of the values, each file once: stat for the CPU
// and the thread count, statm for the memory, maps for the area and image
// counts, and each thread's stat and schedstat, through descriptors kept
// from one tick to the next; and the snapshot's files.
void BM_BareReads(benchmark::State& state)
{
	ensure_load(static_cast<int>(state.range(0)));
	Targets targets = list_targets();
	std::vector<const char*> teamFiles;
	const struct {
		ValueKind kind;
		const char* file;
	} kTeamFiles[] = {{kCPU, "stat"}, {kMemory, "statm"}, {kThreadCount, "stat"},
		{kAreaCount, "maps"}, {kImageCount, "maps"}};
	for (const auto& entry : kTeamFiles) {
		bool listed = std::any_of(teamFiles.begin(), teamFiles.end(),
			[&](const char* file) { return strcmp(file, entry.file) == 0; });
		if (samples(state, entry.kind) && !listed)
			teamFiles.push_back(entry.file);
	}
	bool threads = samples(state, kThreadCPU);

	int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	char path[64];
	vantora::bench::CKeptBareFiles kept;
	for (auto _ : state) {
		read_snapshot_files(proc);
		for (team_id team : targets.teams) {
			for (const char* file : teamFiles) {
				snprintf(path, sizeof(path), "%d/%s", team, file);
				kept.Read(path, proc);
			}
		}
		for (size_t i = 0; threads && i < targets.threads.size(); i++) {
			for (const char* file : {"stat", "schedstat"}) {
				snprintf(path, sizeof(path), "%d/task/%d/%s", targets.threadTeams[i],
					targets.threads[i], file);
				kept.Read(path, proc);
			}
		}
	}
	close(proc);
	report(state, targets);
}

void BM_HostSnapshot(benchmark::State& state)
{
	ensure_load(static_cast<int>(state.range(0)));
	system_info info;
	for (auto _ : state) {
		status_t status = CSystemInfo::CreateInstance()->GetSystemInfo(&info, nullptr);
		benchmark::DoNotOptimize(status);
	}
}

std::vector<int64_t> process_counts()
{
	if (smoke())
		return {4};
	int processes = environment_int("VANTORA_BENCH_TEAMS", 0);
	if (processes > 0)
		return {processes};
	return {200, 1000};
}

void tick_sizes(benchmark::internal::Benchmark* benchmark)
{
	benchmark->ArgNames({"N", "value"})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
	benchmark->ArgsProduct({process_counts(), benchmark::CreateDenseRange(kAll, kKinds - 1, 1)});
}

void snapshot_sizes(benchmark::internal::Benchmark* benchmark)
{
	benchmark->ArgName("N")->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
	for (int64_t processes : process_counts())
		benchmark->Arg(processes);
}

BENCHMARK(BM_TeamTick)->Apply(tick_sizes);
BENCHMARK(BM_BareReads)->Apply(tick_sizes);
BENCHMARK(BM_HostSnapshot)->Apply(snapshot_sizes);

} // namespace
