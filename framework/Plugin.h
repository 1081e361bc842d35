// The plug-in entry point, the counter nodes of the tree, and the host's
// namespace through which a node gathers what every plug-in gives it.
#ifndef VANTORA_FRAMEWORK_PLUGIN_H
#define VANTORA_FRAMEWORK_PLUGIN_H

#include <DataProvider.h>
#include <List.h>
#include <String.h>
#include <SupportDefs.h>

class IPerformanceCounter;

// Through it a counter node gathers what every loaded plug-in contributes
// for the node's path. The host implements it.
class _EXPORT IPerformanceCounterNamespace {
public:
	virtual ~IPerformanceCounterNamespace() { }
	// Appends to `list` the children that the loaded plug-ins give `path`.
	virtual status_t EnumChildren(const char* path, BList* list) = 0;
};

class _EXPORT IPerformanceCounterPlugin {
public:
	virtual ~IPerformanceCounterPlugin();
	// Appends new counters for the children of `path` to `list`; they
	// belong to the list's owner from then on.
	virtual status_t EnumChildren(IPerformanceCounterNamespace* ns, const char* path, BList* list)
		= 0;
};

class _EXPORT IPerformanceCounter {
public:
	virtual ~IPerformanceCounter();
	virtual long CountChildren() = 0;
	virtual IPerformanceCounter* ChildAt(long index) = 0;
	virtual IDataProvider* DataProvider() = 0;
	virtual const char* Name() const = 0;
	virtual const char* Path() const = 0;
	virtual const char* InternalName() const = 0;
};

// A BList of pointers that deletes its items when it is destroyed.
template <class T>
class CPointerList : public BList {
public:
	explicit CPointerList(int32 blockSize = 20) :
		BList(blockSize)
	{
	}

	virtual ~CPointerList()
	{
		for (int32 i = 0; i < CountItems(); i++) {
			T* item = static_cast<T*>(ItemAt(i));
			if (item != nullptr)
				delete item;
		}
		MakeEmpty();
	}

	CPointerList(const CPointerList&) = delete;
	CPointerList& operator=(const CPointerList&) = delete;
};

// A node of the counter tree: a folder when it has no provider, else a
// leaf. Children are gathered once, on the first request.
class _EXPORT CPerformanceCounter : public IPerformanceCounter {
public:
	CPerformanceCounter(IPerformanceCounterNamespace* ns, const char* parentPath, const char* name,
		IDataProvider* provider);
	virtual ~CPerformanceCounter();

	CPerformanceCounter(const CPerformanceCounter&) = delete;
	CPerformanceCounter& operator=(const CPerformanceCounter&) = delete;

	virtual long CountChildren();
	virtual IPerformanceCounter* ChildAt(long index);
	virtual IDataProvider* DataProvider();
	virtual const char* Name() const;
	virtual const char* Path() const;
	virtual const char* InternalName() const;

	virtual void InitChildren();

protected:
	bool fChildrenPending;
	BString fPath;
	BString fInternalName;
	IDataProvider* fDataProvider;
	IPerformanceCounterNamespace* fNamespace;
	CPointerList<IPerformanceCounter> fChildren;
};

// Appends a node that the list's owner takes over; a node the list cannot
// take is deleted, so that nothing is left owned by nobody.
_EXPORT void append_counter(BList* list, IPerformanceCounter* counter);
// Builds a leaf for `provider` and appends it. The node owns the provider only
// once it is built, so an allocation that fails on the way deletes the
// provider rather than leaving it owned by nobody.
_EXPORT void append_leaf(BList* list, IPerformanceCounterNamespace* ns, const char* parentPath,
	const char* name, IDataProvider* provider);

// Each add-on's one entry point: the host calls it once, on loading, and
// owns the plug-in it gives.
extern "C" _EXPORT status_t CreateCounterPlugin(IPerformanceCounterPlugin** plugin);

#endif
