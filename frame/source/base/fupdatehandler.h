#pragma once
// UpdateHandler: the process-wide service behind change notification. It keeps
// the dependents of objects and delivers their changes at once or deferred.

#include "base/fobject.h"
#include "base/fthread.h"

// Cancels and flushes deferred changes.
class IUpdateManager: public FUnknown
{
public:
	// 1 for a null object; else 0.
	virtual tresult cancelUpdates (FUnknown* object) = 0;
	// Delivers the deferred changes of the object (null: of all objects).
	virtual tresult flushDeferredChanges (FUnknown* object) = 0;

	static const FUID iid;
};

namespace Update { struct UDependencyTable; }

// Holds no reference to anything it records, neither to the changed objects
// nor to their dependents: a dependent removes itself and an object cancels its
// deferred changes before it is destroyed. Objects are recorded by their
// canonical (FUnknown) pointer. Any thread may call; dependents and changeDone
// are called on the thread that triggers or flushes, without the handler's
// lock, except that deferUpdates tells an object without dependents at once,
// under the lock.
//
// Results are 0 (kResultOk) or 1 (kResultFalse) as stated per operation, and
// kResultFailed when memory ran out.
class UpdateHandler: public FObject, public IUpdateHandler, public IUpdateManager
{
public:
	DECLARE_FCLASS (UpdateHandler, FObject)

	// The first handler made becomes the process-wide one.
	UpdateHandler ();
	~UpdateHandler () override;

	// The handler registered as a singleton; created first when there is none,
	// create is set and shutdown has not begun. Borrowed; may be null.
	static UpdateHandler* instance (bool create = true);

	// FUnknown: the two interfaces share the one reference count.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	// IUpdateHandler
	// 1 when the object (or its FUnknown) or the dependent is null, or nothing
	// was recorded. The same pair may be added twice and is then told twice.
	tresult addDependent (FUnknown* object, IDependent* dependent) override;
	// Either may be null, not both (1): a null object removes the dependent
	// everywhere; a null dependent removes all of the object's. The object's
	// deferred changes are cancelled when it is left without dependents. A
	// delivery that is running no longer calls a removed dependent.
	tresult removeDependent (FUnknown* object, IDependent* dependent) override;
	// Tells the dependents in the order they were added, then the object's
	// changeDone (not for message 2, "being destroyed"). 1 when the object had
	// no dependent.
	tresult triggerUpdates (FUnknown* object, int32 message) override;
	// Queues the change unless the same one is queued; an object without
	// dependents is told at once (changeDone) and nothing is queued.
	tresult deferUpdates (FUnknown* object, int32 message) override;

	// IUpdateManager
	tresult cancelUpdates (FUnknown* object) override;
	// Changes of an object whose delivery is running are kept for a later flush;
	// changes deferred during the flush are delivered by it.
	tresult flushDeferredChanges (FUnknown* object) override;

private:
	FLock lock;  // guards the table
	Update::UDependencyTable* table;
};
