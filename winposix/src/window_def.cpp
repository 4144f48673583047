// The default window procedure and the system's own loops for moving and
// sizing a window with the mouse and for pressing a caption button.

#include "display.h"
#include "menu_shown.h"
#include "paint_dc.h"
#include "window.h"

#include <algorithm>
#include <cstring>
#include <windowsx.h>

#include "winposix/windisplay.h"

namespace winposix {

namespace {

// Gives the default answers to window messages and runs the modal mouse loops behind them. A press
// on the frame becomes a WM_SYSCOMMAND sent back to the window, so its own procedure can step in
// before sysCommand acts; a caption button first waits in trackCaptionButton for its release.
// Moving, sizing and caption buttons share trackMouse. The lock is held only to read or write a
// window's record and is released before a message is sent. Since handlers may destroy the window,
// code looks it up again by handle instead of keeping a pointer.
bool isMouseMessage (UINT m)
{
	return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

// The non-client form counts too: a release that arrives that way must also end the loop.
bool isButtonUp (UINT m) { return m == WM_LBUTTONUP || m == WM_NCLBUTTONUP; }

// Runs until the left button comes up, the capture goes or Escape is pressed:
// each pointer position goes to track. Other messages are dispatched as usual.
// Answers false when cancelled.
template <class Track>
bool trackMouse (HWND window, Track track)
{
	// With the capture, pointer input keeps coming when the pointer leaves the window; losing it
	// is what cancels the loop.
	SetCapture (window);
	bool done = false, cancelled = false;
	while (!done)
	{
		MSG msg;
		// No window filter: the thread's other windows go on painting and getting their timers
		// during the drag.
		BOOL got = GetMessageW (&msg, nullptr, 0, 0);
		if (got <= 0)
		{
			if (got == 0)
				PostQuitMessage (static_cast<int> (msg.wParam));  // the loop outside sees it too
			cancelled = true;
			break;
		}
		// Checked after each fetch, since the capture may have gone meanwhile. The message in hand
		// is still dispatched, so it is not lost.
		if (GetCapture () != window)
		{
			cancelled = true;
			DispatchMessageW (&msg);
			break;
		}
		if (isMouseMessage (msg.message))
		{
			// Input that waited in the queue before the capture was taken still
			// belongs to the drag: its screen position is what counts.
			track (msg.pt);
			// The release is tracked before it ends the loop, so its position is the last one
			// track sees.
			done = isButtonUp (msg.message);
			continue;
		}
		if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)
		{
			cancelled = true;
			break;
		}
		// Return ends the loop as completed, even with the button still down.
		if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN)
			break;
		TranslateMessage (&msg);
		DispatchMessageW (&msg);
	}
	// Another window may hold the capture by now; that one must be left alone.
	if (GetCapture () == window)
		ReleaseCapture ();
	return !cancelled;
}

// The system's size and move loop (SC_SIZE with a WMSZ_ edge, or SC_MOVE).
void sizeMoveLoop (HWND window, UINT edge, POINT start)
{
	RECT startRect;
	{
		UserLock lock;
		Window* w = lookupWindow (window);
		if (!w)
			return;
		// This rectangle is in the parent's client coordinates while the pointer is in screen
		// ones. Only the pointer's distance from the start is added, so neither needs converting.
		// Each step works from this rectangle again, so limits and handlers' changes do not add
		// up.
		startRect = w->rect;
	}
	// Capture first: a pointer that moves while the window hears of the loop
	// already belongs to the drag.
	SetCapture (window);
	SendMessageW (window, WM_ENTERSIZEMOVE, 0, 0);
	// Asked once; the same limits hold for the whole drag.
	MINMAXINFO mmi = queryMinMaxInfo (window);
	// Edge 0 stands for a move, as the WMSZ_ values begin at 1. A corner sets two of the flags
	// below.
	bool sizing = edge != 0;
	bool leftEdge = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
	bool rightEdge = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
	bool topEdge = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
	bool bottomEdge = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
	bool finished = trackMouse (window, [&] (POINT p) {
		LONG dx = p.x - start.x, dy = p.y - start.y;
		RECT r = startRect;
		if (!sizing)
		{
			r = offsetRect (r, dx, dy);
			// The window may alter the rectangle through the pointer, so the position is set from
			// r only afterwards.
			SendMessageW (window, WM_MOVING, 0, reinterpret_cast<LPARAM> (&r));
			SetWindowPos (window, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
			return;
		}
		// The dragged edges follow the pointer within the tracking sizes; the opposite ones stay.
		auto limit = [] (LONG size, LONG low, LONG high) { return std::clamp (size, low, std::max (low, high)); };
		// The left edge is worked out from the right one, which stays put. With left 100, right
		// 500, a minimum width of 136 and the pointer 300 to the right, the wanted width of 100
		// becomes 136 and left becomes 364. The limit raises a maximum below the minimum, because
		// std::clamp needs its bounds in order.
		if (leftEdge)
			r.left = r.right - limit (width (startRect) - dx, mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x);
		if (rightEdge)
			r.right = r.left + limit (width (startRect) + dx, mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x);
		if (topEdge)
			r.top = r.bottom - limit (height (startRect) - dy, mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y);
		if (bottomEdge)
			r.bottom = r.top + limit (height (startRect) + dy, mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y);
		SendMessageW (window, WM_SIZING, edge, reinterpret_cast<LPARAM> (&r));
		SetWindowPos (window, nullptr, r.left, r.top, width (r), height (r), SWP_NOZORDER | SWP_NOACTIVATE);
	});
	// A cancelled drag puts back the old place and size, unless a handler destroyed the window
	// meanwhile.
	if (!finished && IsWindow (window))
		SetWindowPos (window, nullptr, startRect.left, startRect.top, width (startRect), height (startRect),
		              SWP_NOZORDER | SWP_NOACTIVATE);
	// Sent after a cancelled drag as well, to pair with WM_ENTERSIZEMOVE.
	SendMessageW (window, WM_EXITSIZEMOVE, 0, 0);
}

// A caption button acts when the button comes up over it.
void trackCaptionButton (HWND window, LRESULT button)
{
	POINT last {0, 0};
	bool finished = trackMouse (window, [&] (POINT p) { last = p; });
	// The button is tested again where the pointer ended, so dragging off it before the release
	// drops the command.
	if (!finished || defaultHitTest (window, last) != button)
		return;
	UINT command = SC_CLOSE;
	if (button == HTMINBUTTON)
		command = SC_MINIMIZE;
	else if (button == HTMAXBUTTON)
		command = IsZoomed (window) ? SC_RESTORE : SC_MAXIMIZE;
	SendMessageW (window, WM_SYSCOMMAND, command, MAKELPARAM (last.x, last.y));
}

// Null for top-level windows and for children of the desktop, which ends the climb of messages
// that are offered to parents. A handle is returned so that the caller can send after the lock is
// released.
HWND parentOf (HWND window)
{
	UserLock lock;
	Window* w = lookupWindow (window);
	return w && w->isChild () && w->parent && !w->parent->isDesktop () ? w->parent->handle : nullptr;
}

// The class cursor over the client area, the sizing cursors over the sizing
// border, the arrow elsewhere.
void setDefaultCursor (HWND window, int hit)
{
	LPCWSTR shape = IDC_ARROW;
	switch (hit)
	{
	// The caller casts the low word to SHORT so that this negative code is recognized: 0xFFFE
	// becomes -2.
	case HTERROR: return;
	case HTCLIENT:
	{
		HCURSOR cursor;
		{
			UserLock lock;
			Window* w = lookupWindow (window);
			cursor = w && w->cls ? w->cls->cursor : nullptr;
		}
		// A class without a cursor leaves the current one as it is; SetCursor with null would hide
		// the pointer.
		if (cursor)
			SetCursor (cursor);
		return;
	}
	case HTLEFT:
	case HTRIGHT: shape = IDC_SIZEWE; break;
	case HTTOP:
	case HTBOTTOM: shape = IDC_SIZENS; break;
	case HTTOPLEFT:
	case HTBOTTOMRIGHT: shape = IDC_SIZENWSE; break;
	case HTTOPRIGHT:
	case HTBOTTOMLEFT: shape = IDC_SIZENESW; break;
	default: break;
	}
	SetCursor (LoadCursorW (nullptr, shape));
}

// Draws nothing, but BeginPaint validates the update region; without that WM_PAINT would keep
// coming.
LRESULT defaultPaint (HWND window)
{
	PAINTSTRUCT ps;
	BeginPaint (window, &ps);
	EndPaint (window, &ps);
	return 0;
}

LRESULT setText (HWND window, LPCWSTR text)
{
	UserLock lock;
	Window* w = lookupWindow (window);
	if (!w)
		return FALSE;
	// Null and integer resources are stored as an empty text.
	w->text = text && !IS_INTRESOURCE (text) ? text : u"";
	display::windowChanged (*w);
	return TRUE;
}

LRESULT getText (HWND window, WPARAM size, LPWSTR out)
{
	if (!out || size == 0)
		return 0;
	UserLock lock;
	Window* w = lookupWindow (window);
	if (!w)
	{
		out[0] = 0;
		return 0;
	}
	// The size includes the terminator: "Hello" with a size of 4 gives "Hel" and returns 3. The
	// early return for size 0 keeps the subtraction from wrapping.
	size_t count = std::min (w->text.size (), static_cast<size_t> (size - 1));
	memcpy (out, w->text.data (), count * sizeof (WCHAR));
	out[count] = 0;
	return static_cast<LRESULT> (count);
}

LRESULT sysCommand (HWND window, WPARAM wParam, LPARAM lParam)
{
	// The low four bits carry a detail, not the command: SC_MOVE | HTCAPTION is 0xF012 and masks
	// to 0xF010, SC_MOVE.
	UINT command = static_cast<UINT> (wParam) & 0xFFF0;
	// The coordinates are taken as signed, since a monitor left of or above the primary one has
	// negative positions.
	POINT p {GET_X_LPARAM (lParam), GET_Y_LPARAM (lParam)};
	switch (command)
	{
	case SC_SIZE:
	{
		UINT edge = static_cast<UINT> (wParam) & 0x000F;
		// Edge 0 must not get through, because sizeMoveLoop would take it for a move.
		if (edge >= WMSZ_LEFT && edge <= WMSZ_BOTTOMRIGHT)
			sizeMoveLoop (window, edge, p);
		return 0;
	}
	case SC_MOVE:
		if (!IsZoomed (window))
			sizeMoveLoop (window, 0, p);
		return 0;
	case SC_MINIMIZE: ShowWindow (window, SW_MINIMIZE); return 0;
	case SC_MAXIMIZE: ShowWindow (window, SW_MAXIMIZE); return 0;
	case SC_RESTORE: ShowWindow (window, SW_RESTORE); return 0;
	case SC_CLOSE:
	{
		bool noClose;
		{
			UserLock lock;
			Window* w = lookupWindow (window);
			// A window already gone counts as one that cannot be closed. Otherwise WM_CLOSE goes
			// to the window's own procedure, which may decline to be destroyed.
			noClose = !w || (w->cls && (w->cls->style & CS_NOCLOSE));
		}
		if (!noClose)
			SendMessageW (window, WM_CLOSE, 0, 0);
		return 0;
	}
	// The meaning of lParam depends on the command: a screen point for SC_MOUSEMENU, a character
	// for SC_KEYMENU (0 when F10 was pressed).
	case SC_MOUSEMENU:
	case SC_KEYMENU:
		// Worked by a person on the display only; headless, menus are chosen by the tests.
		if (display::active ())
			trackMenuBarShown (window, p, command == SC_KEYMENU, static_cast<char16_t> (lParam));
		return 0;
	default: return 0;  // the window menu and the task list come with menus
	}
}

} // namespace

} // namespace winposix

