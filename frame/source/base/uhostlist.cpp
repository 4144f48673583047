/*
 * Implements a list of counted FUnknown objects, a holder for one dynamic library and an object
 * comparer, and ties them and the update handler to interface IDs. Four static MetaClass objects
 * pair an ID with a function: two functions make a new list or library, the others answer
 * theComparer and the handler from UpdateHandler::instance (). The list and the library holder
 * hand out an interface that is a member of the object itself, so references are counted on the
 * object.
 */
#include "base/uhostlist.h"

#include "base/fclassregistry.h"
#include "base/fdynlibrary.h"
#include "base/fupdatehandler.h"

#include <algorithm>
#include <new>

// d8 62 85 8e f5 67 76 45 81 75 61 c2 b1 34 e3 4a in memory order.
constinit const FUID IHostList::iid (0x8E8562D8, 0x67F54576, 0x817561C2, 0xB134E34A);
// 04 eb 07 04 13 37 28 4e 9a 82 34 ab 48 77 b1 09
constinit const FUID IObjectComparer::iid (0x0407EB04, 0x37134E28, 0x9A8234AB, 0x4877B109);
// e6 3d a1 77 2a 5d 53 46 9c 0e 58 c1 e1 10 2a 6a
constinit const FUID IHostLibrary::iid (0x77A13DE6, 0x5D2A4653, 0x9C0E58C1, 0xE1102A6A);

MetaClass UHostList::metaClass ("UHostList", &createFObject<UHostList>, nullptr, &CmObject::metaClass);

namespace hostservices {

// The comparer lives for the process; counting does nothing.
class ObjectComparer: public IObjectComparer
{
public:
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (iid && (FUnknown::iid == iid || IObjectComparer::iid == iid))
		{
			*obj = this;
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	// Constant answers, so callers can pair addRef () and release () as on a counted object
	// without ending the static one.
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }

	tresult isSame (FUnknown* a, FUnknown* b) override
	{
		CmObject* objectA = castToCmObject (a);
		CmObject* objectB = castToCmObject (b);
		if (objectA && objectB)
			return objectA == objectB ? kResultOk : kResultFalse;
		// Interface pointers of one object can differ in address, so each side is first asked for
		// its FUnknown. Each non-null answer carries a reference that is given back below.
		FUnknown* unknownA = canonical (a);
		FUnknown* unknownB = canonical (b);
		bool same = unknownA == unknownB;
		if (unknownA)
			unknownA->release ();
		if (unknownB)
			unknownB->release ();
		return same ? kResultOk : kResultFalse;
	}

	tresult compare (FUnknown* a, FUnknown* b, int32* out) override
	{
		CmObject* objectA = castToCmObject (a);
		CmObject* objectB = castToCmObject (b);
		if (!out || !objectA || !objectB)
			return kInvalidArgument;
		*out = objectA->compare (objectB);
		return kResultOk;
	}

private:
	// The object's FUnknown with a reference, or null.
	static FUnknown* canonical (FUnknown* unknown)
	{
		void* answer = nullptr;
		if (!unknown || unknown->queryInterface (FUnknown::iid, &answer) != kResultOk)
			return nullptr;
		return static_cast<FUnknown*> (answer);
	}
};

ObjectComparer theComparer;

FUnknown* createHostListInterface ()
{
	auto* list = new (std::nothrow) UHostList;
	return list ? list->getInterface () : nullptr;
}

FUnknown* createHostLibraryInterface ()
{
	auto* library = new (std::nothrow) UHostLibrary;
	return library ? library->getInterface () : nullptr;
}

FUnknown* answerUpdateHandler ()
{
	UpdateHandler* handler = UpdateHandler::instance ();
	if (!handler)
		return nullptr;
	// The caller gets a reference of its own to the shared handler.
	handler->addRef ();
	return static_cast<IUpdateHandler*> (handler);
}

FUnknown* answerComparer ()
{
	return &theComparer;
}

// Known by the interfaces' IDs: creation hands out the interface.
MetaClass hostListByClassID (nullptr, &createHostListInterface, IHostList::iid);
// The IDs are constinit and thus set before any dynamic initialisation, whatever order the statics
// of different files start in.
MetaClass hostLibraryByClassID (nullptr, &createHostLibraryInterface, IHostLibrary::iid);
MetaClass updateHandlerByClassID (nullptr, &answerUpdateHandler, IUpdateHandler::iid);
MetaClass comparerByClassID (nullptr, &answerComparer, IObjectComparer::iid);

} // namespace hostservices

