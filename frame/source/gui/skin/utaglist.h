#pragma once
// UTagList: the run-time object of a "taglist" element: an ordered list of
// tags (name, title, value), whose titles fill the string list of the value
// that switches between the templates the tags name.

#include "base/fobject.h"
#include "base/fstring.h"
#include "base/tarray.h"

class UStringListValue;

// Name (narrow), title (wide), value (narrow); all empty by default.
struct StringTriple
{
	String name;
	String title;
	String value;

	bool operator== (const StringTriple& other) const
	{
		return name == other.name && title == other.title && value == other.value;
	}
};

// Reference count 1 at construction. Its tags do not change once built. GUI
// thread only.
class UTagList: public FObject
{
public:
	DECLARE_FCLASS (UTagList, FObject)

	UTagList () : tags (0, 10) {}

	// Null texts are empty. The name and value are UTF-8; the title is kept wide.
	void addTag (const char8* name, const char16* title, const char8* value);

	// Replaces the value's strings by the tag titles in order, without telling
	// the value's dependents about the fill. True.
	bool fillStringList (UStringListValue* value);

	int32 countTags () const { return tags.getCount (); }
	// Null outside 0 .. count - 1.
	const StringTriple* getTag (int32 index);

private:
	TArray<StringTriple> tags;
};
