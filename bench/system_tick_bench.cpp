// The system add-on's whole tick, every leaf of /Load, /Pressure, /Disks,
// /Network and /Groups sampled in one sampling tick, beside a floor that
// reads the same files through descriptors kept from tick to tick and
// parses only the numbers the leaves show.
//
// Trees: a generated one of 50 disks (each with a partition), 100
// interfaces and 500 groups (VANTORA_BENCH_SMOKE: 5, 10 and 20); this
// machine as it is, and with as many groups made (root); and the whole
// tick at those sizes, generated disks and interfaces beside the kernel's
// own load, pressure and groups.
#include "host/core/AddOnLoader.h"
#include "host/core/CounterNamespace.h"
#include "platform/internal/SystemSource.h"
#include "platform/linux/LinuxSystemSource.h"

#include "framework/SystemInfo.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool smoke()
{
	return getenv("VANTORA_BENCH_SMOKE") != nullptr;
}

struct Sizes {
	int disks;
	int interfaces;
	int groups;
};

void write(const std::filesystem::path& file, const std::string& text)
{
	std::filesystem::create_directories(file.parent_path());
	std::ofstream(file) << text;
}

// A folder the bench made, removed when the program ends; deepest first,
// as a control group with subgroups cannot be removed.
struct CMadeFolder {
	std::string path;
	~CMadeFolder()
	{
		if (path.empty())
			return;
		std::vector<std::filesystem::path> made;
		for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
			made.push_back(entry.path());
		for (auto it = made.rbegin(); it != made.rend(); ++it)
			remove(it->c_str());
		remove(path.c_str());
	}
};

Sizes sizes()
{
	return smoke() ? Sizes{5, 10, 20} : Sizes{50, 100, 500};
}

const char* const kPressure = "some avg10=0.12 avg60=0.64 avg300=2.42 total=25830724\n"
							  "full avg10=0.00 avg60=0.00 avg300=0.00 total=1234\n";

// Disks of nvme's naming, each with a partition the walk leaves out.
std::string diskstats_text(int disks)
{
	std::string text;
	for (int i = 0; i < disks; i++) {
		char line[256];
		for (const char* part : {"", "1"}) {
			snprintf(line, sizeof(line),
				" 259 %d nvme%dn1%s%s 881263 19520 61289446 151842 2517381 1593330 218043906 "
				"1935101 0 624372 2130287 0 0 0 0 96271 43343\n",
				i * 2, i, part[0] ? "p" : "", part);
			text += line;
		}
	}
	return text;
}

std::string netdev_text(int interfaces)
{
	std::string text = "Inter-|   Receive |  Transmit\n face |bytes packets|bytes packets\n";
	for (int i = 0; i < interfaces; i++) {
		char line[256];
		snprintf(line, sizeof(line),
			"veth%04d: 98765432 81234 2 7 0 0 0 120 12345678 45678 1 3 0 0 0 0\n", i);
		text += line;
	}
	return text;
}

std::string temporary_root(const char* name)
{
	return (std::filesystem::temp_directory_path()
		/ (std::string(name) + "-" + std::to_string(getpid())))
		.string();
}

// A machine of the given sizes under a temporary root.
const std::string& generated_tree()
{
	static const CMadeFolder sRoot{[] {
		std::string root = temporary_root("vantora-system-bench");
		std::filesystem::path proc = std::filesystem::path(root) / "proc";
		write(proc / "loadavg", "1.52 0.98 0.40 3/412 20911\n");
		for (const char* file : {"cpu", "memory", "io"})
			write(proc / "pressure" / file, kPressure);
		write(proc / "diskstats", diskstats_text(sizes().disks));
		write(proc / "net/dev", netdev_text(sizes().interfaces));
		std::filesystem::path cgroup = std::filesystem::path(root) / "sys/fs/cgroup";
		write(cgroup / "cgroup.controllers", "cpu io memory pids\n");
		write(cgroup / "cpu.stat", "usage_usec 5490718761\nuser_usec 4921821311\nsystem_usec 1\n");
		int groups = sizes().groups;
		int slices = groups / 50 > 0 ? groups / 50 : 1;
		for (int i = 0; i < groups; i++) {
			std::filesystem::path group = i < slices
				? cgroup / ("slice" + std::to_string(i) + ".slice")
				: cgroup / ("slice" + std::to_string(i % slices) + ".slice")
					/ ("unit" + std::to_string(i) + ".service");
			write(group / "cpu.stat",
				"usage_usec 1403922\nuser_usec 935841\nsystem_usec 468081\nnr_periods 0\n"
				"nr_throttled 0\nthrottled_usec 0\n");
			write(group / "memory.current", "7340032\n");
			write(group / "memory.max", "max\n");
			write(group / "pids.current", "3\n");
			write(group / "io.stat",
				"8:0 rbytes=1459200 wbytes=314773504 rios=192 wios=353 dbytes=0 dios=0\n");
			for (const char* file : {"cpu.pressure", "memory.pressure", "io.pressure"})
				write(group / file, kPressure);
		}
		return root;
	}()};
	return sRoot.path;
}

