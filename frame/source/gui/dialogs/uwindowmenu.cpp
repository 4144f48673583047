// The window menu of a menu bar (its entries, overflow and commands) and the
// context menus that views fill.

#include "gui/dialogs/uwindowmenu.h"

#include "base/fmessage.h"
#include "graphed/gaction.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "graphed/gwindowsbrowser.h"
#include "gui/app/languagetable.h"
#include "gui/app/uapp.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uview.h"
#include "gui/app/uwindow.h"
#include "gui/app/uwindowfilter.h"
#include "gui/dialogs/umenubar.h"
#include "gui/dialogs/uwindowmanager.h"
#include "gui/draw/ugeometry.h"
#include "gui/os/win/languagesettings.h"
#include "gui/utranslator.h"

#include <algorithm>
#include <new>
#include <vector>

namespace windowmenu_detail {

FTranslatedString windowMenuTitle ("Window");
FTranslatedString minimizeItemTitle ("Minimize");
FTranslatedString maximizeItemTitle ("Maximize");
FTranslatedString closeAllItemTitle ("Close All");
FTranslatedString minimizeAllItemTitle ("Minimize All");
FTranslatedString restoreAllItemTitle ("Restore All");
FTranslatedString browserItemTitle ("Windows...");

// The category and names are compared as text in handleMessage and repeated in buildWindowMenu, so
// a change to one of them has to be made in all three places.
const GCommandDescription windowMenuCommands[] = {
    {"Windows", "Minimize", 0, 0, 0, nullptr, nullptr},
    {"Windows", "Maximize", 0, 0, 0, nullptr, nullptr},
    {"Windows", "Close All", 0, 0, 0, nullptr, nullptr},
    {"Windows", "Minimize All", 0, 0, 0, nullptr, nullptr},
    {"Windows", "Restore All", 0, 0, 0, nullptr, nullptr},
};

// The mode decides how bars and browser behave. Kind 1 looks for bars along the owners of a
// window, other kinds use the controller's single bar. Kind 0 runs the browser as a modal dialog,
// the others as a window. Without an application the kind is 0.
int32 windowMenuKind ()
{
	return gApplication ? gApplication->getStartupMode () : 0;
}

bool isWindowEntry (UMenuItem* item)
{
	// An entry is known by its tag, and its handler is the window it stands for. Counting,
	// searching and entryWindow all rest on these two.
	return item && !item->isSeparator () && item->getTag () == UWindowMenu::kWindowEntry;
}

int32 countWindowEntries (UMenu* menu)
{
	int32 count = 0;
	for (int32 i = 0; i < menu->countItems (); i++)
		if (isWindowEntry (menu->getItem (i)))
			count++;
	return count;
}

UMenuItem* findWindowEntry (UMenu* menu, UWindow* window)
{
	for (int32 i = 0; i < menu->countItems (); i++)
		if (UMenuItem* item = menu->getItem (i); isWindowEntry (item) && item->getHandler () == window)
			return item;
	return nullptr;
}

bool isTopOfChain (UWindow* window)
{
	// A null owner, the global desktop and any window of the desktop type all end a walk up the
	// owners.
	return !window || window == gDesktop || window->getWindowType () == UWindow::kDesktop;
}

// Owners between the window and the desktop (or the bar's own window).
int32 ownerDepth (UWindow* window, UWindow* barOwner)
{
	// For a window owned by A, which is owned by B, which is owned by the desktop, the walk counts
	// A and B and gives 2. If B is the bar's own window it stops there and gives 1.
	int32 depth = 0;
	for (UWindow* up = window->getOwner (); !isTopOfChain (up) && up != barOwner; up = up->getOwner ())
		depth++;
	return depth;
}

String indentedWindowName (UWindow* window, int32 depth)
{
	// Two spaces per level show the ownership in the flat menu: depth 2 puts four spaces before
	// the name.
	String title;
	for (int32 i = 0; i < depth; i++)
		title.append (u"  ");
	title.append (String (window->getName ()));
	return title;
}

bool canMinimize (UWindow* window)
{
	return window && window->hasStyle (UWindow::kMinimizeBox);
}

// Both operations of the item performed on the active window.
void minimizeActive (UWindow* window, bool restoreFirst)
{
	// Used for the menu item. The Minimize command in handleMessage calls setMinimized alone and
	// does not restore a maximized window first.
	if (restoreFirst && window->isMaximized ())
		window->setMaximized (false);
	window->setMinimized (true);
}

// The bars that list the windows owned by the owner.
std::vector<UMenuBar*> windowMenuBarsFor (UWindow* owner, bool ownerOnly)
{
	std::vector<UMenuBar*> bars;
	// Outside kind 1 the owner plays no part: the controller's bar is the one answer, or none if
	// there is no controller or bar.
	if (windowMenuKind () != 1)
	{
		if (UMenuBar* bar = gController ? gController->getMenuBar () : nullptr)
			bars.push_back (bar);
		return bars;
	}
	for (UWindow* up = owner; up; up = up->getOwner ())
	{
		// The owner's own bar counts in any case, bars further up just when their window lists
		// owned windows. The desktop is still looked at before the walk ends. A null owner gives
		// no bars.
		if (up == owner || up->hasWindowFlag (UWindow::kListsOwnedWindows))
			if (UMenuBar* bar = up->getMenuBar ())
				bars.push_back (bar);
		if (ownerOnly || up == gDesktop)
			break;
	}
	return bars;
}

} // namespace windowmenu_detail

