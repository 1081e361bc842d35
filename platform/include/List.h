// A list of untyped pointers.
#ifndef VANTORA_LIST_H
#define VANTORA_LIST_H

#include <SupportDefs.h>

// Keeps void pointers in order by index; an item's type is not recorded, so callers must cast each
// one back.
class BList {
public:
	BList(int32 blockSize = 20);
	BList(const BList& other);
	virtual ~BList();

	BList& operator=(const BList& other);

	bool AddItem(void* item);
	bool AddItem(void* item, int32 index);
	bool RemoveItem(void* item);
	// A literal 0 picks this overload, being an exact int32; removing a null item takes nullptr.
	void* RemoveItem(int32 index);
	void MakeEmpty();

	void* ItemAt(int32 index) const;
	int32 IndexOf(void* item) const;
	bool HasItem(void* item) const;
	int32 CountItems() const;
	bool IsEmpty() const;
	void** Items() const;
	int32 BlockSize() const;

private:
	bool _Reserve(int32 count);

	void** fItems;
	int32 fCount;
	int32 fCapacity;
	int32 fBlockSize;
};

#endif
