// The volumes: a roster walk as the add-on makes it (every volume, its
// persistence and name, then the capacity and free space of the persistent
// ones), beside bare reads of the same files: the mount table and one
// statvfs per persistent volume. Then the same after a mount change, when
// the table is built afresh (the bare reads add /proc/filesystems, a statvfs
// per device-backed mount and a label ioctl per persistent volume). Last, a
// recorded table of N mounts built afresh beside the bare reads of its two
// files, for the cost per mount.
//
// Sizes: N = 20, 200 and 2000 mounts; VANTORA_BENCH_SMOKE picks N = 20.
#include "bench/support/BareRead.h"
#include "platform/linux/LinuxSystemSource.h"
#include "platform/linux/LinuxVolumes.h"

#include <Volume.h>
#include <VolumeRoster.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool smoke()
{
	return getenv("VANTORA_BENCH_SMOKE") != nullptr;
}

// What the roster says once, outside the timed loops.
struct LiveVolumes {
	std::vector<std::string> persistent;
	std::vector<std::string> deviceBacked; // every mount with a /dev/ source
};

const LiveVolumes& live_volumes()
{
	static const LiveVolumes sVolumes = [] {
		LiveVolumes volumes;
		std::ifstream table("/proc/self/mountinfo");
		std::string line;
		while (std::getline(table, line)) {
			std::vector<vantora::MountEntry> mounts;
			if (vantora::parse_mountinfo(line, mounts) == B_OK && !mounts.empty()
				&& mounts[0].source.rfind("/dev/", 0) == 0)
				volumes.deviceBacked.push_back(mounts[0].mountPoint);
		}
		BVolumeRoster roster;
		BVolume volume;
		while (roster.GetNextVolume(&volume) == B_OK) {
			vantora::VolumeEntry entry;
			if (volume.IsPersistent()
				&& vantora::system_source().GetVolume(volume.Device(), entry) == B_OK)
				volumes.persistent.push_back(entry.mountPoint);
		}
		return volumes;
	}();
	return sVolumes;
}

uint64 free_space(const std::string& path)
{
	struct statvfs info;
	return statvfs(path.c_str(), &info) == 0 ? info.f_bfree * info.f_frsize : 0;
}

void walk_roster(benchmark::State& state)
{
	BVolumeRoster roster;
	BVolume volume;
	char name[B_FILE_NAME_LENGTH];
	int persistent = 0;
	while (roster.GetNextVolume(&volume) == B_OK) {
		if (!volume.IsPersistent())
			continue;
		volume.GetName(name);
		if (volume.InitCheck() == B_OK) {
			off_t used = volume.Capacity() - volume.FreeBytes();
			benchmark::DoNotOptimize(used);
		}
		persistent++;
	}
	if (persistent == 0)
		state.SkipWithError("no persistent volume");
}

void BM_RosterWalk(benchmark::State& state)
{
	vantora::set_system_source(nullptr);
	for (auto _ : state)
		walk_roster(state);
}

void BM_RosterWalkBareReads(benchmark::State& state)
{
	const LiveVolumes& volumes = live_volumes();
	for (auto _ : state) {
		benchmark::DoNotOptimize(vantora::bench::bare_read("/proc/self/mountinfo"));
		for (const std::string& point : volumes.persistent)
			benchmark::DoNotOptimize(free_space(point));
	}
}

// A new source each time, made outside the timing: the table is built as
// after a mount change.
void BM_RosterWalkAfterMountChange(benchmark::State& state)
{
	for (auto _ : state) {
		state.PauseTiming();
		vantora::set_system_source(std::make_shared<vantora::CLinuxSystemSource>("/"));
		state.ResumeTiming();
		walk_roster(state);
	}
	vantora::set_system_source(nullptr);
}

