/*
 * Gives the share of time that tasks were stalled on one resource. The quantity number holds both
 * the resource and the choice of Some or Full, and GetNextValue takes it apart to find the running
 * stall total, which fRate compares with the previous one.
 */
#include "PressureDataProvider.h"

#include <OS.h>

const SystemQuantity CPressureDataProvider::kQuantities[] = {
	{"Some", "CPU pressure, some tasks stalled", kShareOfTime, DATA_PROVIDER_UNIT_NONE},
	{"Full", "CPU pressure, all tasks stalled", kShareOfTime, DATA_PROVIDER_UNIT_NONE},
	{"Some", "Memory pressure, some tasks stalled", kShareOfTime, DATA_PROVIDER_UNIT_NONE},
	{"Full", "Memory pressure, all tasks stalled", kShareOfTime, DATA_PROVIDER_UNIT_NONE},
	{"Some", "IO pressure, some tasks stalled", kShareOfTime, DATA_PROVIDER_UNIT_NONE},
	{"Full", "IO pressure, all tasks stalled", kShareOfTime, DATA_PROVIDER_UNIT_NONE},
};
const int32 CPressureDataProvider::kQuantityCount = 6;

CPressureDataProvider::CPressureDataProvider(const char* subject, int32 quantity) :
	CSystemDataProvider(subject, quantity, kQuantities, kQuantityCount)
{
}

CPressureDataProvider::CPressureDataProvider(BMessage* archive) :
	CSystemDataProvider(archive, kQuantities, kQuantityCount)
{
}

bool CPressureDataProvider::GetNextValue(float& value)
{
	// Must come first: -1 / 2 is 0 in C++, so kNoQuantity would read the CPU's figures.
	if (Quantity() == kNoQuantity)
		return false;
	static const pressure_resource kResources[]
		= {B_PRESSURE_CPU, B_PRESSURE_MEMORY, B_PRESSURE_IO};
	// The enum goes in pairs, Some even and Full odd, in the order of kResources: kMemoryFull is
	// 3, so 3 / 2 picks memory and 3 % 2 picks Full.
	bool full = Quantity() % 2 == 1;
	pressure_info info;
	if (get_pressure_info(kResources[Quantity() / 2], &info) != B_OK
		|| !(full ? info.has_full : info.has_some)) {
		// Also reached when the resource can be read but lacks the chosen figure.
		fRate.Forget();
		return false;
	}
	double share;
	if (!fRate.ShareOfTime(
			static_cast<uint64>(full ? info.full_total : info.some_total), system_time(), share))
		return false;
	value = static_cast<float>(share);
	return true;
}

IDataProvider* CPressureDataProvider::Clone()
{
	return new CPressureDataProvider(Subject().String(), Quantity());
}

bool CPressureDataProvider::Equal(IDataProvider* other)
{
	return SameAs(other);
}

BArchivable* CPressureDataProvider::Instantiate(BMessage* archive)
{
	return instantiate_system_provider<CPressureDataProvider>(archive, "CPressureDataProvider");
}
