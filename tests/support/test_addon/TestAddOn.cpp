// An add-on for the instantiation tests: an archivable class whose
// Instantiate takes only an archive that carries its id, and one whose
// Instantiate is missing from the add-on.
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

// Its Instantiate is inline and nothing here calls it, so the add-on
// carries none: the mistake instantiation must name.
class _EXPORT CInlineArchivable : public BArchivable {
public:
	explicit CInlineArchivable(BMessage* archive) :
		BArchivable(archive)
	{
	}

	static BArchivable* Instantiate(BMessage* archive) { return new CInlineArchivable(archive); }
};