using namespace windowmenu_detail;

//------------------------------------------------------------------------------
// UWindowMenu
//------------------------------------------------------------------------------
UWindowMenu::UWindowMenu () : UMenu (windowMenuTitle.get (), 0, nullptr) {}

UWindow* UWindowMenu::entryWindow (UMenuItem* item)
{
	return isWindowEntry (item) ? UWindow::castFrom (item->getHandler ()) : nullptr;
}

//------------------------------------------------------------------------------
// Building and the entries
//------------------------------------------------------------------------------
bool UMenuBar::buildWindowMenu ()
{
	// A bar has one window menu; a second call changes nothing and answers false.
	if (windowMenu)
		return false;
	auto* menu = new (std::nothrow) UWindowMenu;
	if (!menu)
		return false;
	// With a command manager the items are bound to commands and their state is not fixed. Without
	// one the bar itself is the handler: Minimize and Maximize are left out, and the choice comes
	// back to handleMessage as MenuSelect with the tag.
	if (GCommandManager* commands = GCommandManager::instance ())
	{
		commands->addCommands (windowMenuCommands, static_cast<int32> (std::size (windowMenuCommands)));
		menu->setFlag (UMenuItem::kFixedState, false);
		menu->addCommand ("Windows", "Minimize", minimizeItemTitle.get (), -1, UWindowMenu::kMinimize);
		menu->addCommand ("Windows", "Maximize", maximizeItemTitle.get (), -1, UWindowMenu::kMaximize);
		menu->appendCommandItem (u"~-~", 0, nullptr);
		menu->addCommand ("Windows", "Close All", closeAllItemTitle.get (), -1, UWindowMenu::kCloseAll);
		menu->addCommand ("Windows", "Minimize All", minimizeAllItemTitle.get (), -1, UWindowMenu::kMinimizeAll);
		menu->addCommand ("Windows", "Restore All", restoreAllItemTitle.get (), -1, UWindowMenu::kRestoreAll);
	}
	else
	{
		menu->setFlag (UMenuItem::kFixedState, true);
		menu->appendCommandItem (closeAllItemTitle.get (), UWindowMenu::kCloseAll, this);
		menu->appendCommandItem (minimizeAllItemTitle.get (), UWindowMenu::kMinimizeAll, this);
		menu->appendCommandItem (restoreAllItemTitle.get (), UWindowMenu::kRestoreAll, this);
	}
	menu->appendCommandItem (u"~-~", 0, nullptr);
	if (isWindowManagerReady ())
		if (UMenu* workspaces = UWindowManager::instance ()->createWorkspacesMenu ())
			menu->appendItem (workspaces);
	menu->appendCommandItem (browserItemTitle.get (), UWindowMenu::kWindowBrowser, this);
	// Taken after the last permanent item. Window entries and the separator before them come
	// behind this count, and addWindowEntry uses it to work out their places.
	menu->setFixedItemCount (menu->countItems ());
	// Shown at once by insertMenu when the bar is realised and the menu not hidden.
	return addWindowMenu (menu);
}