UHostList::UHostList ()
: hostInterface (*this)
{
}

UHostList::~UHostList ()
{
	for (FUnknown* item : items)
		item->release ();
}

tresult UHostList::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IHostList::iid == iid)
	{
		// Counted on the list, because hostInterface is a member and lives only as long as the
		// list does.
		addRef ();
		*obj = &hostInterface;
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

// Orders by the first pair of items that differs. Lists of 3 and 5 items whose first 3 pairs
// compare as 0 give 0, so 0 does not mean equal length. Null or another kind of object gives 1.
int32 UHostList::compare (CmObject* other)
{
	auto* otherList = other && other->isKindOf (UHostList::classID ()) ? static_cast<UHostList*> (other) : nullptr;
	if (!otherList)
		return 1;
	// Never past either list: the shorter one decides how far to look.
	int32 count = std::min (getCount (), otherList->getCount ());
	for (int32 index = 0; index < count; index++)
	{
		FUnknown* mine = getAt (index);
		FUnknown* theirs = otherList->getAt (index);
		if (!mine)
			return -1;
		if (!theirs)
			return 1;
		CmObject* myObject = castToCmObject (mine);
		CmObject* theirObject = castToCmObject (theirs);
		if (!myObject)
			return -1;
		if (!theirObject)
			return 1;
		if (int32 result = myObject->compare (theirObject))
			return result;
	}
	return 0;
}

// A shallow copy: both lists hold the same items, each with its own reference taken by add ().
CmObject* UHostList::clone ()
{
	auto* copy = new (std::nothrow) UHostList;
	if (!copy)
		return nullptr;
	for (FUnknown* item : items)
		copy->add (item);
	return copy;
}

// No reference is added; a caller that keeps the item beyond its stay in the list must take one.
FUnknown* UHostList::getAt (int32 index) const
{
	return index >= 0 && index < getCount () ? items[static_cast<size_t> (index)] : nullptr;
}

// The same item may be added repeatedly; each entry holds one reference.
void UHostList::add (FUnknown* item)
{
	if (!item)
		return;
	item->addRef ();
	items.push_back (item);
}

void UHostList::remove (FUnknown* item)
{
	auto found = std::find (items.begin (), items.end (), item);
	if (!item || found == items.end ())
		return;
	// Taken out before the release, which may destroy the item, so the list never holds a dead
	// pointer. Only the first matching entry goes.
	items.erase (found);
	item->release ();
}

//------------------------------------------------------------------------------
UHostLibrary::UHostLibrary ()
: libraryInterface (*this)
{
}

UHostLibrary::~UHostLibrary ()
{
	if (library)
		library->release ();
}

tresult UHostLibrary::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IHostLibrary::iid == iid)
	{
		addRef ();
		*obj = &libraryInterface;
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

tresult UHostLibrary::load (IHostPathSource* source)
{
	// One library per object: once a load has succeeded, later calls fail and leave it in place.
	if (library)
		return kResultFailed;
	if (!source)
		return kResultFalse;
	char16 path[1024] = {};
	source->getPath (path);
	// Forces an end, so the length scan below stays inside the array.
	path[1023] = 0;
	// ".dll" only when the path does not end in it already.
	size_t length = 0;
	while (path[length])
		length++;
	static const char16 extension[] = {'.', 'd', 'l', 'l'};
	// The length test also keeps length - 4 from wrapping below zero. For "Synth.DLL" the length
	// is 9, and characters 5 to 8 match after lowering their case.
	bool hasExtension = length >= 4;
	for (size_t i = 0; hasExtension && i < 4; i++)
	{
		char16 c = path[length - 4 + i];
		if (c >= 'A' && c <= 'Z')
			c = static_cast<char16> (c - 'A' + 'a');
		hasExtension = c == extension[i];
	}
	library = new (std::nothrow) FDynLibrary (path, !hasExtension);
	if (library && library->isLoaded ())
		return kResultOk;
	if (library)
		library->release ();
	// Back to null, so that load () can be tried again and the getters answer null.
	library = nullptr;
	return kResultFalse;
}

void* UHostLibrary::getHandle () const
{
	return library ? library->getModuleHandle () : nullptr;
}

void* UHostLibrary::getProcAddress (const char8* name) const
{
	return library ? library->getProcAddress (name) : nullptr;
}
