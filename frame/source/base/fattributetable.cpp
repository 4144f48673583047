/*
 * Keeps values under text or number keys in a reference-counted collection that is made when the
 * first value is added. Number, text and id setters pass through valueToSet, which reuses the
 * value of the key or adds a new one; objects pass through setPointer, where null means removal.
 * Getters look the value up and let it convert itself, giving null or zero when there is none.
 * Several tables can hold one collection through setArray, and a change made by one is then seen
 * by the others.
 */
#include "base/fattributetable.h"

#include "base/fidattribute.h"
#include "collect/cmorderedarray.h"

#include <new>

namespace {

// Every table's collection starts empty and grows by 10 values.
constexpr int32 kInitialCapacity = 0;
constexpr int32 kGrowStep = 10;

// The value's ownership bits for a table's ownership mode.
uint16 ownershipOf (int32 mode)
{
	// A mode other than 1 or 2 sets no ownership bit, so the value merely points to the object and
	// the caller must keep it alive.
	switch (mode)
	{
		case 1: return FAttributeValue::kAdopted;
		case 2: return FAttributeValue::kShared;
		default: return 0;
	}
}

} // namespace

template <class Collection, class Entry, class Key>
TAttributeTable<Collection, Entry, Key>::TAttributeTable () : collection (nullptr)
{}

template <class Collection, class Entry, class Key>
TAttributeTable<Collection, Entry, Key>::~TAttributeTable ()
{
	if (collection)
		collection->release ();
}

template <class Collection, class Entry, class Key>
Collection* TAttributeTable<Collection, Entry, Key>::getArray ()
{
	// Made on first need, so a table that stores nothing costs no collection. Null after this
	// means memory ran out, which callers must check.
	if (!collection)
	{
		collection = new (std::nothrow) Collection (kInitialCapacity, kGrowStep);
		if (collection)
			collection->ownership = 1;  // each value enters with the one reference it was made with
	}
	return collection;
}

template <class Collection, class Entry, class Key>
void TAttributeTable<Collection, Entry, Key>::setArray (Collection* other)
{
	if (other == collection)
		return;
	// The new collection is referenced before the old one is released, so it survives even if the
	// old one held the last other reference to it.
	if (other)
		other->addRef ();
	if (collection)
		collection->release ();
	collection = other;
}

template <class Collection, class Entry, class Key>
FAttributeValue* TAttributeTable<Collection, Entry, Key>::find (Key key) const
{
	if (!collection)
		return nullptr;
	// The collection compares entries with entries, so the key is wrapped in a temporary one. It
	// stays on the stack and is never added. The value found still belongs to the collection; no
	// reference is added for the caller.
	Entry probe (key, 0);
	return static_cast<Entry*> (collection->find (&probe));
}

template <class Collection, class Entry, class Key>
int32 TAttributeTable<Collection, Entry, Key>::indexOf (Key key) const
{
	if (!collection)
		return -1;
	Entry probe (key, 0);
	return collection->indexOf (&probe);
}

template <class Collection, class Entry, class Key>
Entry* TAttributeTable<Collection, Entry, Key>::valueToSet (Key key, int32 flags)
{
	// Setting 5 where the key holds 3 overwrites that value in place; with kNewEntry the lookup is
	// skipped and a second value is offered to the collection. The flags reach only a value made
	// here: an existing one keeps those it has.
	if (!(flags & kNewEntry))
		if (FAttributeValue* existing = find (key))
			return static_cast<Entry*> (existing);

	auto* value = new (std::nothrow) Entry (key, flags);
	if (!value)
		return nullptr;
	Collection* values = getArray ();
	if (!values || !values->add (value))
	{
		// The collection did not take the value, so its only reference is still held here and
		// releasing it frees it.
		value->release ();
		return nullptr;
	}
	return value;
}

