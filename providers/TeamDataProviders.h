// Values of one team: CPU time, resident memory, and its counts of threads,
// areas and images. Every sample asks the kernel afresh.
#ifndef VANTORA_PROVIDERS_TEAM_DATA_PROVIDERS_H
#define VANTORA_PROVIDERS_TEAM_DATA_PROVIDERS_H

#include "framework/DataProvider.h"
#include "providers/ArchiveFields.h"

#include <OS.h>

// Holds the team id and decides equality by it; the archive carries it.
class CTeamInfoDataProvider : public CDefaultDataProviderBase {
public:
	explicit CTeamInfoDataProvider(team_id team);
	explicit CTeamInfoDataProvider(BMessage* archive);
	virtual ~CTeamInfoDataProvider();

	// True for any team provider of the same team; each subclass adds the
	// test of its own class.
	virtual bool Equal(IDataProvider* other);

	virtual status_t Archive(BMessage* into, bool deep = true) const;

protected:
	team_id fTeamId;
};

// CPU time of the whole team, ended threads included, since the previous
// sample, in microseconds per CPU.
class CTeamCPUDataProvider : public CTeamInfoDataProvider {
public:
	explicit CTeamCPUDataProvider(team_id team);
	explicit CTeamCPUDataProvider(BMessage* archive);
	virtual ~CTeamCPUDataProvider();

	virtual bool GetNextValue(float& value);
	virtual uint32 Flags();
	virtual uint32 Unit();
	virtual BString DisplayName();
	virtual IDataProvider* Clone();
	virtual bool Equal(IDataProvider* other);

	_EXPORT static BArchivable* Instantiate(BMessage* archive);

	void Init();

private:
	bigtime_t fLastActiveTime; // kNoStartingPoint, or a total of 0 or more
};

// Resident memory of the team's areas, in kilobytes.
class CTeamMemoryDataProvider : public CTeamInfoDataProvider {
public:
	explicit CTeamMemoryDataProvider(team_id team);
	explicit CTeamMemoryDataProvider(BMessage* archive);
	virtual ~CTeamMemoryDataProvider();

	virtual bool GetNextValue(float& value);
	virtual uint32 Flags();
	virtual uint32 Unit();
	virtual BString DisplayName();
	virtual IDataProvider* Clone();
	virtual bool Equal(IDataProvider* other);

	_EXPORT static BArchivable* Instantiate(BMessage* archive);
};

class CTeamThreadCountDataProvider : public CTeamInfoDataProvider {
public:
	explicit CTeamThreadCountDataProvider(team_id team);
	explicit CTeamThreadCountDataProvider(BMessage* archive);
	virtual ~CTeamThreadCountDataProvider();

	virtual bool GetNextValue(float& value);
	virtual uint32 Flags();
	virtual uint32 Unit();
	virtual BString DisplayName();
	virtual IDataProvider* Clone();
	virtual bool Equal(IDataProvider* other);

	_EXPORT static BArchivable* Instantiate(BMessage* archive);
};

class CTeamAreaCountDataProvider : public CTeamInfoDataProvider {
public:
	explicit CTeamAreaCountDataProvider(team_id team);
	explicit CTeamAreaCountDataProvider(BMessage* archive);
	virtual ~CTeamAreaCountDataProvider();

	virtual bool GetNextValue(float& value);
	virtual uint32 Flags();
	virtual uint32 Unit();
	virtual BString DisplayName();
	virtual IDataProvider* Clone();
	virtual bool Equal(IDataProvider* other);

	_EXPORT static BArchivable* Instantiate(BMessage* archive);
};

class CTeamImageCountDataProvider : public CTeamInfoDataProvider {
public:
	explicit CTeamImageCountDataProvider(team_id team);
	explicit CTeamImageCountDataProvider(BMessage* archive);
	virtual ~CTeamImageCountDataProvider();

	virtual bool GetNextValue(float& value);
	virtual uint32 Flags();
	virtual uint32 Unit();
	virtual BString DisplayName();
	virtual IDataProvider* Clone();
	virtual bool Equal(IDataProvider* other);

	_EXPORT static BArchivable* Instantiate(BMessage* archive);
};

#endif
