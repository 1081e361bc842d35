#ifndef VANTORA_KERNEL_CURRENT_TEAM_H
#define VANTORA_KERNEL_CURRENT_TEAM_H

#include <OS.h>

#include <unistd.h>

namespace vantora {

// B_CURRENT_TEAM names the calling process.
inline team_id resolve_team(team_id team)
{
	return team == B_CURRENT_TEAM ? static_cast<team_id>(getpid()) : team;
}

} // namespace vantora

#endif