// The calling thread's user and system CPU time, in microseconds.
struct CThreadTimes {
	double user = 0;
	double system = 0;

	static CThreadTimes Now()
	{
		rusage usage{};
		getrusage(RUSAGE_THREAD, &usage);
		auto micros = [](const timeval& time) { return time.tv_sec * 1e6 + time.tv_usec; };
		return {micros(usage.ru_utime), micros(usage.ru_stime)};
	}
};

// A tick's user and system time apart, as the loop's share of each.
class CSplitTimes {
public:
	explicit CSplitTimes(benchmark::State& state) :
		fState(state),
		fStart(CThreadTimes::Now())
	{
	}
	~CSplitTimes()
	{
		CThreadTimes end = CThreadTimes::Now();
		double ticks = static_cast<double>(fState.iterations());
		if (ticks == 0)
			return;
		fState.counters["user_us"] = (end.user - fStart.user) / ticks;
		fState.counters["system_us"] = (end.system - fStart.system) / ticks;
	}

private:
	benchmark::State& fState;
	CThreadTimes fStart;
};

// Every leaf of the add-on's branches, gathered once.
class CAddOnLeaves {
public:
	CAddOnLeaves()
	{
		std::string problem;
		std::string path = vantora::host::CAddOnLoader::SearchPath().at(0) + "/vantora_system.so";
		if (fLoader.Load(path, problem) != B_OK) {
			fprintf(stderr, "%s\n", problem.c_str());
			exit(1);
		}
		fNamespace.AddPlugin(fLoader.AddOns()[0].plugin);
		fNamespace.EnumChildren("/", &fRoots);
		for (int32 i = 0; i < fRoots.CountItems(); i++)
			Gather(static_cast<IPerformanceCounter*>(fRoots.ItemAt(i)));
	}

	const std::vector<IDataProvider*>& Providers() const { return fProviders; }

private:
	void Gather(IPerformanceCounter* node)
	{
		if (node->DataProvider() != nullptr)
			fProviders.push_back(node->DataProvider());
		for (long i = 0; i < node->CountChildren(); i++)
			Gather(node->ChildAt(i));
	}

	vantora::host::CAddOnLoader fLoader;
	vantora::host::CCounterNamespace fNamespace;
	CPointerList<IPerformanceCounter> fRoots{20};
	std::vector<IDataProvider*> fProviders;
};

void add_on_tick(benchmark::State& state, const std::string& root)
{
	auto previous = vantora::set_system_source(std::make_shared<vantora::CLinuxSystemSource>(root));
	{
		CAddOnLeaves leaves;
		// The host's tick takes the machine's snapshot, which a group's CPU
		// share is spread over; the default add-on's tick pays for it.
		system_info info;
		long long second = 0;
		CSystemInfo::CreateInstance()->GetSystemInfo(&info, &second);
		float value;
		{
			CSplitTimes times(state);
			for (auto _ : state) {
				vantora::begin_sampling_tick();
				for (IDataProvider* provider : leaves.Providers())
					benchmark::DoNotOptimize(provider->GetNextValue(value));
			}
		}
		vantora::end_sampling_ticks();
		state.counters["leaves"] = static_cast<double>(leaves.Providers().size());
	}
	vantora::set_system_source(previous);
}

// The floor: a kept descriptor per file, re-read from offset 0, and the
// numbers found where the kernel's format puts them.
class CFloor {
public:
	explicit CFloor(const std::string& root)
	{
		std::string proc = root + "/proc";
		fLoad = Open(proc + "/loadavg");
		for (const char* file : {"cpu", "memory", "io"})
			fPressure.push_back(Open(proc + "/pressure/" + file));
		fDiskStats = Open(proc + "/diskstats");
		fNetDev = Open(proc + "/net/dev");
		std::string tree = root + "/sys/fs/cgroup";
		if (access((root + "/sys/fs/cgroup/unified/cgroup.controllers").c_str(), F_OK) == 0)
			tree = root + "/sys/fs/cgroup/unified";
		for (const auto& entry : std::filesystem::recursive_directory_iterator(tree)) {
			if (!entry.is_directory())
				continue;
			Group group;
			std::string directory = entry.path().string();
			group.cpu = Open(directory + "/cpu.stat");
			group.memory = Open(directory + "/memory.current");
			group.limit = Open(directory + "/memory.max");
			group.pids = Open(directory + "/pids.current");
			group.io = Open(directory + "/io.stat");
			group.pressure = Open(directory + "/memory.pressure");
			fGroups.push_back(group);
		}
	}
	~CFloor()
	{
		for (int fd : fOpen)
			close(fd);
	}