void BM_RosterWalkAfterMountChangeBareReads(benchmark::State& state)
{
	const LiveVolumes& volumes = live_volumes();
	for (auto _ : state) {
		benchmark::DoNotOptimize(vantora::bench::bare_read("/proc/self/mountinfo"));
		benchmark::DoNotOptimize(vantora::bench::bare_read("/proc/filesystems"));
		for (const std::string& point : volumes.deviceBacked)
			benchmark::DoNotOptimize(free_space(point));
		for (const std::string& point : volumes.persistent) {
			char label[FSLABEL_MAX + 1];
			int fd = open(point.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
			benchmark::DoNotOptimize(ioctl(fd, FS_IOC_GETFSLABEL, label));
			close(fd);
			benchmark::DoNotOptimize(free_space(point));
		}
	}
}

// Every mount answers alike, so only the table's own work is timed.
class CSteadyProbe : public vantora::IVolumeProbe {
public:
	status_t Stats(const std::string&, vantora::VolumeStats& stats) override
	{
		stats = {1000, 100, 4096};
		return B_OK;
	}
	std::string Label(const std::string&) override { return ""; }
};

// A recorded tree of N mounts: a root, then disks, bind mounts of them and
// tmpfs mounts, some of them on top of others.
class CRecordedTable {
public:
	explicit CRecordedTable(int mounts)
	{
		char pattern[] = "/tmp/vantora-bench-mounts-XXXXXX";
		fRoot = mkdtemp(pattern);
		std::filesystem::create_directories(fRoot + "/proc/self");
		std::filesystem::copy_file("/proc/filesystems", fRoot + "/proc/filesystems");
		std::ofstream table(fRoot + "/proc/self/mountinfo");
		table << "1 0 8:0 / / rw,relatime - ext4 /dev/sda rw\n";
		for (int i = 2; i <= mounts; i++) {
			int parent = i % 7 == 0 ? i - 1 : 1;
			std::string point
				= i % 7 == 0 ? "/mnt/d" + std::to_string(i - 1) : "/mnt/d" + std::to_string(i);
			if (i % 3 == 0)
				table << i << ' ' << parent << " 0:" << i << " / " << point
					  << " rw - tmpfs tmpfs rw\n";
			else if (i % 3 == 1)
				table << i << ' ' << parent << " 8:" << i - 2 << " /sub " << point
					  << " rw - ext4 /dev/sd" << i - 2 << " rw\n";
			else
				table << i << ' ' << parent << " 8:" << i << " / " << point
					  << " rw,relatime shared:" << i << " - ext4 /dev/sd" << i << " rw\n";
		}
	}
	~CRecordedTable() { std::filesystem::remove_all(fRoot); }
	const std::string& Root() const { return fRoot; }

private:
	std::string fRoot;
};

void BM_RecordedTableBuild(benchmark::State& state)
{
	CRecordedTable table(static_cast<int>(state.range(0)));
	std::vector<vantora::VolumeEntry> volumes;
	for (auto _ : state) {
		vantora::CLinuxVolumes reader(table.Root(), std::make_unique<CSteadyProbe>());
		if (reader.List(volumes) != B_OK)
			state.SkipWithError("the recorded table did not parse");
		benchmark::DoNotOptimize(volumes.data());
	}
	state.SetComplexityN(state.range(0));
}

void BM_RecordedTableBuildBareReads(benchmark::State& state)
{
	CRecordedTable table(static_cast<int>(state.range(0)));
	std::string mountinfo = table.Root() + "/proc/self/mountinfo";
	std::string filesystems = table.Root() + "/proc/filesystems";
	for (auto _ : state) {
		benchmark::DoNotOptimize(vantora::bench::bare_read(mountinfo.c_str()));
		benchmark::DoNotOptimize(vantora::bench::bare_read(filesystems.c_str()));
	}
	state.SetComplexityN(state.range(0));
}

void table_sizes(benchmark::internal::Benchmark* benchmark)
{
	benchmark->ArgName("N")->Unit(benchmark::kMicrosecond);
	if (smoke()) {
		benchmark->Arg(20);
		return;
	}
	benchmark->Arg(20)->Arg(200)->Arg(2000)->Complexity(benchmark::oN);
}

BENCHMARK(BM_RosterWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RosterWalkBareReads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RosterWalkAfterMountChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RosterWalkAfterMountChangeBareReads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordedTableBuild)->Apply(table_sizes);
BENCHMARK(BM_RecordedTableBuildBareReads)->Apply(table_sizes);

} // namespace
