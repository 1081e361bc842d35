// Teams are processes (thread groups): /proc lists their leaders only.
#include "platform/linux/LinuxSystemSource.h"

#include "platform/linux/CommandLine.h"
#include "platform/linux/KernelUnits.h"
#include "platform/linux/MappedImages.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/ProcMaps.h"
#include "platform/linux/ProcStatm.h"
#include "platform/linux/TaskStat.h"
#include "platform/linux/TextFields.h"
#include "platform/linux/ThreadFacts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace vantora {

namespace {

status_t team_status(status_t status)
{
	return status == B_ENTRY_NOT_FOUND ? B_BAD_TEAM_ID : status;
}

// A thread that is not its group's leader has a /proc directory of its own
// too, but is no team.
status_t read_team_stat(team_id team, CProcessFiles& files, std::string& text, TaskStat& stat)
{
	status_t status = files.Read(ProcFile::kStat, text, ReadMode::kOneShot);
	if (status == B_OK)
		status = parse_task_stat(text, stat);
	if (status == B_OK && stat.id != team)
		status = B_BAD_DATA;
	if (status == B_OK && stat.exitSignal == -1)
		status = B_BAD_TEAM_ID;
	return team_status(status);
}

int32 group_thread_count(const TaskStat& stat)
{
	return static_cast<int32>(std::clamp<int64>(stat.threadCount, 0, INT32_MAX));
}

} // namespace

bool CLinuxSystemSource::TeamPath(char (&path)[kTeamPathSize], int32 id, const char* file) const
{
	return id > 0 && fProcDirectory >= 0
		&& snprintf(path, sizeof(path), "%d/%s", id, file) < int(sizeof(path));
}

status_t CLinuxSystemSource::ReadTeamStat(
	team_id team, CProcessFiles& files, std::string& statText, TaskStat& stat)
{
	status_t status;
	if (fTeamStats.Find(this, team, statText, status))
		return status == B_OK ? parse_task_stat(statText, stat) : status;
	char path[kTeamPathSize];
	if (!TeamPath(path, team, "stat"))
		return B_BAD_TEAM_ID;
	files.Open(ProcFile::kStat, fProcDirectory, path);
	status = read_team_stat(team, files, statText, stat);
	// A failure to read at all may pass; what the file said stands. A
	// descriptor of an ended process says nothing of the id's new one.
	if ((status == B_OK || status == B_BAD_TEAM_ID) && !files.Stale())
		fTeamStats.Remember(this, team, statText, status);
	return status;
}

CLinuxSystemSource::MappingCounts CLinuxSystemSource::CountMappings(
	team_id team, status_t status, const std::vector<MapEntry>& entries)
{
	MappingCounts counts;
	if (status == B_OK) {
		counts.areas = static_cast<int32>(std::min<size_t>(entries.size(), INT32_MAX));
		counts.images = static_cast<int32>(mapped_images(entries).size());
	}
	// Unreadable mappings stay so for the tick; a team gone is asked again.
	if (status == B_OK || status == B_PERMISSION_DENIED)
		fTeamCounts.Remember(this, team, counts, status);
	return counts;
}

status_t CLinuxSystemSource::ListTeams(std::vector<team_id>& teams)
{
	return fTeamListing.Get(this, 0, teams, [&](std::vector<team_id>& listed) {
		return list_numeric_entries(AT_FDCWD, fProc.c_str(), listed);
	});
}

bool CLinuxSystemSource::TickListed(team_id team)
{
	return fTeamListing.Matches(this, 0, [&](const std::vector<team_id>& listed) {
		return std::binary_search(listed.begin(), listed.end(), team);
	});
}

status_t CLinuxSystemSource::GetTeamInfo(team_id team, team_info& info)
{
	return with_process_files(*fKept, team,
		[&](CProcessFiles& files) -> status_t { return ReadTeamInfo(team, files, info, true); });
}

status_t CLinuxSystemSource::GetTeamInfoWithoutCounts(team_id team, team_info& info)
{
	return with_process_files(*fKept, team,
		[&](CProcessFiles& files) -> status_t { return ReadTeamInfo(team, files, info, false); });
}

