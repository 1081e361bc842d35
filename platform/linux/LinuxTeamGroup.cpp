// Which control group a team is in: its cgroup file, read only when asked,
// since no tick's other value needs it.
#include "platform/linux/LinuxSystemSource.h"

#include "platform/linux/LinuxGroups.h"
#include "platform/linux/ProcCgroup.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/TaskStat.h"

#include <errno.h>
#include <unistd.h>

namespace vantora {

// The cgroup file is opened before the stat is read, so that what it says
// is of the team the stat shows (not of a process that took the id since);
// the stat tells a team from a thread that leads none, and within a tick
// is the one already read.
status_t CLinuxSystemSource::GetTeamGroup(team_id team, std::string& path)
{
	path.clear();
	char file[kTeamPathSize];
	if (!TeamPath(file, team, "cgroup"))
		return B_BAD_TEAM_ID;
	int fd = open_file(fProcDirectory, file);
	if (fd < 0) {
		status_t status = status_from_errno(errno);
		return status == B_ENTRY_NOT_FOUND ? B_BAD_TEAM_ID : status;
	}
	CScratchText scratch;
	std::string& text = scratch.Text();
	status_t status = with_process_files(*fKept, team, [&](CProcessFiles& files) {
		TaskStat stat;
		return ReadTeamStat(team, files, text, stat);
	});
	if (status == B_OK)
		status = read_descriptor(fd, text, ReadMode::kOneShot);
	close(fd);
	if (status == B_ENTRY_NOT_FOUND)
		return B_BAD_TEAM_ID;
	ProcCgroup group;
	if (status == B_OK)
		status = parse_proc_cgroup(text, group);
	if (status != B_OK)
		return status;
	// A path from outside the caller's namespace root climbs with "..".
	if (group.removed || !CLinuxGroups::ValidPath(group.path.c_str()))
		return B_ENTRY_NOT_FOUND;
	path = std::move(group.path);
	return B_OK;
}

} // namespace vantora
