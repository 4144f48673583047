#pragma once
// The attribute tables: small keyed stores of attribute values. FAttributeTable
// keeps named values in the order they were added (the table of FAttributes);
// FSortedAttributeTable keeps them sorted by name (messages, settings groups,
// views); FIntIDAttributeTable keeps them sorted by a 32-bit number.

#include "base/ftypes.h"

class CmArray;
class CmObject;
class CmOrderedArray;
class FAttributeValue;
class FIntIDAttribute;
class FStringIDAttribute;
class FUnknown;

// The pattern the three tables share: one pointer to an owning collection of
// identifier attributes, made on the first write, so an empty table costs one
// null pointer. The collection is reference counted and may be shared with
// other tables (setArray). Getters return borrowed pointers that stay valid
// while the value stays in the table and its payload is not replaced. No
// locks: one thread at a time.
//
// The flags of the setters: bit 2 (4) adds a new value without looking for
// one of the same key, so that a table can hold two values of one key; bits
// 0, 1 and 3 become the marks of a new value (see FAttributeValue) and leave
// an existing value's marks alone.
//
// The ownership mode of the object setters: 1 adopts the caller's reference
// (the value releases it), 2 shares (the value adds a reference of its own),
// anything else only points to the object, which the caller keeps alive.
template <class Collection, class Entry, class Key>
class TAttributeTable
{
public:
	enum SetFlags : int32
	{
		kMarkNotStored = 1,  // mark 0x40
		kMarkNotCopied = 2,  // mark 0x80
		kNewEntry = 4,       // append without looking for the key
		kMarkFullObject = 8  // mark 0x800
	};
	enum OwnershipMode : int32
	{
		kPointOnly = 0,
		kAdopt = 1,
		kShare = 2
	};

	TAttributeTable ();
	// Releases the collection.
	~TAttributeTable ();

	// The collection, made (capacity 0, growth 10, owning) when there is none
	// yet; null only when it cannot be allocated.
	Collection* getArray ();
	// The collection as it is: null before the first write.
	Collection* peekArray () const { return collection; }
	// Lets go of the present collection and holds a reference to the given one
	// (null allowed); the collection already held changes nothing.
	void setArray (Collection* other);

	// Null when the key is missing.
	FAttributeValue* find (Key key) const;
	// -1 when the key is missing; with duplicate keys see the collection.
	int32 indexOf (Key key) const;
	bool contains (Key key) const { return indexOf (key) >= 0; }

	// Each sets the payload of the value of the key, or of a new value. False
	// only when a new value (or the collection) cannot be allocated; the table
	// is unchanged then.
	bool setInt (Key key, int64 value, int32 flags = 0);
	bool setFloat (Key key, double value, int32 flags = 0);
	// A null object removes the value of the key (true) and never adds one.
	bool setObject (Key key, CmObject* object, int32 mode, int32 flags = 0);
	// borrow true keeps the caller's pointer, which must outlive the value;
	// false copies the text.
	bool setString8 (Key key, const char8* text, bool borrow, int32 flags = 0);
	bool setString16 (Key key, const char16* text, bool borrow, int32 flags = 0);

	int32 count () const;
	bool isEmpty () const;
	// Empties the collection (releasing every value); it stays.
	void removeAll ();

	TAttributeTable (const TAttributeTable&) = delete;
	TAttributeTable& operator= (const TAttributeTable&) = delete;

protected:
	// The operations of the name-keyed tables.
	// Copies the values of other (clones), except those marked 0x80.
	void copyValues (const TAttributeTable& other);
	// The object of an object value, or the CmObject behind an interface
	// value; with a class name only when the object is a kind of it. No
	// reference is added.
	CmObject* getObjectOfClass (Key key, const char8* className = nullptr) const;
	// The value's text in the asked width (converted in place; see
	// FAttributeValue::getString8); null when missing or not a text.
	const char8* getString8 (Key key) const;
	const char16* getString16 (Key key) const;
	// Removes the value of the key (the first one found); false when missing.
	bool remove (Key key);

	// The operations of the sorted table.
	int64 getInt64 (Key key) const;
	double getFloat (Key key) const;
	bool setUnknown (Key key, FUnknown* object, int32 mode, int32 flags = 0);
	FUnknown* getUnknown (Key key) const;
	bool setId (Key key, uint32 id, int32 flags = 0);
	uint32 getId (Key key) const;

private:
	// The value to change for a setter: the value of the key unless kNewEntry
	// is set, else a new value added to the collection. Null when a new one
	// cannot be made.
	Entry* valueToSet (Key key, int32 flags);
	bool setPointer (Key key, void* object, bool isInterface, int32 mode, int32 flags);

	Collection* collection;
};

// Named values in the order they were added; lookup is linear and exact
// (case-sensitive), and with duplicate names the first one added is found.
class FAttributeTable: public TAttributeTable<CmArray, FStringIDAttribute, const char8*>
{
public:
	FAttributeTable ();
	// Clones of the other's values, except those marked 0x80.
	FAttributeTable (const FAttributeTable& other);

	using TAttributeTable::getObjectOfClass;
	using TAttributeTable::getString8;
	using TAttributeTable::getString16;
	using TAttributeTable::remove;
};

// Named values sorted by name (exact, case-sensitive byte order), found by
// binary search: "Alpha" and "alpha" are two keys.
class FSortedAttributeTable: public TAttributeTable<CmOrderedArray, FStringIDAttribute, const char8*>
{
public:
	FSortedAttributeTable ();
	// Clones of the other's values, except those marked 0x80.
	FSortedAttributeTable (const FSortedAttributeTable& other);

	using TAttributeTable::getObjectOfClass;
	using TAttributeTable::getString8;
	using TAttributeTable::getString16;
	using TAttributeTable::remove;

	// The value read by FAttributeValue::getInt / getFloat; 0 when missing.
	using TAttributeTable::getInt64;
	using TAttributeTable::getFloat;
	// As setObject, storing an interface value.
	using TAttributeTable::setUnknown;
	// The payload of an object or interface value as it is (no conversion, no
	// reference); null for other values.
	using TAttributeTable::getUnknown;
	// As setInt, storing an identifier; a new value also gets mark 0x40.
	using TAttributeTable::setId;
	// The identifier; 0 when missing or not an identifier.
	using TAttributeTable::getId;
};

// Values keyed by an unsigned 32-bit number, sorted by it.
class FIntIDAttributeTable: public TAttributeTable<CmOrderedArray, FIntIDAttribute, uint32>
{
public:
	FIntIDAttributeTable ();
};