template <class Collection, class Entry, class Key>
bool TAttributeTable<Collection, Entry, Key>::setInt (Key key, int64 number, int32 flags)
{
	Entry* value = valueToSet (key, flags);
	if (value)
		value->setInt (number);
	return value != nullptr;
}

template <class Collection, class Entry, class Key>
bool TAttributeTable<Collection, Entry, Key>::setFloat (Key key, double number, int32 flags)
{
	Entry* value = valueToSet (key, flags);
	if (value)
		value->setFloat (number);
	return value != nullptr;
}

template <class Collection, class Entry, class Key>
bool TAttributeTable<Collection, Entry, Key>::setString8 (Key key, const char8* text, bool borrow, int32 flags)
{
	Entry* value = valueToSet (key, flags);
	// With borrow true the value keeps the caller's pointer, and the text must then outlive the
	// entry or its next change.
	if (value)
		value->setString8 (text, borrow);
	return value != nullptr;
}

template <class Collection, class Entry, class Key>
bool TAttributeTable<Collection, Entry, Key>::setString16 (Key key, const char16* text, bool borrow, int32 flags)
{
	Entry* value = valueToSet (key, flags);
	if (value)
		value->setString16 (text, borrow);
	return value != nullptr;
}

template <class Collection, class Entry, class Key>
bool TAttributeTable<Collection, Entry, Key>::setId (Key key, uint32 id, int32 flags)
{
	Entry* value = valueToSet (key, flags | kMarkNotStored);
	if (value)
		value->setId (id);
	return value != nullptr;
}

template <class Collection, class Entry, class Key>
bool TAttributeTable<Collection, Entry, Key>::setPointer (Key key, void* pointer, bool isInterface, int32 mode,
                                                          int32 flags)
{
	uint16 ownership = ownershipOf (mode);
	// The void pointer must have been made from exactly the type it is cast back to, because a
	// cast from void cannot adjust between base classes. setObject and setUnknown ensure this by
	// passing isInterface to match their parameter type.
	auto put = [&] (Entry* value) {
		if (isInterface)
			value->setInterface (static_cast<FUnknown*> (pointer), ownership);
		else
			value->setObject (static_cast<CmObject*> (pointer), ownership);
	};

	if (!(flags & kNewEntry))
	{
		int32 index = indexOf (key);
		if (index >= 0)
		{
			// An index of 0 or more also proves that the collection exists, so it is used without
			// another test.
			if (pointer)
				put (static_cast<Entry*> (collection->at (index)));
			else
				collection->removeAt (index);  // the collection releases the value
			return true;
		}
	}
	// Removing a key that is not there counts as success, and no empty entry is made for it.
	if (!pointer)
		return true;
	// The lookup above has already failed or was not wanted, so kNewEntry avoids a second search.
	// If this fails, put has not run and the caller still owns its reference.
	Entry* value = valueToSet (key, flags | kNewEntry);
	if (!value)
		return false;
	put (value);
	return true;
}

template <class Collection, class Entry, class Key>
bool TAttributeTable<Collection, Entry, Key>::setObject (Key key, CmObject* object, int32 mode, int32 flags)
{
	return setPointer (key, object, false, mode, flags);
}

template <class Collection, class Entry, class Key>
bool TAttributeTable<Collection, Entry, Key>::setUnknown (Key key, FUnknown* object, int32 mode, int32 flags)
{
	return setPointer (key, object, true, mode, flags);
}

template <class Collection, class Entry, class Key>
int32 TAttributeTable<Collection, Entry, Key>::count () const
{
	return collection ? collection->getCount () : 0;
}

template <class Collection, class Entry, class Key>
bool TAttributeTable<Collection, Entry, Key>::isEmpty () const
{
	return collection ? collection->isEmpty () : true;
}

template <class Collection, class Entry, class Key>
void TAttributeTable<Collection, Entry, Key>::removeAll ()
{
	if (collection)
		collection->removeAll ();
}

