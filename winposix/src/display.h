#pragma once
// Showing the windows on an X display (x11present.cpp). The window system
// stays the same: these hooks tell the display what changed, and input from
// the display comes back as the same input a user gives through SendInput.
// While no display is in use every hook returns at once.

#include "windows.h"

#include <string>

namespace winposix {

struct Window;

namespace display {

// Whether windows are shown on an X display now.
bool active ();

// Under the lock. A window's place, size, state, visibility, owner, title or
// z-order changed (top-level windows matter; others are ignored).
void windowChanged (const Window& w);
// Under the lock. The window leaves the table.
void windowRemoved (const Window& w);
// Under the lock. Pixels of a window changed inside area (coordinates of its
// window rectangle, 0, 0 at its corner); they are shown once the display
// thread gets to them.
void pixelsChanged (const Window& w, const RECT& area);
// Under the lock. The thread's capture window (null: released).
void captureChanged (HWND capture);
// Under the lock. The cursor set now; whether the pointer shows (ShowCursor).
void cursorChanged (HCURSOR cursor);
void cursorShown (bool shown);
// Under the lock. A top-level window became the active one.
void activated (HWND window);

// Under the lock: whether input from the display waits for the thread.
bool hasWork (DWORD threadId);
// Lock released. Turns the thread's waiting display input into messages.
void runWork (DWORD threadId);

// A key that SendInput got from the display carries the text the display's
// input method made of it: its message's lPrivate (0 for other keys).
DWORD keyTextId (ULONG_PTR extraInfo);
// The text for a key message, once; false when it has none.
bool takeKeyText (DWORD id, std::u16string& text);

} // namespace display
} // namespace winposix
