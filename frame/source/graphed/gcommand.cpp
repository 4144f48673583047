#include "graphed/gcommand.h"

#include <cstring>
#include <new>

GCommand::GCommand (const char8* category, const char8* name, const char8* title)
: category (category ? category : ""), name (name ? name : ""), title (title ? title : "")
{}

CmObject* GCommand::clone ()
{
	auto* copy = new (std::nothrow) GCommand (category.text8 (), name.text8 (), title.text8 ());
	if (copy)
		copy->flags = flags;
	return copy;
}

bool GCommand::isHideable () const
{
	if (!(flags & kHideable))
		return false;
	static const char8* const fileCommands[] = {"New",   "Open",        "Save",         "Save As", "Revert", "PageSetup",
	                                            "Print", "Close",       "Preferences", "Key Commands", "Quit"};
	static const char8* const editCommands[] = {"Undo", "Redo", "Cut", "Copy", "Paste"};
	const char8* own = name.text8 () ? name.text8 () : "";
	const char8* group = category.text8 () ? category.text8 () : "";
	if (std::strcmp (group, "File") == 0)
	{
		for (const char8* standard : fileCommands)
			if (std::strcmp (own, standard) == 0)
				return false;
	}
	else if (std::strcmp (group, "Edit") == 0)
	{
		for (const char8* standard : editCommands)
			if (std::strcmp (own, standard) == 0)
				return false;
	}
	return true;
}

bool GCommand::perform ()
{
	return false;
}
