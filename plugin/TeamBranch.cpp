#include "plugin/Branches.h"

#include "plugin/TeamCounters.h"

#include <OS.h>

// One node per team, in the kernel's order, named by its id.
void enum_teams(IPerformanceCounterNamespace* ns, const char* path, BList* list)
{
	int32 cookie = 0;
	team_id team;
	while (get_next_team_id(&cookie, &team) == B_OK) {
		BString name;
		name << static_cast<int32>(team);
		append_counter(list, new CTeamPerformanceCounter(team, ns, path, name.String(), nullptr));
	}
}
