/*
 * Samples single teams by id. CTeamInfoDataProvider holds the id, archives it and compares it;
 * each subclass adds one kernel query, its labels and a class test. The memory and count providers
 * are stateless, and a failed query makes GetNextValue() return false without touching `value`.
 * The CPU provider keeps the last cumulative total, so its first successful query only sets the
 * starting point and values follow from the next one on.
 */
#include "providers/TeamDataProviders.h"

#include "providers/CPUTimeSample.h"
#include "providers/TeamNames.h"

namespace {

// A negative count is one the kit could not take (maps that may not be read).
bool sample_team_count(team_id team, int32 team_info::*count, float& value)
{
	// The member pointer picks the field, so the area and image providers share one query and one
	// failure rule.
	team_info info;
	if (get_team_info(team, &info) != B_OK || info.*count < 0)
		return false;
	value = static_cast<float>(info.*count);
	return true;
}

BString team_display_name(const char* prefix, team_id team)
{
	// The name is looked up on every call, so the label follows what the kernel reports now;
	// team_name() has a fallback, so the prefix never stands alone.
	BString name(prefix);
	name << team_name(team);
	return name;
}

} // namespace

CTeamInfoDataProvider::CTeamInfoDataProvider(team_id team) :
	fTeamId(team)
{
}

CTeamInfoDataProvider::CTeamInfoDataProvider(BMessage* archive) :
	CDefaultDataProviderBase(archive),
	fTeamId(archived_id(archive, DATA_PROVIDER_ARCHIVE_TEAM_ID))
{
}

CTeamInfoDataProvider::~CTeamInfoDataProvider() = default;

bool CTeamInfoDataProvider::Equal(IDataProvider* other)
{
	// Matches any subclass with the same id, and a null `other` compares unequal. Used alone, this
	// would make a team's memory provider equal to its CPU provider.
	auto* team = dynamic_cast<CTeamInfoDataProvider*>(other);
	return team != nullptr && team->fTeamId == fTeamId;
}

status_t CTeamInfoDataProvider::Archive(BMessage* into, bool deep) const
{
	// The base class writes its part first, and an error there ends the call before the id is
	// added. A caller that gets an error must not use the message as a complete archive.
	status_t status = CDefaultDataProviderBase::Archive(into, deep);
	if (status < 0)
		return status;
	status = into->AddInt32(DATA_PROVIDER_ARCHIVE_TEAM_ID, fTeamId);
	// Callers see B_OK or a negative error; a positive status is folded into B_OK.
	return status > 0 ? B_OK : status;
}

// CPU

CTeamCPUDataProvider::CTeamCPUDataProvider(team_id team) :
	CTeamInfoDataProvider(team)
{
	// The member initialisers leave fLastActiveTime unset, so Init() has to give it the marker
	// before the first sample compares against it.
	Init();
}

CTeamCPUDataProvider::CTeamCPUDataProvider(BMessage* archive) :
	CTeamInfoDataProvider(archive)
{
	Init();
}

CTeamCPUDataProvider::~CTeamCPUDataProvider() = default;

void CTeamCPUDataProvider::Init()
{
	// Takes no reading, unlike the CPU provider of the whole machine. Calling it later makes the
	// provider start over, with one sample that yields nothing.
	fLastActiveTime = kNoStartingPoint;
}

// The team's own usage record counts the threads that ended since the
// previous sample, which a sum over the living threads would drop.
bool CTeamCPUDataProvider::GetNextValue(float& value)
{
	int32 cpuCount;
	if (!snapshot_cpu_count(cpuCount)) {
		// Dropping the starting point means that the next successful sample only stores a total,
		// and the time up to it is not reported.
		fLastActiveTime = kNoStartingPoint;
		return false;
	}
	team_usage_info usage;
	bigtime_t total;
	// A failure here keeps the starting point, so the next value covers the whole gap.
	// cpu_time_total() runs only once the record has been filled.
	if (get_team_usage_info(fTeamId, B_TEAM_USAGE_SELF, &usage) != B_OK
		|| !cpu_time_total(usage.user_time, usage.kernel_time, total))
		return false;
	// The first total reaches back over the team's earlier life; reporting it would show one huge
	// value.
	if (fLastActiveTime == kNoStartingPoint) {
		fLastActiveTime = total;
		return false;
	}
	// With 2 CPUs, a stored total of 3000 and a new one of 9000 give 6000 / 2 = 3000. A total that
	// fell gives 0.
	value = cpu_time_per_cpu(total, fLastActiveTime, cpuCount);
	// Must follow the calculation, which still needs the old total. It also takes over a lower
	// total, so a team that reused the id is measured from its own time.
	fLastActiveTime = total;
	return true;
}

