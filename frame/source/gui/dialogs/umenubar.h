#pragma once
// UMenuBar: the menu bar of a window, or the main menu bar that the
// application controller keeps and puts into the frame's native menu; and
// IPlugMenuBar, the way components see it.

#include "collect/cmobject.h"

#include <windows.h>

#include <vector>

class CmIterator;
class CmLinkedList;
class FMessage;
class IPlatformMenu;
class IPlugMenu;
class UMenu;
class UWindow;
struct UKeyCode;

// A menu bar seen from a component. Menus handed out are borrowed.
class IPlugMenuBar: public FUnknown
{
public:
	virtual int32 countPlugMenus () = 0;
	virtual IPlugMenu* getPlugMenu (int32 index) = 0;
	// By path ("File/Recent"); null when a part names nothing or a plain item.
	virtual IPlugMenu* findPlugMenu (const char8* path) = 0;
	// The bar takes its own reference; kResultFalse for no menu.
	virtual tresult addPlugMenu (IPlugMenu* menu) = 0;
	// The bar drops its reference; kResultFalse for no menu.
	virtual tresult removePlugMenu (IPlugMenu* menu) = 0;
	// Tidies every menu (UMenuBar::cleanUpMenus); answers 1.
	virtual tresult updatePlugMenus () = 0;

	static const FUID iid;
};

// Reference counted; the controller owns the bar it holds. GUI thread only.
class UMenuBar: public CmObject, public IPlugMenuBar
{
public:
	DECLARE_CMCLASS (UMenuBar, CmObject)

	enum Flags : uint32
	{
		kAttached = 0x1,
		kLocked = 0x4,
		// Never realised natively: the owner shows the menus by other means,
		// and the Alt key alone starts no native menu mode.
		kNoNativeBar = 0x8
	};

	UMenuBar () = default;
	// A new bar over the same menus, each with a reference of its own; the
	// copy is not realised.
	UMenuBar (const UMenuBar& other);
	CmObject* clone () override;
	// Over the menus in order; the caller deletes it.
	virtual CmIterator* newIterator () const;

	// Builds the native menu bar on the bar's window once; nothing while it is built.
	virtual void realize ();
	// Takes the bar out of the native menu and drops its native menus.
	virtual void unrealize ();
	bool isRealized () const { return hasFlag (kAttached); }
	uint32 getFlags () const { return flags; }
	bool hasFlag (uint32 mask) const { return (flags & mask) != 0; }
	// The bits alone: nothing native is told.
	void setAttached (bool state) { setFlag (kAttached, state); }
	void setLockedFlag (bool state) { setFlag (kLocked, state); }

	// Whether a menu item of the bar has the key as its shortcut and took it.
	virtual bool findShortcut (const UKeyCode& key) { return performKey (key); }

	// ---- Menus ----
	// Releases the menus.
	~UMenuBar () override;
	// Takes over the caller's reference; the bar becomes the menu's parent.
	bool addMenu (UMenu* menu);
	int32 countMenus () const { return static_cast<int32> (menus.size ()); }
	// Borrowed; null out of range.
	UMenu* getMenu (int32 index) const;
	// ---- End of menus ----

	// ---- Native menu bar ----
	// The window whose menu bar this is; null: the frame window.
	void setWindow (UWindow* newWindow) { window = newWindow; }
	UWindow* getWindow () const { return window; }
	// Builds the native bar with the menus that are not hidden and attaches
	// it to the window (null: the frame window). Realised also when no
	// native bar could be made.
	bool realize (UWindow* newWindow);
	// The native bar while realised, else null. Borrowed.
	IPlatformMenu* getPlatformMenu () const { return nativeBar; }
	// A pull-down menu is about to open: when one of the bar's menus owns it,
	// that menu brings its items up to date and the answer is true.
	bool onMenuOpen (HMENU menu);
	// A menu command arrived: the item with the id is performed; false when
	// the bar is not realised or no item has the id.
	bool onCommand (uintptr_t handle, uint32 itemId);
	// ---- End of native menu bar ----

