// The "SCROLLBAR" class (bars, size boxes and size grips) and the scroll bar
// functions for controls and for a window's own bars.

#include "controls.h"

#include <algorithm>
#include <windowsx.h>

namespace winposix::controls {

namespace {

// Models a scroll bar as ScrollValues and drives it by messages for controls and by direct access
// for a window's own bars. Both ways share apply, normalise and report, so clamping is the same
// for each. In a control, layoutOf turns the values into geometry used for painting, hit testing
// and dragging. A press sets the pressed part and captures the mouse, moves of the thumb send
// SB_THUMBTRACK to the parent, and release or loss of capture ends in endTracking. Dragging
// changes only the track position; the real position waits for a message that sets it.
enum Part
{
	none = -1,
	lineUp,
	pageUp,
	thumb,
	pageDown,
	lineDown
};

struct ScrollBar
{
	ScrollValues values {0, 0};  // a control's range starts empty
	// Differs from none from an accepted press until endTracking, and so tells whether a release
	// or a capture change has anything to finish.
	Part pressed = none;
	int grab = 0;  // where the thumb was taken, from its start
};

bool isBox (DWORD style) { return (style & (SBS_SIZEBOX | SBS_SIZEGRIP)) != 0; }
bool vertical (DWORD style) { return (style & SBS_VERT) != 0; }

// What can be scrolled: the positions beyond the first.
int span (const ScrollValues& v) { return v.max - v.min - std::max (static_cast<int> (v.page) - 1, 0); }

// Puts the values in order: max is not below min, the page fits the range and the position leaves
// a full page visible. The steps depend on each other, as span needs the corrected max and page.
// With 0..99 and page 10, span is 99 - 9 = 90, so position 95 becomes 90.
void normalise (ScrollValues& v)
{
	if (v.max < v.min)
		v.max = v.min;
	// Both ends count: 0..99 holds 100 positions, the largest page allowed.
	UINT range = static_cast<UINT> (v.max - v.min) + 1;
	v.page = std::min (v.page, range);
	v.pos = std::clamp (v.pos, v.min, v.min + std::max (span (v), 0));
}

// Applies what the structure's mask names; answers the position.
int apply (ScrollValues& v, const SCROLLINFO& info)
{
	if (info.fMask & SIF_RANGE)
	{
		v.min = info.nMin;
		v.max = info.nMax;
	}
	if (info.fMask & SIF_PAGE)
		v.page = info.nPage;
	if (info.fMask & SIF_POS)
		v.pos = info.nPos;
	// Runs once after all masked fields are in, so a position given together with a new range is
	// judged by the new range.
	normalise (v);
	// With this flag the arrows follow the content both ways: off when everything fits, on again
	// when it doesn't. Without it the disabled state stays as it was.
	if (info.fMask & SIF_DISABLENOSCROLL)
		v.disabled = span (v) <= 0 ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH;
	return v.pos;
}

// Writes only the fields the mask names; the others keep what the caller had there.
void report (const ScrollValues& v, SCROLLINFO& info)
{
	if (info.fMask & SIF_RANGE)
	{
		info.nMin = v.min;
		info.nMax = v.max;
	}
	if (info.fMask & SIF_PAGE)
		info.nPage = v.page;
	if (info.fMask & SIF_POS)
		info.nPos = v.pos;
	// The drag position exists only while the thumb is held; otherwise the settled position is
	// given.
	if (info.fMask & SIF_TRACKPOS)
		info.nTrackPos = v.tracking ? v.track : v.pos;
}

bool validInfo (const SCROLLINFO* info)
{
	// Besides the full structure, the form without the last int, nTrackPos, is accepted. Null is
	// refused here, so callers may dereference after the check.
	return info && (info->cbSize == sizeof (SCROLLINFO) || info->cbSize == sizeof (SCROLLINFO) - sizeof (int));
}

// The bar's layout along its length.
struct Layout
{
	LONG length;     // of the whole bar
	LONG arrow;      // each arrow
	LONG thumbStart;
	LONG thumbLength;  // 0: no thumb
};

// Works out arrows and thumb from the client size. A bar 200 long and 16 across with 0..99, page
// 10 and position 45 has arrows of 16 and a track of 168. The thumb is 168 * 10 / 100 = 16 long
// and starts at 16 + 152 * 45 / 90 = 92.
Layout layoutOf (HWND w, const ScrollValues& v)
{
	RECT r = clientOf (w);
	bool vert = vertical (styleOf (w));
	LONG length = vert ? r.bottom : r.right, across = vert ? r.right : r.bottom;
	// Arrows are square until the bar gets too short for two of them; then they share it, and 20
	// by 16 gives two of 10 with no track.
	Layout l {length, std::min (across, length / 2), 0, 0};
	LONG track = length - 2 * l.arrow;
	int s = span (v);
	// Leaves thumbLength at 0, which the callers read as no thumb, and keeps the division by s
	// below away from zero.
	if (s <= 0 || track <= 0)
		return l;
	LONG range = v.max - v.min + 1;
	// The thumb's share of the track is the page's share of the range, with at least 8 pixels to
	// hold on to. Page 0 gives no proportion, so the thumb takes the arrow's size.
	l.thumbLength = v.page ? std::max<LONG> (static_cast<LONG> (static_cast<long long> (track) * v.page / range), 8)
	                       : l.arrow;
	// On a track shorter than 8 pixels the minimum would push the thumb over the arrow.
	l.thumbLength = std::min (l.thumbLength, track);
	// During a drag the thumb follows the mouse even if the parent hasn't set a new position yet.
	int at = v.tracking ? v.track : v.pos;
	l.thumbStart = l.arrow + static_cast<LONG> (static_cast<long long> (track - l.thumbLength) * (at - v.min) / s);
	return l;
}

Part hitPart (HWND w, const ScrollValues& v, POINT p)
{
	Layout l = layoutOf (w, v);
	LONG along = vertical (styleOf (w)) ? p.y : p.x;
	if (along < l.arrow)
		return lineUp;
	if (along >= l.length - l.arrow)
		return lineDown;
	// Without a thumb thumbStart is 0 as well, and the tests below would take the whole track for
	// pageDown.
	if (!l.thumbLength)
		return none;
	if (along < l.thumbStart)
		return pageUp;
	if (along >= l.thumbStart + l.thumbLength)
		return pageDown;
	return thumb;
}

// Sends the scroll code to the parent, as WM_VSCROLL or WM_HSCROLL by the bar's style, with the
// control's handle in lParam. The message has room for 16 bits of position, so 70000 arrives as
// 4464; during a drag SIF_TRACKPOS gives the full value.
void tell (HWND w, int code, int position)
{
	HWND parent = GetParent (w);
	if (parent)
		SendMessageW (parent, vertical (styleOf (w)) ? WM_VSCROLL : WM_HSCROLL,
		              MAKEWPARAM (code, static_cast<WORD> (position)), reinterpret_cast<LPARAM> (w));
}

void paintScrollBar (HWND w)
{
	ScrollBar* s = stateOf<ScrollBar> (w);
	PAINTSTRUCT ps;
	HDC dc = BeginPaint (w, &ps);
	RECT r = clientOf (w);
	DWORD style = styleOf (w);
	if (s && dc)
	{
		if (isBox (style))
		{
			fillColour (dc, r, COLOR_BTNFACE);
			// Each ridge runs from the bottom edge up to the right edge in single pixels: for k =
			// 4 from (right - 4, bottom - 1) to (right - 1, bottom - 4).
			if (style & SBS_SIZEGRIP)  // three diagonal ridges in the corner
				for (LONG k = 4; k <= 12; k += 4)
					for (LONG i = 0; i < k && i < r.right && i < r.bottom; i++)
						fillColour (dc, {r.right - k + i, r.bottom - 1 - i, r.right - k + i + 1, r.bottom - i}, COLOR_BTNSHADOW);
		}
		else
		{
			// Fills the whole bar first, so the track is whatever the arrows and thumb leave
			// uncovered.
			FillRect (dc, &r, parentBrush (w, dc, WM_CTLCOLORSCROLLBAR));
			Layout l = layoutOf (w, s->values);
			bool vert = vertical (style);
			// Turns a stretch along the bar into a rectangle across its full width, so the drawing
			// below needs no cases for direction.
			auto piece = [&] (LONG from, LONG to) {
				return vert ? RECT {r.left, from, r.right, to} : RECT {from, r.top, to, r.bottom};
			};
			bool enabled = IsWindowEnabled (w) != FALSE;
			for (RECT a : {piece (0, l.arrow), piece (l.length - l.arrow, l.length)})
			{
				fillColour (dc, a, COLOR_BTNFACE);
				frame (dc, a, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
			}
			// A disabled bar keeps its arrows but loses the thumb.
			if (l.thumbLength && enabled && s->values.disabled != ESB_DISABLE_BOTH)
			{
				RECT t = piece (l.thumbStart, l.thumbStart + l.thumbLength);
				fillColour (dc, t, COLOR_BTNFACE);
				frame (dc, t, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
			}
		}
	}
	EndPaint (w, &ps);
}

// Size boxes with SBS_SIZEBOXBOTTOMRIGHTALIGN and bars with an alignment take
// the system's size at the given side of their rectangle.
void align (HWND w, const CREATESTRUCTW& cs)
{
	DWORD style = static_cast<DWORD> (cs.style);
	int cx = GetSystemMetrics (SM_CXVSCROLL), cy = GetSystemMetrics (SM_CYHSCROLL);
	RECT r {cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
	// In the Windows headers the alignment styles of boxes, vertical and horizontal bars share the
	// same bits, so the kind of bar must be settled before they are read.
	if (isBox (style))
	{
		if (style & SBS_SIZEBOXBOTTOMRIGHTALIGN)
			r = {r.right - cx, r.bottom - cy, r.right, r.bottom};
		else if (style & SBS_SIZEBOXTOPLEFTALIGN)
			r = {r.left, r.top, r.left + cx, r.top + cy};
		else
			return;
	}
	else if (style & SBS_VERT)
	{
		// Only the thickness changes, the length stays. A bar at x = 10 and 100 wide, aligned
		// right with a system width of 17, gets left = 110 - 17 = 93.
		if (style & SBS_RIGHTALIGN)
			r.left = r.right - cx;
		else if (style & SBS_LEFTALIGN)
			r.right = r.left + cx;
		else
			return;
	}
	else
	{
		if (style & SBS_BOTTOMALIGN)
			r.top = r.bottom - cy;
		else if (style & SBS_TOPALIGN)
			r.bottom = r.top + cy;
		else
			return;
	}
	MoveWindow (w, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
}

void endTracking (HWND w, ScrollBar& s)
{
	Part pressed = s.pressed;
	// Cleared before the parent is told, so a capture change during those messages finds nothing
	// left to end.
	s.pressed = none;
	if (pressed == thumb)
	{
		int at = s.values.track;
		// Tracking stops before SB_THUMBPOSITION is sent. From then on the layout uses the settled
		// position, so the thumb falls back to it if the parent doesn't set the new one.
		s.values.tracking = false;
		tell (w, SB_THUMBPOSITION, at);
	}
	tell (w, SB_ENDSCROLL, 0);
	InvalidateRect (w, nullptr, TRUE);
}

// The position the thumb stands for when dragged along to `along`.
int trackAt (HWND w, const ScrollBar& s, LONG along)
{
	// The reverse of layoutOf. In a bar with room 152, arrow 16 and span 90, a thumb start of 92
	// gives offset 76 and (76 * 90 + 76) / 152 = 45.
	Layout l = layoutOf (w, s.values);
	LONG room = l.length - 2 * l.arrow - l.thumbLength;
	int sp = span (s.values);
	if (room <= 0 || sp <= 0)
		return s.values.pos;
	// Dragging beyond either end holds the thumb at that end.
	LONG offset = std::clamp<LONG> (along - s.grab - l.arrow, 0, room);
	// Adding half the room rounds to the nearest position: offset 1 gives 166 / 152 = 1 where
	// plain division would give 0.
	return s.values.min + static_cast<int> ((static_cast<long long> (offset) * sp + room / 2) / room);
}

} // namespace

LRESULT CALLBACK scrollBarProc (HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
	ScrollBar* s = stateOf<ScrollBar> (w);
	if (!s || message == WM_NCDESTROY)
		return lifecycle<ScrollBar> (w, message, wParam, lParam);
	DWORD style = styleOf (w);
	switch (message)
	{
	case WM_CREATE:
		if (lParam)
			align (w, *reinterpret_cast<CREATESTRUCTW*> (lParam));
		return 0;
	case SBM_SETSCROLLINFO:
	{
		auto* info = reinterpret_cast<SCROLLINFO*> (lParam);
		if (!validInfo (info))
			return 0;
		// The answer is the position after clamping, which may differ from the one asked for;
		// SBM_SETPOS answers the old one instead.
		int pos = apply (s->values, *info);
		if (wParam)
			InvalidateRect (w, nullptr, TRUE);
		return pos;
	}
	case SBM_GETSCROLLINFO:
	{
		auto* info = reinterpret_cast<SCROLLINFO*> (lParam);
		if (!validInfo (info))
			return FALSE;
		report (s->values, *info);
		return TRUE;
	}
	case SBM_SETPOS:
	{
		int old = s->values.pos;
		s->values.pos = static_cast<int> (wParam);
		normalise (s->values);
		if (lParam)
			InvalidateRect (w, nullptr, TRUE);
		return old;
	}
	case SBM_GETPOS: return s->values.pos;
	case SBM_SETRANGE:
	case SBM_SETRANGEREDRAW:
	{
		int old = s->values.pos;
		s->values.min = static_cast<int> (wParam);
		s->values.max = static_cast<int> (lParam);
		// A narrower range may also shrink the page and move the position.
		normalise (s->values);
		if (message == SBM_SETRANGEREDRAW)
			InvalidateRect (w, nullptr, TRUE);
		return old;
	}
	case SBM_GETRANGE:
		if (wParam)
			*reinterpret_cast<int*> (wParam) = s->values.min;
		if (lParam)
			*reinterpret_cast<int*> (lParam) = s->values.max;
		return 0;
	case SBM_ENABLE_ARROWS:
	{
		// Other bits are dropped before the comparison. FALSE means nothing changed, and
		// EnableScrollBar passes that on.
		UINT arrows = static_cast<UINT> (wParam) & ESB_DISABLE_BOTH;
		if (arrows == s->values.disabled)
			return FALSE;
		s->values.disabled = arrows;
		InvalidateRect (w, nullptr, TRUE);
		return TRUE;
	}
	case WM_SETCURSOR:
		if (isBox (style) && reinterpret_cast<HWND> (wParam) == w)
		{
			SetCursor (LoadCursorW (nullptr, IDC_SIZENWSE));
			return TRUE;
		}
		return DefWindowProcW (w, message, wParam, lParam);
	case WM_LBUTTONDOWN:
	// The second of two quick clicks can arrive as a double click and has to scroll like the
	// first.
	case WM_LBUTTONDBLCLK:
	{
		POINT p {GET_X_LPARAM (lParam), GET_Y_LPARAM (lParam)};
		if (isBox (style))
		{
			// The grip sizes the window it sits in.
			HWND root = GetAncestor (w, GA_ROOT);
			// Only a window with a sizing frame that isn't maximised can be resized by the grip.
			if (root && (GetWindowLongW (root, GWL_STYLE) & WS_THICKFRAME) && !IsZoomed (root))
			{
				// WM_SYSCOMMAND carries screen coordinates, the click came in client ones.
				ClientToScreen (w, &p);
				SendMessageW (root, WM_SYSCOMMAND, SC_SIZE | WMSZ_BOTTOMRIGHT, MAKELPARAM (p.x, p.y));
			}
			return 0;
		}
		Part part = hitPart (w, s->values, p);
		UINT disabled = s->values.disabled;
		// One disabled side blocks its arrow and its half of the track; the thumb still works
		// until both are disabled.
		if (part == none || disabled == ESB_DISABLE_BOTH ||
		    ((part == lineUp || part == pageUp) && (disabled & ESB_DISABLE_LTUP)) ||
		    ((part == lineDown || part == pageDown) && (disabled & ESB_DISABLE_RTDN)))
			return 0;
		s->pressed = part;
		SetCapture (w);
		if (part == thumb)
		{
			Layout l = layoutOf (w, s->values);
			// Remembers where in the thumb the press fell, so it doesn't jump to the pointer: a
			// press at 95 on a thumb starting at 92 gives 3.
			s->grab = (vertical (style) ? p.y : p.x) - l.thumbStart;
			// Set before tracking is switched on, because layoutOf reads it from then on.
			s->values.track = s->values.pos;
			s->values.tracking = true;
			return 0;
		}
		tell (w, part == lineUp ? SB_LINEUP : part == lineDown ? SB_LINEDOWN : part == pageUp ? SB_PAGEUP : SB_PAGEDOWN, 0);
		return 0;
	}
	case WM_MOUSEMOVE:
		if (s->pressed == thumb)
		{
			int at = trackAt (w, *s, vertical (style) ? GET_Y_LPARAM (lParam) : GET_X_LPARAM (lParam));
			if (at != s->values.track)
			{
				// Stored before the parent is told, so a handler asking for SIF_TRACKPOS gets the
				// position of this very move.
				s->values.track = at;
				tell (w, SB_THUMBTRACK, at);
				InvalidateRect (w, nullptr, TRUE);
			}
		}
		return 0;
	case WM_LBUTTONUP:
		if (s->pressed != none)
		{
			ReleaseCapture ();
			// ReleaseCapture sends WM_CAPTURECHANGED, which may have ended the tracking already.
			// Testing again keeps SB_ENDSCROLL from being sent twice.
			if (s->pressed != none)
				endTracking (w, *s);
		}
		return 0;
	case WM_CAPTURECHANGED:
		// Another window took the mouse, so no button release will come here.
		if (s->pressed != none && reinterpret_cast<HWND> (lParam) != w)
			endTracking (w, *s);
		return 0;
	case WM_ENABLE: InvalidateRect (w, nullptr, TRUE); return 0;
	case WM_ERASEBKGND: return 1;
	case WM_PAINT: paintScrollBar (w); return 0;
	default: return DefWindowProcW (w, message, wParam, lParam);
	}
}

} // namespace winposix::controls

using namespace winposix;
using namespace winposix::controls;

namespace {

// Runs f on a window's own bar under the lock; false for a stale window or a wrong bar.
template <class F>
bool withWindowBar (HWND window, int bar, F f)
{
	// The bar number is used as an index into the window's scroll array, so SB_CTL and SB_BOTH
	// must not get past this point.
	if (bar != SB_HORZ && bar != SB_VERT)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return false;
	}
	// Held until f returns; f should do no more than read or change the values.
	UserLock lock;
	Window* w = findWindow (window);
	if (!w)
		return false;
	f (w->scroll[bar]);
	return true;
}

bool isScrollBarControl (HWND window)
{
	if (isClass (window, u"SCROLLBAR"))
		return true;
	SetLastError (ERROR_INVALID_PARAMETER);
	return false;
}

} // namespace

int SetScrollInfo (HWND window, int bar, LPCSCROLLINFO info, BOOL redraw)
{
	if (!validInfo (info))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return 0;
	}
	// A control keeps its own values, so the request travels as a message; a window's own bars are
	// changed in place.
	if (bar == SB_CTL)
		return isScrollBarControl (window)
		           ? static_cast<int> (SendMessageW (window, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM> (info)))
		           : 0;
	int pos = 0;
	withWindowBar (window, bar, [&] (ScrollValues& v) { pos = apply (v, *info); });
	return pos;
}

BOOL GetScrollInfo (HWND window, int bar, LPSCROLLINFO info)
{
	if (!validInfo (info))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	if (bar == SB_CTL)
		return isScrollBarControl (window) &&
		       SendMessageW (window, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM> (info));
	return withWindowBar (window, bar, [&] (ScrollValues& v) { report (v, *info); }) ? TRUE : FALSE;
}

int SetScrollPos (HWND window, int bar, int position, BOOL redraw)
{
	// Read before the change; it is 0 when the bar can't be read, which looks the same as a real
	// position 0.
	int old = GetScrollPos (window, bar);
	SCROLLINFO info {sizeof (info), SIF_POS, 0, 0, 0, position, 0};
	SetScrollInfo (window, bar, &info, redraw);
	return old;
}

int GetScrollPos (HWND window, int bar)
{
	SCROLLINFO info {sizeof (info), SIF_POS, 0, 0, 0, 0, 0};
	return GetScrollInfo (window, bar, &info) ? info.nPos : 0;
}

BOOL SetScrollRange (HWND window, int bar, int minimum, int maximum, BOOL redraw)
{
	SCROLLINFO info {sizeof (info), SIF_RANGE, minimum, maximum, 0, 0, 0};
	// Checked here because the 0 from SetScrollInfo can't tell a failure from position 0.
	if (bar == SB_CTL && !isScrollBarControl (window))
		return FALSE;
	SetScrollInfo (window, bar, &info, redraw);
	return TRUE;
}

BOOL EnableScrollBar (HWND window, UINT bar, UINT arrows)
{
	if (bar == SB_CTL)
	{
		if (!isScrollBarControl (window))
			return FALSE;
		// Disabling both arrows of a control disables the control.
		if ((arrows & ESB_DISABLE_BOTH) == ESB_DISABLE_BOTH)
			EnableWindow (window, FALSE);
		return SendMessageW (window, SBM_ENABLE_ARROWS, arrows, 0) ? TRUE : FALSE;
	}
	bool changed = false;
	// Collects over both bars whether anything differed, while the assignment runs for each bar
	// regardless.
	auto set = [&] (ScrollValues& v) {
		changed = changed || v.disabled != (arrows & ESB_DISABLE_BOTH);
		v.disabled = arrows & ESB_DISABLE_BOTH;
	};
	if (bar == SB_BOTH)
	{
		if (!withWindowBar (window, SB_HORZ, set) || !withWindowBar (window, SB_VERT, set))
			return FALSE;
	}
	else if (!withWindowBar (window, static_cast<int> (bar), set))
		return FALSE;
	return changed ? TRUE : FALSE;
}