// One maps read gives both counts. Where maps may not be read (another
// user's process), or the counts were not asked for, the team is still
// reported, its counts -1: unknown.
status_t CLinuxSystemSource::ReadTeamInfo(
	team_id team, CProcessFiles& files, team_info& info, bool counts)
{
	char path[kTeamPathSize];
	if (!TeamPath(path, team, "stat"))
		return B_BAD_TEAM_ID;
	files.Open(ProcFile::kStat, fProcDirectory, path);
	MappingCounts mappings;
	status_t countStatus = B_OK;
	bool counted = !counts || fTeamCounts.Find(this, team, mappings, countStatus);
	if (!counted && TeamPath(path, team, "maps"))
		files.Open(ProcFile::kMaps, fProcDirectory, path);
	if (TeamPath(path, team, "cmdline"))
		files.Open(ProcFile::kCmdline, fProcDirectory, path);

	CScratchText scratch;
	std::string& text = scratch.Text();
	TaskStat stat;
	status_t status = ReadTeamStat(team, files, text, stat);
	if (status != B_OK)
		return status;

	memset(&info, 0, sizeof(info));
	info.team = team;
	info.parent = stat.parent;
	info.thread_count = group_thread_count(stat);
	info.start_time = ticks_to_microseconds(stat.startTicks);
	struct stat owner;
	if (files.Fd(ProcFile::kStat) >= 0 && fstat(files.Fd(ProcFile::kStat), &owner) == 0) {
		info.uid = owner.st_uid;
		info.gid = owner.st_gid;
	}

	// Only what fits in args is read, however long the command line.
	std::string name(stat.name);
	std::string cmdline;
	status = files.Read(ProcFile::kCmdline, cmdline, ReadMode::kOneShot, sizeof(info.args));
	if (status == B_ENTRY_NOT_FOUND)
		return B_BAD_TEAM_ID;
	// Unreadable (hidepid) is shown like no arguments at all.
	copy_utf8(info.args, team_args(status == B_OK ? cmdline : std::string(), name));

	if (!counted) {
		std::vector<MapEntry> maps;
		countStatus = files.Read(ProcFile::kMaps, text, ReadMode::kToEnd);
		if (countStatus == B_OK)
			countStatus = parse_maps(text, maps);
		mappings = files.Stale() ? MappingCounts() : CountMappings(team, countStatus, maps);
		if ((countStatus == B_OK || countStatus == B_PERMISSION_DENIED) && sampling_tick() != 0) {
			fLastMaps.team = team;
			fLastMaps.tick = sampling_tick();
			fLastMaps.status = countStatus;
			fLastMaps.text.swap(text);
		}
	}
	if (!counts || countStatus == B_PERMISSION_DENIED) {
		info.area_count = -1;
		info.image_count = -1;
		return B_OK;
	}
	if (countStatus != B_OK)
		return team_status(countStatus);
	info.area_count = mappings.areas;
	info.image_count = mappings.images;
	return B_OK;
}

// The group's own utime and stime, which keep the time of threads that
// have ended; one read, shared within a tick with the team's record.
status_t CLinuxSystemSource::GetTeamUsage(team_id team, team_usage_info& info)
{
	return with_process_files(*fKept, team, [&](CProcessFiles& files) -> status_t {
		CScratchText scratch;
		TaskStat stat;
		status_t status = ReadTeamStat(team, files, scratch.Text(), stat);
		if (status != B_OK)
			return status;
		info.user_time = ticks_to_microseconds(stat.userTicks);
		info.kernel_time = ticks_to_microseconds(stat.systemTicks);
		return B_OK;
	});
}

status_t CLinuxSystemSource::ReadTeamStatAlone(team_id team, std::string& statText, TaskStat& stat)
{
	return with_process_files(*fKept, team,
		[&](CProcessFiles& files) { return ReadTeamStat(team, files, statText, stat); });
}

