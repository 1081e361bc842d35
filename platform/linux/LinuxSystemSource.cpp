/*
 * Sets up and tears down the source over a root directory, and answers the system record and the
 * volume queries. The constructor derives the /proc path, opens it as the base for the teams'
 * files and tests whether it is the kernel's own. GetSystemInfo reads stat, meminfo, loadavg and
 * the team listing in turn, and touches the caller's record only once all four have succeeded.
 * Volume queries go straight to fVolumes.
 */
#include "platform/linux/LinuxSystemSource.h"

#include "platform/linux/KernelUnits.h"
#include "platform/linux/LinuxVolumes.h"
#include "platform/linux/LoadAvg.h"
#include "platform/linux/MemInfo.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/ProcStat.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace vantora {

CLinuxSystemSource::CLinuxSystemSource(std::string root) :
	fRoot(std::move(root)),
	fVolumes(std::make_unique<CLinuxVolumes>(fRoot))
{
	fProc = fRoot;
	// Trailing slashes go first, so "/" becomes "/proc" and "/rec/" becomes "/rec/proc", with no
	// double slash.
	while (!fProc.empty() && fProc.back() == '/')
		fProc.pop_back();
	fProc += "/proc";
	fProcDirectory = open(fProc.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
	struct statfs filesystem;
	// The tests run in this order because f_type is only set once fstatfs has succeeded. It must
	// be settled before fKept is built from it.
	fKernelProc = fProcDirectory >= 0 && fstatfs(fProcDirectory, &filesystem) == 0
		&& filesystem.f_type == PROC_SUPER_MAGIC;
	fKept = std::make_unique<CKeptFiles>(fKernelProc);
}

CLinuxSystemSource::~CLinuxSystemSource()
{
	fKept.reset();
	if (fProcDirectory >= 0)
		close(fProcDirectory);
}

// CPUs are packed in the order of their numbers: cpu_infos[i] is the i-th
// online CPU, so offline ones leave no hole that would read as an idle CPU
// and lower the average. More than the table holds are left out.
status_t CLinuxSystemSource::GetSystemInfo(system_info& info)
{
	CScratchText scratch;
	std::string& text = scratch.Text();
	ProcStat stat;
	status_t status = read_file(AT_FDCWD, (fProc + "/stat").c_str(), text, ReadMode::kOneShot);
	if (status == B_OK)
		status = parse_proc_stat(text, stat);
	if (status != B_OK)
		return status;

	MemInfo memory;
	status = read_file(AT_FDCWD, (fProc + "/meminfo").c_str(), text, ReadMode::kOneShot);
	if (status == B_OK)
		status = parse_meminfo(text, memory);
	if (status != B_OK)
		return status;

	// The total in loadavg gives the thread count in one read, without a walk of every team's
	// tasks.
	uint64 tasks;
	status = read_file(AT_FDCWD, (fProc + "/loadavg").c_str(), text, ReadMode::kOneShot);
	if (status == B_OK)
		status = parse_loadavg_tasks(text, tasks);
	if (status != B_OK)
		return status;

	std::vector<team_id> teams;
	status = ListTeams(teams);
	if (status != B_OK)
		return status;

	memset(&info, 0, sizeof(info));
	// Capped before the multiplication, since INT64_MAX / 1000000 is the largest number of seconds
	// whose microseconds still fit.
	info.boot_time
		= static_cast<bigtime_t>(std::min<uint64>(stat.bootTime, INT64_MAX / 1000000)) * 1000000;
	size_t cpus = std::min<size_t>(stat.cpus.size(), B_MAX_CPU_COUNT);
	info.cpu_count = static_cast<int32>(cpus);
	for (size_t i = 0; i < cpus; i++)
		info.cpu_infos[i].active_time = ticks_to_microseconds(stat.cpus[i].active);
	info.page_size = page_size();
	info.max_pages = kib_to_pages(memory.totalKiB);
	// Used is whatever is not available: 16000 KiB in total with 6000 available counts as 10000
	// KiB, then converted to pages.
	info.used_pages = kib_to_pages(memory.totalKiB - memory.availableKiB);
	info.used_threads = static_cast<int32>(std::min<uint64>(tasks, INT32_MAX));
	info.used_teams = static_cast<int32>(teams.size());
	return B_OK;
}

status_t CLinuxSystemSource::ListVolumes(std::vector<VolumeEntry>& volumes)
{
	return fVolumes->List(volumes);
}

status_t CLinuxSystemSource::GetVolume(device_id device, VolumeEntry& volume)
{
	return fVolumes->Get(device, volume);
}

status_t CLinuxSystemSource::GetVolumeSpace(device_id device, VolumeSpace& space)
{
	return fVolumes->Space(device, space);
}

} // namespace vantora
