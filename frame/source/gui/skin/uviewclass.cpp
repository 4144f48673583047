/*
 * Keeps three process-wide lists of named entries, for view creators, control creators and
 * schemes, and answers lookups by name. The three classes follow the same path: getList makes the
 * list when it is first asked for, registerClass appends a new entry through appendEntry, and find
 * walks from the head through findEntry, so the earliest registration of a name wins. Nothing here
 * locks the lists.
 */
#include "gui/skin/uviewclass.h"

#include "base/fclassregistry.h"

#include <cstring>
#include <new>

MetaClass UViewClass::metaClass ("UViewClass", nullptr, nullptr, &CmILink::metaClass);
MetaClass UControlClass::metaClass ("UControlClass", nullptr, nullptr, &CmILink::metaClass);
MetaClass USchemeClass::metaClass ("USchemeClass", nullptr, nullptr, &CmILink::metaClass);

namespace {

// Made on first use: other files may register from their own static
// initialisers, which can run before this file's. The lists live until the
// process ends, so that lookups work up to the very end.
CmILinkedList* viewClasses = nullptr;
CmILinkedList* controlClasses = nullptr;
CmILinkedList* schemeClasses = nullptr;

// Takes the pointer by reference so that the new list lands in the static above. Those statics
// start as null before any initialiser that runs code, so an early registration from another file
// finds either null or a finished list.
CmILinkedList& makeList (CmILinkedList*& list)
{
	if (!list)
		list = new CmILinkedList;
	return *list;
}

template <class Entry>
Entry* findEntry (CmILinkedList& list, const char8* name)
{
	if (!name)
		return nullptr;
	for (CmILink* link = list.getFirst (); link; link = link->getNext ())
	{
		// Not checked at run time: Entry has to be the class whose registerClass fills this list.
		auto* entry = static_cast<Entry*> (link);
		const char8* entryName = entry->getName ().text8 ();
		// A null name text counts as an empty name, because strcmp must not be given null.
		if (std::strcmp (entryName ? entryName : "", name) == 0)
			return entry;
	}
	return nullptr;
}

bool appendEntry (CmILinkedList& list, CmILink* entry)
{
	if (!entry)
		return false;
	list.ownership = 1;
	return list.append (entry);
}

} // namespace

//------------------------------------------------------------------------------

UViewClass::UViewClass (const char8* name, UViewCreator creator) : name (name), creator (creator)
{
}

// The link part copies itself as CmILink does: the next pointer unchanged.
UViewClass::UViewClass (const UViewClass& other) : CmILink (other), name (other.name), creator (other.creator)
{
}

UViewClass::~UViewClass () = default;

CmObject* UViewClass::clone ()
{
	return new (std::nothrow) UViewClass (*this);
}

CmILinkedList& UViewClass::getList ()
{
	return makeList (viewClasses);
}

bool UViewClass::registerClass (const char8* name, UViewCreator creator)
{
	// If the allocation fails, appendEntry receives null and the answer is false.
	return appendEntry (getList (), new (std::nothrow) UViewClass (name, creator));
}

bool UViewClass::isRegistered (const char8* name)
{
	return find (name) != nullptr;
}

UViewClass* UViewClass::find (const char8* name)
{
	return findEntry<UViewClass> (getList (), name);
}

//------------------------------------------------------------------------------

UControlClass::UControlClass (const char8* name, UViewCreator creator) : name (name), creator (creator)
{
}

UControlClass::UControlClass (const UControlClass& other)
: CmILink (other), name (other.name), creator (other.creator)
{
}

UControlClass::~UControlClass () = default;

CmObject* UControlClass::clone ()
{
	return new (std::nothrow) UControlClass (*this);
}

CmILinkedList& UControlClass::getList ()
{
	return makeList (controlClasses);
}

bool UControlClass::registerClass (const char8* name, UViewCreator creator)
{
	return appendEntry (getList (), new (std::nothrow) UControlClass (name, creator));
}

bool UControlClass::isRegistered (const char8* name)
{
	return find (name) != nullptr;
}

UControlClass* UControlClass::find (const char8* name)
{
	return findEntry<UControlClass> (getList (), name);
}

//------------------------------------------------------------------------------

USchemeClass::USchemeClass (const char8* name, UScheme* scheme) : name (name), scheme (scheme)
{
}

USchemeClass::USchemeClass (const USchemeClass& other) : CmILink (other), name (other.name), scheme (other.scheme)
{
}

USchemeClass::~USchemeClass () = default;

CmObject* USchemeClass::clone ()
{
	return new (std::nothrow) USchemeClass (*this);
}

CmILinkedList& USchemeClass::getList ()
{
	return makeList (schemeClasses);
}

bool USchemeClass::registerClass (const char8* name, UScheme* scheme)
{
	return appendEntry (getList (), new (std::nothrow) USchemeClass (name, scheme));
}

UScheme* USchemeClass::find (const char8* name)
{
	// The entry stays internal here; unlike the other two registries, the caller gets what the
	// entry points to.
	USchemeClass* entry = findEntry<USchemeClass> (getList (), name);
	return entry ? entry->scheme : nullptr;
}

bool USchemeClass::isRegistered (const char8* name)
{
	// Tests the scheme, not the entry, so a name whose first entry holds a null scheme reads as
	// not registered.
	return find (name) != nullptr;
}
