/*
 * Teams are filtered by tests that must all pass, an empty one passing everything, and compared by
 * a sort key whose ties end at the id.
 */
#include "host/overview/TeamOrder.h"

#include <algorithm>

namespace vantora::host {

bool team_matches(team_id id, const std::string& name, const std::string& commandLine,
	const std::string* user, const OverviewQuery& query)
{
	if (!query.ids.empty() && std::find(query.ids.begin(), query.ids.end(), id) == query.ids.end())
		return false;
	const std::string& text = query.matchCommandLine ? commandLine : name;
	if (!query.nameFilter.empty() && text.find(query.nameFilter) == std::string::npos)
		return false;
	// A team of unknown owner fails any user filter.
	return query.user.empty() || (user != nullptr && *user == query.user);
}

bool team_comes_before(
	const OverviewTeam& a, const OverviewTeam& b, OverviewSort sort, bool reversed)
{
	auto figure = [&](const std::optional<double>& left, const std::optional<double>& right) {
		// A missing figure counts as -1, so it comes after a real 0, or before it when reversed.
		// Equal figures stay in ascending id order even when reversed.
		double x = left.value_or(-1), y = right.value_or(-1);
		if (x != y)
			return reversed ? x < y : x > y;
		return a.id < b.id;
	};
	switch (sort) {
		case OverviewSort::kCPU:
			return figure(a.cpuPercent, b.cpuPercent);
		case OverviewSort::kMemory:
			return figure(a.memoryBytes, b.memoryBytes);
		case OverviewSort::kThreads:
			return figure(a.threads, b.threads);
		case OverviewSort::kName:
			// Names compare byte by byte, so "Zed" comes before "app".
			if (a.name != b.name)
				return reversed ? a.name > b.name : a.name < b.name;
			return a.id < b.id;
		case OverviewSort::kId:
			break;
	}
	return reversed ? a.id > b.id : a.id < b.id;
}

} // namespace vantora::host