// The stat alone, which within a tick the team's usage has already read.
status_t CLinuxSystemSource::GetTeamThreadCount(team_id team, int32& count)
{
	CScratchText scratch;
	TaskStat stat;
	status_t status = ReadTeamStatAlone(team, scratch.Text(), stat);
	if (status == B_OK)
		count = group_thread_count(stat);
	return status;
}

// The stat's state letter (proc(5)); within a tick, the stat already read.
status_t CLinuxSystemSource::GetTeamState(team_id team, team_state& state)
{
	CScratchText scratch;
	TaskStat stat;
	status_t status = ReadTeamStatAlone(team, scratch.Text(), stat);
	if (status == B_OK)
		state = team_state_of(stat.state);
	return status;
}

// The stat's parent; within a tick, the stat already read.
status_t CLinuxSystemSource::GetTeamParent(team_id team, team_id& parent)
{
	CScratchText scratch;
	TaskStat stat;
	status_t status = ReadTeamStatAlone(team, scratch.Text(), stat);
	if (status == B_OK)
		parent = stat.parent;
	return status;
}

// The entries of /proc/PID/fd (less the one this count opens, for the
// caller's own team) and the soft limit of /proc/PID/limits.
status_t CLinuxSystemSource::GetTeamDescriptors(team_id team, team_descriptor_info& info)
{
	char path[kTeamPathSize];
	std::string limits;
	if (!TeamPath(path, team, "limits"))
		return B_BAD_TEAM_ID;
	status_t status = read_file(fProcDirectory, path, limits, ReadMode::kOneShot);
	if (status != B_OK)
		return team_status(status);
	// "Max open files            1024                 1048576              files"
	size_t line = limits.find("Max open files");
	if (line == std::string::npos)
		return B_BAD_DATA;
	const char* soft = limits.c_str() + line + strlen("Max open files");
	char* end = nullptr;
	unsigned long long most = strtoull(soft, &end, 10);
	if (end == soft)
		most = INT32_MAX; // "unlimited"
	if (!TeamPath(path, team, "fd"))
		return B_BAD_TEAM_ID;
	int folder = openat(fProcDirectory, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (folder < 0)
		return team_status(status_from_errno(errno));
	bool self = team == getpid();
	int32 own = folder;
	std::vector<int32> open;
	status = list_numeric_entries(folder, open);
	if (status != B_OK)
		return team_status(status);
	info.open_count = static_cast<int32>(open.size())
		- (self && std::binary_search(open.begin(), open.end(), own) ? 1 : 0);
	info.max_count = most > uint64(INT32_MAX) ? INT32_MAX : static_cast<int32>(most);
	return B_OK;
}

// statm's resident size is the sum of the mappings' resident sizes that
// smaps gives one by one, at a fraction of the cost, and every user may
// read it. A zombie's is 0. The stat (within a tick, the one already read)
// tells a team from a thread that leads none. Where the tick's listing
// (leaders only) holds the id and statm's descriptor was kept from before,
// it is not needed: the descriptor is of the task it was opened for, which,
// alive, can only be the listed leader, and fails with ESRCH once ended.
status_t CLinuxSystemSource::GetTeamMemory(team_id team, team_memory_info& info)
{
	char path[kTeamPathSize];
	if (!TeamPath(path, team, "statm"))
		return B_BAD_TEAM_ID;
	return with_process_files(*fKept, team, [&](CProcessFiles& files) -> status_t {
		files.Open(ProcFile::kStatm, fProcDirectory, path);
		CScratchText scratch;
		std::string& text = scratch.Text();
		status_t status = B_OK;
		if (!files.KeptBefore(ProcFile::kStatm) || !TickListed(team)) {
			TaskStat stat;
			status = ReadTeamStat(team, files, text, stat);
		}
		if (status == B_OK)
			status = files.Read(ProcFile::kStatm, text, ReadMode::kOneShot);
		uint64 pages;
		if (status == B_OK)
			status = parse_statm_resident(text, pages);
		if (status != B_OK)
			return team_status(status);
		uint64 size = static_cast<uint64>(page_size());
		info.resident_size = pages > UINT64_MAX / size ? UINT64_MAX : pages * size;
		return B_OK;
	});
}

} // namespace vantora
