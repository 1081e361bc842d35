/*
 * Walks a team's areas and images one record a call, and fetches its application image. Each walk
 * keeps its records in its own per-thread IndexWalk, which calls the lambda only when it must
 * list, so the two can interleave on a thread.
 */
#include "platform/kernel/CurrentTeam.h"
#include "platform/kernel/IndexWalk.h"

#include "platform/internal/SystemSource.h"
#include "platform/internal/ThreadLocal.h"
#include <OS.h>

status_t get_next_area_info(team_id team, ssize_t* cookie, area_info* info)
{
	// Resolved first because the walk compares owners by id: B_CURRENT_TEAM and the caller's own
	// id must share one listing.
	team = vantora::resolve_team(team);
	static vantora::CThreadLocal<vantora::IndexWalk<area_info>> sWalks;
	vantora::IndexWalk<area_info>* walk = sWalks.Get();
	if (walk == nullptr)
		return B_NO_MEMORY;
	vantora::ISystemSource& source = vantora::system_source();
	return walk->Next(&source, team, cookie, info,
		[&](std::vector<area_info>& areas) { return source.ListAreas(team, areas); });
}

status_t get_next_image_info(team_id team, int32* cookie, image_info* info)
{
	team = vantora::resolve_team(team);
	static vantora::CThreadLocal<vantora::IndexWalk<image_info>> sWalks;
	vantora::IndexWalk<image_info>* walk = sWalks.Get();
	if (walk == nullptr)
		return B_NO_MEMORY;
	vantora::ISystemSource& source = vantora::system_source();
	return walk->Next(&source, team, cookie, info,
		[&](std::vector<image_info>& images) { return source.ListImages(team, images); });
}

status_t get_team_app_image(team_id team, image_info* info)
{
	if (info == nullptr)
		return B_BAD_VALUE;
	return vantora::system_source().GetTeamAppImage(vantora::resolve_team(team), *info);
}
