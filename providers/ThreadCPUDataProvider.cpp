/*
 * Samples one thread's cumulative CPU time and reports the growth since the last sample, spread
 * over the CPUs. The first successful GetNextValue() only stores the total; later ones return a
 * value and move the stored total forward. Archives and clones carry the thread id but not that
 * total.
 */
#include "providers/ThreadCPUDataProvider.h"

#include "providers/CPUTimeSample.h"
#include "providers/TeamNames.h"

CThreadCPUDataProvider::CThreadCPUDataProvider(thread_id thread) :
	fThreadId(thread)
{
	Init();
}

CThreadCPUDataProvider::CThreadCPUDataProvider(BMessage* archive) :
	CDefaultDataProviderBase(archive),
	fThreadId(archived_id(archive, DATA_PROVIDER_ARCHIVE_THREAD_ID))
{
	Init();
}

CThreadCPUDataProvider::~CThreadCPUDataProvider() = default;

void CThreadCPUDataProvider::Init()
{
	fLastActiveTime = kNoStartingPoint;
}

// A failed query changes nothing, so the next value covers the whole gap.
bool CThreadCPUDataProvider::GetNextValue(float& value)
{
	bigtime_t total;
	// Both checks come before fLastActiveTime is touched; a negative total could be mistaken for
	// kNoStartingPoint.
	if (get_thread_cpu_time(fThreadId, &total) != B_OK || total < 0)
		return false;
	int32 cpuCount;
	if (!snapshot_cpu_count(cpuCount))
		return false;
	if (fLastActiveTime == kNoStartingPoint) {
		fLastActiveTime = total;
		return false;
	}
	// With 4 CPUs, a stored total of 2000 and a new one of 10000 give 8000 / 4 = 2000.
	value = cpu_time_per_cpu(total, fLastActiveTime, cpuCount);
	fLastActiveTime = total;
	return true;
}

uint32 CThreadCPUDataProvider::Flags()
{
	return DATA_PROVIDER_FLAG_TIME | DATA_PROVIDER_FLAG_PERCENT;
}

uint32 CThreadCPUDataProvider::Unit()
{
	return DATA_PROVIDER_UNIT_NONE;
}

BString CThreadCPUDataProvider::DisplayName()
{
	BString name("CPU Usage of ");
	name << thread_name(fThreadId);
	return name;
}

IDataProvider* CThreadCPUDataProvider::Clone()
{
	return new CThreadCPUDataProvider(fThreadId);
}

bool CThreadCPUDataProvider::Equal(IDataProvider* other)
{
	// A null pointer or another class of provider fails the cast and compares unequal.
	auto* thread = dynamic_cast<CThreadCPUDataProvider*>(other);
	return thread != nullptr && thread->fThreadId == fThreadId;
}

status_t CThreadCPUDataProvider::Archive(BMessage* into, bool deep) const
{
	status_t status = CDefaultDataProviderBase::Archive(into, deep);
	if (status < 0)
		return status;
	// Instantiate() names this same field, so both must change together.
	status = into->AddInt32(DATA_PROVIDER_ARCHIVE_THREAD_ID, fThreadId);
	return status > 0 ? B_OK : status;
}

BArchivable* CThreadCPUDataProvider::Instantiate(BMessage* archive)
{
	return instantiate_provider<CThreadCPUDataProvider>(
		archive, "CThreadCPUDataProvider", DATA_PROVIDER_ARCHIVE_THREAD_ID);
}
