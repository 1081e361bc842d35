/*
 * Builds the counter tree lazily: a node has its path from the start, and the first CountChildren
 * or ChildAt has the namespace fill its child list. A node owns its provider and children, so
 * deleting it deletes the subtree gathered below. The append helpers hand new nodes to a list.
 */
#include "framework/Plugin.h"

#include <memory>

// Out of line, so that the interfaces' type information lives here alone.
IPerformanceCounterPlugin::~IPerformanceCounterPlugin() = default;

IPerformanceCounter::~IPerformanceCounter() = default;

CPerformanceCounter::CPerformanceCounter(IPerformanceCounterNamespace* ns, const char* parentPath,
	const char* name, IDataProvider* provider) :
	fChildrenPending(false),
	fDataProvider(nullptr),
	fNamespace(ns),
	fChildren(20)
{
	fPath = parentPath;
	// Parent "/" with name "Example" gives "/Example"; parent "/Example" with "Users" needs the
	// added slash to give "/Example/Users".
	if (fPath.Length() == 0 || fPath.ByteAt(fPath.Length() - 1) != '/')
		fPath << "/";
	fPath << name;
	fInternalName = name;
	fChildrenPending = true;
	fDataProvider = provider;
}

CPerformanceCounter::~CPerformanceCounter()
{
	delete fDataProvider;
}

long CPerformanceCounter::CountChildren()
{
	InitChildren();
	return fChildren.CountItems();
}

IPerformanceCounter* CPerformanceCounter::ChildAt(long index)
{
	InitChildren();
	// Checked before narrowing to int32, where 4294967296 would become 0 and return the first
	// child.
	if (index < 0 || index > INT32_MAX)
		return nullptr;
	return static_cast<IPerformanceCounter*>(fChildren.ItemAt(static_cast<int32>(index)));
}

IDataProvider* CPerformanceCounter::DataProvider()
{
	return fDataProvider;
}

const char* CPerformanceCounter::Name() const
{
	return InternalName();
}

const char* CPerformanceCounter::Path() const
{
	return fPath.String();
}

const char* CPerformanceCounter::InternalName() const
{
	return fInternalName.String();
}

void CPerformanceCounter::InitChildren()
{
	// Without this, a second request would append the same children again.
	if (!fChildrenPending)
		return;
	fNamespace->EnumChildren(fPath.String(), &fChildren);
	fChildrenPending = false;
}

void append_counter(BList* list, IPerformanceCounter* counter)
{
	if (counter == nullptr)
		return;
	if (list == nullptr || !list->AddItem(counter))
		delete counter;
}

void append_leaf(BList* list, IPerformanceCounterNamespace* ns, const char* parentPath,
	const char* name, IDataProvider* provider)
{
	std::unique_ptr<IDataProvider> owned(provider);
	auto* leaf = new CPerformanceCounter(ns, parentPath, name, owned.get());
	// The leaf owns the provider from here on.
	(void)owned.release();
	// The provider must be released by now: a leaf the list refuses is deleted here, and its
	// provider with it.
	append_counter(list, leaf);
}
