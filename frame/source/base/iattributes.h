#pragma once
// IAttributeAccess: the interface through which code that knows only interfaces
// stores and reads single named values of an attribute list.

#include "base/funknown.h"

class TaggedValue;

// The value operations of an attribute list. Results are 0 for success and 1
// for failure; names are 8-bit texts.
class IAttributeAccess: public FUnknown
{
public:
	// Stores the value under the name by its kind (integer, double, text,
	// object); 1 for a kind that cannot be stored. A text value with a null text
	// removes the name and answers 1.
	virtual int32 setValue (const char8* name, TaggedValue* value) = 0;
	// Empties the value and fills it from the named entry (a text is borrowed
	// from the list); 1, value untouched, when the name is missing or its kind
	// cannot be given.
	virtual int32 getValue (const char8* name, TaggedValue* value) = 0;

	static const FUID iid;
};
