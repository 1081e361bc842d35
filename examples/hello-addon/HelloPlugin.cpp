// The plug-in: /Example/Users/<uid>/Team Count for every user that runs a
// team, built on the kits' team queries alone.
#include "UserTeamCountDataProvider.h"

#include <OS.h>
#include <Plugin.h>

#include <cstring>
#include <new>
#include <set>

namespace {

// /Example/Users/<uid>: its one value comes as a fixed child, made only
// when the host first asks for the node's children.
class CUserCounter : public CPerformanceCounter {
public:
	CUserCounter(IPerformanceCounterNamespace* ns, const char* parentPath, uid_t uid) :
		CPerformanceCounter(ns, parentPath, UidName(uid).String(), nullptr),
		fUid(uid)
	{
	}

	void InitChildren() override
	{
		if (fChildrenPending) {
			append_leaf(
				&fChildren, fNamespace, Path(), "Team Count", new CUserTeamCountDataProvider(fUid));
		}
		// Then every other add-on may hang counters here too.
		CPerformanceCounter::InitChildren();
	}

private:
	static BString UidName(uid_t uid)
	{
		BString name;
		name << static_cast<uint32>(uid);
		return name;
	}

	uid_t fUid;
};

std::set<uid_t> team_owners()
{
	std::set<uid_t> owners;
	int32 cookie = 0;
	team_info info;
	while (get_next_team_info(&cookie, &info) == B_OK)
		owners.insert(info.uid);
	return owners;
}

class CHelloPlugin : public IPerformanceCounterPlugin {
public:
	status_t EnumChildren(IPerformanceCounterNamespace* ns, const char* path, BList* list) override
	{
		if (path == nullptr || list == nullptr)
			return B_BAD_VALUE;
		// Every plug-in is asked about every path: answer only our own.
		if (strcmp(path, "/") == 0)
			append_counter(list, new CPerformanceCounter(ns, path, "Example", nullptr));
		else if (strcmp(path, "/Example") == 0)
			append_counter(list, new CPerformanceCounter(ns, path, "Users", nullptr));
		else if (strcmp(path, "/Example/Users") == 0) {
			for (uid_t uid : team_owners())
				append_counter(list, new CUserCounter(ns, path, uid));
		}
		return B_OK;
	}
};

} // namespace

status_t CreateCounterPlugin(IPerformanceCounterPlugin** plugin)
{
	if (plugin == nullptr)
		return B_BAD_VALUE;
	*plugin = new (std::nothrow) CHelloPlugin;
	return *plugin != nullptr ? B_OK : B_NO_MEMORY;
}