	uint64 Tick()
	{
		uint64 sum = 0;
		char* text = Read(fLoad);
		sum += text != nullptr ? static_cast<uint64>(strtod(text, nullptr) * 100) : 0;
		for (int fd : fPressure)
			sum += Total(Read(fd));
		// Per line: the name, then reads (4th), sectors read (6th), writes
		// (8th), sectors written (10th), ms doing I/O (13th).
		if ((text = Read(fDiskStats)) != nullptr) {
			for (char* line = text; *line != '\0';) {
				char* end;
				for (int field = 1; field <= 13; field++) {
					while (*line == ' ')
						line++;
					if (field == 3) {
						while (*line != ' ' && *line != '\0')
							line++;
						continue;
					}
					uint64 value = strtoull(line, &end, 10);
					line = end;
					if (field == 4 || field == 6 || field == 8 || field == 10 || field == 13)
						sum += value;
				}
				line = strchr(line, '\n');
				if (line == nullptr)
					break;
				line++;
			}
		}
		if ((text = Read(fNetDev)) != nullptr) {
			char* line = strchr(text, '\n');
			line = line != nullptr ? strchr(line + 1, '\n') : nullptr;
			while (line != nullptr && (line = strchr(line, ':')) != nullptr) {
				char* end;
				for (int field = 0; field < 12; field++) {
					uint64 value = strtoull(line + 1, &end, 10);
					line = end - 1;
					if (field == 0 || field == 2 || field == 3 || field == 8 || field == 10
						|| field == 11)
						sum += value;
				}
				line = strchr(line + 1, '\n');
			}
		}
		for (const Group& group : fGroups) {
			if ((text = Read(group.cpu)) != nullptr)
				sum += strtoull(text + strlen("usage_usec "), nullptr, 10);
			for (int fd : {group.memory, group.limit, group.pids})
				if ((text = Read(fd)) != nullptr)
					sum += strtoull(text, nullptr, 10);
			if ((text = Read(group.io)) != nullptr) {
				for (const char* key : {"rbytes=", "wbytes="})
					for (char* at = strstr(text, key); at != nullptr; at = strstr(at + 1, key))
						sum += strtoull(at + strlen(key), nullptr, 10);
			}
			sum += Total(Read(group.pressure));
		}
		return sum;
	}

	size_t Groups() const { return fGroups.size(); }

private:
	struct Group {
		int cpu, memory, limit, pids, io, pressure;
	};

	int Open(const std::string& path)
	{
		int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
		if (fd >= 0)
			fOpen.push_back(fd);
		return fd;
	}

	char* Read(int fd)
	{
		if (fd < 0)
			return nullptr;
		ssize_t length = pread(fd, fBuffer, sizeof(fBuffer) - 1, 0);
		if (length < 0)
			return nullptr;
		fBuffer[length] = '\0';
		return fBuffer;
	}

	static uint64 Total(const char* text)
	{
		uint64 sum = 0;
		for (const char* at = text != nullptr ? strstr(text, "total=") : nullptr; at != nullptr;
			 at = strstr(at + 1, "total="))
			sum += strtoull(at + 6, nullptr, 10);
		return sum;
	}

	int fLoad;
	std::vector<int> fPressure;
	int fDiskStats;
	int fNetDev;
	std::vector<Group> fGroups;
	std::vector<int> fOpen;
	char fBuffer[1 << 16];
};

void floor_tick(benchmark::State& state, const std::string& root)
{
	CFloor floor(root);
	{
		CSplitTimes times(state);
		for (auto _ : state)
			benchmark::DoNotOptimize(floor.Tick());
	}
	state.counters["groups"] = static_cast<double>(floor.Groups());
}

// The cgroup2 mount this process may make groups in (root only); empty
// without one.
const std::string& writable_cgroup2_mount()
{
	static const std::string sMount = []() -> std::string {
		if (geteuid() != 0)
			return {};
		std::ifstream mounts("/proc/self/mountinfo");
		std::string line;
		while (std::getline(mounts, line)) {
			if (line.find(" - cgroup2 ") == std::string::npos)
				continue;
			std::istringstream fields(line);
			std::string id, parent, device, root, mountPoint;
			fields >> id >> parent >> device >> root >> mountPoint;
			if (access(mountPoint.c_str(), W_OK) == 0)
				return mountPoint;
		}
		return {};
	}();
	return sMount;
}

