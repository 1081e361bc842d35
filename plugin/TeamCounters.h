// The nodes below /Teams: a team with its five values and its "Threads"
// folder, the folder with one node per thread, and a thread with its CPU
// usage. Display names are taken once, when a node is built.
#ifndef VANTORA_PLUGIN_TEAM_COUNTERS_H
#define VANTORA_PLUGIN_TEAM_COUNTERS_H

#include "framework/Plugin.h"

#include <OS.h>

class CTeamPerformanceCounter : public CPerformanceCounter {
public:
	CTeamPerformanceCounter(team_id team, IPerformanceCounterNamespace* ns, const char* parentPath,
		const char* name, IDataProvider* provider);
	virtual ~CTeamPerformanceCounter();

	virtual const char* Name() const;
	virtual void InitChildren();

private:
	team_id fTeamId;
	BString fTeamName;
};

class CThreadRootPerformanceCounter : public CPerformanceCounter {
public:
	CThreadRootPerformanceCounter(team_id team, IPerformanceCounterNamespace* ns,
		const char* parentPath, const char* name, IDataProvider* provider);
	virtual ~CThreadRootPerformanceCounter();

	virtual void InitChildren();

private:
	team_id fTeamId;
};

class CThreadPerformanceCounter : public CPerformanceCounter {
public:
	CThreadPerformanceCounter(thread_id thread, IPerformanceCounterNamespace* ns,
		const char* parentPath, const char* name, IDataProvider* provider);
	virtual ~CThreadPerformanceCounter();

	virtual const char* Name() const;
	virtual void InitChildren();

private:
	thread_id fThreadId;
	BString fThreadName;
};

#endif
