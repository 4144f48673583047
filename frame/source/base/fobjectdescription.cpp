/*
 * Pairs objects with their search texts and keeps such pairs in an ordered list. Both classes
 * inherit a counted base and an interface, so each answers its own interface ID and leaves the
 * others to FObject.
 */
#include "base/fobjectdescription.h"

#include <new>

constinit const FUID IObjectDescription::iid (0xEFBC3501, 0xF61F4C7B, 0xB1A518C4, 0x7BACC952);
constinit const FUID IObjectDescriptionList::iid (0xCC440AC5, 0xF1DE450F, 0xAC421669, 0xB21DCC07);

FObjectDescription::FObjectDescription (FUnknown* object, const char16* text, const char16* secondText)
: object (object), text (text), secondText (secondText)
{
	if (object)
		object->addRef ();
}

FObjectDescription::~FObjectDescription ()
{
	if (object)
		object->release ();
}

tresult FObjectDescription::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IObjectDescription::iid == iid)
	{
		// The cast selects the interface part of the object, which lies at a different address
		// from the FObject part; storing plain this in the void pointer would give callers the
		// wrong one.
		addRef ();
		*obj = static_cast<IObjectDescription*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

const char16* FObjectDescription::getText ()
{
	// The pointer refers to the member's text, so it must not be used after the description is
	// gone.
	return text.text16 ();
}

const char16* FObjectDescription::getSecondText ()
{
	return secondText.text16 ();
}

FObjectDescriptionList::FObjectDescriptionList ()
: descriptions (0, 10)
{}

tresult FObjectDescriptionList::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IObjectDescriptionList::iid == iid)
	{
		addRef ();
		*obj = static_cast<IObjectDescriptionList*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

// Passing false lets the holder take over the creation reference; with true the count would start
// at 2 and the description would outlive its entry.
bool FObjectDescriptionList::add (FUnknown* object, const char16* text, const char16* secondText)
{
	// A description that cannot be made leaves an empty entry, which reads as null.
	return descriptions.add (TRefHolder<FObjectDescription> (
	    new (std::nothrow) FObjectDescription (object, text, secondText), false));
}

void FObjectDescriptionList::removeAll ()
{
	// Drops the list's references, so a pointer obtained from getAt stays valid only if someone
	// else holds a reference.
	descriptions.removeAll ();
}

int32 FObjectDescriptionList::getCount ()
{
	return descriptions.getCount ();
}

IObjectDescription* FObjectDescriptionList::getAt (int32 index)
{
	if (index < 0 || index >= descriptions.getCount ())
		return nullptr;
	FObjectDescription* d = descriptions.at (index);
	return d ? static_cast<IObjectDescription*> (d) : nullptr;
}

IObjectDescriptionList* createObjectDescriptionList ()
{
	FObjectDescriptionList* list = new (std::nothrow) FObjectDescriptionList;
	return list ? static_cast<IObjectDescriptionList*> (list) : nullptr;
}
