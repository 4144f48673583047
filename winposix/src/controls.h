#pragma once
// The control classes: their window procedures and what they share.

#include "window.h"

#include "winposix/wincommctrl.h"
#include "winposix/windisplay.h"
#include "winposix/winpaint.h"

namespace winposix::controls {

// Registers "BUTTON", "SCROLLBAR" and "EDIT" (with the system classes).
void registerUserControls (std::shared_ptr<WindowClass> (*add) (const WNDCLASSEXW&));

LRESULT CALLBACK buttonProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK scrollBarProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK editProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK richEditProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK progressProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK tooltipProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A control keeps its state behind the first pointer of its window bytes: made
// at WM_NCCREATE, deleted at WM_NCDESTROY.
template <class State>
State* stateOf (HWND window)
{
	return reinterpret_cast<State*> (GetWindowLongPtrW (window, 0));
}

template <class State>
LRESULT lifecycle (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	if (message == WM_NCCREATE)
		SetWindowLongPtrW (window, 0, reinterpret_cast<LONG_PTR> (new State));
	else if (message == WM_NCDESTROY)
	{
		delete stateOf<State> (window);
		SetWindowLongPtrW (window, 0, 0);
	}
	return DefWindowProcW (window, message, wParam, lParam);
}

// Registers "RichEdit20W"; the module "Riched20" does it when it loads.
void registerRichEdit ();

// A notification to the parent: WM_COMMAND with the control's ID and the code.
void notifyParent (HWND control, WORD code);
// The brush the parent gives for the control (WM_CTLCOLOR...), with the
// context's colours set; the system colour's brush when it gives none.
HBRUSH parentBrush (HWND control, HDC dc, UINT message);
// Fills a rectangle with a system colour.
void fillColour (HDC dc, const RECT& r, int colour);
// A one-pixel frame of two colours: top and left, then bottom and right.
void frame (HDC dc, const RECT& r, int topLeft, int bottomRight);
// The control's client rectangle.
RECT clientOf (HWND window);
bool inside (const RECT& r, POINT p);
// Whether the window is of the class (compared without regard to case).
bool isClass (HWND window, const char16_t* name);
// The control's window style.
inline DWORD styleOf (HWND window) { return static_cast<DWORD> (GetWindowLongW (window, GWL_STYLE)); }

} // namespace winposix::controls