void UMenuBar::addWindowEntry (UWindow* w)
{
	auto* menu = static_cast<UWindowMenu*> (windowMenu);
	// Popup and overlay windows never get an entry.
	if (!menu || !w || w->getWindowType () == UWindow::kPopup || w->getWindowType () == UWindow::kOverlay)
		return;
	if (!menu->isEnabled ())
		menu->setEnabled (true);
	int32 entries = countWindowEntries (menu);
	bool overflow = entries >= UWindowMenu::kMaxEntries;
	// The first entry brings the separator that sets the windows apart from the fixed items;
	// removeWindowEntry takes it away again with the last one.
	if (entries == 0)
		menu->appendCommandItem (u"~-~", 0, nullptr);
	// Null unless the bar's window lists the windows it owns. In kind 1 a null here means a plain
	// list without grouping or indentation.
	UWindow* barOwner = window && window->hasWindowFlag (UWindow::kListsOwnedWindows) ? window : nullptr;
	UWindow* owner = w->getOwner ();
	CmLinkedList& waiting = menu->getOverflowWindows ();

	int32 at = menu->countItems ();
	String title (w->getName ());
	// Grouping needs a real owner below the desktop and, in kind 1, a bar that lists owned
	// windows. In the remaining cases the window goes to the end under its plain name.
	if (!((windowMenuKind () == 1 && !barOwner) || isTopOfChain (owner)))
	{
		// After the last entry that belongs to the owner's family.
		at = menu->countItems ();
		// The break leaves just the inner loop, so later matches overwrite earlier ones and the
		// last family member wins. With A at 10, its child at 11 and B at 12, a new child of A
		// first gets place 11, then 12, and lands before B. If the owner has no family in the
		// menu, the place stays at the end.
		for (int32 i = 0; i < menu->countItems (); i++)
			for (UWindow* up = UWindowMenu::entryWindow (menu->getItem (i)); up && !isTopOfChain (up); up = up->getOwner ())
				if (up == owner)
				{
					at = i + 1;
					break;
				}
		title = indentedWindowName (w, ownerDepth (w, barOwner));
		if (at < menu->countItems ())
		{
			if (overflow)
			{
				int32 distance = at - menu->getFixedItemCount () - UWindowMenu::kMaxEntries;
				if (distance >= 0)
				{
					// The overflow list may be shorter than the distance: never past its end.
					waiting.insertAt (std::min (distance, waiting.getCount ()), w);
					return;
				}
				// A full menu makes room by giving up its last entry. The place stays valid: it
				// was below the old count, so it is at most the new one.
				UMenuItem* last = menu->getItem (menu->countItems () - 1);
				if (UWindow* displaced = UWindowMenu::entryWindow (last))
				{
					// Goes to the front of the waiting windows, so that it is the first to come
					// back when an entry becomes free.
					waiting.prepend (displaced);
					menu->removeItem (last);
				}
			}
		}
		else if (overflow)
		{
			// A full menu has no room at its end, so the window waits behind those already
			// waiting.
			waiting.append (w);
			return;
		}
	}
	else if (overflow)
	{
		waiting.append (w);
		return;
	}
	// The window becomes the handler, which is how the entry is found again for removal, renaming
	// and the check mark.
	if (UMenuItem* entry = menu->insertCommandItem (at, title.text16 (), UWindowMenu::kWindowEntry, w))
	{
		// Its enabled state is never asked.
		entry->setFlag (UMenuItem::kFixedState, true);
		if (gDesktop && gDesktop->getActiveWindow () == w)
			entry->setChecked (true);
	}
}

void UMenuBar::removeWindowEntry (UWindow* w)
{
	auto* menu = static_cast<UWindowMenu*> (windowMenu);
	if (!menu || !w)
		return;
	CmLinkedList& waiting = menu->getOverflowWindows ();
	// A waiting window has no entry in the menu, so nothing else needs to change.
	if (waiting.removeIdentical (w))
		return;
	if (UMenuItem* entry = findWindowEntry (menu, w))
		menu->removeItem (entry);
	// The freed place goes to the window that has waited longest at the front. It passes through
	// addWindowEntry again, which works out its place and title from its present owner and name.
	if (CmObject* next = waiting.removeFirst ())
		addWindowEntry (static_cast<UWindow*> (next));
	// The separator is looked for after the refill, when it is certain that no entry is left. If
	// the last item is not a separator, it is one of the fixed items and stays.
	if (countWindowEntries (menu) == 0)
		if (UMenuItem* last = menu->getItem (menu->countItems () - 1); last && last->isSeparator ())
			menu->removeItem (last);
}

