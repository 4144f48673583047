#pragma once
// IAttributeAccess: the interface through which code that knows only interfaces
// (components, plug-ins) stores and reads single named values of an attribute
// tree. FAttributes implements it.

#include "base/funknown.h"

class TaggedValue;

// The value operations of an attribute tree, in slot order. Results are 0
// (kResultOk) for success and 1 for failure, also where the name of an
// operation suggests a bool; names are 8-bit texts.
class IAttributeAccess: public FUnknown
{
public:
	// Stores the value under the name by its kind (integer, double, text,
	// object), replacing the first value of that name; 1 for a kind that cannot
	// be stored. A text value with a null text removes the name and answers 1.
	// An object value that owns its object hands that reference to the tree.
	virtual int32 setValue (const char8* name, TaggedValue* value) = 0;
	// Appends the value to the named list of its kind, making the list when the
	// name holds none; 1 when the list refuses it.
	virtual int32 appendValue (const char8* name, TaggedValue* value) = 0;
	// Stores a byte block under the name: a copy, or (copy false) the caller's
	// bytes, which must outlive the tree. 0 unless memory runs out.
	virtual int32 setBinary (const char8* name, const void* data, uint32 size, bool copy) = 0;
	// Empties the value and fills it from the first entry of the name; a text
	// is lent out of the tree, an object comes without a reference. 1, value
	// untouched, when the name is missing or its kind cannot be given.
	virtual int32 getValue (const char8* name, TaggedValue* value) = 0;
	// The next item of the named list, whose read position advances; 1 past
	// the last item (the list starts again from its first) or without a list.
	virtual int32 takeNextValue (const char8* name, TaggedValue* value) = 0;
	// The item count of the named list; 0 when the name holds no list.
	virtual int32 getListCount (const char8* name) = 0;
	// Sets the named list's read position to its first item; 1 without a list.
	virtual int32 rewindList (const char8* name) = 0;
	// Rewinds every list of the tree and of its nested trees; always 0.
	virtual int32 rewindAllLists () = 0;
	// Copies the first size bytes of the named block to dest; 1 when there is
	// no block or it holds fewer bytes.
	virtual int32 getBinary (const char8* name, void* dest, uint32 size) = 0;
	// The size of the named block; 0 when there is none.
	virtual uint32 getBinarySize (const char8* name) = 0;

	static const FUID iid;
};
