// Menus as data: the menu table, items, menu bars and the system menu.

#include "menu.h"

#include "display.h"
#include "menu_shown.h"
#include "utf.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <set>
#include <unordered_map>

namespace winposix {

namespace {

// Keeps menus in one process-wide table keyed by handle and implements the menu calls on top of
// it. Items refer to sub-menus by handle, not by pointer, so each step down goes through
// lookupMenu and a handle whose menu is gone simply finds nothing. The exported calls take the
// UserLock, resolve the handle with findMenu and the item with findItem, then read or change the
// Menu in place. Menu and item pointers are good only while that lock is held. Drawing and window
// positioning happen after it is released.
struct MenuTable
{
	std::unordered_map<uintptr_t, std::unique_ptr<Menu>> menus;
	uintptr_t next = 0x30010;  // stays below 2^32 and steps by 4, as window handles do
};

// Under the lock.
MenuTable& menuTable ()
{
	// Allocated once and never freed, so the table can still be used while static objects are
	// being destroyed at exit.
	static auto* t = new MenuTable;
	return *t;
}

HMENU createMenu (bool popup)
{
	UserLock lock;
	MenuTable& t = menuTable ();
	auto m = std::make_unique<Menu> ();
	m->handle = reinterpret_cast<HMENU> (t.next);
	m->popup = popup;
	// Handles only count upwards, so the handle of a destroyed menu is not given to a new one.
	t.next += 4;
	HMENU handle = m->handle;
	t.menus.emplace (reinterpret_cast<uintptr_t> (handle), std::move (m));
	return handle;
}

// Where an item lives: its menu and index.
struct ItemPlace
{
	Menu* menu = nullptr;
	size_t index = 0;
	// The pointer goes stale as soon as the item vector of the menu grows or shrinks.
	MenuItem* item () const { return &menu->items[index]; }
};

// Under the lock. An item by command ID, sub-menus searched depth first.
bool findCommand (Menu& menu, UINT id, ItemPlace& place, std::set<Menu*>& seen)
{
	// A menu reached a second time is not searched again, which also ends the recursion should
	// menus refer to each other in a ring.
	if (!seen.insert (&menu).second)
		return false;
	for (size_t i = 0; i < menu.items.size (); i++)
	{
		MenuItem& item = menu.items[i];
		if (item.subMenu)
		{
			if (Menu* sub = lookupMenu (item.subMenu); sub && findCommand (*sub, id, place, seen))
				return true;
			// An item with a sub-menu is a way down, not a command, so its own ID is not compared
			// here.
			continue;
		}
		if (item.id == id)
		{
			place = {&menu, i};
			return true;
		}
	}
	return false;
}

// Under the lock. The item a call names; ERROR_MENU_ITEM_NOT_FOUND when none.
bool findItem (Menu& menu, UINT item, bool byPosition, ItemPlace& place)
{
	if (byPosition)
	{
		if (item < menu.items.size ())
		{
			place = {&menu, item};
			return true;
		}
	}
	else
	{
		// A sub-menu item is found by its own ID too, before the search goes down.
		for (size_t i = 0; i < menu.items.size (); i++)
			if (menu.items[i].subMenu && menu.items[i].id == item)
			{
				place = {&menu, i};
				return true;
			}
		std::set<Menu*> seen;
		if (findCommand (menu, item, place, seen))
			return true;
	}
	SetLastError (ERROR_MENU_ITEM_NOT_FOUND);
	return false;
}

// The sizes MENUITEMINFOW is accepted at; 0 for none, 1 for the older form without hbmpItem.
int infoForm (UINT size)
{
	if (size == sizeof (MENUITEMINFOW))
		return 2;
	// The older form ends where hbmpItem begins, so for form 1 that field must be neither read nor
	// written.
	if (size == offsetof (MENUITEMINFOW, hbmpItem))
		return 1;
	return 0;
}

// MFT_STRING is 0 and has no bit to test, so text is what remains when the other kinds are ruled
// out.
bool isTextType (UINT type) { return !(type & (MFT_BITMAP | MFT_SEPARATOR | MFT_OWNERDRAW)); }

// Under the lock. Whether `sub` could go into `menu` without a cycle.
bool containsMenu (HMENU start, const Menu* target, std::set<HMENU>& seen)
{
	// True means that target is start itself or lies somewhere below it, so that hanging start
	// under target would close a ring.
	if (!start || !seen.insert (start).second)
		return false;
	Menu* m = lookupMenu (start);
	if (!m)
		return false;
	if (m == target)
		return true;
	for (const MenuItem& item : m->items)
		if (containsMenu (item.subMenu, target, seen))
			return true;
	return false;
}

// Under the lock. Applies what the structure's mask names to an item.
bool applyInfo (Menu& menu, MenuItem& item, const MENUITEMINFOW& info, int form)
{
	// The one part that can fail comes first, so a refusal leaves the item untouched. The check
	// covers a menu put into itself; a null handle detaches the sub-menu without destroying it.
	if (info.fMask & MIIM_SUBMENU)
	{
		if (info.hSubMenu)
		{
			std::set<HMENU> seen;
			if (!lookupMenu (info.hSubMenu) || containsMenu (info.hSubMenu, &menu, seen))
			{
				SetLastError (ERROR_INVALID_MENU_HANDLE);
				return false;
			}
		}
		item.subMenu = info.hSubMenu;
	}
	// MIIM_TYPE sets type and content together, and dwTypeData is a string or a bitmap handle
	// depending on the type. MIIM_FTYPE and MIIM_STRING set the two separately.
	if (info.fMask & MIIM_TYPE)
	{
		item.type = info.fType;
		if (isTextType (info.fType))
			item.text = info.dwTypeData ? info.dwTypeData : u"";
		else if (info.fType & MFT_BITMAP)
			item.bitmap = reinterpret_cast<HBITMAP> (info.dwTypeData);
	}
	if (info.fMask & MIIM_FTYPE)
		item.type = info.fType;
	if (info.fMask & MIIM_STRING)
		item.text = info.dwTypeData ? info.dwTypeData : u"";
	// Replaces the whole state, whereas changeState touches only the bits of its mask.
	if (info.fMask & MIIM_STATE)
		item.state = info.fState;
	if (info.fMask & MIIM_ID)
		item.id = info.wID;
	if (info.fMask & MIIM_CHECKMARKS)
	{
		item.checked = info.hbmpChecked;
		item.unchecked = info.hbmpUnchecked;
	}
	if (info.fMask & MIIM_DATA)
		item.data = info.dwItemData;
	if ((info.fMask & MIIM_BITMAP) && form == 2)
		item.bitmap = info.hbmpItem;
	return true;
}

// Copies an item's text into the caller's buffer as GetMenuItemInfoW does.
void copyText (const std::u16string& text, MENUITEMINFOW& info)
{
	// Without a buffer the call reports the length, terminator not counted, so a caller must allow
	// one character more for the second call.
	if (!info.dwTypeData || info.cch == 0)
	{
		info.cch = static_cast<UINT> (text.size ());
		return;
	}
	// Cuts the text to fit: "Open" with cch 4 is stored as "Ope" and a terminator, and cch becomes
	// 3. The case of cch 0 has returned above, so the subtraction cannot wrap.
	size_t count = std::min<size_t> (text.size (), info.cch - 1);
	memcpy (info.dwTypeData, text.data (), count * sizeof (WCHAR));
	info.dwTypeData[count] = 0;
	info.cch = static_cast<UINT> (count);
}

// Changes an item's state bits; answers the previous ones or -1.
DWORD changeState (HMENU menu, UINT item, UINT flags, UINT mask)
{
	UserLock lock;
	Menu* m = findMenu (menu);
	ItemPlace place;
	if (!m || !findItem (*m, item, (flags & MF_BYPOSITION) != 0, place))
		return static_cast<DWORD> (-1);
	MenuItem* it = place.item ();
	DWORD previous = it->state & mask;
	// Bits outside the mask survive, and MF_BYPOSITION in flags is not stored because the mask
	// lacks it. State 9 with mask 8 and flags 0 answers 8 and leaves 1.
	it->state = (it->state & ~mask) | (flags & mask);
	return previous;
}

// By command ID the item may sit in a sub-menu, so the erase goes through place.menu and not
// through the menu the caller named.
bool removeItem (HMENU menu, UINT item, UINT flags, bool destroy)
{
	UserLock lock;
	Menu* m = findMenu (menu);
	ItemPlace place;
	if (!m || !findItem (*m, item, (flags & MF_BYPOSITION) != 0, place))
		return false;
	// Read before the erase, after which the place no longer refers to this item.
	HMENU sub = place.item ()->subMenu;
	place.menu->items.erase (place.menu->items.begin () + static_cast<ptrdiff_t> (place.index));
	if (destroy && sub)
		destroyMenuLocked (sub);
	return true;
}

void addSystemItem (Menu& m, const char16_t* text, UINT id)
{
	MenuItem item;
	item.text = text;
	item.id = id;
	m.items.push_back (item);
}

} // namespace

// Sets no error when the handle is unknown, for callers to whom a missing menu is no failure;
// findMenu is the variant that reports it.
Menu* lookupMenu (HMENU handle)
{
	auto& menus = menuTable ().menus;
	auto it = menus.find (reinterpret_cast<uintptr_t> (handle));
	return it == menus.end () ? nullptr : it->second.get ();
}

Menu* findMenu (HMENU handle)
{
	Menu* m = handle ? lookupMenu (handle) : nullptr;
	if (!m)
		SetLastError (ERROR_INVALID_MENU_HANDLE);
	return m;
}

// Destroys a menu and all menus below it; the caller holds the lock. The answer speaks only for
// the menu named, not for its sub-menus.
bool destroyMenuLocked (HMENU handle)
{
	auto& menus = menuTable ().menus;
	auto it = menus.find (reinterpret_cast<uintptr_t> (handle));
	if (it == menus.end ())
	{
		SetLastError (ERROR_INVALID_MENU_HANDLE);
		return false;
	}
	// The entry leaves the table before the recursion starts, while the local pointer keeps the
	// items alive for the loop. A sub-menu that is shared or leads back here is then not found the
	// second time, and the recursion ends.
	std::unique_ptr<Menu> menu = std::move (it->second);
	menus.erase (it);
	for (const MenuItem& item : menu->items)
		if (item.subMenu)
			destroyMenuLocked (item.subMenu);
	return true;
}

void dropWindowMenus (Window& w)
{
	// In a window that is not a child, id holds the handle of the menu bar. The lookup first keeps
	// a menu that was already destroyed from setting the last error.
	if (!w.isChild () && w.id && lookupMenu (reinterpret_cast<HMENU> (w.id)))
		destroyMenuLocked (reinterpret_cast<HMENU> (w.id));
	if (w.systemMenu)
		destroyMenuLocked (w.systemMenu);
	w.systemMenu = nullptr;
}

} // namespace winposix

