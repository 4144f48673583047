#pragma once
// TaggedValue: one value whose kind is chosen at run time, the currency in which
// attribute lists and scripts hand values across interfaces.

#include "base/ftypes.h"

class FObject;
class FUnknown;

// A 64-bit integer, a double, an 8-bit or 16-bit text or an object, with a tag
// that says which. A plain value with one rule of ownership: assigning borrows
// (the caller keeps the text or object alive while the value is used), copying
// owns (texts are duplicated, objects gain a reference). What a value owns is
// given up once, by empty, by assigning over it or by its destructor.
class TaggedValue
{
public:
	// The type word: one kind flag, or 0 for the empty value, plus the owner bit.
	enum TypeFlags : uint16
	{
		kEmpty = 0,
		kInteger = 1,      // signed 64-bit integer
		kFloat = 2,        // double
		kText8 = 4,        // zero-terminated 8-bit text
		kObject = 8,       // FUnknown
		kOwnsValue = 16,   // the text is a runtime-heap copy (free), the object a reference
		kText16 = 32,      // zero-terminated 16-bit text
		kFunction = 0x80   // a script engine's function reference, handed back as stored
	};

	TaggedValue ();                              // the empty value
	explicit TaggedValue (const char8* text);    // borrows the text
	explicit TaggedValue (const char16* text);   // borrows the text
	// The copy owns: a non-null text is duplicated, a non-null object gains a
	// reference. Numbers and null pointers are copied as they are, without the
	// owner bit.
	TaggedValue (const TaggedValue& other);
	~TaggedValue ();
	TaggedValue& operator= (const TaggedValue& other);  // empties first

	// Gives up what the value owns (frees the text, releases the object) and
	// makes it the empty value.
	void empty ();

	// Each empties first; the value then borrows.
	void assign (int64 value);
	void assign (double value);
	void assign (const char8* text);
	void assign (const char16* text);
	void assign (FUnknown* object);
	// A function reference: never owned, never read as an object.
	void assignFunction (FUnknown* reference);

	// The wrong kind reads as 0, 0.0 or null.
	int64 asInteger () const;
	double asDouble () const;
	double asNumber () const;  // an integer converted, or the double
	const char8* asText8 () const;
	const char16* asText16 () const;
	FUnknown* asObject () const;  // no reference added
	FUnknown* asFunction () const;  // null for every other kind

	uint16 typeFlags () const { return type & ~kOwnsValue; }
	bool holdsOwnCopy () const { return (type & kOwnsValue) != 0; }
	void setHoldsOwnCopy (bool state);

	// Orders two values: by kind first (the type words without the owner bit);
	// texts case-insensitively, a null text after every other; objects by the
	// framework objects' compare, a null object before every other and an
	// object that is no framework object after every framework object.
	static int32 compare (const TaggedValue& a, const TaggedValue& b);

private:
	uint16 type;
	union
	{
		int64 integer;
		double number;
		const char8* text8;
		const char16* text16;
		FUnknown* object;
	} value;
};
