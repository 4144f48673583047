#pragma once
// FComponentDescription: one component class of the component registry, by
// category, name and class ID, with the function that makes its objects.

#include "base/fstring.h"
#include "base/fuid.h"
#include "collect/cmobject.h"

// A reference-counted record; the registry owns the registered ones.
class FComponentDescription: public CmObject
{
public:
	DECLARE_FCLASS (FComponentDescription, CmObject)

	// Makes a new object (one reference, for the caller) or answers null.
	using CreateFunction = FUnknown* (*) (void* argument, FComponentDescription* description);

	// Null texts are empty; a null class ID leaves the ID empty.
	FComponentDescription (const char8* category, const char8* name, CreateFunction create, int32 cardinality,
	                       const uint8* classID);
	FComponentDescription (const FComponentDescription& other);
	~FComponentDescription () override;

	// By category, then by name, both case-sensitively: -1, 0 or 1. Another
	// object that is no description sorts after this one.
	int32 compare (CmObject* other) override;
	CmObject* clone () override;

	const char8* getCategory () const { return category.text8 (); }
	const char8* getName () const { return name.text8 (); }
	const FUID& getClassID () const { return classUID; }
	int32 getCardinality () const { return cardinality; }

	// A new object through the create function, or null; a made object turns
	// the description available.
	virtual FUnknown* createObject (void* argument);
	// createObject without an argument; wrapped is for the descriptions that
	// can hand out their objects wrapped.
	virtual FUnknown* createInstance (bool wrapped);

	bool isAvailable () const { return available; }
	void setAvailable (bool state) { available = state; }

private:
	CreateFunction create;
	int32 cardinality;
	String name;
	String category;
	FUID classUID;  // the component's ID (classID () names the C++ class)
	bool available;
};
