/*
 * Keeps a growable array of untyped pointers, of which the first fCount of fCapacity slots are in
 * use. Insertion and assignment get their room from _Reserve; removal closes the gap but keeps the
 * room, which MakeEmpty and the destructor free. The list does not own its items: copying it
 * copies the pointers, and no method here deletes what they point to.
 */
#include <List.h>

#include <cstdlib>
#include <cstring>

BList::BList(int32 blockSize) :
	fItems(nullptr),
	fCount(0),
	fCapacity(0),
	fBlockSize(blockSize > 0 ? blockSize : 1)
{
}

BList::BList(const BList& other) :
	BList(other.fBlockSize)
{
	*this = other;
}

BList::~BList()
{
	free(fItems);
}

BList& BList::operator=(const BList& other)
{
	if (this == &other)
		return *this;
	// Emptied first, so a failed _Reserve leaves an empty list instead of the old items. The block
	// size stays this list's own.
	fCount = 0;
	if (!_Reserve(other.fCount))
		return *this;
	if (other.fCount > 0)
		memcpy(fItems, other.fItems, sizeof(void*) * static_cast<size_t>(other.fCount));
	fCount = other.fCount;
	return *this;
}

// Grows in whole blocks, so that appending one item at a time stays cheap;
// a list's first few items take room for a few alone, as most lists of a
// tree's nodes hold one or two (a thread's CPU leaf).
bool BList::_Reserve(int32 count)
{
	const int32 firstRoom = 4;
	if (count <= fCapacity)
		return true;
	// Computed in 64 bits, as rounding up a count near INT32_MAX would overflow 32. With blocks of
	// 20, a first item gets room for 4, the fifth raises it to 20, and the 21st gives (21 + 19) /
	// 20 = 2 blocks, or 40.
	int64 blocks = (static_cast<int64>(count) + fBlockSize - 1) / fBlockSize;
	int64 capacity = blocks * fBlockSize;
	if (fCapacity == 0 && count <= firstRoom && firstRoom < fBlockSize)
		capacity = firstRoom;
	if (capacity > INT32_MAX)
		return false;
	void** items
		= static_cast<void**>(realloc(fItems, sizeof(void*) * static_cast<size_t>(capacity)));
	// A failed realloc leaves the old array in place, so the list is unchanged.
	if (items == nullptr)
		return false;
	fItems = items;
	fCapacity = static_cast<int32>(capacity);
	return true;
}

bool BList::AddItem(void* item)
{
	return AddItem(item, fCount);
}

bool BList::AddItem(void* item, int32 index)
{
	if (index < 0 || index > fCount || fCount == INT32_MAX || !_Reserve(fCount + 1))
		return false;
	// With 5 items and index 2, items 2 to 4 move up one slot; at index fCount nothing moves.
	memmove(
		fItems + index + 1, fItems + index, sizeof(void*) * static_cast<size_t>(fCount - index));
	fItems[index] = item;
	fCount++;
	return true;
}

// Removes the first match only; a pointer added twice is still in the list once.
bool BList::RemoveItem(void* item)
{
	int32 index = IndexOf(item);
	if (index < 0)
		return false;
	RemoveItem(index);
	return true;
}

void* BList::RemoveItem(int32 index)
{
	if (index < 0 || index >= fCount)
		return nullptr;
	void* item = fItems[index];
	memmove(fItems + index, fItems + index + 1,
		sizeof(void*) * static_cast<size_t>(fCount - index - 1));
	fCount--;
	return item;
}

void BList::MakeEmpty()
{
	free(fItems);
	fItems = nullptr;
	fCount = 0;
	fCapacity = 0;
}

void* BList::ItemAt(int32 index) const
{
	if (index < 0 || index >= fCount)
		return nullptr;
	return fItems[index];
}

int32 BList::IndexOf(void* item) const
{
	for (int32 i = 0; i < fCount; i++) {
		if (fItems[i] == item)
			return i;
	}
	return -1;
}

bool BList::HasItem(void* item) const
{
	return IndexOf(item) >= 0;
}

int32 BList::CountItems() const
{
	return fCount;
}

bool BList::IsEmpty() const
{
	return fCount == 0;
}

// Adding an item may move the array, so the pointer must not be kept across changes to the list.
void** BList::Items() const
{
	return fItems;
}

int32 BList::BlockSize() const
{
	return fBlockSize;
}
