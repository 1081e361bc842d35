// An add-on for the instantiation tests: one archivable class, whose
// Instantiate takes only an archive that carries its id.
#include <Archivable.h>

extern "C" {
extern _EXPORT const char* const ADD_ON_SIGNATURE;
const char* const ADD_ON_SIGNATURE = "application/x-vnd.vantora_test";
}

namespace {

const char* const kIdField = "TEST:Id";

} // namespace

class _EXPORT CTestArchivable : public BArchivable {
public:
	explicit CTestArchivable(BMessage* archive) :
		BArchivable(archive),
		fId(-1)
	{
		archive->FindInt32(kIdField, &fId);
	}

	status_t Archive(BMessage* into, bool deep) const override
	{
		status_t status = BArchivable::Archive(into, deep);
		if (status == B_OK)
			status = into->AddString("add_on", ADD_ON_SIGNATURE);
		if (status == B_OK)
			status = into->AddInt32(kIdField, fId);
		return status;
	}

	static BArchivable* Instantiate(BMessage* archive);

private:
	int32 fId;
};

BArchivable* CTestArchivable::Instantiate(BMessage* archive)
{
	int32 id;
	if (!validate_instantiation(archive, "CTestArchivable")
		|| archive->FindInt32(kIdField, &id) != B_OK)
		return nullptr;
	return new CTestArchivable(archive);
}
