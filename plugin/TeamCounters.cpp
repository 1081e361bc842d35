/*
 * Fills the tree below a team one level at a time, as InitChildren is called on each node. Each
 * override appends its own children only while fChildrenPending is set, then calls the base class
 * version in either case. The team or thread id given to a constructor is passed on to the
 * providers and child nodes made there.
 */
#include "plugin/TeamCounters.h"

#include "providers/TeamDataProviders.h"
#include "providers/TeamNames.h"
#include "providers/ThreadCPUDataProvider.h"

CTeamPerformanceCounter::CTeamPerformanceCounter(team_id team, IPerformanceCounterNamespace* ns,
	const char* parentPath, const char* name, IDataProvider* provider) :
	CPerformanceCounter(ns, parentPath, name, provider),
	fTeamId(team),
	fTeamName(team_name(team))
{
}

CTeamPerformanceCounter::~CTeamPerformanceCounter() = default;

// Gives the team's name, not the name handed to the base class, which enum_teams sets to the
// team's id. Teams that share a name therefore still differ in the base class's name.
const char* CTeamPerformanceCounter::Name() const
{
	return fTeamName.String();
}

void CTeamPerformanceCounter::InitChildren()
{
	// Without this check a second call would append the same six children again.
	if (fChildrenPending) {
		const char* path = Path();
		append_leaf(&fChildren, fNamespace, path, "CPU Usage", new CTeamCPUDataProvider(fTeamId));
		append_leaf(
			&fChildren, fNamespace, path, "Memory Usage", new CTeamMemoryDataProvider(fTeamId));
		append_leaf(&fChildren, fNamespace, path, "Thread Count",
			new CTeamThreadCountDataProvider(fTeamId));
		append_leaf(
			&fChildren, fNamespace, path, "Area Count", new CTeamAreaCountDataProvider(fTeamId));
		append_leaf(
			&fChildren, fNamespace, path, "Image Count", new CTeamImageCountDataProvider(fTeamId));
		append_counter(&fChildren,
			new CThreadRootPerformanceCounter(fTeamId, fNamespace, path, "Threads", nullptr));
	}
	CPerformanceCounter::InitChildren();
}

CThreadRootPerformanceCounter::CThreadRootPerformanceCounter(team_id team,
	IPerformanceCounterNamespace* ns, const char* parentPath, const char* name,
	IDataProvider* provider) :
	CPerformanceCounter(ns, parentPath, name, provider),
	fTeamId(team)
{
}

CThreadRootPerformanceCounter::~CThreadRootPerformanceCounter() = default;

void CThreadRootPerformanceCounter::InitChildren()
{
	if (fChildrenPending) {
		int32 cookie = 0;
		thread_info info;
		// Lists the threads present at this moment and stops at the first status other than B_OK,
		// so a team with none to report gets an empty folder. Thread 1234 is passed on as "1234",
		// though its node displays the thread's own name.
		while (get_next_thread_info(fTeamId, &cookie, &info) == B_OK) {
			BString name;
			name << static_cast<int32>(info.thread);
			append_counter(&fChildren,
				new CThreadPerformanceCounter(
					info.thread, fNamespace, Path(), name.String(), nullptr));
		}
	}
	CPerformanceCounter::InitChildren();
}

CThreadPerformanceCounter::CThreadPerformanceCounter(thread_id thread,
	IPerformanceCounterNamespace* ns, const char* parentPath, const char* name,
	IDataProvider* provider) :
	CPerformanceCounter(ns, parentPath, name, provider),
	fThreadId(thread),
	fThreadName(thread_name(thread))
{
}

CThreadPerformanceCounter::~CThreadPerformanceCounter() = default;

// The pointer leads into fThreadName, so it must not be used after the node is gone.
const char* CThreadPerformanceCounter::Name() const
{
	return fThreadName.String();
}

void CThreadPerformanceCounter::InitChildren()
{
	if (fChildrenPending) {
		append_leaf(
			&fChildren, fNamespace, Path(), "CPU Usage", new CThreadCPUDataProvider(fThreadId));
	}
	CPerformanceCounter::InitChildren();
}