void UMenuBar::updateWindowEntry (UWindow* w)
{
	UMenu* menu = windowMenu;
	// A window still waiting has no entry and is skipped; its name is read when it moves into the
	// menu.
	UMenuItem* entry = menu && w ? findWindowEntry (menu, w) : nullptr;
	if (!entry)
		return;
	UWindow* barOwner = window && window->hasWindowFlag (UWindow::kListsOwnedWindows) ? window : nullptr;
	// Follows the same rule as addWindowEntry, so a renamed window keeps its indentation. A window
	// directly below the desktop has depth 0 and thus its plain name.
	if (windowMenuKind () == 1 && !barOwner)
		entry->setTitle (String (w->getName ()).text16 ());
	else
		entry->setTitle (indentedWindowName (w, ownerDepth (w, barOwner)).text16 ());
	entry->sendChange (UMenuItem::kTitleChanged);
}

bool UMenuBar::getWindowList (CmLinkedList& list)
{
	if (!windowMenu)
		return false;
	// Gives the windows in the order of the menu, without those waiting in the overflow list.
	// False means that the bar has no window menu, not that the list is empty.
	for (int32 i = 0; i < windowMenu->countItems (); i++)
		if (UWindow* w = UWindowMenu::entryWindow (windowMenu->getItem (i)))
			list.append (w);
	return true;
}

void UMenuBar::addToWindowMenus (UWindow* owner, UWindow* window)
{
	for (UMenuBar* bar : windowMenuBarsFor (owner, false))
		bar->addWindowEntry (window);
}

void UMenuBar::removeFromWindowMenus (UWindow* owner, UWindow* window)
{
	// The bars are found again by walking up from the owner, so it has to be the owner the window
	// was added under; bars off that path would keep their entry.
	for (UMenuBar* bar : windowMenuBarsFor (owner, false))
		bar->removeWindowEntry (window);
}

void UMenuBar::updateInWindowMenus (UWindow* window)
{
	// Goes to the bar of the direct owner in kind 1, not to those further up.
	if (window)
		for (UMenuBar* bar : windowMenuBarsFor (window->getOwner (), true))
			bar->updateWindowEntry (window);
}

//------------------------------------------------------------------------------
// The active window and the commands
//------------------------------------------------------------------------------
void UMenuBar::objectChanged (CmObject* changedObject, int32 message)
{
	// Reacts to this one message of the desktop and ignores all other senders and messages.
	if (!windowMenu || message != 10002 || changedObject != gDesktop || !gDesktop)
		return;
	UWindow* active = gDesktop->getActiveWindow ();
	for (int32 i = 0; i < windowMenu->countItems (); i++)
	{
		// Goes through all entries rather than just the new one, so the mark of the window that
		// was active before is cleared in the same pass.
		UMenuItem* item = windowMenu->getItem (i);
		if (UWindow* w = UWindowMenu::entryWindow (item))
			item->setChecked (w == active);
	}
}

namespace windowmenu_detail {

// The windows of all entries and the overflow windows.
std::vector<UWindow*> allListedWindows (UMenu* menu)
{
	// Plain pointers are collected before the callers act, so entries may come and go in the menu
	// without disturbing their loops. No references are held on the windows.
	std::vector<UWindow*> windows;
	for (int32 i = 0; i < menu->countItems (); i++)
		if (UWindow* w = UWindowMenu::entryWindow (menu->getItem (i)))
			windows.push_back (w);
	CmLinkedList& waiting = static_cast<UWindowMenu*> (menu)->getOverflowWindows ();
	for (int32 i = 0; i < waiting.getCount (); i++)
		windows.push_back (static_cast<UWindow*> (waiting.at (i)));
	return windows;
}

// Each entry's window is asked to close; those that refuse keep their entries.
void closeAllEntries (UMenu* menu)
{
	// The index moves on just past items that stay. After a close the next entry slides into the
	// same place, and advancing would skip it. Windows that removeWindowEntry pulls in from the
	// overflow list during a close are reached the same way.
	for (int32 i = 0; i < menu->countItems ();)
	{
		UMenuItem* item = menu->getItem (i);
		UWindow* w = UWindowMenu::entryWindow (item);
		if (!w)
		{
			i++;
			continue;
		}
		// Closing may release the window and remove its item; both are held until the end of the
		// step because the item is still read afterwards.
		TRefHolder<UWindow> keep (w);
		TRefHolder<UMenuItem> keepItem (item);
		bool closed = w->requestClose ();
		// The item may already have left the menu while the window closed. Its parent tells, and
		// it is removed here just if it is still inside.
		if (closed && item->getParent () == menu)
			menu->removeItem (item);
		if (!closed)
			i++;
	}
}

void minimizeListed (UMenu* menu, bool restoreMaximizedFirst)
{
	std::vector<UWindow*> windows = allListedWindows (menu);
	// All windows are restored before the first one is minimized. MenuSelect asks for this pass,
	// the Minimize All command does not.
	if (restoreMaximizedFirst)
		for (UWindow* w : windows)
			if (canMinimize (w) && w->isMaximized ())
				w->setMaximized (false);
	for (UWindow* w : windows)
		if (canMinimize (w))
			w->setMinimized (true);
}

void restoreListed (UMenu* menu)
{
	// Waiting windows are included, so Restore All also reaches those without an entry.
	for (UWindow* w : allListedWindows (menu))
		if (canMinimize (w) && w->isMinimized ())
			w->setMinimized (false);
}

// Kind 0 runs the browser dialog modally; other kinds bring the open browser
// window forward or make one.
void openWindowBrowser ()
{
	if (windowMenuKind () == 0)
	{
		auto* dialog = new (std::nothrow) GWindowsBrowserDialog;
		if (!dialog)
			return;
		dialog->runModal ();
		dialog->releaseAfterRun ();
		return;
	}
	WindowClassFilter browsers ("GWindowsBrowserWindow");
	if (UWindow* open = gDesktop ? gDesktop->findWindow (browsers) : nullptr)
	{
		open->activate ();
		return;
	}
	// Opens itself and lives until it is closed.
	new (std::nothrow) GWindowsBrowserWindow;
}

} // namespace windowmenu_detail