template <class Collection, class Entry, class Key>
void TAttributeTable<Collection, Entry, Key>::copyValues (const TAttributeTable& other)
{
	if (!other.collection)
		return;
	Collection* values = getArray ();
	if (!values)
		return;
	for (int32 i = 0; i < other.collection->getCount (); i++)
	{
		auto* value = static_cast<Entry*> (other.collection->at (i));
		// Values with this mark stay behind in the source table.
		if (value->getFlags () & FAttributeValue::kMark2)
			continue;
		CmObject* copy = value->clone ();
		// A clone enters with the one reference it was made with; if the collection refuses it,
		// that reference is given back here. A value that cannot be cloned is left out and the
		// copying goes on.
		if (copy && !values->add (copy))
			copy->release ();
	}
}

template <class Collection, class Entry, class Key>
CmObject* TAttributeTable<Collection, Entry, Key>::getObjectOfClass (Key key, const char8* className) const
{
	FAttributeValue* value = find (key);
	CmObject* object = value ? value->getObject () : nullptr;
	// A null className accepts any object. The result carries no added reference.
	if (object && className && !object->isKindOf (className, true))
		return nullptr;
	return object;
}

template <class Collection, class Entry, class Key>
const char8* TAttributeTable<Collection, Entry, Key>::getString8 (Key key) const
{
	FAttributeValue* value = find (key);
	return value ? value->getString8 () : nullptr;
}

template <class Collection, class Entry, class Key>
const char16* TAttributeTable<Collection, Entry, Key>::getString16 (Key key) const
{
	FAttributeValue* value = find (key);
	return value ? value->getString16 () : nullptr;
}

template <class Collection, class Entry, class Key>
bool TAttributeTable<Collection, Entry, Key>::remove (Key key)
{
	int32 index = indexOf (key);
	// indexOf gives -1 without a collection, so the second operand never runs on a null pointer.
	return index >= 0 && collection->removeAt (index);
}

template <class Collection, class Entry, class Key>
int64 TAttributeTable<Collection, Entry, Key>::getInt64 (Key key) const
{
	FAttributeValue* value = find (key);
	return value ? value->getInt () : 0;
}

template <class Collection, class Entry, class Key>
double TAttributeTable<Collection, Entry, Key>::getFloat (Key key) const
{
	FAttributeValue* value = find (key);
	return value ? value->getFloat () : 0.0;
}

template <class Collection, class Entry, class Key>
FUnknown* TAttributeTable<Collection, Entry, Key>::getUnknown (Key key) const
{
	FAttributeValue* value = find (key);
	return value ? value->getUnknown () : nullptr;
}

template <class Collection, class Entry, class Key>
uint32 TAttributeTable<Collection, Entry, Key>::getId (Key key) const
{
	FAttributeValue* value = find (key);
	return value ? value->getId () : 0;
}

// The template bodies are visible only in this source, so each combination used elsewhere must be
// instantiated here; a new table type needs its own line or it will not link.
template class TAttributeTable<CmArray, FStringIDAttribute, const char8*>;
template class TAttributeTable<CmOrderedArray, FStringIDAttribute, const char8*>;
template class TAttributeTable<CmOrderedArray, FIntIDAttribute, uint32>;

//------------------------------------------------------------------------
// The three tables
//------------------------------------------------------------------------

FAttributeTable::FAttributeTable () {}

FAttributeTable::FAttributeTable (const FAttributeTable& other) : TAttributeTable ()
{
	// The base starts empty and the values are cloned into a new collection. Copying the
	// collection pointer instead would make both tables release the same reference.
	copyValues (other);
}

FSortedAttributeTable::FSortedAttributeTable () {}

FSortedAttributeTable::FSortedAttributeTable (const FSortedAttributeTable& other) : TAttributeTable ()
{
	copyValues (other);
}

FIntIDAttributeTable::FIntIDAttributeTable () {}
