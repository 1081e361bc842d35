// The Kernel kit's queries beside the bare reads of the files each one
// reads (open, read to the end, close, in a plain loop), under a load of N
// processes of M threads (VANTORA_BENCH_PROCESSES, VANTORA_BENCH_THREADS;
// 200 and 4 by default). Each iteration runs both, in turn first, so that
// the machine's other work weighs on them alike. Time is the kit's process
// CPU time (user + system), the bare reads' alike;
// `vs_bare` is the kit's time over the bare reads', `us_per_item` and
// `bare_us_per_item` the times per team (or thread) read.
#include "bench/support/BareRead.h"
#include "bench/support/LoadSpawner.h"

#include <OS.h>

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

using vantora::bench::bare_read;
using vantora::bench::CLoadSpawner;
using vantora::bench::environment_int;

struct Load {
	std::vector<pid_t> teams;
	std::vector<std::pair<pid_t, pid_t>> threads; // team, thread
};

std::vector<int> bare_list(const char* path)
{
	std::vector<int> ids;
	DIR* directory = opendir(path);
	if (directory == nullptr)
		return ids;
	while (dirent* entry = readdir(directory)) {
		char* end;
		long id = strtol(entry->d_name, &end, 10);
		if (*end == '\0' && id > 0)
			ids.push_back(static_cast<int>(id));
	}
	closedir(directory);
	return ids;
}

const Load& load()
{
	bool smoke = getenv("VANTORA_BENCH_SMOKE") != nullptr;
	static CLoadSpawner sSpawner(environment_int("VANTORA_BENCH_PROCESSES", smoke ? 4 : 200),
		environment_int("VANTORA_BENCH_THREADS", smoke ? 2 : 4));
	static Load sLoad = [] {
		Load spawned;
		spawned.teams = sSpawner.Pids();
		for (pid_t team : spawned.teams) {
			std::string task = "/proc/" + std::to_string(team) + "/task";
			for (int thread : bare_list(task.c_str()))
				spawned.threads.emplace_back(team, thread);
		}
		return spawned;
	}();
	return sLoad;
}

size_t bare_read(int team, const char* file)
{
	char path[64];
	snprintf(path, sizeof(path), "/proc/%d/%s", team, file);
	return bare_read(path);
}

