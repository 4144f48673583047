#pragma once
// GCommand: a command of the editor framework, known by category and name,
// with the title that menus and recorders show.

#include "base/fstring.h"
#include "collect/cmobject.h"

// Identity object, reference counted; registered with the command manager,
// which keeps a reference. Belongs to the GUI thread. As the owner of a
// command value it hears the value's edits through objectChanged.
class GCommand: public CmObject
{
public:
	DECLARE_FCLASS (GCommand, CmObject)

	// Null texts give empty ones.
	GCommand (const char8* category, const char8* name, const char8* title = nullptr);

	const String& getCategory () const { return category; }
	const String& getName () const { return name; }
	const String& getTitle () const { return title; }

	enum Flags : uint32
	{
		kVisible = 1,   // shown in menus
		kHideable = 2   // the user may hide it from menus
	};
	uint32 getFlags () const { return flags; }
	void setFlags (uint32 newFlags) { flags = newFlags; }
	bool isVisible () const { return (flags & kVisible) != 0; }
	// False without the hideable mark and for the standard File and Edit commands.
	bool isHideable () const;

	CmObject* clone () override;

	// ---- Performing ----
	// Runs the command; true when it ran. A plain command has nothing to run.
	virtual bool perform ();
	// ---- End of Performing ----

private:
	String category;
	String name;
	String title;
	uint32 flags = kVisible;
};