using namespace winposix;

LRESULT DefWindowProcW (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	switch (message)
	{
	// TRUE lets the creation go on; FALSE would end it.
	case WM_NCCREATE:
	{
		auto* cs = reinterpret_cast<CREATESTRUCTW*> (lParam);
		if (cs)
			setText (window, cs->lpszName);
		return TRUE;
	}
	case WM_NCCALCSIZE:
	{
		UserLock lock;
		Window* w = lookupWindow (window);
		if (!w || !lParam)
			return 0;
		// With wParam set, the first rectangle of NCCALCSIZE_PARAMS holds the proposed window
		// rectangle; otherwise lParam points to a single one. Either way the client rectangle
		// replaces it in place.
		RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*> (lParam)->rgrc[0] : reinterpret_cast<RECT*> (lParam);
		*r = defaultClientRect (*w, *r);
		return 0;
	}
	case WM_NCHITTEST: return defaultHitTest (window, {GET_X_LPARAM (lParam), GET_Y_LPARAM (lParam)});
	case WM_SETTEXT: return setText (window, reinterpret_cast<LPCWSTR> (lParam));
	case WM_GETTEXT: return getText (window, wParam, reinterpret_cast<LPWSTR> (lParam));
	case WM_GETTEXTLENGTH:
	{
		UserLock lock;
		Window* w = lookupWindow (window);
		return w ? static_cast<LRESULT> (w->text.size ()) : 0;
	}
	case WM_PAINT: return defaultPaint (window);
	case WM_ERASEBKGND:
	{
		HBRUSH brush;
		RECT area;
		{
			UserLock lock;
			Window* w = lookupWindow (window);
			// The answer 0 says that the background was not erased.
			if (!w || !w->cls || !w->cls->background)
				return 0;
			// Brush and size are copied out so that FillRect runs with the lock released.
			brush = w->cls->background;
			area = {0, 0, width (w->client), height (w->client)};
		}
		return FillRect (reinterpret_cast<HDC> (wParam), &area, brush) ? 1 : 0;
	}
	case WM_CLOSE: DestroyWindow (window); return 0;
	case WM_WINDOWPOSCHANGING:
	{
		auto* pos = reinterpret_cast<WINDOWPOS*> (lParam);
		// With SWP_NOSIZE the cx and cy fields carry no size to limit.
		if (!pos || (pos->flags & SWP_NOSIZE))
			return 0;
		bool limited;
		{
			UserLock lock;
			Window* w = lookupWindow (window);
			// Any window with a sizing border is limited, and without one only those that are
			// neither popup nor child. A plain WS_POPUP keeps whatever size it asks for, as does a
			// minimized or maximized window.
			limited = w && !(w->style & (WS_MINIMIZE | WS_MAXIMIZE)) &&
			          ((w->style & WS_THICKFRAME) || !(w->style & (WS_POPUP | WS_CHILD)));
		}
		if (limited)
		{
			// Sizable and overlapped windows stay within their tracking sizes.
			MINMAXINFO mmi = queryMinMaxInfo (window);
			pos->cx = std::clamp<int> (pos->cx, mmi.ptMinTrackSize.x, std::max (mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
			pos->cy = std::clamp<int> (pos->cy, mmi.ptMinTrackSize.y, std::max (mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
		}
		return 0;
	}
	case WM_WINDOWPOSCHANGED:
	{
		auto* pos = reinterpret_cast<WINDOWPOS*> (lParam);
		if (!pos)
			return 0;
		RECT client;
		DWORD style;
		{
			UserLock lock;
			Window* w = lookupWindow (window);
			if (!w)
				return 0;
			client = w->client;
			style = w->style;
		}
		// WM_MOVE and WM_SIZE arise here from the position change, so a procedure that keeps
		// WM_WINDOWPOSCHANGED to itself does not get them from this case. Both use the client
		// rectangle copied above, even if the WM_MOVE handler changes the window.
		if (!(pos->flags & SWP_NOCLIENTMOVE))
			SendMessageW (window, WM_MOVE, 0, MAKELPARAM (client.left, client.top));
		if (!(pos->flags & SWP_NOCLIENTSIZE))
		{
			WPARAM kind = (style & WS_MINIMIZE) ? SIZE_MINIMIZED : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
			SendMessageW (window, WM_SIZE, kind, MAKELPARAM (width (client), height (client)));
		}
		return 0;
	}
	case WM_ACTIVATE:
		// The high word is nonzero for a minimized window, which is not given the focus.
		if (LOWORD (wParam) != WA_INACTIVE && !HIWORD (wParam))
			SetFocus (window);
		return 0;
	case WM_MOUSEACTIVATE:
	{
		// The parent is asked before the lock is taken, and a nonzero answer from it is final.
		if (HWND parent = parentOf (window))
			if (LRESULT answer = SendMessageW (parent, WM_MOUSEACTIVATE, wParam, lParam))
				return answer;
		UserLock lock;
		Window* w = lookupWindow (window);
		// The style is read from the top-level ancestor, since that is the window that would be
		// activated.
		Window* root = w ? rootOf (w) : nullptr;
		return root && (root->exStyle & WS_EX_NOACTIVATE) ? MA_NOACTIVATE : MA_ACTIVATE;
	}
	// Parents go first: each one's default handling asks its own parent, and the first TRUE stops
	// the search. FALSE is returned even after the cursor was set here.
	case WM_SETCURSOR:
		if (HWND parent = parentOf (window))
			if (SendMessageW (parent, WM_SETCURSOR, wParam, lParam))
				return TRUE;
		// A parent asked on behalf of its child leaves the cursor to the child.
		if (reinterpret_cast<HWND> (wParam) == window)
			setDefaultCursor (window, static_cast<SHORT> (LOWORD (lParam)));
		return FALSE;
	case WM_MOUSEWHEEL:
	case WM_MOUSEHWHEEL:
		// An unhandled wheel message climbs from child to parent until a procedure handles it or a
		// top-level window answers 0.
		if (HWND parent = parentOf (window))
			return SendMessageW (parent, message, wParam, lParam);
		return 0;
	case WM_NCACTIVATE: return TRUE;
	case WM_CANCELMODE:
		// If trackMouse is running for this window, it finds the capture gone at its next message
		// and cancels.
		if (GetCapture () == window)
			ReleaseCapture ();
		return 0;
	case WM_NCLBUTTONDOWN:
	{
		// The border hit codes and the WMSZ_ edges run in the same order, so a shift converts
		// them: HTRIGHT gives 11 - 10 + 1 = 2, which is WMSZ_RIGHT.
		if (wParam == HTCAPTION)
			SendMessageW (window, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
		else if (wParam >= HTLEFT && wParam <= HTBOTTOMRIGHT)
			SendMessageW (window, WM_SYSCOMMAND, SC_SIZE | (wParam - HTLEFT + WMSZ_LEFT), lParam);
		else if (wParam == HTCLOSE || wParam == HTMINBUTTON || wParam == HTMAXBUTTON)
			trackCaptionButton (window, static_cast<LRESULT> (wParam));
		else if (wParam == HTMENU)
			SendMessageW (window, WM_SYSCOMMAND, SC_MOUSEMENU, lParam);
		return 0;
	}
	case WM_NCLBUTTONDBLCLK:
		if (wParam == HTCAPTION && (GetWindowLongW (window, GWL_STYLE) & WS_MAXIMIZEBOX))
			SendMessageW (window, WM_SYSCOMMAND, IsZoomed (window) ? SC_RESTORE : SC_MAXIMIZE, lParam);
		else if (wParam == HTSYSMENU)
			SendMessageW (window, WM_SYSCOMMAND, SC_CLOSE, lParam);
		return 0;
	case WM_SYSCOMMAND: return sysCommand (window, wParam, lParam);
	case WM_SYSKEYDOWN:
		// Bit 29 of lParam tells that Alt was down. The command goes to the top-level ancestor, so
		// Alt+F4 in a child control closes the whole window.
		if (wParam == VK_F4 && (lParam & (1 << 29)))
			SendMessageW (GetAncestor (window, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
		else if (wParam == VK_F10 && display::active ())
			SendMessageW (GetAncestor (window, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
		return 0;
	// The letter travels as lParam and sysCommand hands it to the menu; a space is passed over.
	case WM_SYSCHAR:
		// Alt with an underlined letter opens that item of the menu bar.
		if (display::active () && wParam != u' ')
			SendMessageW (GetAncestor (window, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM> (wParam));
		return 0;
	case WM_QUERYENDSESSION:
	case WM_QUERYOPEN: return TRUE;
	case WM_CTLCOLORMSGBOX:
	case WM_CTLCOLOREDIT:
	case WM_CTLCOLORLISTBOX:
	case WM_CTLCOLORBTN:
	case WM_CTLCOLORDLG:
	case WM_CTLCOLORSCROLLBAR:
	case WM_CTLCOLORSTATIC:
	{
		// Controls of the system's colours.
		HDC dc = reinterpret_cast<HDC> (wParam);
		bool field = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
		if (message == WM_CTLCOLORSCROLLBAR)
		{
			SetBkColor (dc, GetSysColor (COLOR_BTNHIGHLIGHT));
			SetTextColor (dc, GetSysColor (COLOR_BTNFACE));
			return reinterpret_cast<LRESULT> (GetSysColorBrush (COLOR_SCROLLBAR));
		}
		SetTextColor (dc, GetSysColor (COLOR_WINDOWTEXT));
		// The text background and the returned brush use the same system colour, so text does not
		// stand out in a box of its own.
		SetBkColor (dc, GetSysColor (field ? COLOR_WINDOW : COLOR_BTNFACE));
		return reinterpret_cast<LRESULT> (GetSysColorBrush (field ? COLOR_WINDOW : COLOR_BTNFACE));
	}
	// For WM_CREATE, too, 0 means that creation goes on.
	default: return 0;
	}
}
