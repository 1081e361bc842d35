#include "CurrentTeam.h"
#include "IdWalk.h"

#include <OS.h>
#include <SystemSource.h>

using vantora::resolve_team;

status_t get_team_info(team_id team, team_info* info)
{
	if (info == nullptr)
		return B_BAD_VALUE;
	return vantora::system_source().GetTeamInfo(resolve_team(team), *info);
}

status_t get_next_team_info(int32* cookie, team_info* info)
{
	if (cookie == nullptr || info == nullptr)
		return B_BAD_VALUE;
	thread_local vantora::IdWalk walk;
	vantora::ISystemSource& source = vantora::system_source();
	if (*cookie == 0 || !walk.Holds(0)) {
		walk.Reset();
		status_t status = source.ListTeams(walk.ids);
		if (status != B_OK)
			return status;
		walk.owner = 0;
	}
	return walk.Next(cookie, [&](int32 id) { return source.GetTeamInfo(id, *info); });
}

status_t get_team_usage_info(team_id team, int32 who, team_usage_info* info)
{
	if (info == nullptr || who != B_TEAM_USAGE_SELF)
		return B_BAD_VALUE;
	return vantora::system_source().GetTeamUsage(resolve_team(team), *info);
}

status_t get_thread_info(thread_id thread, thread_info* info)
{
	if (info == nullptr)
		return B_BAD_VALUE;
	return vantora::system_source().GetThreadInfo(-1, thread, *info);
}

status_t get_next_thread_info(team_id team, int32* cookie, thread_info* info)
{
	if (cookie == nullptr || info == nullptr)
		return B_BAD_VALUE;
	team = resolve_team(team);
	thread_local vantora::IdWalk walk;
	vantora::ISystemSource& source = vantora::system_source();
	if (*cookie == 0 || !walk.Holds(team)) {
		walk.Reset();
		status_t status = source.ListThreads(team, walk.ids);
		if (status != B_OK)
			return status;
		walk.owner = team;
	}
	return walk.Next(cookie, [&](int32 id) { return source.GetThreadInfo(team, id, *info); });
}
