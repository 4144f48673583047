#pragma once
// UPropertyCollection: a named set of properties a description hands to the
// code that asks for it: a "view" element whose "property" children hold the
// values, and at the same time a reference-counted object.

#include "base/fobject.h"
#include "gui/skin/uiviewelement.h"

// Has no parent and an empty name; the property accessors of the element
// work on it. Starts with one reference; the last release destroys it whole.
class UPropertyCollection: public UIViewElement, public FObject
{
public:
	DECLARE_FCLASS (UPropertyCollection, FObject)
	using UIViewElement::isKindOf;

	UPropertyCollection ();
	// The properties first, from the front, then the rest.
	~UPropertyCollection () override;

	UPropertyCollection (const UPropertyCollection&) = delete;
	UPropertyCollection& operator= (const UPropertyCollection&) = delete;

	// Appends a "property" child with that name and value.
	void addProperty (const String& name, const String& value);
};
