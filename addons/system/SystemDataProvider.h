// What every provider of this add-on is built on: the thing it samples (a
// disk, an interface, a group; empty for the machine as a whole) and which
// of that thing's quantities, both kept in its archive. Each quantity's
// leaf name, flags and unit come from the subclass's table.
#ifndef VANTORA_SYSTEM_DATA_PROVIDER_H
#define VANTORA_SYSTEM_DATA_PROVIDER_H

#include <DataProvider.h>

#include <new>

// A time busy or stalled, as the share of each second since the previous
// sample (0 to 1): a rate, as bytes per second are, that reads as a
// percentage.
constexpr uint32 kShareOfTime = DATA_PROVIDER_FLAG_PERCENT;

struct SystemQuantity {
	const char* leaf; // the counter's name in the tree
	const char* description; // what DisplayName says after the thing's name
	uint32 flags;
	uint32 unit;
};

class CSystemDataProvider : public CDefaultDataProviderBase {
public:
	// An archive without a usable quantity restores one that never yields.
	static constexpr int32 kNoQuantity = -1;

	CSystemDataProvider(
		const char* subject, int32 quantity, const SystemQuantity* table, int32 tableSize);
	CSystemDataProvider(BMessage* archive, const SystemQuantity* table, int32 tableSize);

	uint32 Flags() override;
	uint32 Unit() override;
	BString DisplayName() override;
	status_t Archive(BMessage* into, bool deep = true) const override;

	const BString& Subject() const { return fSubject; }
	int32 Quantity() const { return fQuantity; }

protected:
	// Of the same class, subject and quantity.
	bool SameAs(IDataProvider* other) const;
	// The table's entry for the quantity; null for kNoQuantity.
	const SystemQuantity* Entry() const;

private:
	BString fSubject;
	int32 fQuantity;
	const SystemQuantity* fTable;
	int32 fTableSize;
};

// Whether an archive names the class and holds a subject and a quantity.
bool is_system_provider_archive(BMessage* archive, const char* className);

template <class Provider>
BArchivable* instantiate_system_provider(BMessage* archive, const char* className)
{
	if (!is_system_provider_archive(archive, className))
		return nullptr;
	return new (std::nothrow) Provider(archive);
}

#endif
