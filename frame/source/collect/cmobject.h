#pragma once
// CmObject: the base class of the framework's ordinary objects. It gives every
// object equality, ordering, hashing, a binary form, an attribute form, message
// handling, a class record and cloning. The defaults are minimal (identity,
// address order, empty forms); classes compared by value, stored or copied
// override what they need. Identity object, reference counted as FObject.

#include "base/fobject.h"

class CmObjectArchive;
class FAttributes;
class FMessage;
class MetaClass;

// Answers isKindOf for runs of objects of one class with one question: a class
// keeps its bases, and its name literal tells it apart.
class KindOfMemo
{
public:
	bool isKindOf (const FObject* object, FClassName wanted)
	{
		FClassName name = object->className ();
		if (!name || name != lastClass)
		{
			lastAnswer = object->isKindOf (wanted, true);
			lastClass = name;
		}
		return lastAnswer;
	}

private:
	FClassName lastClass = nullptr;
	bool lastAnswer = false;
};

class CmObject: public FObject
{
public:
	DECLARE_FCLASS (CmObject, FObject)

	CmObject ();
	~CmObject () override;

	// Hands the change on to objectChanged when the changed object is a CmObject.
	void update (FUnknown* changedObject, int32 message) override;

	// Equality used by the collections; by default only the object itself.
	virtual bool isEqual (CmObject* other);
	// Negative, 0 or positive as this sorts before, with or after other; by
	// default -1, 0 or 1 by address, stable for the objects' lives only.
	virtual int32 compare (CmObject* other);
	// A bucket below size (size >= 1); equal objects give the same bucket.
	virtual uint32 hash (uint32 size);
	// A change of an object this one depends on, delivered through update.
	virtual void objectChanged (CmObject* changedObject, int32 message);
	// The object's own values inside an archive record; false when they cannot
	// be read or written. The defaults have none and succeed.
	virtual bool readFromStream (CmObjectArchive& archive);
	virtual bool writeToStream (CmObjectArchive& archive);
	// The attribute form; the defaults answer false: the class has none.
	virtual bool storeAttributes (FAttributes* attributes);
	virtual bool restoreAttributes (FAttributes* attributes);
	// Nonzero when the message was handled, 0 to let the caller pass it on.
	virtual int32 handleMessage (FMessage* message);
	// The static record of the object's own class.
	virtual MetaClass* getMetaClass ();
	// A new object (count 1, owned by the caller) with a copy of this one's
	// values. The default cannot copy derived state: it makes a plain CmObject.
	virtual CmObject* clone ();

	static MetaClass metaClass;
};

// Turns any interface pointer into the CmObject behind it; null for null and for
// anything that is not a CmObject. Adds no reference: the caller's keeps it alive.
CmObject* castToCmObject (FUnknown* unknown);

// Class names and the class record of a class derived from CmObject. The source
// file defines ClassName::metaClass (see base/fclassregistry.h).
#define DECLARE_CMCLASS(ClassName, BaseClass)                                    \
	DECLARE_FCLASS (ClassName, BaseClass)                                        \
	static MetaClass metaClass;                                                  \
	MetaClass* getMetaClass () override { return &metaClass; }
