/*
 * Samples how many teams one user id owns by walking the system's team list, and archives that id
 * so the provider can be rebuilt later. Archive and Instantiate form a round trip: the first
 * writes the id after the base's fields, the second requires it before the archive constructor
 * reads it back.
 */
#include "UserTeamCountDataProvider.h"

#include <OS.h>

namespace {

// This add-on's own archive field, beside "class" and "add_on".
const char* const kUidField = "HELLO:Uid";

// An archive without the field restores a provider of no user, which
// counts nothing rather than passing for root.
const uid_t kNoUser = static_cast<uid_t>(-1);

} // namespace

CUserTeamCountDataProvider::CUserTeamCountDataProvider(uid_t uid) :
	fUid(uid)
{
}

CUserTeamCountDataProvider::CUserTeamCountDataProvider(BMessage* archive) :
	CDefaultDataProviderBase(archive),
	fUid(has_archived_id(archive, kUidField) ? archived_id(archive, kUidField) : kNoUser)
{
}

// The cookie starts at 0 on each call, so samples share no state. With team owners 1000, 0 and
// 1000 and fUid 1000, the value is 2; a user without teams gives a valid sample of 0.
bool CUserTeamCountDataProvider::GetNextValue(float& value)
{
	int32 cookie = 0;
	team_info info;
	int32 count = 0;
	while (get_next_team_info(&cookie, &info) == B_OK) {
		if (info.uid == fUid)
			count++;
	}
	value = static_cast<float>(count);
	return true;
}

uint32 CUserTeamCountDataProvider::Flags()
{
	return DATA_PROVIDER_FLAG_ABSOLUTE;
}

uint32 CUserTeamCountDataProvider::Unit()
{
	return DATA_PROVIDER_UNIT_NONE;
}

BString CUserTeamCountDataProvider::DisplayName()
{
	BString name("Teams of user ");
	name << static_cast<uint32>(fUid);
	return name;
}

IDataProvider* CUserTeamCountDataProvider::Clone()
{
	return new CUserTeamCountDataProvider(fUid);
}

bool CUserTeamCountDataProvider::Equal(IDataProvider* other)
{
	auto* same = dynamic_cast<CUserTeamCountDataProvider*>(other);
	return same != nullptr && same->fUid == fUid;
}

status_t CUserTeamCountDataProvider::Archive(BMessage* into, bool deep) const
{
	status_t status = CDefaultDataProviderBase::Archive(into, deep);
	if (status != B_OK)
		return status;
	// Ids above INT32_MAX survive the int32 field: 4294967294 is stored as -2 and converts back to
	// 4294967294.
	status = into->AddInt32(kUidField, static_cast<int32>(fUid));
	return status > 0 ? B_OK : status;
}

BArchivable* CUserTeamCountDataProvider::Instantiate(BMessage* archive)
{
	return instantiate_provider<CUserTeamCountDataProvider>(
		archive, "CUserTeamCountDataProvider", kUidField);
}
