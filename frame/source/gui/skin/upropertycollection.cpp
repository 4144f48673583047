/*
 * Collects the properties of a named resource element into a collection that is built on the first
 * request and then kept by the element. Conditions are evaluated during that build only, so later
 * changes to them do not alter an existing collection.
 */
#include "gui/skin/upropertycollection.h"

#include "gui/skin/uidescription.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uiwizard.h"

UPropertyCollection::UPropertyCollection () = default;

UPropertyCollection::~UPropertyCollection ()
{
	while (countChildren () > 0)
	{
		UIDescriptionElement* child = getChild (0);
		// Taken out before it is deleted, so the list never holds a dead pointer and the loop
		// comes to an end.
		removeChild (child);
		delete child;
	}
}

void UPropertyCollection::addProperty (const String& name, const String& value)
{
	auto* property = new UIPropertyElement;
	property->setName (name.text8 ());
	property->setData (value.text8 ());
	addChild (property);
}

UIPropertyCollectionElement::~UIPropertyCollectionElement ()
{
	if (collection)
		collection->release ();
}

UPropertyCollection* UIDescription::getPropertyCollection (const char8* name)
{
	auto* element = static_cast<UIPropertyCollectionElement*> (
	    UIDescriptionElement::findChild (getResourcesSection (), name, UIPropertyCollectionElement::kElementCode));
	if (!element)
		return nullptr;
	if (element->collection)
		return element->collection;
	for (int32 i = 0; i < element->countChildren (); i++)
	{
		UIDescriptionElement* child = element->getChild (i);
		if (!child->isKindOf (UIPropertyElement::kElementCode))
			continue;
		const String& condition = static_cast<UIPropertyElement*> (child)->getCondition ();
		// Without a builder a condition cannot hold.
		if (!condition.isEmpty ()
		    && !(UIWizard::current && UIWizard::current->evaluateCondition (condition.text8 (), nullptr)))
			continue;
		// Created with the first accepted property. If none is accepted, the result is null and
		// the next request tries again.
		if (!element->collection)
			element->collection = new UPropertyCollection;
		element->collection->addProperty (child->getName (), child->getData ());
	}
	return element->collection;
}
