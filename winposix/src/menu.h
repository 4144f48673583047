#pragma once
// The menu table, shared by the menu functions, pop-up tracking and windows.
// Menus are guarded by the window system's lock.

#include "window.h"

#include "winposix/winmenu.h"

#include <string>
#include <vector>

namespace winposix {

struct MenuItem
{
	UINT type = MFT_STRING;
	UINT state = 0;
	UINT id = 0;
	HMENU subMenu = nullptr;
	HBITMAP checked = nullptr;
	HBITMAP unchecked = nullptr;
	HBITMAP bitmap = nullptr;
	ULONG_PTR data = 0;
	std::u16string text;
};

struct Menu
{
	HMENU handle = nullptr;
	bool popup = false;
	std::vector<MenuItem> items;
	DWORD style = 0;
	UINT maxHeight = 0;
	HBRUSH background = nullptr;
	DWORD helpId = 0;
	ULONG_PTR data = 0;
};

// Under the lock. The live menu behind a handle, or null with ERROR_INVALID_MENU_HANDLE.
Menu* findMenu (HMENU handle);
Menu* lookupMenu (HMENU handle);  // the same without touching the last error
// Under the lock. Destroys the menu and its sub-menus.
bool destroyMenuLocked (HMENU handle);
// Under the lock. The window is going away: its menu bar and system menu go with it.
void dropWindowMenus (Window& w);

} // namespace winposix