int32 UMenuBar::handleMessage (FMessage* message)
{
	if (!message)
		return 0;
	bool canSelect = message->isMessage ("MenuCanSelect");
	bool select = message->isMessage ("MenuSelect");
	bool interpret = message->isMessage ("Interpret");
	// Four messages belong to the window menu; the rest go to the base class.
	if (!canSelect && !select && !interpret && !message->isMessage ("CanInterpret"))
		return CmObject::handleMessage (message);
	if (!windowMenu)
		return -1;
	UWindow* active = gDesktop ? gDesktop->getActiveWindow () : nullptr;
	if (canSelect)
	{
		// The first window of the desktop decides what can be selected. With no window at all just
		// the browser item stays available, since it needs none.
		UWindow* first = gDesktop && gDesktop->countWindows () > 0 ? gDesktop->getWindow (0) : nullptr;
		switch (static_cast<int32> (message->getInt64 ("Tag")))
		{
			case UWindowMenu::kWindowBrowser:
				return 1;
			case UWindowMenu::kMinimize:
				return canMinimize (first) ? 1 : 0;
			case UWindowMenu::kMaximize:
				return first && first->hasStyle (UWindow::kMaximizeBox) ? 1 : 0;
			default:
				return first ? 1 : 0;
		}
	}
	if (select)
	{
		switch (static_cast<int32> (message->getInt64 ("Tag")))
		{
			case UWindowMenu::kWindowBrowser:
				openWindowBrowser ();
				break;
			case UWindowMenu::kCloseAll:
				closeAllEntries (windowMenu);
				break;
			case UWindowMenu::kMinimize:
				if (active)
					minimizeActive (active, true);
				break;
			case UWindowMenu::kMaximize:
				if (active)
					active->setMaximized (!active->isMaximized ());
				break;
			case UWindowMenu::kMinimizeAll:
				minimizeListed (windowMenu, true);
				break;
			case UWindowMenu::kRestoreAll:
				restoreListed (windowMenu);
				break;
			default:
				break;
		}
		return 1;
	}
	// From here on the message is Interpret or CanInterpret. Both take the same path and give the
	// same answer, but just Interpret carries the action out. 1 means it applies, -1 that it
	// cannot be done now or carries no action, and 0 that the category or name is not one of
	// these.
	CmObject* object = message->getObject ("Action");
	if (!object || !object->isKindOf ("GAction"))
		return -1;
	auto* action = static_cast<GAction*> (object);
	if (!(action->getCategory () == "Windows"))
		return 0;
	const String& name = action->getName ();
	if (name == "Minimize")
	{
		if (!canMinimize (active))
			return -1;
		if (interpret)
			active->setMinimized (true);
		return 1;
	}
	if (name == "Maximize")
	{
		if (!active || !active->hasStyle (UWindow::kResizable))
			return -1;
		if (interpret)
			active->setMaximized (!active->isMaximized ());
		return 1;
	}
	if (name == "Close All")
	{
		if (interpret)
			closeAllEntries (windowMenu);
		return 1;
	}
	if (name == "Minimize All" || name == "Restore All")
	{
		if (interpret)
		{
			if (name == "Minimize All")
				minimizeListed (windowMenu, false);
			else
				restoreListed (windowMenu);
		}
		return 1;
	}
	return 0;
}

