#pragma once
// UWindowMenu, the "Window" menu of a menu bar with one entry per open
// window, and the context menus that views fill through "ContextMenu".

#include "collect/cmlinkedlist.h"
#include "gui/dialogs/umenu.h"

class UPoint;
class UView;
class UWindow;

// The menu bar's window menu; its class name stays "UMenu". Owned by its
// menu bar (one reference); the overflow list holds the windows, not
// counted, that wait for a free entry. GUI thread only.
class UWindowMenu: public UMenu
{
public:
	enum Tags : int32
	{
		kMinimizeAll = -1000,
		kRestoreAll = -999,
		kCloseAll = -998,
		kWindowBrowser = -997,
		kWindowEntry = -996,
		kMinimize = -995,
		kMaximize = -994
	};
	static constexpr int32 kMaxEntries = 10;

	UWindowMenu ();

	CmLinkedList& getOverflowWindows () { return overflowWindows; }
	int32 getFixedItemCount () const { return fixedItemCount; }
	void setFixedItemCount (int32 count) { fixedItemCount = count; }

	// The window of an entry item; null for any other item.
	static UWindow* entryWindow (UMenuItem* item);

private:
	CmLinkedList overflowWindows;
	int32 fixedItemCount = 0;
};

// A new menu (the caller releases it) that the view and each of its parents
// filled in turn, or null when there is no view or a view cancelled with -1.
// Where is in screen coordinates; null: the view's origin. Handled, when
// given, tells whether a view answered 1.
UMenu* buildContextMenu (UView* view, const UPoint* where, bool* handled);
// Builds and pops up the context menu of the view; true when one was shown,
// else whether a view took the request.
bool showContextMenu (UView* view, bool atMouse);
// Tidies the menu and pops it up at the mouse; false for no menu or no items.
bool popupContextMenu (UMenu* menu, UView* view);