using namespace winposix;

HMENU CreateMenu () { return createMenu (false); }
HMENU CreatePopupMenu () { return createMenu (true); }

BOOL DestroyMenu (HMENU menu)
{
	UserLock lock;
	return destroyMenuLocked (menu) ? TRUE : FALSE;
}

BOOL IsMenu (HMENU menu)
{
	UserLock lock;
	return lookupMenu (menu) != nullptr;
}

BOOL InsertMenuItemW (HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info)
{
	// The size is checked before any other field is read, since it tells how much of the structure
	// the caller has.
	int form = info ? infoForm (info->cbSize) : 0;
	if (!form)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	UserLock lock;
	Menu* m = findMenu (menu);
	if (!m)
		return FALSE;
	Menu* target = m;
	size_t index = m->items.size ();
	// Positions beyond the end are clamped, so -1 as a UINT appends.
	if (byPosition)
		index = std::min<size_t> (item, m->items.size ());
	else
	{
		ItemPlace place;
		if (!findItem (*m, item, false, place))
			return FALSE;
		// By ID the new item goes in front of the one found, in whichever menu that one lives; the
		// ring check in applyInfo must use this same menu.
		target = place.menu;
		index = place.index;
	}
	// Filled completely before the insertion, so a refused sub-menu leaves the menu as it was.
	MenuItem fresh;
	if (!applyInfo (*target, fresh, *info, form))
		return FALSE;
	target->items.insert (target->items.begin () + static_cast<ptrdiff_t> (index), fresh);
	return TRUE;
}