uint32 CTeamCPUDataProvider::Flags()
{
	return DATA_PROVIDER_FLAG_TIME | DATA_PROVIDER_FLAG_PERCENT;
}

uint32 CTeamCPUDataProvider::Unit()
{
	return DATA_PROVIDER_UNIT_NONE;
}

BString CTeamCPUDataProvider::DisplayName()
{
	return team_display_name("CPU Usage of ", fTeamId);
}

IDataProvider* CTeamCPUDataProvider::Clone()
{
	// The copy has no starting point yet, so its first sample yields nothing even if this provider
	// is already running.
	return new CTeamCPUDataProvider(fTeamId);
}

bool CTeamCPUDataProvider::Equal(IDataProvider* other)
{
	// The base compares ids and the cast compares classes; both are needed for two providers to
	// count as the same value.
	return CTeamInfoDataProvider::Equal(other)
		&& dynamic_cast<CTeamCPUDataProvider*>(other) != nullptr;
}

BArchivable* CTeamCPUDataProvider::Instantiate(BMessage* archive)
{
	// Passes the id's field name along with the class name, as a team provider without its id
	// would have no team to sample.
	return instantiate_provider<CTeamCPUDataProvider>(
		archive, "CTeamCPUDataProvider", DATA_PROVIDER_ARCHIVE_TEAM_ID);
}

// Memory

CTeamMemoryDataProvider::CTeamMemoryDataProvider(team_id team) :
	CTeamInfoDataProvider(team)
{
}

CTeamMemoryDataProvider::CTeamMemoryDataProvider(BMessage* archive) :
	CTeamInfoDataProvider(archive)
{
}

CTeamMemoryDataProvider::~CTeamMemoryDataProvider() = default;

// The team's resident record, not a sum over its areas: one small read
// however many areas it has, and it may be read where the areas may not
// (another user's team). A team that is gone gives nothing, as 0 KB would
// pass for a real value.
bool CTeamMemoryDataProvider::GetNextValue(float& value)
{
	team_memory_info memory;
	if (get_team_memory_info(fTeamId, &memory) != B_OK)
		return false;
	// The size is in bytes: 10240 gives 10. Dividing as double keeps a part of a kilobyte that
	// integer division would drop.
	value = static_cast<float>(static_cast<double>(memory.resident_size) / 1024.0);
	return true;
}

uint32 CTeamMemoryDataProvider::Flags()
{
	return DATA_PROVIDER_FLAG_ABSOLUTE;
}

uint32 CTeamMemoryDataProvider::Unit()
{
	return DATA_PROVIDER_UNIT_KB;
}

BString CTeamMemoryDataProvider::DisplayName()
{
	return team_display_name("Mem Usage of ", fTeamId);
}

IDataProvider* CTeamMemoryDataProvider::Clone()
{
	return new CTeamMemoryDataProvider(fTeamId);
}

bool CTeamMemoryDataProvider::Equal(IDataProvider* other)
{
	return CTeamInfoDataProvider::Equal(other)
		&& dynamic_cast<CTeamMemoryDataProvider*>(other) != nullptr;
}

BArchivable* CTeamMemoryDataProvider::Instantiate(BMessage* archive)
{
	return instantiate_provider<CTeamMemoryDataProvider>(
		archive, "CTeamMemoryDataProvider", DATA_PROVIDER_ARCHIVE_TEAM_ID);
}

// Thread count

CTeamThreadCountDataProvider::CTeamThreadCountDataProvider(team_id team) :
	CTeamInfoDataProvider(team)
{
}

CTeamThreadCountDataProvider::CTeamThreadCountDataProvider(BMessage* archive) :
	CTeamInfoDataProvider(archive)
{
}

CTeamThreadCountDataProvider::~CTeamThreadCountDataProvider() = default;

// The team's own count, read without the rest of its record.
bool CTeamThreadCountDataProvider::GetNextValue(float& value)
{
	int32 count;
	// `count` has no initial value and is read only after the call has succeeded.
	if (get_team_thread_count(fTeamId, &count) != B_OK)
		return false;
	value = static_cast<float>(count);
	return true;
}

