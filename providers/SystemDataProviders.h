// Values of the whole machine: CPU usage per CPU or on average, used memory
// pages, and the numbers of threads and teams. Every sample reads a fresh
// snapshot from the host's CSystemInfo.
#ifndef VANTORA_PROVIDERS_SYSTEM_DATA_PROVIDERS_H
#define VANTORA_PROVIDERS_SYSTEM_DATA_PROVIDERS_H

#include "framework/DataProvider.h"
#include "providers/ArchiveFields.h"

#include <OS.h>

// A fresh snapshot from the host's CSystemInfo; false when it failed, and
// then `info` is not to be read.
bool take_system_snapshot(system_info& info);

// CPU time used since the previous sample, in microseconds per CPU covered.
class CCPUDataProvider : public ICPUDataProvider, public BArchivable {
public:
	static constexpr int32 kAverage = -1;
	// Names no CPU, so the provider never yields. An archive without a
	// usable index gets it rather than passing for the average.
	static constexpr int32 kNoCPU = -2;

	explicit CCPUDataProvider(int32 cpu);
	explicit CCPUDataProvider(BMessage* archive);
	virtual ~CCPUDataProvider();

	virtual bool GetNextValue(float& value);
	virtual uint32 Flags();
	virtual uint32 Unit();
	virtual BString DisplayName();
	virtual IDataProvider* Clone();
	virtual bool Equal(IDataProvider* other);

	virtual long CPUNum() const;
	// Keeps the starting point: only the index changes. An index beyond
	// 32 bits becomes kNoCPU rather than wrapping onto a real CPU.
	virtual void SetCPUNum(long cpu);

	virtual status_t Archive(BMessage* into, bool deep = true) const;
	_EXPORT static BArchivable* Instantiate(BMessage* archive);

	void Init();

private:
	// The cumulative active time this provider covers and the number of
	// CPUs it spans; false when the snapshot holds no such CPU.
	bool CurrentTotal(const system_info& info, bigtime_t& total, int32& divisor) const;

	bigtime_t fLastActiveTime; // kNoStartingPoint, or a total of 0 or more
	int32 fCPUNum;
};

class CMemoryDataProvider : public CDefaultDataProviderBase {
public:
	CMemoryDataProvider();
	explicit CMemoryDataProvider(BMessage* archive);
	virtual ~CMemoryDataProvider();

	virtual bool GetNextValue(float& value);
	virtual uint32 Flags();
	virtual uint32 Unit();
	virtual BString DisplayName();
	virtual IDataProvider* Clone();
	virtual bool Equal(IDataProvider* other);

	_EXPORT static BArchivable* Instantiate(BMessage* archive);
};

class CThreadCountDataProvider : public CDefaultDataProviderBase {
public:
	CThreadCountDataProvider();
	explicit CThreadCountDataProvider(BMessage* archive);
	virtual ~CThreadCountDataProvider();

	virtual bool GetNextValue(float& value);
	virtual uint32 Flags();
	virtual uint32 Unit();
	virtual BString DisplayName();
	virtual IDataProvider* Clone();
	virtual bool Equal(IDataProvider* other);

	_EXPORT static BArchivable* Instantiate(BMessage* archive);
};

class CTeamCountDataProvider : public CDefaultDataProviderBase {
public:
	CTeamCountDataProvider();
	explicit CTeamCountDataProvider(BMessage* archive);
	virtual ~CTeamCountDataProvider();

	virtual bool GetNextValue(float& value);
	virtual uint32 Flags();
	virtual uint32 Unit();
	virtual BString DisplayName();
	virtual IDataProvider* Clone();
	virtual bool Equal(IDataProvider* other);

	_EXPORT static BArchivable* Instantiate(BMessage* archive);
};

#endif
