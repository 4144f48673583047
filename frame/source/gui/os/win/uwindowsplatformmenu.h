#pragma once
// IPlatformMenu: the native side of a framework menu or menu bar.
// UWindowsPlatformMenu: a Windows menu bar or pop-up menu whose items mirror
// the framework menu's; the native command ids are the items' ids.

#include "base/fobject.h"

#include <windows.h>

#include <utility>
#include <vector>

class CmObject;
class String;
class UMenu;
class UMenuItem;
class UPoint;
class UWindow;

class IPlatformMenu: public FUnknown
{
public:
	// Destroys the native menu.
	virtual ~IPlatformMenu () {}
	// Makes the menu bar the window's menu (null: the frame window).
	virtual void attach (UWindow* window) = 0;
	virtual void detach (UWindow* window) = 0;
	virtual void redraw (UWindow* window) = 0;
	// Brackets a batch of changes (false begins, true ends).
	virtual void setUpdating (bool done) = 0;
	// A handle the framework may compare; 0 on Windows.
	virtual uintptr_t getNativeHandle () = 0;
	// The item's entry takes the item's current icon.
	virtual void refreshItem (UMenuItem* item) = 0;
	// All items are in.
	virtual void complete () = 0;
	// Whether the native menu is this one.
	virtual bool ownsHandle (HMENU menu) = 0;
	// A native entry for the item at the native position; false when none was made.
	virtual bool insertItem (UMenuItem* item, int32 position, int32 reserved) = 0;
	virtual bool removeItem (UMenuItem* item, int32 reserved) = 0;
	// Shows the pop-up menu at the screen point until a choice or dismissal;
	// the chosen item of the menu or its sub-menus, or null.
	virtual UMenuItem* trackPopup (UMenu* menu, const UPoint& where, int32 reserved) = 0;
	// Emphasises the entry at the native position.
	virtual void setDefaultItem (int32 reserved, uint32 position) = 0;
	virtual bool setLocked (bool state) = 0;
	// Passes a change of the item on (UMenuItem::Change); false for a change
	// the caller carries out itself (hiding).
	virtual bool updateItem (UMenuItem* item, int32 change) = 0;

	static const FUID iid;
};

// A native menu bar for a "UMenuBar", else a native pop-up menu; null when
// none can be made. One reference for the caller.
IPlatformMenu* createPlatformMenu (CmObject* menu);

// The text of the item's native entry: "&" doubled, the mnemonic marked
// (appended as "(&X)" for double-byte languages), the shortcut after a tab.
void buildItemTitle (UMenuItem* item, String& out);

class UWindowsPlatformMenu: public FObject, public IPlatformMenu
{
public:
	DECLARE_FCLASS (UWindowsPlatformMenu, FObject)

	explicit UWindowsPlatformMenu (HMENU menu);
	~UWindowsPlatformMenu () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	void attach (UWindow* window) override;
	void detach (UWindow* window) override;
	void redraw (UWindow* window) override;
	void setUpdating (bool) override {}
	uintptr_t getNativeHandle () override { return 0; }
	void refreshItem (UMenuItem* item) override;
	void complete () override {}
	bool ownsHandle (HMENU menu) override { return menu && menu == menuHandle; }
	bool insertItem (UMenuItem* item, int32 position, int32 reserved) override;
	bool removeItem (UMenuItem* item, int32 reserved) override;
	UMenuItem* trackPopup (UMenu* menu, const UPoint& where, int32 reserved) override;
	void setDefaultItem (int32 reserved, uint32 position) override;
	bool setLocked (bool) override { return true; }
	bool updateItem (UMenuItem* item, int32 change) override;

	HMENU getMenuHandle () const { return menuHandle; }
	// The native handle behind a platform menu of this kind, or null.
	static HMENU handleOf (IPlatformMenu* menu);
	// Entries per column of a column menu: the smallest work area taller than
	// 100 pixels over the menu-bar height; worked out on first need.
	static int32 getMenuColumnRows ();
	// Forgets the rows worked out, for a changed monitor set.
	static void resetMenuColumnRows ();

private:
	// The icon an owner-drawn entry shows is referenced while the entry has it:
	// the owner window's measure and draw calls read it back from the entry.
	void keepIcon (UINT id, CmObject* icon);

	HMENU menuHandle;
	std::vector<std::pair<UINT, CmObject*>> keptIcons;
};
