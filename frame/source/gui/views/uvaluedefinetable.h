#pragma once
// UValueDefineTable: the process-wide store of the values that "valuedefine"
// elements of view descriptions declare, found by name and owner.

#include "base/fstring.h"
#include "collect/cmarray.h"

class UIValueDefineElement;
class UValue;

// One definition. The value (one reference) is released by the table.
class UValueDefineEntry: public CmObject
{
public:
	DECLARE_CMCLASS (UValueDefineEntry, CmObject)

	// The element's name with the builder's variables substituted; the value
	// made for the element's type.
	UValueDefineEntry (UIValueDefineElement* element, void* owner);
	~UValueDefineEntry () override;

	String name;
	void* owner;  // a key only; null for a definition without owner
	UValue* value;
};

// Made on first use, released at exit; GUI thread only.
class UValueDefineTable: public CmObject
{
public:
	DECLARE_CMCLASS (UValueDefineTable, CmObject)

	enum Types : uint32
	{
		kBool = 101,
		kInt = 102,
		kScroll = 103
	};
	static constexpr uint32 kLocalScope = 201;

	UValueDefineTable ();
	~UValueDefineTable () override;

	// Null when there is none and create is false, or once shutting down.
	static UValueDefineTable* instance (bool create);
	// A new value (one reference) for the element's type, or null.
	static UValue* createValue (UIValueDefineElement* element);

	// The first entry of exactly this name and owner (null matches only null).
	UValueDefineEntry* find (const char8* name, void* owner);
	// Its value, borrowed; an owner without such an entry falls back to the
	// entry without owner; null when neither exists.
	UValue* findValue (const char8* name, void* owner);
	// A local element's entry belongs to the owner, any other to nobody.
	void addEntry (UIValueDefineElement* element, void* owner);
	// addEntry unless the name is defined already: for that owner when the
	// element is local, without owner otherwise.
	void ensure (UIValueDefineElement* element, void* owner);

	// A local value going away takes its entry with it.
	void objectChanged (CmObject* changedObject, int32 message) override;

	UValueDefineTable (const UValueDefineTable&) = delete;
	UValueDefineTable& operator= (const UValueDefineTable&) = delete;

protected:
	CmArray entries;  // owning, of UValueDefineEntry
};
