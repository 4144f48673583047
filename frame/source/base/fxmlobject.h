#pragma once
// The object wrappers of stored attribute trees: FXmlInstance keeps a stored
// object's class name and state until the object is first asked for, and
// FXmlReference stands for the same object where a tree mentions it again.
// Also the numbers that stored forms give to objects.

#include "base/fstring.h"
#include "collect/cmobject.h"

class FAttributes;
class FXmlReference;

// A stored object known by its ID. Equal by the whole 64-bit ID, ordered by
// the difference of the low 32 bits, hashed by the ID. Reference counted; one
// thread at a time.
class FXmlObject: public CmObject
{
public:
	DECLARE_FCLASS (FXmlObject, CmObject)

	explicit FXmlObject (uint64 id);
	FXmlObject (const FXmlObject& other);
	~FXmlObject () override;

	// Same 64-bit ID; false for an object that is no FXmlObject.
	bool isEqual (CmObject* other) override;
	// The low 32 bits of this ID minus those of the other's, as a signed 32-bit
	// number: IDs that differ only above bit 31 compare as 0. An object that is
	// no FXmlObject is ordered by address.
	int32 compare (CmObject* other) override;
	// (ID >> 4) modulo size.
	uint32 hash (uint32 size) override;

	// The wrapped object, created from the stored state on the first call; null
	// when it cannot be made. No reference is added for the caller.
	virtual CmObject* getObject () = 0;
	// The stored state while the object has not been created; null afterwards.
	// No reference is added.
	virtual FAttributes* getAttributes () = 0;
	// Whether the class name recorded for the wrapped object is the text
	// (case-sensitive).
	virtual bool isClass (const char8* className) = 0;

	uint64 getId () const { return id; }

protected:
	uint64 id;

private:
	friend class FXmlReference;
	// The references linked to this object without holding it; unlinked when
	// it goes, so that none of them is left pointing at nothing.
	FXmlReference* unheldBy = nullptr;
};

// The stored form of one object: its class name, its ID and its state as a
// nested tree. Unresolved (state held, no object) until getObject runs once;
// resolved afterwards (no state; the object, or null when it could not be made),
// so creation is tried only once.
class FXmlInstance: public FXmlObject
{
public:
	DECLARE_FCLASS (FXmlInstance, FXmlObject)

	// Takes over the caller's reference to attributes (null allowed) and copies
	// the class name (null gives the empty name).
	FXmlInstance (uint64 id, const char8* className, FAttributes* attributes);
	// The same ID, object and state, each with a reference of its own.
	FXmlInstance (const FXmlInstance& other);
	~FXmlInstance () override;

	CmObject* clone () override;

	// Creates the object by its class name through the class factory and hands
	// it the stored state (restoreAttributes); an object that refuses the state
	// is released. The state is let go of whatever happens.
	CmObject* getObject () override;
	FAttributes* getAttributes () override;
	bool isClass (const char8* className) override;

	const char8* getClassName () const { return storedClassName.text8 (); }

private:
	CmObject* object;
	FAttributes* attributes;
	FString storedClassName;
};

// A second mention of a stored object: the ID, linked once to the instance of
// that ID, after which it answers as that instance does.
class FXmlReference: public FXmlObject
{
public:
	DECLARE_FCLASS (FXmlReference, FXmlObject)

	// Unlinked.
	explicit FXmlReference (uint64 id);
	// Linked to target (null allowed), with a reference of its own; the ID is
	// the target's, 0 for null.
	explicit FXmlReference (FXmlObject* target);
	FXmlReference (const FXmlReference& other);
	~FXmlReference () override;

	CmObject* clone () override;

	// Forwarded to the target; null, null and false while unlinked.
	CmObject* getObject () override;
	FAttributes* getAttributes () override;
	bool isClass (const char8* className) override;

	// Links the reference, adding a reference to target. Readers link each
	// reference once; linking again lets go of the old target.
	void setTarget (FXmlObject* target);
	// Links without a reference to target: for a reference held inside the
	// target's own state, where one would keep the target alive for ever.
	// When the target goes first, the reference is unlinked.
	void setTargetUnheld (FXmlObject* target);
	FXmlObject* getTarget () const { return target; }

private:
	friend class FXmlObject;
	// Takes an unheld link off its target's list; the target stays.
	void leaveTarget ();

	FXmlObject* target;
	bool held = true;  // whether target carries a reference of this one
	FXmlReference* nextUnheld = nullptr;  // the next unheld link of the same target
};

// The number under which a stored form or a detached tree records an object.
// Within one walk or document the same object keeps the number it got first;
// numbers come from one process-wide sequence and are never 0, so objects
// detached or written at different times never share a number within a
// document (the sequence starts again at 1 after 2^32 - 1 numbers). Thread-safe.
uint32 newObjectId ();
