#include "platform/internal/SystemSource.h"
#include "platform/internal/ThreadLocal.h"
#include "platform/internal/TickMemo.h"
#include "platform/kernel/CurrentTeam.h"

#include <OS.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The subgroups of one parent behind an index-cookie walk: listed when the
// walk starts (cookie 0) or turns to another parent, dropped when it ends.
struct GroupWalk {
	bool open = false;
	std::string parent;
	std::vector<group_info> groups;

	void Reset()
	{
		open = false;
		groups.clear();
	}
};

// Every provider of a group asks for its usage in the same tick.
vantora::CTickMemo<group_usage_info, std::string> sUsageMemo;
// A front-end narrowing its teams to a group asks again as it sorts anew.
vantora::CTickMemo<std::string> sTeamGroupMemo;

} // namespace

status_t get_next_group_info(const char* parent, int32* cookie, group_info* info)
{
	if (parent == nullptr || cookie == nullptr || info == nullptr || *cookie < 0)
		return B_BAD_VALUE;
	static vantora::CThreadLocal<GroupWalk> sWalks;
	GroupWalk* walk = sWalks.Get();
	if (walk == nullptr)
		return B_NO_MEMORY;
	if (*cookie == 0 || !walk->open || walk->parent != parent) {
		walk->Reset();
		status_t status = vantora::system_source().ListGroups(parent, walk->groups);
		if (status != B_OK) {
			walk->Reset();
			return status;
		}
		walk->parent = parent;
		walk->open = true;
	}
	if (static_cast<size_t>(*cookie) >= walk->groups.size()) {
		walk->Reset();
		return B_BAD_VALUE;
	}
	*info = walk->groups[static_cast<size_t>(*cookie)];
	++*cookie;
	return B_OK;
}

status_t get_group_usage_info(const char* path, group_usage_info* info)
{
	if (path == nullptr || info == nullptr)
		return B_BAD_VALUE;
	vantora::ISystemSource& source = vantora::system_source();
	return sUsageMemo.Get(&source, std::string_view(path), *info,
		[&](group_usage_info& record) { return source.GetGroupUsage(path, record); });
}

status_t get_group_pressure_info(const char* path, pressure_resource resource, pressure_info* info)
{
	if (path == nullptr || info == nullptr || resource < B_PRESSURE_CPU
		|| resource > B_PRESSURE_IRQ)
		return B_BAD_VALUE;
	return vantora::system_source().GetGroupPressure(path, resource, *info);
}

status_t get_team_group(team_id team, char* path, size_t size)
{
	if (path == nullptr || size == 0)
		return B_BAD_VALUE;
	team = vantora::resolve_team(team);
	vantora::ISystemSource& source = vantora::system_source();
	std::string group;
	status_t status = sTeamGroupMemo.Get(&source, team, group,
		[&](std::string& record) { return source.GetTeamGroup(team, record); });
	if (status == B_OK && group.size() >= size)
		status = B_BUFFER_OVERFLOW;
	if (status != B_OK) {
		path[0] = '\0';
		return status;
	}
	memcpy(path, group.c_str(), group.size() + 1);
	return B_OK;
}
