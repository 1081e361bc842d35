/*
 * Gives one of the system's load averages, read anew on each call. The figures come already
 * averaged, so there is no earlier sample to keep and the first call has a value, unlike the
 * providers built on CCounterRate.
 */
#include "LoadDataProvider.h"

#include <OS.h>

const SystemQuantity CLoadDataProvider::kQuantities[] = {
	{"1 min", "Load average, 1 minute", DATA_PROVIDER_FLAG_ABSOLUTE, DATA_PROVIDER_UNIT_NONE},
	{"5 min", "Load average, 5 minutes", DATA_PROVIDER_FLAG_ABSOLUTE, DATA_PROVIDER_UNIT_NONE},
	{"15 min", "Load average, 15 minutes", DATA_PROVIDER_FLAG_ABSOLUTE, DATA_PROVIDER_UNIT_NONE},
};
const int32 CLoadDataProvider::kQuantityCount = 3;

CLoadDataProvider::CLoadDataProvider(const char* subject, int32 quantity) :
	CSystemDataProvider(subject, quantity, kQuantities, kQuantityCount)
{
}

CLoadDataProvider::CLoadDataProvider(BMessage* archive) :
	CSystemDataProvider(archive, kQuantities, kQuantityCount)
{
}

bool CLoadDataProvider::GetNextValue(float& value)
{
	system_load_info load;
	if (Quantity() == kNoQuantity || get_system_load(&load) != B_OK)
		return false;
	// The quantity is itself the array index, 0 to 2, which is why kNoQuantity, being -1, must be
	// turned away first.
	value = load.load_average[Quantity()];
	return true;
}

IDataProvider* CLoadDataProvider::Clone()
{
	return new CLoadDataProvider(Subject().String(), Quantity());
}

bool CLoadDataProvider::Equal(IDataProvider* other)
{
	return SameAs(other);
}

BArchivable* CLoadDataProvider::Instantiate(BMessage* archive)
{
	return instantiate_system_provider<CLoadDataProvider>(archive, "CLoadDataProvider");
}