BOOL SetMenuItemInfoW (HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info)
{
	int form = info ? infoForm (info->cbSize) : 0;
	if (!form)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	UserLock lock;
	Menu* m = findMenu (menu);
	ItemPlace place;
	if (!m || !findItem (*m, item, byPosition != FALSE, place))
		return FALSE;
	// Works on a copy that is written back only when applyInfo succeeds.
	MenuItem changed = *place.item ();
	if (!applyInfo (*place.menu, changed, *info, form))
		return FALSE;
	*place.item () = changed;
	return TRUE;
}

BOOL GetMenuItemInfoW (HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info)
{
	int form = info ? infoForm (info->cbSize) : 0;
	if (!form)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	UserLock lock;
	Menu* m = findMenu (menu);
	ItemPlace place;
	if (!m || !findItem (*m, item, byPosition != FALSE, place))
		return FALSE;
	const MenuItem& it = *place.item ();
	// Only fields named in the mask are written; the others keep what the caller had in them.
	if (info->fMask & (MIIM_TYPE | MIIM_FTYPE))
		info->fType = it.type;
	if (info->fMask & MIIM_STATE)
		info->fState = it.state;
	if (info->fMask & MIIM_ID)
		info->wID = it.id;
	if (info->fMask & MIIM_SUBMENU)
		info->hSubMenu = it.subMenu;
	if (info->fMask & MIIM_CHECKMARKS)
	{
		info->hbmpChecked = it.checked;
		info->hbmpUnchecked = it.unchecked;
	}
	if (info->fMask & MIIM_DATA)
		info->dwItemData = it.data;
	if ((info->fMask & MIIM_BITMAP) && form == 2)
		info->hbmpItem = it.bitmap;
	// MIIM_TYPE brings the text along only for text items, MIIM_STRING asks for it whatever the
	// type.
	if ((info->fMask & MIIM_STRING) || ((info->fMask & MIIM_TYPE) && isTextType (it.type)))
		copyText (it.text, *info);
	return TRUE;
}

