// Threads are tasks: /proc/PID/task lists a group's, the leader included.
#include "LinuxSystemSource.h"

#include "KernelUnits.h"
#include "ProcFiles.h"
#include "SchedStat.h"
#include "TaskStat.h"
#include "TaskStatus.h"
#include "TextFields.h"
#include "ThreadFacts.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace vantora {

namespace {

// /proc/TEAM/task/THREAD, or /proc/THREAD/task/THREAD for a team not known.
status_t open_task(
	const std::string& proc, team_id team, thread_id thread, CDirectoryHandle& directory)
{
	char path[PATH_MAX];
	if (snprintf(
			path, sizeof(path), "%s/%d/task/%d", proc.c_str(), team > 0 ? team : thread, thread)
		>= int(sizeof(path)))
		return B_BAD_VALUE;
	return directory.Open(path);
}

} // namespace

status_t CLinuxSystemSource::ListThreads(team_id team, std::vector<thread_id>& threads)
{
	CDirectoryHandle directory;
	std::string text;
	TaskStat stat;
	status_t status = OpenTeam(team, directory, text, stat);
	if (status == B_OK)
		status = list_numeric_entries(directory.Fd(), "task", threads);
	if (status == B_OK)
		fThreadTeams.Learn(team, threads);
	return status == B_ENTRY_NOT_FOUND ? B_BAD_TEAM_ID : status;
}

status_t CLinuxSystemSource::GetThreadInfo(team_id team, thread_id thread, thread_info& info)
{
	if (thread <= 0)
		return B_BAD_THREAD_ID;
	// Where the thread was last seen, if it is still there; else any
	// task's directory, which holds task/TID of its own, finds it by its id
	// alone.
	team_id seenIn = team > 0 ? -1 : fThreadTeams.Find(thread);
	CDirectoryHandle directory;
	status_t status = open_task(fProc, team > 0 ? team : seenIn, thread, directory);
	if (status == B_ENTRY_NOT_FOUND && seenIn > 0) {
		fThreadTeams.Forget(thread);
		seenIn = -1;
		status = open_task(fProc, -1, thread, directory);
	}
	std::string text;
	TaskStat stat;
	if (status == B_OK)
		status = read_file(directory.Fd(), "stat", text, ReadMode::kOneShot);
	if (status == B_OK)
		status = parse_task_stat(text, stat);
	if (status == B_OK && stat.id != thread)
		status = B_BAD_DATA;
	if (status != B_OK)
		return status == B_ENTRY_NOT_FOUND ? B_BAD_THREAD_ID : status;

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
		status = read_file(directory.Fd(), "status", statusText, ReadMode::kOneShot);
		if (status == B_OK)
			status = parse_status_group(statusText, info.team);
		if (status != B_OK)
			return status == B_ENTRY_NOT_FOUND ? B_BAD_THREAD_ID : status;
		fThreadTeams.Learn(info.team, thread);
	}
	copy_utf8(info.name, stat.name);
	info.state = thread_state_of(stat.state);
	info.priority = thread_priority(stat.nice);

	// Without schedstat (no CONFIG_SCHED_INFO) the ticks are all there is.
	std::string schedstat;
	uint64 runtime;
	if (read_file(directory.Fd(), "schedstat", schedstat, ReadMode::kOneShot) == B_OK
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