// This machine with `groups` more control groups, made in the writable
// cgroup2 mount and removed at exit; empty without one.
const std::string& live_groups_made()
{
	static const CMadeFolder sMade{[]() -> std::string {
		const std::string& tree = writable_cgroup2_mount();
		if (tree.empty())
			return {};
		int groups = sizes().groups;
		std::filesystem::path top
			= std::filesystem::path(tree) / ("vantora-bench-" + std::to_string(getpid()));
		int slices = groups / 50 > 0 ? groups / 50 : 1;
		for (int i = 0; i < groups; i++) {
			std::filesystem::path group = i < slices
				? top / ("slice" + std::to_string(i))
				: top / ("slice" + std::to_string(i % slices)) / ("unit" + std::to_string(i));
			std::filesystem::create_directories(group);
		}
		return top.string();
	}()};
	return sMade.path;
}

// The whole tick at its sizes on the kernel's own files where this machine
// has them: the load and pressure files and the control groups (with the
// groups made above) are the kernel's, reached through links, and only
// diskstats and net/dev, of more disks and interfaces than a machine here
// has, are generated. Empty without the groups.
const std::string& mixed_tree()
{
	static const CMadeFolder sRoot{[]() -> std::string {
		if (live_groups_made().empty())
			return {};
		std::string root = temporary_root("vantora-system-bench-mixed");
		std::filesystem::path proc = std::filesystem::path(root) / "proc";
		write(proc / "diskstats", diskstats_text(sizes().disks));
		write(proc / "net/dev", netdev_text(sizes().interfaces));
		std::filesystem::create_symlink("/proc/loadavg", proc / "loadavg");
		std::filesystem::create_symlink("/proc/pressure", proc / "pressure");
		std::filesystem::create_directories(std::filesystem::path(root) / "sys/fs");
		std::filesystem::create_directory_symlink(
			writable_cgroup2_mount(), std::filesystem::path(root) / "sys/fs/cgroup");
		return root;
	}()};
	return sRoot.path;
}

void BM_AddOnTickGenerated(benchmark::State& state)
{
	add_on_tick(state, generated_tree());
}
BENCHMARK(BM_AddOnTickGenerated)->Unit(benchmark::kMicrosecond);

void BM_FloorTickGenerated(benchmark::State& state)
{
	floor_tick(state, generated_tree());
}
BENCHMARK(BM_FloorTickGenerated)->Unit(benchmark::kMicrosecond);

void BM_AddOnTickLive(benchmark::State& state)
{
	add_on_tick(state, "/");
}
BENCHMARK(BM_AddOnTickLive)->Unit(benchmark::kMicrosecond);

void BM_FloorTickLive(benchmark::State& state)
{
	floor_tick(state, "/");
}
BENCHMARK(BM_FloorTickLive)->Unit(benchmark::kMicrosecond);

void BM_AddOnTickLiveGroups(benchmark::State& state)
{
	if (live_groups_made().empty()) {
		state.SkipWithError("making control groups needs root and a writable cgroup2 mount");
		return;
	}
	add_on_tick(state, "/");
}
BENCHMARK(BM_AddOnTickLiveGroups)->Unit(benchmark::kMicrosecond);

void BM_FloorTickLiveGroups(benchmark::State& state)
{
	if (live_groups_made().empty()) {
		state.SkipWithError("making control groups needs root and a writable cgroup2 mount");
		return;
	}
	floor_tick(state, "/");
}
BENCHMARK(BM_FloorTickLiveGroups)->Unit(benchmark::kMicrosecond);

void BM_AddOnTickMixed(benchmark::State& state)
{
	if (mixed_tree().empty()) {
		state.SkipWithError("making control groups needs root and a writable cgroup2 mount");
		return;
	}
	add_on_tick(state, mixed_tree());
}
BENCHMARK(BM_AddOnTickMixed)->Unit(benchmark::kMicrosecond);

void BM_FloorTickMixed(benchmark::State& state)
{
	if (mixed_tree().empty()) {
		state.SkipWithError("making control groups needs root and a writable cgroup2 mount");
		return;
	}
	floor_tick(state, mixed_tree());
}
BENCHMARK(BM_FloorTickMixed)->Unit(benchmark::kMicrosecond);

} // namespace