// Leaves the sub-menu of the item alive under its handle, where DeleteMenu destroys it too.
BOOL RemoveMenu (HMENU menu, UINT item, UINT flags) { return removeItem (menu, item, flags, false) ? TRUE : FALSE; }
BOOL DeleteMenu (HMENU menu, UINT item, UINT flags) { return removeItem (menu, item, flags, true) ? TRUE : FALSE; }

HMENU GetSubMenu (HMENU menu, int position)
{
	UserLock lock;
	Menu* m = findMenu (menu);
	// A position out of range answers null without setting an error, the same as an item that has
	// no sub-menu.
	if (!m || position < 0 || static_cast<size_t> (position) >= m->items.size ())
		return nullptr;
	return m->items[static_cast<size_t> (position)].subMenu;
}

int GetMenuItemCount (HMENU menu)
{
	UserLock lock;
	Menu* m = findMenu (menu);
	return m ? static_cast<int> (m->items.size ()) : -1;
}

// Answers -1 for a bad menu or position and also for an item that opens a sub-menu.
UINT GetMenuItemID (HMENU menu, int position)
{
	UserLock lock;
	Menu* m = findMenu (menu);
	if (!m || position < 0 || static_cast<size_t> (position) >= m->items.size () ||
	    m->items[static_cast<size_t> (position)].subMenu)
		return static_cast<UINT> (-1);
	return m->items[static_cast<size_t> (position)].id;
}

