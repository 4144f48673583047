#pragma once
// UMenuBar: the process-wide menu bar that the application controller keeps
// and puts into the native menu.

#include "collect/cmobject.h"

#include <vector>

class UMenu;
struct UKeyCode;

// Reference counted; the controller owns the bar it holds. GUI thread only.
// Its menus come with the menu classes; what the controller needs of it is
// being put into the native menu and taken out again, and the shortcut search.
class UMenuBar: public CmObject
{
public:
	DECLARE_FCLASS (UMenuBar, CmObject)

	UMenuBar () = default;

	// Builds the native menu once; nothing while it is built.
	virtual void realize () { realized = true; }
	// Takes the bar out of the native menu and drops its native menus.
	virtual void unrealize () { realized = false; }
	bool isRealized () const { return realized; }

	// Whether a menu item of the bar has the key as its shortcut and took it.
	virtual bool findShortcut (const UKeyCode& /*key*/) { return false; }

	// ---- Menus ----
	// Releases the menus.
	~UMenuBar () override;
	// Takes over the caller's reference; the bar becomes the menu's parent.
	void addMenu (UMenu* menu);
	int32 countMenus () const { return static_cast<int32> (menus.size ()); }
	// Borrowed; null out of range.
	UMenu* getMenu (int32 index) const;
	// ---- End of menus ----

private:
	bool realized = false;

	// ---- Menus ----
	std::vector<UMenu*> menus;
	// ---- End of menus ----
};
