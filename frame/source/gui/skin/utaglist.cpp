/*
 * Collects tags in the order they are added and copies their titles into a string list, so that a
 * position in that list is also the index getTag takes.
 */
#include "gui/skin/utaglist.h"

#include "gui/app/ulistvalue.h"

void UTagList::addTag (const char8* name, const char16* title, const char8* value)
{
	StringTriple tag;
	tag.name.assign (name ? name : "");
	tag.title.assign (title ? title : u"");
	tag.value.assign (value ? value : "");
	tags.add (tag);
}

bool UTagList::fillStringList (UStringListValue* value)
{
	// A missing value is no error: there is nothing to fill.
	if (!value)
		return true;
	value->enableNotification (false);
	value->removeAllStrings ();
	for (int32 i = 0; i < tags.getCount (); i++)
		value->addString (tags.at (i).title.text16 ());
	value->enableNotification (true);
	return true;
}

const StringTriple* UTagList::getTag (int32 index)
{
	if (index < 0 || index >= tags.getCount ())
		return nullptr;
	return &tags.at (index);
}