uint32 CTeamThreadCountDataProvider::Flags()
{
	return DATA_PROVIDER_FLAG_ABSOLUTE;
}

uint32 CTeamThreadCountDataProvider::Unit()
{
	return DATA_PROVIDER_UNIT_NONE;
}

BString CTeamThreadCountDataProvider::DisplayName()
{
	return team_display_name("Thread count of ", fTeamId);
}

IDataProvider* CTeamThreadCountDataProvider::Clone()
{
	return new CTeamThreadCountDataProvider(fTeamId);
}

bool CTeamThreadCountDataProvider::Equal(IDataProvider* other)
{
	return CTeamInfoDataProvider::Equal(other)
		&& dynamic_cast<CTeamThreadCountDataProvider*>(other) != nullptr;
}

BArchivable* CTeamThreadCountDataProvider::Instantiate(BMessage* archive)
{
	return instantiate_provider<CTeamThreadCountDataProvider>(
		archive, "CTeamThreadCountDataProvider", DATA_PROVIDER_ARCHIVE_TEAM_ID);
}

// Area count

CTeamAreaCountDataProvider::CTeamAreaCountDataProvider(team_id team) :
	CTeamInfoDataProvider(team)
{
}

CTeamAreaCountDataProvider::CTeamAreaCountDataProvider(BMessage* archive) :
	CTeamInfoDataProvider(archive)
{
}

CTeamAreaCountDataProvider::~CTeamAreaCountDataProvider() = default;

bool CTeamAreaCountDataProvider::GetNextValue(float& value)
{
	// The field chosen here must be an int32 member of team_info, and a negative count yields no
	// value.
	return sample_team_count(fTeamId, &team_info::area_count, value);
}

uint32 CTeamAreaCountDataProvider::Flags()
{
	return DATA_PROVIDER_FLAG_ABSOLUTE;
}

uint32 CTeamAreaCountDataProvider::Unit()
{
	return DATA_PROVIDER_UNIT_NONE;
}

BString CTeamAreaCountDataProvider::DisplayName()
{
	return team_display_name("Area count of ", fTeamId);
}

IDataProvider* CTeamAreaCountDataProvider::Clone()
{
	return new CTeamAreaCountDataProvider(fTeamId);
}

bool CTeamAreaCountDataProvider::Equal(IDataProvider* other)
{
	return CTeamInfoDataProvider::Equal(other)
		&& dynamic_cast<CTeamAreaCountDataProvider*>(other) != nullptr;
}

BArchivable* CTeamAreaCountDataProvider::Instantiate(BMessage* archive)
{
	return instantiate_provider<CTeamAreaCountDataProvider>(
		archive, "CTeamAreaCountDataProvider", DATA_PROVIDER_ARCHIVE_TEAM_ID);
}

// Image count

CTeamImageCountDataProvider::CTeamImageCountDataProvider(team_id team) :
	CTeamInfoDataProvider(team)
{
}

CTeamImageCountDataProvider::CTeamImageCountDataProvider(BMessage* archive) :
	CTeamInfoDataProvider(archive)
{
}

CTeamImageCountDataProvider::~CTeamImageCountDataProvider() = default;

bool CTeamImageCountDataProvider::GetNextValue(float& value)
{
	// Differs from the area provider in the chosen field alone, so a change to sample_team_count()
	// affects both.
	return sample_team_count(fTeamId, &team_info::image_count, value);
}

uint32 CTeamImageCountDataProvider::Flags()
{
	return DATA_PROVIDER_FLAG_ABSOLUTE;
}

uint32 CTeamImageCountDataProvider::Unit()
{
	return DATA_PROVIDER_UNIT_NONE;
}

BString CTeamImageCountDataProvider::DisplayName()
{
	return team_display_name("Image count of ", fTeamId);
}

IDataProvider* CTeamImageCountDataProvider::Clone()
{
	return new CTeamImageCountDataProvider(fTeamId);
}

bool CTeamImageCountDataProvider::Equal(IDataProvider* other)
{
	return CTeamInfoDataProvider::Equal(other)
		&& dynamic_cast<CTeamImageCountDataProvider*>(other) != nullptr;
}

BArchivable* CTeamImageCountDataProvider::Instantiate(BMessage* archive)
{
	return instantiate_provider<CTeamImageCountDataProvider>(
		archive, "CTeamImageCountDataProvider", DATA_PROVIDER_ARCHIVE_TEAM_ID);
}
