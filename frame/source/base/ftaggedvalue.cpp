/*
 * Implements a tagged union whose owner bit decides whether the destructor has anything to give
 * up. The assign methods store borrowed pointers without that bit, while copying goes through
 * operator=, which duplicates the text or adds a reference and then sets it. Each change of
 * content passes through empty first, so the type word must be valid before any of them runs. The
 * readers test the kind flag and never convert, except asNumber.
 */
#include "base/ftaggedvalue.h"

#include "base/fobject.h"
#include "base/fstring.h"
#include "collect/cmobject.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {


// A runtime-heap copy of a zero-terminated text, terminator included; null
// when the heap is exhausted.
template <class Unit>
Unit* duplicate (const Unit* text)
{
	// The text must not be null; operator= checks that before calling.
	size_t n = 0;
	while (text[n])
		n++;
	Unit* copy = static_cast<Unit*> (malloc ((n + 1) * sizeof (Unit)));
	if (copy)
		memcpy (copy, text, (n + 1) * sizeof (Unit));
	return copy;
}


// Null texts sort after all others; answers 2 when both texts are there.
int32 nullTextOrder (const void* a, const void* b)
{
	if (!a)
		return b ? 1 : 0;
	if (!b)
		return -1;
	return 2;
}

} // namespace

TaggedValue::TaggedValue () : type (kEmpty)
{
	value.integer = 0;
}

TaggedValue::TaggedValue (const char8* text) : type (kText8)
{
	// Clears all eight bytes first, since a pointer fills only half of the union on a 32-bit
	// platform.
	value.integer = 0;
	value.text8 = text;
}

TaggedValue::TaggedValue (const char16* text) : type (kText16)
{
	value.integer = 0;
	value.text16 = text;
}

// Starts as the empty value because operator= calls empty, which would otherwise act on an
// undefined type word and pointer.
TaggedValue::TaggedValue (const TaggedValue& other) : type (kEmpty)
{
	value.integer = 0;
	*this = other;
}

TaggedValue::~TaggedValue ()
{
	empty ();
}

TaggedValue& TaggedValue::operator= (const TaggedValue& other)
{
	if (&other == this)
		return *this;
	empty ();
	// Takes the kind without the other's owner bit; the bit is set again only once a copy exists.
	// An owned 8-bit text goes from 20 to 4 and back to 20. If the heap is exhausted, the kind
	// stays and the text is null.
	type = other.typeFlags ();
	if ((type & kText8) && other.value.text8)
	{
		value.text8 = duplicate (other.value.text8);
		if (value.text8)
			type |= kOwnsValue;
	}
	else if ((type & kText16) && other.value.text16)
	{
		value.text16 = duplicate (other.value.text16);
		if (value.text16)
			type |= kOwnsValue;
	}
	else if ((type & kObject) && other.value.object)
	{
		value.object = other.value.object;
		value.object->addRef ();
		type |= kOwnsValue;
	}
	else
		value.integer = other.value.integer;
	return *this;
}

void TaggedValue::empty ()
{
	// A borrowed pointer is simply dropped. A function reference has no branch here, so it is
	// never released.
	if (type & kOwnsValue)
	{
		if (type & kText8)
			free (const_cast<char8*> (value.text8));
		else if (type & kText16)
			free (const_cast<char16*> (value.text16));
		else if ((type & kObject) && value.object)
			value.object->release ();
	}
	// The reset makes a further call harmless, such as the destructor's after an explicit empty.
	type = kEmpty;
	value.integer = 0;
}

void TaggedValue::assign (int64 newValue)
{
	empty ();
	type = kInteger;
	value.integer = newValue;
}

void TaggedValue::assign (double newValue)
{
	empty ();
	type = kFloat;
	value.number = newValue;
}

void TaggedValue::assign (const char8* text)
{
	// An owned text is freed before the new pointer is stored, so the argument must not be that
	// same text.
	empty ();
	type = kText8;
	value.text8 = text;
}

void TaggedValue::assign (const char16* text)
{
	empty ();
	type = kText16;
	value.text16 = text;
}

void TaggedValue::assign (FUnknown* object)
{
	empty ();
	type = kObject;
	value.object = object;
}

void TaggedValue::assignFunction (FUnknown* reference)
{
	empty ();
	// Shares the object slot, but the different flag keeps asObject from returning it.
	type = kFunction;
	value.object = reference;
}

int64 TaggedValue::asInteger () const
{
	return (type & kInteger) ? value.integer : 0;
}

double TaggedValue::asDouble () const
{
	return (type & kFloat) ? value.number : 0.0;
}

double TaggedValue::asNumber () const
{
	if (type & kInteger)
		return static_cast<double> (value.integer);
	return (type & kFloat) ? value.number : 0.0;
}

const char8* TaggedValue::asText8 () const
{
	return (type & kText8) ? value.text8 : nullptr;
}

const char16* TaggedValue::asText16 () const
{
	return (type & kText16) ? value.text16 : nullptr;
}

FUnknown* TaggedValue::asObject () const
{
	return (type & kObject) ? value.object : nullptr;
}

FUnknown* TaggedValue::asFunction () const
{
	return (type & kFunction) ? value.object : nullptr;
}

void TaggedValue::setHoldsOwnCopy (bool state)
{
	// Set it only for a malloc block or a reference that is being handed over; clearing it leaves
	// the caller to free or release.
	type = state ? (type | kOwnsValue) : (type & ~kOwnsValue);
}

int32 TaggedValue::compare (const TaggedValue& a, const TaggedValue& b)
{
	uint16 typeA = a.typeFlags ();
	uint16 typeB = b.typeFlags ();
	// The flag values give the order of kinds: integer 5 comes before double 1.0, and 8-bit texts
	// before objects before 16-bit texts.
	if (typeA != typeB)
		return typeA > typeB ? 1 : -1;
	switch (typeA)
	{
		case kInteger:
			return a.value.integer == b.value.integer ? 0 : (a.value.integer > b.value.integer ? 1 : -1);
		case kFloat:
			// Unordered doubles (NaN) compare as equal.
			if (a.value.number > b.value.number)
				return 1;
			return a.value.number < b.value.number ? -1 : 0;
		case kText8:
		{
			int32 order = nullTextOrder (a.value.text8, b.value.text8);
			if (order != 2)
				return order;
			return ConstString (a.value.text8).compare (ConstString (b.value.text8), kCaseInsensitive);
		}
		case kText16:
		{
			int32 order = nullTextOrder (a.value.text16, b.value.text16);
			if (order != 2)
				return order;
			return ConstString (a.value.text16).compare (ConstString (b.value.text16), kCaseInsensitive);
		}
		case kObject:
		{
			FUnknown* x = a.value.object;
			FUnknown* y = b.value.object;
			if (x == y)
				return 0;
			if (!y)
				return 1;
			if (!x)
				return -1;
			CmObject* objectA = castToCmObject (x);
			CmObject* objectB = castToCmObject (y);
			// Also true when neither is a framework object: two different ones then compare as
			// equal.
			if (objectA == objectB)
				return 0;
			if (!objectA)
				return 1;
			if (!objectB)
				return -1;
			return objectA->compare (objectB);
		}
	}
	// Reached by two empty values or two function references, which count as equal whatever they
	// refer to.
	return 0;
}

