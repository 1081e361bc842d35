// Teams are processes (thread groups): /proc lists their leaders only.
#include "LinuxSystemSource.h"

#include "CommandLine.h"
#include "KernelUnits.h"
#include "MappedImages.h"
#include "ProcFiles.h"
#include "ProcMaps.h"
#include "TaskStat.h"
#include "TextFields.h"

#include <sys/stat.h>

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
status_t read_team_stat(
	team_id team, int directory, const char* path, std::string& text, TaskStat& stat)
{
	status_t status = read_file(directory, path, text, ReadMode::kOneShot);
	if (status == B_OK)
		status = parse_task_stat(text, stat);
	if (status == B_OK && stat.id != team)
		status = B_BAD_DATA;
	if (status == B_OK && stat.exitSignal == -1)
		status = B_BAD_TEAM_ID;
	return team_status(status);
}

} // namespace

status_t CLinuxSystemSource::ReadTeamStat(
	team_id team, int directory, const char* path, std::string& statText, TaskStat& stat)
{
	status_t status;
	if (fTeamStats.Find(this, team, statText, status))
		return status == B_OK ? parse_task_stat(statText, stat) : status;
	status = read_team_stat(team, directory, path, statText, stat);
	// A failure to read at all may pass; what the file said stands.
	if (status == B_OK || status == B_BAD_TEAM_ID)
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

status_t CLinuxSystemSource::OpenTeam(
	team_id team, CDirectoryHandle& directory, std::string& statText, TaskStat& stat)
{
	char path[PATH_MAX];
	if (team <= 0)
		return B_BAD_TEAM_ID;
	if (snprintf(path, sizeof(path), "%s/%d", fProc.c_str(), team) >= int(sizeof(path)))
		return B_BAD_VALUE;
	status_t status = directory.Open(path);
	if (status != B_OK)
		return team_status(status);
	return ReadTeamStat(team, directory.Fd(), "stat", statText, stat);
}

status_t CLinuxSystemSource::ListTeams(std::vector<team_id>& teams)
{
	return list_numeric_entries(AT_FDCWD, fProc.c_str(), teams);
}

// One maps read gives both counts; within a tick, so does the smaps read of
// an area walk. Where maps may not be read (another user's process) the
// team is still reported, its counts -1: unknown.
status_t CLinuxSystemSource::GetTeamInfo(team_id team, team_info& info)
{
	CDirectoryHandle directory;
	CScratchText scratch;
	std::string& text = scratch.Text();
	TaskStat stat;
	status_t status = OpenTeam(team, directory, text, stat);
	if (status != B_OK)
		return status;

	memset(&info, 0, sizeof(info));
	info.team = team;
	info.thread_count = static_cast<int32>(std::clamp<int64>(stat.threadCount, 0, INT32_MAX));
	info.start_time = ticks_to_microseconds(stat.startTicks);
	struct stat owner;
	if (fstat(directory.Fd(), &owner) == 0) {
		info.uid = owner.st_uid;
		info.gid = owner.st_gid;
	}

	// Only what fits in args is read, however long the command line.
	std::string name(stat.name);
	std::string cmdline;
	status = read_file(directory.Fd(), "cmdline", cmdline, ReadMode::kOneShot, sizeof(info.args));
	if (status == B_ENTRY_NOT_FOUND)
		return B_BAD_TEAM_ID;
	// Unreadable (hidepid) is shown like no arguments at all.
	copy_utf8(info.args, team_args(status == B_OK ? cmdline : std::string(), name));

	MappingCounts counts;
	if (!fTeamCounts.Find(this, team, counts, status)) {
		std::vector<MapEntry> maps;
		status = read_file(directory.Fd(), "maps", text, ReadMode::kToEnd);
		if (status == B_OK)
			status = parse_maps(text, maps);
		counts = CountMappings(team, status, maps);
	}
	if (status == B_PERMISSION_DENIED) {
		info.area_count = -1;
		info.image_count = -1;
		return B_OK;
	}
	if (status != B_OK)
		return team_status(status);
	info.area_count = counts.areas;
	info.image_count = counts.images;
	return B_OK;
}

// The group's own utime and stime, which keep the time of threads that
// have ended; one read, shared within a tick with the team's record.
status_t CLinuxSystemSource::GetTeamUsage(team_id team, team_usage_info& info)
{
	char path[PATH_MAX];
	if (team <= 0)
		return B_BAD_TEAM_ID;
	if (snprintf(path, sizeof(path), "%s/%d/stat", fProc.c_str(), team) >= int(sizeof(path)))
		return B_BAD_VALUE;
	std::string text;
	TaskStat stat;
	status_t status = ReadTeamStat(team, AT_FDCWD, path, text, stat);
	if (status != B_OK)
		return status;
	info.user_time = ticks_to_microseconds(stat.userTicks);
	info.kernel_time = ticks_to_microseconds(stat.systemTicks);
	return B_OK;
}

} // namespace vantora