//------------------------------------------------------------------------------
// Context menus
//------------------------------------------------------------------------------
UMenu* buildContextMenu (UView* view, const UPoint* where, bool* handled)
{
	if (handled)
		*handled = false;
	if (!view)
		return nullptr;
	UPoint screen;
	// Without a given place a default point of the view is converted to the screen instead.
	if (where)
		screen = *where;
	else
		view->localToScreen (screen);
	uint32 flags = isDoubleByteLanguage (LanguageSettings::instance ()->getUILanguageIndex ()) ? UMenuItem::kNoMnemonics : 0;
	auto* menu = new (std::nothrow) UMenu (nullptr, flags, nullptr);
	auto* message = new (std::nothrow) FMessage ("ContextMenu");
	auto* point = new (std::nothrow) UPoint;
	// The three objects are checked together, so whichever of them were made have to be released
	// one by one.
	if (!menu || !message || !point)
	{
		if (menu)
			menu->release ();
		if (message)
			message->release ();
		if (point)
			point->release ();
		return nullptr;
	}
	message->setObject ("Menu", menu, false);
	message->setObject ("BaseView", view, false);
	message->setObject ("Window", view->getWindow (), false);
	// The point goes in with true and is not released here later, unlike the menu, which this
	// function keeps until it returns or releases it.
	message->setObject ("Where", point, true);
	int32 counted = 0;
	// A handler may remove its own view, and release it: the message keeps
	// pointing at the clicked view, and the walk goes on with the parent it
	// had when it was asked.
	TRefHolder<UView> base (view);
	for (TRefHolder<UView> at (view); at; )
	{
		// Each view's contribution is set apart from the one before.
		if (menu->countItems () != counted)
		{
			menu->appendCommandItem (u"~-~", 0, nullptr);
			counted = menu->countItems ();
		}
		*point = screen;
		// Starts from the screen position for every view, so that each handler gets the place in
		// its own coordinates and the conversions do not add up.
		at->screenToLocal (*point);
		TRefHolder<UView> parent (at->getParent ());
		int32 answer = at->handleMessage (message);
		// 1 ends the walk but keeps what was collected so far, -1 throws the menu away and gives
		// null, and any other answer passes the question to the parent.
		if (answer == 1)
		{
			if (handled)
				*handled = true;
			break;
		}
		if (answer == -1)
		{
			menu->release ();
			message->release ();
			return nullptr;
		}
		at = parent;
	}
	message->release ();
	menu->cleanUp ();
	return menu;
}

namespace windowmenu_detail {

void bringWindowForward (UView* view)
{
	UWindow* w = view->getWindow ();
	// A window that is already active is left alone.
	if (w && gDesktop && gDesktop->getActiveWindow () != w)
		w->activate ();
}

bool popUpContextMenu (UMenu* menu, const UPoint& where)
{
	// An empty menu is not shown. True means that the menu was shown, not that an item was chosen.
	if (menu->countItems () == 0)
		return false;
	menu->popup (where, -1, nullptr, UMenu::kNoPreselect, nullptr);
	return true;
}

} // namespace windowmenu_detail

bool showContextMenu (UView* view, bool atMouse)
{
	if (!view)
		return false;
	UPoint where;
	if (atMouse)
	{
		// The mouse position is read before the window comes forward, so the menu belongs to the
		// place of the click.
		if (gDesktop)
			gDesktop->getMousePosition (where);
		bringWindowForward (view);
	}
	else
		view->localToScreen (where);
	bool handled = false;
	UMenu* menu = buildContextMenu (view, &where, &handled);
	// Null comes with handled still false, since a view that answers 1 always leaves a menu
	// behind.
	if (!menu)
		return handled;
	bool shown = popUpContextMenu (menu, where);
	menu->release ();
	// A view may deal with the request itself and add no items; that still counts as success.
	return shown || handled;
}

bool popupContextMenu (UMenu* menu, UView* view)
{
	if (!menu)
		return false;
	UPoint where;
	if (gDesktop)
		gDesktop->getMousePosition (where);
	if (view)
		bringWindowForward (view);
	// The menu stays the caller's: it is tidied and shown but, unlike in showContextMenu, not
	// released here.
	menu->cleanUp ();
	return popUpContextMenu (menu, where);
}
