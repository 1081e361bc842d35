// A host that gathers the team branch only to learn the kinds of providers
// its teams have (to make every team's from one's archive) needs one team's
// node, not a node of every team built and named. While a scope lives, the
// team walks of the calling thread list one team: `team` where it is
// listed, else the first listed. Queries of a team by id are not narrowed.
#ifndef VANTORA_TEAM_WALK_SCOPE_H
#define VANTORA_TEAM_WALK_SCOPE_H

#include <OS.h>

#include <optional>

namespace vantora {

class CTeamWalkScope {
public:
	explicit CTeamWalkScope(team_id team);
	~CTeamWalkScope();

	CTeamWalkScope(const CTeamWalkScope&) = delete;
	CTeamWalkScope& operator=(const CTeamWalkScope&) = delete;

private:
	std::optional<team_id> fOuter;
};

} // namespace vantora

#endif
