/*
 * Samples machine-wide figures. Each GetNextValue() fills a local system_info through
 * take_system_snapshot() and turns one part of it into a float, or returns false and leaves
 * `value` alone. The page, thread and team providers keep nothing between samples, so their first
 * call can already yield. The CPU provider reports a difference instead: Init() stores a
 * cumulative total at construction, and each later usable reading is measured against the stored
 * total and then replaces it.
 */
#include "providers/SystemDataProviders.h"

#include "providers/CPUTimeSample.h"

#include "framework/SystemInfo.h"

#include <algorithm>
#include <limits>

bool take_system_snapshot(system_info& info)
{
	return CSystemInfo::CreateInstance()->GetSystemInfo(&info, nullptr) == B_OK;
}

CCPUDataProvider::CCPUDataProvider(int32 cpu) :
	fLastActiveTime(kNoStartingPoint),
	fCPUNum(cpu)
{
	// Init() reads fCPUNum through CurrentTotal(), so it has to run after the member initialisers.
	Init();
}

// The archive carries the index but no earlier total, so a restored provider measures from the
// moment it is rebuilt.
CCPUDataProvider::CCPUDataProvider(BMessage* archive) :
	BArchivable(archive),
	fLastActiveTime(kNoStartingPoint),
	fCPUNum(has_archived_id(archive, DATA_PROVIDER_ARCHIVE_CPU_NUM)
			? archived_id(archive, DATA_PROVIDER_ARCHIVE_CPU_NUM)
			: kNoCPU)
{
	Init();
}

CCPUDataProvider::~CCPUDataProvider() = default;

// Turns the index into an inclusive range of table entries and sums their active time. On false,
// `total` may hold a partial sum and `divisor` may be unset, so callers read both only after true.
bool CCPUDataProvider::CurrentTotal(const system_info& info, bigtime_t& total, int32& divisor) const
{
	// A count beyond the table's room would send the sum past its end.
	int32 count = std::min<int32>(info.cpu_count, B_MAX_CPU_COUNT);
	if (count <= 0)
		return false;
	// A single CPU is a range of one. With 4 CPUs kAverage covers 0 to 3, index 3 covers 3 to 3,
	// and index 4 or kNoCPU is refused.
	int32 first = fCPUNum;
	int32 last = fCPUNum;
	if (fCPUNum == kAverage) {
		first = 0;
		last = count - 1;
	} else if (fCPUNum < 0 || fCPUNum >= count)
		return false;

	total = 0;
	for (int32 i = first; i <= last; i++) {
		// A kernel's busy time never runs backwards past zero nor overflows;
		// a record that says so holds no usable reading.
		bigtime_t time = info.cpu_infos[i].active_time;
		if (time < 0 || __builtin_add_overflow(total, time, &total))
			return false;
	}
	// The sum of an average spans `count` CPUs and is divided by that number later; a single CPU's
	// time stands as it is.
	divisor = fCPUNum == kAverage ? count : 1;
	return true;
}

// Takes the starting point at once, so the first GetNextValue() can yield. If the snapshot is
// unusable the marker stays and the next usable sample becomes the starting point.
void CCPUDataProvider::Init()
{
	fLastActiveTime = kNoStartingPoint;
	system_info info;
	bigtime_t total;
	int32 divisor;
	if (take_system_snapshot(info) && CurrentTotal(info, total, divisor))
		fLastActiveTime = total;
}

bool CCPUDataProvider::GetNextValue(float& value)
{
	system_info info;
	bigtime_t total;
	int32 divisor;
	if (!take_system_snapshot(info) || !CurrentTotal(info, total, divisor))
		return false;
	// Without a starting point the total covers all the time counted so far, not one interval, so
	// it is only stored.
	if (fLastActiveTime == kNoStartingPoint) {
		fLastActiveTime = total;
		return false;
	}
	// Counters reset by the kernel, or a CPU taken offline and back, fall
	// below the stored total; no CPU was busy for a negative time.
	bigtime_t delta = total >= fLastActiveTime ? total - fLastActiveTime : 0;
	// For an average over 4 CPUs, a stored total of 8000 and a new one of 12000 give 4000 / 4 =
	// 1000. Dividing as double keeps fractions.
	value = static_cast<float>(static_cast<double>(delta) / static_cast<double>(divisor));
	// Stored even when the delta was forced to 0, so that counting resumes from the lower total.
	fLastActiveTime = total;
	return true;
}

uint32 CCPUDataProvider::Flags()
{
	return DATA_PROVIDER_FLAG_TIME | DATA_PROVIDER_FLAG_PERCENT;
}

uint32 CCPUDataProvider::Unit()
{
	return DATA_PROVIDER_UNIT_NONE;
}

BString CCPUDataProvider::DisplayName()
{
	if (fCPUNum == kAverage)
		return "Average CPU Usage";
	// Labels count from 1 while the index counts from 0: index 0 reads "CPU 1". Widening before
	// the addition keeps the largest int32 from overflowing.
	BString name("CPU ");
	name << static_cast<int64>(fCPUNum) + 1;
	return name;
}

IDataProvider* CCPUDataProvider::Clone()
{
	// The copy shares the index only; its constructor takes a starting point of its own.
	return new CCPUDataProvider(fCPUNum);
}

bool CCPUDataProvider::Equal(IDataProvider* other)
{
	// The cast yields null for a null pointer or another class, so both compare unequal. The
	// stored total plays no part.
	auto* cpu = dynamic_cast<CCPUDataProvider*>(other);
	return cpu != nullptr && cpu->fCPUNum == fCPUNum;
}