BOOL EnableMenuItem (HMENU menu, UINT item, UINT flags)
{
	// MF_ENABLED is 0, so passing it clears both bits. The answer is the previous bits, or -1 when
	// the item is not found, and not plain success or failure.
	return static_cast<BOOL> (changeState (menu, item, flags, MF_GRAYED | MF_DISABLED));
}

DWORD CheckMenuItem (HMENU menu, UINT item, UINT flags) { return changeState (menu, item, flags, MF_CHECKED); }

BOOL SetMenuDefaultItem (HMENU menu, UINT item, UINT byPosition)
{
	UserLock lock;
	Menu* m = findMenu (menu);
	if (!m)
		return FALSE;
	// The item count stands for "none". With item -1 it stays that way, and the loop at the end
	// then only clears the old default.
	size_t chosen = m->items.size ();
	if (item != static_cast<UINT> (-1))
	{
		for (size_t i = 0; i < m->items.size (); i++)
			if (byPosition ? i == item : m->items[i].id == item)
			{
				chosen = i;
				break;
			}
		// Leaves before any state is changed, so an unknown item keeps the current default.
		if (chosen == m->items.size ())
		{
			SetLastError (ERROR_MENU_ITEM_NOT_FOUND);
			return FALSE;
		}
	}
	for (size_t i = 0; i < m->items.size (); i++)
	{
		// Cleared on each item, so at most one default remains.
		m->items[i].state &= ~MFS_DEFAULT;
		if (i == chosen)
			m->items[i].state |= MFS_DEFAULT;
	}
	return TRUE;
}

UINT GetMenuDefaultItem (HMENU menu, UINT byPosition, UINT flags)
{
	UserLock lock;
	Menu* m = findMenu (menu);
	if (m)
		for (size_t i = 0; i < m->items.size (); i++)
			if (m->items[i].state & MFS_DEFAULT)
			{
				// A disabled default counts only when the caller asks for it.
				if ((m->items[i].state & MFS_DISABLED) && !(flags & GMDI_USEDISABLED))
					break;
				return byPosition ? static_cast<UINT> (i) : m->items[i].id;
			}
	return static_cast<UINT> (-1);
}

BOOL SetMenuInfo (HMENU menu, LPCMENUINFO info)
{
	if (!info || info->cbSize != sizeof (MENUINFO))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	UserLock lock;
	Menu* m = findMenu (menu);
	if (!m)
		return FALSE;
	// The list grows while it is walked, hence the index instead of an iterator, which push_back
	// could invalidate. Each menu enters once, so shared sub-menus are not repeated and the walk
	// ends.
	std::vector<Menu*> targets {m};
	if (info->fMask & MIM_APPLYTOSUBMENUS)
		for (size_t i = 0; i < targets.size (); i++)
			for (const MenuItem& item : targets[i]->items)
				if (Menu* sub = lookupMenu (item.subMenu);
				    sub && std::find (targets.begin (), targets.end (), sub) == targets.end ())
					targets.push_back (sub);
	// Without MIM_APPLYTOSUBMENUS the list holds just the menu itself.
	for (Menu* t : targets)
	{
		if (info->fMask & MIM_STYLE)
			t->style = info->dwStyle;
		if (info->fMask & MIM_MAXHEIGHT)
			t->maxHeight = info->cyMax;
		if (info->fMask & MIM_BACKGROUND)
			t->background = info->hbrBack;
		if (info->fMask & MIM_HELPID)
			t->helpId = info->dwContextHelpID;
		if (info->fMask & MIM_MENUDATA)
			t->data = info->dwMenuData;
	}
	return TRUE;
}

