#include "TeamCounters.h"

#include "../providers/TeamDataProviders.h"
#include "../providers/TeamNames.h"
#include "../providers/ThreadCPUDataProvider.h"

#include <new>

namespace {

// A leaf whose provider could not be made is left out rather than shown as
// a folder; a provider whose node could not be made is not left behind.
void append_leaf(BList* list, IPerformanceCounterNamespace* ns, const char* parentPath,
	const char* name, IDataProvider* provider)
{
	if (provider == nullptr)
		return;
	auto* leaf = new (std::nothrow) CPerformanceCounter(ns, parentPath, name, provider);
	if (leaf == nullptr) {
		delete provider;
		return;
	}
	append_counter(list, leaf);
}

} // namespace

CTeamPerformanceCounter::CTeamPerformanceCounter(team_id team, IPerformanceCounterNamespace* ns,
	const char* parentPath, const char* name, IDataProvider* provider) :
	CPerformanceCounter(ns, parentPath, name, provider),
	fTeamId(team),
	fTeamName(team_name(team))
{
}

CTeamPerformanceCounter::~CTeamPerformanceCounter() = default;

const char* CTeamPerformanceCounter::Name() const
{
	return fTeamName.String();
}

void CTeamPerformanceCounter::InitChildren()
{
	if (fChildrenPending) {
		const char* path = Path();
		append_leaf(&fChildren, fNamespace, path, "CPU Usage",
			new (std::nothrow) CTeamCPUDataProvider(fTeamId));
		append_leaf(&fChildren, fNamespace, path, "Memory Usage",
			new (std::nothrow) CTeamMemoryDataProvider(fTeamId));
		append_leaf(&fChildren, fNamespace, path, "Thread Count",
			new (std::nothrow) CTeamThreadCountDataProvider(fTeamId));
		append_leaf(&fChildren, fNamespace, path, "Area Count",
			new (std::nothrow) CTeamAreaCountDataProvider(fTeamId));
		append_leaf(&fChildren, fNamespace, path, "Image Count",
			new (std::nothrow) CTeamImageCountDataProvider(fTeamId));
		append_counter(&fChildren,
			new (std::nothrow)
				CThreadRootPerformanceCounter(fTeamId, fNamespace, path, "Threads", nullptr));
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
		while (get_next_thread_info(fTeamId, &cookie, &info) == B_OK) {
			BString name;
			name << static_cast<int32>(info.thread);
			append_counter(&fChildren,
				new (std::nothrow) CThreadPerformanceCounter(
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

const char* CThreadPerformanceCounter::Name() const
{
	return fThreadName.String();
}

void CThreadPerformanceCounter::InitChildren()
{
	if (fChildrenPending) {
		append_leaf(&fChildren, fNamespace, Path(), "CPU Usage",
			new (std::nothrow) CThreadCPUDataProvider(fThreadId));
	}
	CPerformanceCounter::InitChildren();
}