long CCPUDataProvider::CPUNum() const
{
	return fCPUNum;
}

void CCPUDataProvider::SetCPUNum(long cpu)
{
	// Where long is 64 bits, a plain cast of 4294967296 would give 0 and select the first CPU.
	bool fits
		= cpu >= std::numeric_limits<int32>::min() && cpu <= std::numeric_limits<int32>::max();
	fCPUNum = fits ? static_cast<int32>(cpu) : kNoCPU;
}

status_t CCPUDataProvider::Archive(BMessage* into, bool deep) const
{
	status_t status = BArchivable::Archive(into, deep);
	if (status < 0)
		return status;
	// This class derives from BArchivable directly, so it writes the add-on's signature itself;
	// instantiate_object() uses that field to find the add-on holding the class.
	status = into->AddString("add_on", ADD_ON_SIGNATURE);
	if (status < 0)
		return status;
	status = into->AddInt32(DATA_PROVIDER_ARCHIVE_CPU_NUM, fCPUNum);
	return status > 0 ? B_OK : status;
}

BArchivable* CCPUDataProvider::Instantiate(BMessage* archive)
{
	return instantiate_provider<CCPUDataProvider>(
		archive, "CCPUDataProvider", DATA_PROVIDER_ARCHIVE_CPU_NUM);
}

CMemoryDataProvider::CMemoryDataProvider() = default;

CMemoryDataProvider::CMemoryDataProvider(BMessage* archive) :
	CDefaultDataProviderBase(archive)
{
}

CMemoryDataProvider::~CMemoryDataProvider() = default;

bool CMemoryDataProvider::GetNextValue(float& value)
{
	system_info info;
	if (!take_system_snapshot(info))
		return false;
	// A float holds whole numbers exactly up to 16777216; larger page counts are rounded.
	value = static_cast<float>(info.used_pages);
	return true;
}

uint32 CMemoryDataProvider::Flags()
{
	return DATA_PROVIDER_FLAG_ABSOLUTE;
}

uint32 CMemoryDataProvider::Unit()
{
	return DATA_PROVIDER_UNIT_PAGES;
}

BString CMemoryDataProvider::DisplayName()
{
	return "Memory Usage";
}

IDataProvider* CMemoryDataProvider::Clone()
{
	return new CMemoryDataProvider;
}

bool CMemoryDataProvider::Equal(IDataProvider* other)
{
	// There is no state to tell two instances apart, so any provider of this class is equal.
	return dynamic_cast<CMemoryDataProvider*>(other) != nullptr;
}

BArchivable* CMemoryDataProvider::Instantiate(BMessage* archive)
{
	return instantiate_provider<CMemoryDataProvider>(archive, "CMemoryDataProvider");
}

CThreadCountDataProvider::CThreadCountDataProvider() = default;

CThreadCountDataProvider::CThreadCountDataProvider(BMessage* archive) :
	CDefaultDataProviderBase(archive)
{
}

CThreadCountDataProvider::~CThreadCountDataProvider() = default;

bool CThreadCountDataProvider::GetNextValue(float& value)
{
	system_info info;
	if (!take_system_snapshot(info))
		return false;
	value = static_cast<float>(info.used_threads);
	return true;
}

uint32 CThreadCountDataProvider::Flags()
{
	return DATA_PROVIDER_FLAG_ABSOLUTE;
}

uint32 CThreadCountDataProvider::Unit()
{
	return DATA_PROVIDER_UNIT_NONE;
}

BString CThreadCountDataProvider::DisplayName()
{
	return "Thread Count";
}

IDataProvider* CThreadCountDataProvider::Clone()
{
	return new CThreadCountDataProvider;
}

bool CThreadCountDataProvider::Equal(IDataProvider* other)
{
	return dynamic_cast<CThreadCountDataProvider*>(other) != nullptr;
}

BArchivable* CThreadCountDataProvider::Instantiate(BMessage* archive)
{
	return instantiate_provider<CThreadCountDataProvider>(archive, "CThreadCountDataProvider");
}

CTeamCountDataProvider::CTeamCountDataProvider() = default;

CTeamCountDataProvider::CTeamCountDataProvider(BMessage* archive) :
	CDefaultDataProviderBase(archive)
{
}

CTeamCountDataProvider::~CTeamCountDataProvider() = default;

bool CTeamCountDataProvider::GetNextValue(float& value)
{
	system_info info;
	if (!take_system_snapshot(info))
		return false;
	value = static_cast<float>(info.used_teams);
	return true;
}

uint32 CTeamCountDataProvider::Flags()
{
	return DATA_PROVIDER_FLAG_ABSOLUTE;
}

uint32 CTeamCountDataProvider::Unit()
{
	return DATA_PROVIDER_UNIT_NONE;
}

BString CTeamCountDataProvider::DisplayName()
{
	return "Team Count";
}

IDataProvider* CTeamCountDataProvider::Clone()
{
	return new CTeamCountDataProvider;
}

bool CTeamCountDataProvider::Equal(IDataProvider* other)
{
	return dynamic_cast<CTeamCountDataProvider*>(other) != nullptr;
}

BArchivable* CTeamCountDataProvider::Instantiate(BMessage* archive)
{
	return instantiate_provider<CTeamCountDataProvider>(archive, "CTeamCountDataProvider");
}
