#pragma once
// Object descriptions: an object paired with the text a user would look for it
// under, and lists of them, the input of the string matcher.

#include "base/fobject.h"
#include "base/fstring.h"
#include "base/fuid.h"
#include "base/tarray.h"

class IObjectDescription: public FUnknown
{
public:
	// Borrowed; null when the description describes nothing.
	virtual FUnknown* getObject () = 0;
	// Never null.
	virtual const char16* getText () = 0;
	virtual const char16* getSecondText () = 0;

	static const FUID iid;
};

class IObjectDescriptionList: public FUnknown
{
public:
	virtual bool add (FUnknown* object, const char16* text, const char16* secondText) = 0;
	virtual void removeAll () = 0;
	virtual int32 getCount () = 0;
	// Borrowed; null for an index out of range or an entry that could not be made.
	virtual IObjectDescription* getAt (int32 index) = 0;

	static const FUID iid;
};

// Immutable; holds one reference to the described object.
class FObjectDescription: public FObject, public IObjectDescription
{
public:
	DECLARE_FCLASS (FObjectDescription, FObject)

	// A null text gives an empty text.
	FObjectDescription (FUnknown* object, const char16* text, const char16* secondText);
	~FObjectDescription () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	FUnknown* getObject () override { return object; }
	const char16* getText () override;
	const char16* getSecondText () override;

private:
	FUnknown* object;
	String text;
	String secondText;
};

// Grows by add, shrinks only by removeAll; entries keep the order of adding.
class FObjectDescriptionList: public FObject, public IObjectDescriptionList
{
public:
	DECLARE_FCLASS (FObjectDescriptionList, FObject)

	FObjectDescriptionList ();

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	bool add (FUnknown* object, const char16* text, const char16* secondText) override;
	void removeAll () override;
	int32 getCount () override;
	IObjectDescription* getAt (int32 index) override;

private:
	TArray<TRefHolder<FObjectDescription>> descriptions;
};

// An empty list with the creation reference for the caller; null when it cannot be made.
IObjectDescriptionList* createObjectDescriptionList ();
