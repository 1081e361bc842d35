// Threads are tasks: /proc/PID/task lists a group's, the leader included.
#include "platform/linux/LinuxSystemSource.h"

#include "platform/linux/KernelUnits.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/SchedStat.h"
#include "platform/linux/TaskStat.h"
#include "platform/linux/TaskStatus.h"
#include "platform/linux/TextFields.h"
#include "platform/linux/ThreadFacts.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

namespace vantora {

namespace {

// TEAM/task/THREAD/file, or THREAD/task/THREAD/file for a team not known.
bool task_path(char (&path)[96], team_id team, thread_id thread, const char* file)
{
	return snprintf(path, sizeof(path), "%d/task/%d/%s", team > 0 ? team : thread, thread, file)
		< int(sizeof(path));
}

status_t thread_status(status_t status)
{
	return status == B_ENTRY_NOT_FOUND ? B_BAD_THREAD_ID : status;
}

} // namespace

// The listing is opened before the stat is read, so that it is of the
// process the stat describes.
status_t CLinuxSystemSource::ListThreads(team_id team, std::vector<thread_id>& threads)
{
	char path[kTeamPathSize];
	if (!TeamPath(path, team, "task"))
		return B_BAD_TEAM_ID;
	status_t status = with_process_files(*fKept, team, [&](CProcessFiles& files) -> status_t {
		int listing = openat(fProcDirectory, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		if (listing < 0)
			return status_from_errno(errno);
		std::string text;
		TaskStat stat;
		status_t result = ReadTeamStat(team, files, text, stat);
		if (result != B_OK) {
			close(listing);
			return result;
		}
		return list_numeric_entries(listing, threads);
	});
	if (status == B_OK)
		fThreadTeams.Learn(team, threads);
	return status == B_ENTRY_NOT_FOUND ? B_BAD_TEAM_ID : status;
}

template <typename Read>
status_t CLinuxSystemSource::WithThreadFiles(team_id team, thread_id thread, Read read)
{
	if (thread <= 0 || fProcDirectory < 0)
		return B_BAD_THREAD_ID;
	// Where the thread was last seen, if it is still there; else any
	// task's directory, which holds task/TID of its own, finds it by its id
	// alone.
	team_id seenIn = team > 0 ? -1 : fThreadTeams.Find(thread);
	status_t status = with_process_files(
		*fKept, thread, [&](CProcessFiles& files) -> status_t { return read(seenIn, files); });
	if (status == B_BAD_THREAD_ID && seenIn > 0) {
		fThreadTeams.Forget(thread);
		status = with_process_files(
			*fKept, thread, [&](CProcessFiles& files) -> status_t { return read(-1, files); });
	}
	return status;
}

status_t CLinuxSystemSource::GetThreadInfo(team_id team, thread_id thread, thread_info& info)
{
	return WithThreadFiles(team, thread, [&](team_id seenIn, CProcessFiles& files) {
		return ReadThreadInfo(team, thread, seenIn, files, info);
	});
}

status_t CLinuxSystemSource::GetThreadCPUTime(team_id team, thread_id thread, bigtime_t& cpuTime)
{
	return WithThreadFiles(team, thread, [&](team_id seenIn, CProcessFiles& files) {
		return ReadThreadCPUTime(team > 0 ? team : seenIn, thread, files, cpuTime);
	});
}

// schedstat's run time is the total that stat's user and system ticks are
// scaled to, exact to the nanosecond and a third of stat's cost to read.
// The path names the task, so the file needs no id of its own to check; a
// kernel without scheduler statistics has no such file, and stat's ticks
// are all there is.
status_t CLinuxSystemSource::ReadThreadCPUTime(
	team_id team, thread_id thread, CProcessFiles& files, bigtime_t& cpuTime)
{
	char path[96];
	if (!task_path(path, team, thread, "schedstat"))
		return B_BAD_VALUE;
	files.Open(ProcFile::kTaskSchedstat, fProcDirectory, path);
	std::string text;
	uint64 runtime;
	status_t status = files.Read(ProcFile::kTaskSchedstat, text, ReadMode::kOneShot);
	if (status == B_OK)
		status = parse_schedstat_runtime(text, runtime);
	if (status == B_OK) {
		cpuTime = nanoseconds_to_microseconds(runtime);
		return B_OK;
	}
	if (files.Stale() || !task_path(path, team, thread, "stat"))
		return thread_status(status);
	files.Open(ProcFile::kTaskStat, fProcDirectory, path);
	TaskStat stat;
	status = files.Read(ProcFile::kTaskStat, text, ReadMode::kOneShot);
	if (status == B_OK)
		status = parse_task_stat(text, stat);
	if (status == B_OK && stat.id != thread)
		status = B_BAD_DATA;
	if (status != B_OK)
		return thread_status(status);
	uint64 ticks = stat.userTicks + stat.systemTicks;
	cpuTime = ticks_to_microseconds(ticks < stat.userTicks ? UINT64_MAX : ticks);
	return B_OK;
}

status_t CLinuxSystemSource::ReadThreadInfo(
	team_id team, thread_id thread, team_id seenIn, CProcessFiles& files, thread_info& info)
{
	team_id in = team > 0 ? team : seenIn;
	char path[96];
	if (!task_path(path, in, thread, "stat"))
		return B_BAD_VALUE;
	files.Open(ProcFile::kTaskStat, fProcDirectory, path);
	if (task_path(path, in, thread, "schedstat"))
		files.Open(ProcFile::kTaskSchedstat, fProcDirectory, path);
	// Only a thread whose team nobody knows needs its status to learn it.
	if (in <= 0 && task_path(path, in, thread, "status"))
		files.Open(ProcFile::kTaskStatus, fProcDirectory, path);

	std::string text;
	TaskStat stat;
	status_t status = files.Read(ProcFile::kTaskStat, text, ReadMode::kOneShot);
	if (status == B_OK)
		status = parse_task_stat(text, stat);
	if (status == B_OK && stat.id != thread)
		status = B_BAD_DATA;
	if (status != B_OK)
		return thread_status(status);

	memset(&info, 0, sizeof(info));
	info.thread = thread;
	if (team > 0) {
		info.team = team;
	} else if (seenIn > 0) {
		info.team = seenIn;
	} else if (stat.exitSignal != -1) {
		info.team = thread; // a group's leader
	} else {
		std::string statusText;
		status = files.Read(ProcFile::kTaskStatus, statusText, ReadMode::kOneShot);
		if (status == B_OK)
			status = parse_status_group(statusText, info.team);
		if (status != B_OK)
			return thread_status(status);
		fThreadTeams.Learn(info.team, thread);
	}
	copy_utf8(info.name, stat.name);
	info.state = thread_state_of(stat.state);
	info.priority = thread_priority(stat.nice);

	// Without schedstat (no CONFIG_SCHED_INFO) the ticks are all there is.
	std::string schedstat;
	uint64 runtime;
	if (files.Read(ProcFile::kTaskSchedstat, schedstat, ReadMode::kOneShot) == B_OK
		&& parse_schedstat_runtime(schedstat, runtime) == B_OK) {
		split_times(
			stat.userTicks, stat.systemTicks, (stat.flags & kKernelThreadFlag) != 0, runtime, info);
	} else {
		info.user_time = ticks_to_microseconds(stat.userTicks);
		info.kernel_time = ticks_to_microseconds(stat.systemTicks);
	}
	return B_OK;
}

} // namespace vantora
