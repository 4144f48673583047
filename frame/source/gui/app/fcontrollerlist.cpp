/*
 * Combines several controllers into one and forwards controller calls to another. The list wraps
 * each added object in an entry holding its own reference, and asks an object for its controller
 * interface anew on each message or condition, so objects that are no controllers may be listed
 * too. Lookups by name compare entry names, after a dotted path, if enabled, has been tried
 * through getObject. The delegate keeps one counted target and answers with fixed defaults while
 * it has none.
 */
#include "gui/app/fcontrollerlist.h"

#include "base/fclassregistry.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

FUnknown* createControllerList ()
{
	// The class reaches FUnknown through several bases; going by FObject picks one of them.
	return static_cast<FObject*> (new (std::nothrow) FControllerList);
}

// The controller interface of an object, with a reference; null when none.
IController* controllerOf (FUnknown* object)
{
	if (!object)
		return nullptr;
	void* found = nullptr;
	// The reference that queryInterface adds passes to the caller, so each caller here adopts the
	// result instead of adding another.
	if (object->queryInterface (IController::iid, &found) != kResultOk)
		return nullptr;
	return static_cast<IController*> (found);
}

} // namespace

MetaClass FControllerEntry::metaClass ("FControllerEntry", nullptr, nullptr, &CmObject::metaClass);
MetaClass FControllerList::metaClass ("FControllerList", &createControllerList, nullptr, &FController::metaClass);

//------------------------------------------------------------------------
// FControllerEntry
//------------------------------------------------------------------------

FControllerEntry::FControllerEntry (const char8* name, FUnknown* object) : name (name), object (object)
{
	if (object)
		object->addRef ();
}

FControllerEntry::~FControllerEntry ()
{
	if (object)
		object->release ();
}

CmObject* FControllerEntry::clone ()
{
	// The constructor takes the clone's reference; both entries then share one object, which is
	// not copied.
	return new (std::nothrow) FControllerEntry (name.text8 (), object);
}

//------------------------------------------------------------------------
// FControllerList
//------------------------------------------------------------------------

FControllerList::FControllerList () : pathLookup (false), busy (false)
{
	// The list owns its entries, so removeEntry and the destructor don't release them; addEntry
	// does so only when the append fails.
	entries.ownership = 1;
}

FControllerList::~FControllerList ()
{
	entries.removeAll ();
}

FControllerEntry* FControllerList::entryAt (int32 index) const
{
	return static_cast<FControllerEntry*> (entries.at (index));
}

int32 FControllerList::notify (FMessage* message)
{
	// A message that comes back while the entries are asked is not passed on again.
	if (busy)
		return 0;
	// A handler may drop the last outside reference to this list, yet busy and entries are still
	// used after it returns.
	TRefHolder<FObject> keep (this);
	busy = true;
	int32 result = 0;
	for (int32 i = 0; i < entries.getCount (); i++)
	{
		TRefHolder<IController> controller;
		controller.adopt (controllerOf (entryAt (i)->getEntryObject ()));
		if (!controller)
			continue;
		int32 answer = controller->notify (message);
		if (answer == 1)
		{
			// Each way out of the walk must clear busy, or later messages would all be answered 0.
			busy = false;
			return 1;
		}
		// Answers 0, 2, 0 give 2, while 2 followed by 1 gives 1.
		if (answer == 2)
			result = 2;
	}
	busy = false;
	return result;
}

bool FControllerList::testCondition (const char8* name)
{
	for (int32 i = 0; i < entries.getCount (); i++)
	{
		TRefHolder<IController> controller;
		controller.adopt (controllerOf (entryAt (i)->getEntryObject ()));
		if (controller && controller->testCondition (name))
			return true;
	}
	return false;
}

UValue* FControllerList::getValue (const char8* /*name*/)
{
	// The entries' controllers are not asked, even if they have a value of that name.
	return nullptr;
}

FUnknown* FControllerList::findObject (const char8* name)
{
	if (!name || !*name)
		return nullptr;
	// A path that leads nowhere falls through to the entries, so an entry literally named "a.b"
	// can still be found.
	if (pathLookup && std::strchr (name, '.'))
		if (FUnknown* found = findByPath (name))
			return found;
	for (int32 i = 0; i < entries.getCount (); i++)
	{
		FControllerEntry* entry = entryAt (i);
		if (std::strcmp (entry->getName (), name) == 0)
			return entry->getEntryObject ();
	}
	return nullptr;
}

