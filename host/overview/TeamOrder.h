// Which teams a query lets through and in which order they are shown, for
// the live overview and for a replayed one alike.
#ifndef VANTORA_HOST_OVERVIEW_TEAM_ORDER_H
#define VANTORA_HOST_OVERVIEW_TEAM_ORDER_H

#include "host/overview/Overview.h"

#include <string>

namespace vantora::host {

// Whether the query's filters let a team through; `user` is null when the
// team's owner is not known.
bool team_matches(team_id id, const std::string& name, const std::string& commandLine,
	const std::string* user, const OverviewQuery& query);

// The key's own order: the most first for figures, ascending for ids and
// names. Ties and missing values fall back to the id, so that rows keep
// their places between ticks.
bool team_comes_before(
	const OverviewTeam& a, const OverviewTeam& b, OverviewSort sort, bool reversed);

} // namespace vantora::host

#endif
