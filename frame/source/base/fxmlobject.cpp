/*
 * Wraps stored objects so that each is created when first asked for, and lets repeated mentions
 * share it. An instance holds a class name and a stored tree; getObject trades the tree for a live
 * object. A reference forwards its questions to its target, which it either holds by a counted
 * reference or merely points at. The unheld links are chained through the target's unheldBy list,
 * so whichever side goes first undoes the link.
 */
#include "base/fxmlobject.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"

#include <atomic>
#include <new>

//------------------------------------------------------------------------
// FXmlObject
//------------------------------------------------------------------------

FXmlObject::FXmlObject (uint64 id) : id (id) {}

// The list of unheld links stays with the original, since those references point at it and not at
// the copy.
FXmlObject::FXmlObject (const FXmlObject& other) : CmObject (), id (other.id) {}

FXmlObject::~FXmlObject ()
{
	// An object inside a ring may outlive the head it links back to.
	for (FXmlReference* link = unheldBy; link;)
	{
		FXmlReference* next = link->nextUnheld;
		link->target = nullptr;
		link->held = true;
		link->nextUnheld = nullptr;
		link = next;
	}
}

bool FXmlObject::isEqual (CmObject* other)
{
	if (!other || !other->isKindOf (classID (), true))
		return false;
	return id == static_cast<FXmlObject*> (other)->id;
}

int32 FXmlObject::compare (CmObject* other)
{
	if (!other || !other->isKindOf (classID (), true))
		return CmObject::compare (other);
	// Wrapping subtraction of the low halves, read as signed.
	uint32 difference = static_cast<uint32> (id) - static_cast<uint32> (static_cast<FXmlObject*> (other)->id);
	return static_cast<int32> (difference);
}

uint32 FXmlObject::hash (uint32 size)
{
	// ID 0x123 with size 16 gives 0x12 % 16 = 2; size 0 answers 0 instead of dividing by zero.
	return size ? static_cast<uint32> ((id >> 4) % size) : 0;
}

//------------------------------------------------------------------------
// FXmlInstance
//------------------------------------------------------------------------

FXmlInstance::FXmlInstance (uint64 id, const char8* className, FAttributes* attributes)
: FXmlObject (id), object (nullptr), attributes (attributes), storedClassName (className ? className : "")
{}

FXmlInstance::FXmlInstance (const FXmlInstance& other)
: FXmlObject (other), object (other.object), attributes (other.attributes), storedClassName (other.storedClassName.text8 ())
{
	if (object)
		object->addRef ();
	if (attributes)
		attributes->addRef ();
}

FXmlInstance::~FXmlInstance ()
{
	if (attributes)
		attributes->release ();
	if (object)
		object->release ();
}

CmObject* FXmlInstance::clone ()
{
	return new (std::nothrow) FXmlInstance (*this);
}

CmObject* FXmlInstance::getObject ()
{
	// Without a class name the state is kept, so getAttributes still answers it.
	if (object || !attributes || storedClassName.isEmpty ())
		return object;

	ClassFactory* factory = ClassFactory::instance ();
	if (FUnknown* created = factory ? factory->createInstance (storedClassName.text8 ()) : nullptr)
	{
		object = castToCmObject (created);
		if (!object)
			created->release ();
	}
	// The object is already stored in the member, so a reference back to this instance met while
	// restoring gets the same object, not a second one.
	if (object && !object->restoreAttributes (attributes))
	{
		object->release ();
		object = nullptr;
	}
	// Resolved either way: a failed creation is not tried again.
	FAttributes* state = attributes;
	attributes = nullptr;
	state->release ();
	return object;
}

FAttributes* FXmlInstance::getAttributes ()
{
	return attributes;
}

bool FXmlInstance::isClass (const char8* name)
{
	return name && storedClassName.compare (ConstString (name), kCaseSensitive) == 0;
}

//------------------------------------------------------------------------
// FXmlReference
//------------------------------------------------------------------------

FXmlReference::FXmlReference (uint64 id) : FXmlObject (id), target (nullptr) {}

FXmlReference::FXmlReference (FXmlObject* target) : FXmlObject (target ? target->getId () : 0), target (target)
{
	if (target)
		target->addRef ();
}

// The copy takes a counted reference even when the original is an unheld link, because held starts
// as true.
FXmlReference::FXmlReference (const FXmlReference& other) : FXmlObject (other), target (other.target)
{
	if (target)
		target->addRef ();
}

FXmlReference::~FXmlReference ()
{
	if (target && held)
		target->release ();
	else
		leaveTarget ();
}

CmObject* FXmlReference::clone ()
{
	return new (std::nothrow) FXmlReference (*this);
}

CmObject* FXmlReference::getObject ()
{
	return target ? target->getObject () : nullptr;
}

FAttributes* FXmlReference::getAttributes ()
{
	return target ? target->getAttributes () : nullptr;
}

bool FXmlReference::isClass (const char8* className)
{
	return target ? target->isClass (className) : false;
}

void FXmlReference::setTarget (FXmlObject* newTarget)
{
	// Added before the old target is released, so linking the same target again cannot end it in
	// between.
	if (newTarget)
		newTarget->addRef ();
	if (target && held)
		target->release ();
	else
		leaveTarget ();
	target = newTarget;
	held = true;
}

void FXmlReference::setTargetUnheld (FXmlObject* newTarget)
{
	FXmlObject* old = target;
	const bool oldHeld = held;
	// Runs while target and held still describe the old link; a held one is on no list and is left
	// alone.
	leaveTarget ();
	target = newTarget;
	held = false;
	if (target)
	{
		nextUnheld = target->unheldBy;
		target->unheldBy = this;
	}
	// Let go last: when that ends the new target, it unlinks this reference.
	if (old && oldHeld)
		old->release ();
}

void FXmlReference::leaveTarget ()
{
	if (!target || held)
		return;
	// Walks the pointers that lead to the links, so head and middle come out the same way: in A,
	// B, C, removing B writes C into A's nextUnheld.
	for (FXmlReference** at = &target->unheldBy; *at; at = &(*at)->nextUnheld)
		if (*at == this)
		{
			*at = nextUnheld;
			break;
		}
	nextUnheld = nullptr;
}

//------------------------------------------------------------------------
// Object numbers
//------------------------------------------------------------------------

uint32 newObjectId ()
{
	static std::atomic<uint32> last {0};
	uint32 id = last.fetch_add (1, std::memory_order_relaxed) + 1;
	// After 4294967295 the sum wraps to 0, and the second draw gives 1.
	if (id == 0)  // wrapped around
		id = last.fetch_add (1, std::memory_order_relaxed) + 1;
	return id;
}
