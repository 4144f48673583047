/*
 * Implements the shared base behaviour of framework objects: atomic reference counting, class
 * tests by name, and change announcements passed to one process-wide handler. Without a handler,
 * an announcement goes straight to the object's own changeDone.
 */
#include "base/fobject.h"

#include "base/fatomic.h"

#include <cstring>

namespace {

// Held without a reference, so whoever installs a handler must keep it alive until it is replaced
// or set to null.
IUpdateHandler* gUpdateHandler = nullptr;

// Marks an object under destruction, so that an addRef/release pair made by its
// destructor never passes through 1 again.
constexpr int32 kDyingCount = -1000;

FUID generatedIID ()
{
	FUID id;
	id.generate ();  // stays all-zero if generation fails
	return id;
}

} // namespace

constinit const FUID FUnknown::iid (0x00000000, 0x00000000, 0xC0000000, 0x00000046);
constinit const FUID IDependent::iid (0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E);
constinit const FUID IUpdateHandler::iid (0xF5246D56, 0x86544D60, 0xB026AFB5, 0x7B697B37);
// Filled at run time, unlike the constant IDs above, so static initialisers in other source files
// may run before it.
const FUID FObject::iid = generatedIID ();

FObject::FObject () : refCount (1) {}

FObject::~FObject () {}

tresult FObject::queryInterface (const uint8* iid, void** obj)
{
	// Derived classes pass unknown IDs down to here, so a query for FUnknown yields the same
	// pointer whichever interface it was made through.
	if (iid && (FUnknown::iid == iid || IDependent::iid == iid || FObject::iid == iid))
	{
		addRef ();
		*obj = this;
		return kResultOk;
	}
	*obj = nullptr;
	return kNoInterface;
}

uint32 FObject::addRef ()
{
	return static_cast<uint32> (atomicAdd (&refCount, 1));
}

uint32 FObject::release ()
{
	// The decision rests on the value the atomic step returns, not on a second read: of two
	// threads releasing from 2, one sees 2 and the other sees 1 and deletes.
	int32 before = atomicExchangeAdd (&refCount, -1);
	if (before == 1)
	{
		// A pair made by the destructor now goes from -1000 to -999 and back, so it cannot start a
		// second delete.
		refCount = kDyingCount;
		delete this;
		return 0;
	}
	return static_cast<uint32> (before - 1);
}

void FObject::update (FUnknown* /*changedObject*/, int32 /*message*/) {}

bool FObject::isA (FClassName classID) const
{
	return isKindOf (classID, false);
}

FClassName FObject::className () const
{
	return "FObject";
}

bool FObject::isKindOf (FClassName classID, bool /*askBaseClass*/) const
{
	// The walk up the base classes ends here, so askBaseClass makes no difference.
	return isEqualClassName (classID, "FObject");
}

void FObject::notifyChange (int32 message)
{
	if (gUpdateHandler)
		gUpdateHandler->triggerUpdates (this, message);
	else
		changeDone (message);
}

void FObject::deferChange (int32 message)
{
	if (gUpdateHandler)
		gUpdateHandler->deferUpdates (this, message);
	else
		changeDone (message);
}

void FObject::changeDone (int32 /*message*/) {}

tresult FObject::addDependent (IDependent* dependent)
{
	// Without a handler this reports success but records nothing.
	return gUpdateHandler ? gUpdateHandler->addDependent (this, dependent) : kResultOk;
}

tresult FObject::removeDependent (IDependent* dependent)
{
	return gUpdateHandler ? gUpdateHandler->removeDependent (this, dependent) : kResultOk;
}

IUpdateHandler* FObject::getUpdateHandler ()
{
	return gUpdateHandler;
}

void FObject::setUpdateHandler (IUpdateHandler* handler)
{
	gUpdateHandler = handler;
}

bool FObject::isEqualClassName (FClassName a, FClassName b)
{
	// Mostly the very same literal: no text comparison then.
	if (a == b)
		return a != nullptr;
	// Equal names can lie at different addresses, for instance in separate libraries, so the text
	// decides; strcmp must not receive null.
	return a && b && strcmp (a, b) == 0;
}