// "a.b": the object "b" of the object "a" of this controller. Null as soon as
// a step finds nothing.
FUnknown* FControllerList::findByPath (const char8* name)
{
	std::vector<FString> parts;
	for (const char8* start = name;;)
	{
		const char8* end = std::strchr (start, '.');
		size_t length = end ? static_cast<size_t> (end - start) : std::strlen (start);
		FString part (start, static_cast<int32> (length));
		part.trim ();
		// Empty parts are dropped: "a..b" walks like "a.b", and "." alone leaves no parts and
		// finds nothing.
		if (!part.isEmpty ())
			parts.push_back (part);
		if (!end)
			break;
		start = end + 1;
	}
	if (parts.empty ())
		return nullptr;

	TRefHolder<IController> current (asController ());
	FUnknown* answer = nullptr;
	for (size_t i = 0; i < parts.size (); i++)
	{
		if (!current)
			return nullptr;
		// The first part is asked of this list's own getObject, inherited from FController, which
		// looks among the named objects and not the entries.
		CmObject* object = current->getObject (parts[i].text8 ());
		if (!object)
			return nullptr;
		answer = object;
		// Only objects before the last part must be controllers; one that isn't leaves current
		// null and ends the walk next round. The new reference is taken before the old controller
		// is let go.
		if (i + 1 < parts.size ())
			current.adopt (controllerOf (object));
	}
	return answer;
}

FUnknown* FControllerList::addEntry (const char8* name, FUnknown* object)
{
	FControllerEntry* entry = new (std::nothrow) FControllerEntry (name, object);
	if (entry && !entries.append (entry))
		entry->release ();
	// The answer is object whether or not an entry was appended.
	return object;
}

void FControllerList::removeEntry (FUnknown* object)
{
	// Compares pointers, so an object added twice stays listed once, and null removes the first
	// entry without an object.
	for (int32 i = 0; i < entries.getCount (); i++)
		if (entryAt (i)->getEntryObject () == object)
		{
			entries.removeAt (i);
			return;
		}
}

FUnknown* FControllerList::getEntryObjectAt (int32 index)
{
	FControllerEntry* entry = entryAt (index);
	return entry ? entry->getEntryObject () : nullptr;
}

const char8* FControllerList::getEntryNameAt (int32 index)
{
	FControllerEntry* entry = entryAt (index);
	return entry ? entry->getName () : nullptr;
}

//------------------------------------------------------------------------
// FControllerDelegate
//------------------------------------------------------------------------

FControllerDelegate::FControllerDelegate (IController* target) : target (target)
{
	if (target)
		target->addRef ();
}

FControllerDelegate::~FControllerDelegate ()
{
	if (target)
		target->release ();
}

void FControllerDelegate::setTarget (IController* newTarget)
{
	// Adding before releasing keeps a target alive when it is set again and this holds its only
	// reference.
	if (newTarget)
		newTarget->addRef ();
	if (target)
		target->release ();
	target = newTarget;
}

tresult FControllerDelegate::queryInterface (const uint8* iid, void** obj)
{
	if (iid && (FUnknown::iid == iid || IController::iid == iid))
	{
		addRef ();
		*obj = static_cast<IController*> (this);
		return kResultOk;
	}
	if (target)
		return target->queryInterface (iid, obj);
	*obj = nullptr;
	return kNoInterface;
}

int32 FControllerDelegate::notify (FMessage* message)
{
	return target ? target->notify (message) : 0;
}

UValue* FControllerDelegate::getValue (const char8* name)
{
	return target ? target->getValue (name) : nullptr;
}

bool FControllerDelegate::testCondition (const char8* name)
{
	return target ? target->testCondition (name) : false;
}

CmObject* FControllerDelegate::getObject (const char8* name)
{
	return target ? target->getObject (name) : nullptr;
}

bool FControllerDelegate::setObject (FUnknown* /*object*/, const char8* /*name*/)
{
	// Refused even with a target, so the target's named objects can't be changed through the
	// delegate.
	return false;
}

UView* FControllerDelegate::createView (UIViewElement* element, UIDescription* description)
{
	return target ? target->createView (element, description) : nullptr;
}

UView* FControllerDelegate::verifyView (UView* view, UIViewElement* element)
{
	// The view itself is the neutral answer, since null from processView, which calls this by
	// default, means no view is added.
	return target ? target->verifyView (view, element) : view;
}

void FControllerDelegate::templateViewCreated (UView* view, UIViewElement* element)
{
	if (target)
		target->templateViewCreated (view, element);
}
