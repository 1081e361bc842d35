// The number of running teams of one user: a saveable provider.
#ifndef HELLO_USER_TEAM_COUNT_DATA_PROVIDER_H
#define HELLO_USER_TEAM_COUNT_DATA_PROVIDER_H

#include <DataProvider.h>

#include <sys/types.h>

// In the global namespace, with Instantiate exported and defined out of
// line: that is what lets the host restore it from an archive.
class CUserTeamCountDataProvider : public CDefaultDataProviderBase {
public:
	explicit CUserTeamCountDataProvider(uid_t uid);
	explicit CUserTeamCountDataProvider(BMessage* archive);

	bool GetNextValue(float& value) override;
	uint32 Flags() override;
	uint32 Unit() override;
	BString DisplayName() override;
	IDataProvider* Clone() override;
	bool Equal(IDataProvider* other) override;

	status_t Archive(BMessage* into, bool deep = true) const override;
	_EXPORT static BArchivable* Instantiate(BMessage* archive);

private:
	uid_t fUid;
};

#endif