// CPU time (user + system) of the whole process: the kernel's work for a
// read is most of a query's cost.
double process_cpu_seconds()
{
	timespec now;
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Runs the kit's query and the bare reads of its files in every iteration
// and reports the kit's CPU time as the iteration's.
template <typename Kit, typename Bare>
void compare(benchmark::State& state, size_t items, Kit kit, Bare bare)
{
	double kitSeconds = 0, bareSeconds = 0;
	bool bareFirst = true;
	for (auto _ : state) {
		double start = process_cpu_seconds();
		if (bareFirst)
			bare();
		else
			kit();
		double middle = process_cpu_seconds();
		if (bareFirst)
			kit();
		else
			bare();
		double end = process_cpu_seconds();
		double first = middle - start;
		double second = end - middle;
		double kitTime = bareFirst ? second : first;
		kitSeconds += kitTime;
		bareSeconds += bareFirst ? first : second;
		state.SetIterationTime(kitTime);
		bareFirst = !bareFirst;
	}
	state.counters["vs_bare"] = bareSeconds > 0 ? kitSeconds / bareSeconds : 0;
	if (items > 0) {
		double perItem = 1e6 / (double(state.iterations()) * double(items));
		state.counters["us_per_item"] = kitSeconds * perItem;
		state.counters["bare_us_per_item"] = bareSeconds * perItem;
		state.counters["items"] = double(items);
	}
}

void team_walk(benchmark::State& state)
{
	load();
	compare(
		state, bare_list("/proc").size(),
		[] {
			int32 cookie = 0;
			team_info info;
			while (get_next_team_info(&cookie, &info) == B_OK)
				benchmark::DoNotOptimize(info.area_count);
		},
		[] {
			for (int team : bare_list("/proc")) {
				benchmark::DoNotOptimize(bare_read(team, "stat"));
				benchmark::DoNotOptimize(bare_read(team, "cmdline"));
				benchmark::DoNotOptimize(bare_read(team, "maps"));
			}
		});
}

void thread_walk(benchmark::State& state)
{
	const Load& spawned = load();
	compare(
		state, spawned.threads.size(),
		[&] {
			for (pid_t team : spawned.teams) {
				int32 cookie = 0;
				thread_info info;
				while (get_next_thread_info(team, &cookie, &info) == B_OK)
					benchmark::DoNotOptimize(info.user_time);
			}
		},
		[&] {
			char path[96];
			for (pid_t team : spawned.teams) {
				benchmark::DoNotOptimize(bare_read(team, "stat"));
				snprintf(path, sizeof(path), "/proc/%d/task", team);
				for (int thread : bare_list(path)) {
					snprintf(path, sizeof(path), "/proc/%d/task/%d/stat", team, thread);
					benchmark::DoNotOptimize(bare_read(path));
					snprintf(path, sizeof(path), "/proc/%d/task/%d/schedstat", team, thread);
					benchmark::DoNotOptimize(bare_read(path));
				}
			}
		});
}

void area_walk(benchmark::State& state)
{
	const Load& spawned = load();
	compare(
		state, spawned.teams.size(),
		[&] {
			for (pid_t team : spawned.teams) {
				ssize_t cookie = 0;
				area_info info;
				while (get_next_area_info(team, &cookie, &info) == B_OK)
					benchmark::DoNotOptimize(info.ram_size);
			}
		},
		[&] {
			for (pid_t team : spawned.teams) {
				benchmark::DoNotOptimize(bare_read(team, "stat"));
				benchmark::DoNotOptimize(bare_read(team, "smaps"));
			}
		});
}

void image_walk(benchmark::State& state)
{
	const Load& spawned = load();
	compare(
		state, spawned.teams.size(),
		[&] {
			for (pid_t team : spawned.teams) {
				int32 cookie = 0;
				image_info info;
				while (get_next_image_info(team, &cookie, &info) == B_OK)
					benchmark::DoNotOptimize(info.type);
			}
		},
		[&] {
			char path[64], target[4096];
			for (pid_t team : spawned.teams) {
				benchmark::DoNotOptimize(bare_read(team, "stat"));
				benchmark::DoNotOptimize(bare_read(team, "maps"));
				snprintf(path, sizeof(path), "/proc/%d/exe", team);
				benchmark::DoNotOptimize(readlink(path, target, sizeof(target)));
			}
		});
}

void team_info_query(benchmark::State& state)
{
	const Load& spawned = load();
	compare(
		state, spawned.teams.size(),
		[&] {
			team_info info;
			for (pid_t team : spawned.teams)
				benchmark::DoNotOptimize(get_team_info(team, &info));
		},
		[&] {
			for (pid_t team : spawned.teams) {
				benchmark::DoNotOptimize(bare_read(team, "stat"));
				benchmark::DoNotOptimize(bare_read(team, "cmdline"));
				benchmark::DoNotOptimize(bare_read(team, "maps"));
			}
		});
}

void team_usage_query(benchmark::State& state)
{
	const Load& spawned = load();
	compare(
		state, spawned.teams.size(),
		[&] {
			team_usage_info info;
			for (pid_t team : spawned.teams)
				benchmark::DoNotOptimize(get_team_usage_info(team, B_TEAM_USAGE_SELF, &info));
		},
		[&] {
			for (pid_t team : spawned.teams)
				benchmark::DoNotOptimize(bare_read(team, "stat"));
		});
}

// The team memory value's query: statm, where a walk of the areas reads
// smaps.
void team_memory_query(benchmark::State& state)
{
	const Load& spawned = load();
	compare(
		state, spawned.teams.size(),
		[&] {
			team_memory_info info;
			for (pid_t team : spawned.teams)
				benchmark::DoNotOptimize(get_team_memory_info(team, &info));
		},
		[&] {
			for (pid_t team : spawned.teams) {
				benchmark::DoNotOptimize(bare_read(team, "stat"));
				benchmark::DoNotOptimize(bare_read(team, "statm"));
			}
		});
}

// By id alone, as the thread CPU provider asks: a thread that leads no
// group also reads its status, for the team id.
void thread_info_query(benchmark::State& state)
{
	const Load& spawned = load();
	compare(
		state, spawned.threads.size(),
		[&] {
			thread_info info;
			for (auto [team, thread] : spawned.threads)
				benchmark::DoNotOptimize(get_thread_info(thread, &info));
		},
		[&] {
			char path[96];
			for (auto [team, thread] : spawned.threads) {
				for (const char* file : {"stat", "schedstat", "status"}) {
					if (thread == team && strcmp(file, "status") == 0)
						continue;
					snprintf(path, sizeof(path), "/proc/%d/task/%d/%s", thread, thread, file);
					benchmark::DoNotOptimize(bare_read(path));
				}
			}
		});
}

void system_info_query(benchmark::State& state)
{
	load();
	compare(
		state, 0,
		[] {
			system_info info;
			benchmark::DoNotOptimize(get_system_info(&info));
		},
		[] {
			benchmark::DoNotOptimize(bare_read("/proc/stat"));
			benchmark::DoNotOptimize(bare_read("/proc/meminfo"));
			benchmark::DoNotOptimize(bare_read("/proc/loadavg"));
			benchmark::DoNotOptimize(bare_list("/proc").size());
		});
}

} // namespace

BENCHMARK(team_walk)->UseManualTime();
BENCHMARK(thread_walk)->UseManualTime();
BENCHMARK(area_walk)->UseManualTime();
BENCHMARK(image_walk)->UseManualTime();
BENCHMARK(team_info_query)->UseManualTime();
BENCHMARK(team_usage_query)->UseManualTime();
BENCHMARK(team_memory_query)->UseManualTime();
BENCHMARK(thread_info_query)->UseManualTime();
BENCHMARK(system_info_query)->UseManualTime();
