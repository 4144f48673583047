#pragma once
// Menus a person works while the windows are on a display (menu_shown.cpp):
// pop-up menus as windows of their own above their owner, the menu bar drawn
// in its window's frame, both following the pointer and the keyboard.

#include "windows.h"

#include <functional>

namespace winposix {

struct Window;

// Lock released. Shows the pop-up menu at `at` (screen; aligned by the TPM_
// flags) and runs the menu loop until an item is chosen or the menu closed;
// `prepared` is called once the owner has prepared the menu. Answers the
// chosen command or 0.
UINT trackPopupMenuShown (HWND owner, HMENU menu, UINT flags, POINT at, const std::function<void ()>& prepared);

// Lock released. The menu loop of the window's menu bar, from a press on it
// at `at` (screen), or from the keyboard (keyboard true: F10 with key 0, or
// Alt with the key of an item's underlined letter). Posts WM_COMMAND for a
// choice.
void trackMenuBarShown (HWND window, POINT at, bool keyboard, char16_t key);

// Lock released. Draws the window's menu bar into its frame, the item at
// `selected` (-1: none) highlighted. Does nothing without a menu bar.
void drawMenuBarShown (HWND window, int selected = -1);

// Under the lock. The menu bar in window coordinates; empty without one.
RECT menuBarRect (const Window& w);

} // namespace winposix
