// Texts to and from tagged values, and one text stored under a name in an
// attribute list.

#include "base/fstring.h"

#include "base/fstringunits.h"
#include "base/ftaggedvalue.h"
#include "base/iattributes.h"

#include <cstdlib>

using namespace StringUnits;

// Borrows the value's text, so the value must keep it alive while this object is used. The other
// kinds leave an empty narrow text.
ConstString::ConstString (const TaggedValue& value) : buffer (nullptr), len (0), isWide (0)
{
	switch (value.typeFlags ())
	{
		case TaggedValue::kText8:
			buffer = const_cast<char8*> (value.asText8 ());
			len = unitCount (value.asText8 ());
			break;
		case TaggedValue::kText16:
			buffer = const_cast<char16*> (value.asText16 ());
			len = unitCount (value.asText16 ());
			isWide = 1;
			break;
	}
}

void ConstString::toVariant (TaggedValue& value) const
{
	if (isWide)
		value.assign (text16 ());
	else
		value.assign (text8 ());
}

bool ConstString::storeAttribute (IAttributeAccess* list, const char8* name) const
{
	if (!list)
		return false;
	// The value only borrows this string's text during the call; copying a TaggedValue duplicates
	// the text.
	TaggedValue value;
	toVariant (value);
	return list->setValue (name, &value) == kResultOk;
}

String::String (const TaggedValue& value)
{
	fromVariant (value);
}

void String::passToVariant (TaggedValue& value)
{
	value.empty ();
	if (!buffer || len == 0)
	{
		// Nothing worth handing over: the value borrows the shared empty text.
		releaseBlock (buffer);
		buffer = nullptr;
		len = 0;
		if (isWide)
			value.assign (emptyWide ());
		else
			value.assign (kEmptyNarrowText);
		return;
	}
	// Read before the buffer is detached, since it decides which pointer type the value gets.
	bool wide = isWide;
	void* moved = detachBuffer ();
	if (wide)
		value.assign (static_cast<const char16*> (moved));
	else
		value.assign (static_cast<const char8*> (moved));
	// Must follow assign, which empties the value and so clears the owner bit. From here the value
	// frees the block.
	value.setHoldsOwnCopy (true);
}

bool String::fromVariant (const TaggedValue& value)
{
	switch (value.typeFlags ())
	{
		case TaggedValue::kInteger:
			fromInt64 (value.asInteger ());
			return true;
		case TaggedValue::kFloat:
			fromFloat (value.asDouble ());
			return true;
		case TaggedValue::kText8:
			assign (value.asText8 ());
			return true;
		case TaggedValue::kText16:
			assign (value.asText16 ());
			return true;
	}
	// An empty value, an object or a function reference clears the text; the width flag stays as
	// it was.
	releaseBlock (buffer);
	buffer = nullptr;
	len = 0;
	return false;
}

bool String::restoreAttribute (IAttributeAccess* list, const char8* name)
{
	if (!list)
		return false;
	TaggedValue value;
	// When getValue fails, fromVariant is not reached and the string keeps its text; a value of an
	// unsuitable kind clears it.
	bool restored = list->getValue (name, &value) == kResultOk && fromVariant (value);
	value.empty ();
	return restored;
}