BOOL GetMenuInfo (HMENU menu, LPMENUINFO info)
{
	if (!info || info->cbSize != sizeof (MENUINFO))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	UserLock lock;
	Menu* m = findMenu (menu);
	if (!m)
		return FALSE;
	if (info->fMask & MIM_STYLE)
		info->dwStyle = m->style;
	if (info->fMask & MIM_MAXHEIGHT)
		info->cyMax = m->maxHeight;
	if (info->fMask & MIM_BACKGROUND)
		info->hbrBack = m->background;
	if (info->fMask & MIM_HELPID)
		info->dwContextHelpID = m->helpId;
	if (info->fMask & MIM_MENUDATA)
		info->dwMenuData = m->data;
	return TRUE;
}

// ---- Menu bars and the system menu -------------------------------------------------------------

BOOL SetMenu (HWND window, HMENU menu)
{
	{
		// The lock covers only the check and the change; the block ends before SetWindowPos and
		// the drawing are called.
		UserLock lock;
		Window* w = findWindow (window);
		if (!w || w->isRoot ())
			return FALSE;
		if (w->isChild ())
		{
			SetLastError (ERROR_INVALID_PARAMETER);
			return FALSE;
		}
		// A null menu is allowed and takes the bar away; any other handle must exist before it is
		// stored.
		if (menu && !findMenu (menu))
			return FALSE;
		// The menu replaced is not destroyed and remains with the caller; dropWindowMenus sees
		// only the one attached at the end.
		w->id = reinterpret_cast<LONG_PTR> (menu);
	}
	// The menu bar takes its height from the client area.
	SetWindowPos (window, nullptr, 0, 0, 0, 0,
	              SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
	if (display::active ())
		drawMenuBarShown (window);
	return TRUE;
}

HMENU GetMenu (HWND window)
{
	UserLock lock;
	Window* w = findWindow (window);
	// The id of a child window is not a menu handle, so it must not be handed out as one.
	if (!w || w->isChild ())
		return nullptr;
	return reinterpret_cast<HMENU> (w->id);
}

BOOL DrawMenuBar (HWND window)
{
	bool bar;
	{
		UserLock lock;
		Window* w = findWindow (window);
		if (!w)
			return FALSE;
		// Read under the lock and kept, as the window pointer may not be used once the lock is
		// gone.
		bar = hasMenuBar (*w);
	}
	// Nothing is drawn headless; the call fails only where Windows' would.
	if (bar && display::active ())
		drawMenuBarShown (window);
	return bar ? TRUE : FALSE;
}

HMENU GetSystemMenu (HWND window, BOOL revert)
{
	UserLock lock;
	Window* w = findWindow (window);
	if (!w || w->isRoot ())
		return nullptr;
	// Reverting drops the menu of the window and answers null; the next call without revert builds
	// a fresh one with the standard items.
	if (revert)
	{
		if (w->systemMenu)
			destroyMenuLocked (w->systemMenu);
		w->systemMenu = nullptr;
		return nullptr;
	}
	if (!w->systemMenu)
	{
		// CreatePopupMenu takes the lock itself, so it is released around the call. In that gap
		// the window may be destroyed or get its system menu from another thread, which is why
		// window and menu are looked up anew and systemMenu is tested again below.
		lock.unlock ();
		HMENU made = CreatePopupMenu ();
		lock.lock ();
		w = lookupWindow (window);
		Menu* m = lookupMenu (made);
		if (!w || !m)
			return nullptr;
		addSystemItem (*m, u"&Restore", SC_RESTORE);
		addSystemItem (*m, u"&Move", SC_MOVE);
		addSystemItem (*m, u"&Size", SC_SIZE);
		addSystemItem (*m, u"Mi&nimize", SC_MINIMIZE);
		addSystemItem (*m, u"Ma&ximize", SC_MAXIMIZE);
		MenuItem separator;
		separator.type = MFT_SEPARATOR;
		m->items.push_back (separator);
		addSystemItem (*m, u"&Close\tAlt+F4", SC_CLOSE);
		if (w->systemMenu)
			destroyMenuLocked (made);  // made meanwhile on another thread
		else
			w->systemMenu = made;
	}
	return w->systemMenu;
}
