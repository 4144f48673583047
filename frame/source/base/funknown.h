#pragma once
// FUnknown and IDependent: the two pure interfaces at the root of the object model.

#include "base/ftypes.h"
#include "base/fuid.h"

// Interface query and reference counting. Every interface shares the address
// of the object that implements it.
class FUnknown
{
public:
	// Stores the interface and adds a reference on success (0); stores null and
	// answers kNoInterface for an ID the object does not offer.
	virtual tresult queryInterface (const uint8* iid, void** obj) = 0;
	virtual uint32 addRef () = 0;
	// Answers the remaining count, 0 when the object was destroyed.
	virtual uint32 release () = 0;

	static const FUID iid;
};

// Receives the change notifications of objects it depends on.
class IDependent: public FUnknown
{
public:
	virtual void update (FUnknown* changedObject, int32 message) = 0;

	static const FUID iid;
};
