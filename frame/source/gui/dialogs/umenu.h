#pragma once
// UMenu: a menu of command items, each with a text, a tag and a check mark.
// What the views need of it so far: filling a context menu and reading it back.

#include "base/fstring.h"
#include "collect/cmobject.h"

#include <vector>

class UMenu: public CmObject
{
public:
	DECLARE_FCLASS (UMenu, CmObject)

	struct Item
	{
		String text;
		int32 tag = 0;
		bool checked = false;
	};

	UMenu () = default;

	void addCommandItem (const char16* text, int32 tag, bool checked)
	{
		Item item;
		item.text.assign (text ? text : u"");
		item.tag = tag;
		item.checked = checked;
		items.push_back (item);
	}
	int32 countItems () const { return static_cast<int32> (items.size ()); }
	const Item& getItem (int32 index) const { return items[index]; }

private:
	std::vector<Item> items;
};
