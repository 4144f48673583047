#pragma once
// Attribute lists for the tests: an owning list built from name and value
// pairs, released with the holder.

#include "base/xmlreader.h"
#include "collect/cmarray.h"
#include "gui/skin/uidescriptionelement.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace skintest {

class Attributes
{
public:
	Attributes (std::initializer_list<std::pair<const char8*, const char8*>> pairs = {})
	: list (UIDescriptionElement::newAttributeList ())
	{
		for (auto& [name, value] : pairs)
			list->add (new FXmlAttribute (name, value));
	}
	~Attributes () { list->release (); }
	Attributes (const Attributes&) = delete;
	Attributes& operator= (const Attributes&) = delete;

	operator CmArray* () const { return list; }
	int32 count () const { return list->getCount (); }
	std::string name (int32 i) const { return static_cast<FXmlAttribute*> (list->at (i))->name.text8 (); }
	// The value, or "<absent>".
	std::string operator[] (const char8* attributeName) const
	{
		const char8* value = UIDescriptionElement::getAttribute (list, attributeName);
		return value ? value : "<absent>";
	}

private:
	CmArray* list;
};

} // namespace skintest
