/*
 * Turns a parsed description element into a plain model that can be read without the parser. The
 * constructor checks the element's kind, then walks its children once and copies their fields into
 * items it appends in element order. After that the list is reached through a count and a
 * bounds-checked index, so callers loop from 0 up to the count. Both classes clone through their
 * copy constructors.
 */
#include "gui/dialogs/uwindowcomposerdescription.h"

#include "base/fclassregistry.h"
#include "collect/cmarray.h"
#include "gui/skin/uielementkinds.h"

MetaClass UWindowComposerItem::metaClass ("UWindowComposerItem", &createFObject<UWindowComposerItem>, nullptr,
                                          &CmObject::metaClass);
MetaClass UWindowComposerDescription::metaClass ("UWindowComposerDescription",
                                                 &createFObject<UWindowComposerDescription>, nullptr,
                                                 &CmObject::metaClass);

UWindowComposerItem::UWindowComposerItem () = default;

// The fields are listed by hand, so a new field must be added here too or clone loses it.
UWindowComposerItem::UWindowComposerItem (const UWindowComposerItem& other)
: CmObject (), name (other.name), location (other.location), style (other.style), title (other.title),
  exclusive (other.exclusive), showName (other.showName)
{
}

CmObject* UWindowComposerItem::clone ()
{
	return new UWindowComposerItem (*this);
}

UWindowComposerDescription::UWindowComposerDescription (UIDescriptionElement* composerElement)
: items (new CmArray (0, 10))
{
	items->ownership = 1;
	// The array exists before this test, so a refused element leaves a valid description that
	// counts 0 items.
	if (!composerElement || composerElement->getCode () != UIWindowComposerElement::kElementCode)
		return;
	storageID.assign (static_cast<UIWindowComposerElement*> (composerElement)->storageID);
	for (int32 i = 0; i < composerElement->countChildren (); i++)
	{
		UIDescriptionElement* child = composerElement->getChild (i);
		if (child->getCode () != UIWindowComposerItemElement::kElementCode)
			continue;
		auto* itemElement = static_cast<UIWindowComposerItemElement*> (child);
		auto* item = new UWindowComposerItem;
		// showName is not set in this loop; here an item starts switchable through its optional
		// style.
		item->name.assign (itemElement->getName ());
		item->location = itemElement->location;
		item->style = itemElement->style;
		item->title.assign (itemElement->title);
		item->exclusive.assign (itemElement->exclusive);
		// A refused item still belongs to this code.
		if (!items->add (item))
			item->release ();
	}
}

UWindowComposerDescription::UWindowComposerDescription (const UWindowComposerDescription& other)
: CmObject (), storageID (other.storageID), items (new CmArray (*other.items))
{
}

UWindowComposerDescription::~UWindowComposerDescription ()
{
	items->release ();
}

CmObject* UWindowComposerDescription::clone ()
{
	return new UWindowComposerDescription (*this);
}

int32 UWindowComposerDescription::countItems () const
{
	return items->getCount ();
}

UWindowComposerItem* UWindowComposerDescription::getItem (int32 index) const
{
	if (index < 0 || index >= items->getCount ())
		return nullptr;
	return static_cast<UWindowComposerItem*> (items->at (index));
}