	// ---- Menu list ----
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }
	// Before the menu "before" (appends when it is null or not one of the
	// bar's); otherwise as addMenu.
	bool insertMenu (UMenu* menu, UMenu* before);
	// Added with a fixed state; kept as the application menu.
	bool setApplicationMenu (UMenu* menu);
	UMenu* getApplicationMenu () const { return applicationMenu; }
	// The window menu, also one of the menus; null when the bar has none.
	UMenu* getWindowMenu () const { return windowMenu; }
	// Out of the native bar and the list; the bar's reference goes to the
	// caller. The window or application menu is forgotten as such.
	bool removeMenu (UMenu* menu);
	// Puts one menu into the native bar or takes it out; nothing unrealised.
	void showMenu (UMenu* menu, bool show);
	// Locked menus report themselves disabled (a modal run).
	bool setLocked (bool state);
	bool isLocked () const { return hasFlag (kLocked); }
	// The first menu whose native handle is the one given, else null.
	UMenu* findMenuByHandle (uintptr_t handle) const;
	// By name ignoring case, else null.
	UMenu* findMenuByName (const char8* name) const;
	// "File/Recent": the menu by name, then sub-menus by name; null on any miss.
	UMenu* findMenuByPath (const char8* path) const;
	// Hides what would look wrong: empty sub-menus and stray separators.
	bool cleanUpMenus ();
	// The first menu that performs an item bound to the key. Without a
	// native bar the Alt key alone is swallowed.
	bool performKey (const UKeyCode& key);

	// IPlugMenuBar
	int32 countPlugMenus () override { return countMenus (); }
	IPlugMenu* getPlugMenu (int32 index) override;
	IPlugMenu* findPlugMenu (const char8* path) override;
	tresult addPlugMenu (IPlugMenu* menu) override;
	tresult removePlugMenu (IPlugMenu* menu) override;
	tresult updatePlugMenus () override;
	// ---- End of menu list ----

	// ---- Window menu ----
	// Builds the window menu; false when the bar has one already.
	bool buildWindowMenu ();
	// Keep the window entries in step with the windows; nothing without a
	// window menu.
	void addWindowEntry (UWindow* window);
	void removeWindowEntry (UWindow* window);
	void updateWindowEntry (UWindow* window);
	// Appends the window of every entry; false without a window menu.
	bool getWindowList (CmLinkedList& list);
	// The active window's entry carries the check mark.
	void objectChanged (CmObject* changedObject, int32 message) override;
	// The window menu's commands; -1 without a window menu.
	int32 handleMessage (FMessage* message) override;
	// The bars whose window menus list a window owned by the owner (the
	// window code's entry point for the three operations above).
	static void addToWindowMenus (UWindow* owner, UWindow* window);
	static void removeFromWindowMenus (UWindow* owner, UWindow* window);
	static void updateInWindowMenus (UWindow* window);
	// ---- End of window menu ----

protected:
	void setFlag (uint32 mask, bool state) { flags = state ? (flags | mask) : (flags & ~mask); }
	// Appends the menu (the caller's reference) as the window menu and hears
	// the desktop's changes from now on.
	bool addWindowMenu (UMenu* menu);

private:
	// The menu's place among the menus present in the native bar.
	int32 nativePosition (const UMenu* menu) const;
	void assignMenuMnemonics ();
	// No longer hears the desktop's changes.
	void leaveDesktop ();

	uint32 flags = 0;

	// ---- Menus ----
	std::vector<UMenu*> menus;
	// ---- End of menus ----

	// ---- Native menu bar ----
	UWindow* window = nullptr;
	IPlatformMenu* nativeBar = nullptr;
	// ---- End of native menu bar ----

	// ---- Menu list ----
	UMenu* windowMenu = nullptr;
	UMenu* applicationMenu = nullptr;
	// ---- End of menu list ----
};

// The object when it is a menu bar (bases asked), else null.
UMenuBar* castToMenuBar (FUnknown* object);
