// Geometry: system metrics, frames, rectangles and point mapping, moving and
// sizing with their messages, showing, minimizing and maximizing, placement,
// hit testing and the window under a point.

#include "display.h"
#include "menu.h"
#include "paint_dc.h"
#include "window.h"

#include "winposix/windisplay.h"

#include <cstdlib>
#include <mutex>
#include <algorithm>

namespace winposix {

namespace {

// The window system's entry points can be looked up from the start.
const bool user32Offered = (registerUser32Module (), true);

// The stand-in's own frame sizes.
constexpr LONG borderWidth = 1;
constexpr LONG dialogFrame = 3;
constexpr LONG sizingFrame = 4;
constexpr LONG edgeWidth = 2;
constexpr LONG captionHeight = 23;
constexpr LONG toolCaptionHeight = 19;
constexpr LONG captionButtonWidth = 28;
constexpr LONG captionButtonHeight = 22;
constexpr LONG menuHeight = 20;
constexpr LONG scrollBarSize = 17;
constexpr LONG minTrackWidth = 112;
constexpr LONG minTrackHeight = 27;
constexpr LONG minimizedWidth = 160;
constexpr LONG minimizedHeight = 28;
constexpr LONG minimizedPosition = -32000;

// The frame around the client area on every side, caption and menu aside.
LONG frameThickness (DWORD style, DWORD exStyle)
{
	// The three style tests exclude one another and the first match wins; the edge styles then add
	// to it. WS_THICKFRAME with WS_EX_CLIENTEDGE gives 4 + 2 = 6, and a caption without a sizing
	// frame gives 3, since WS_CAPTION contains WS_DLGFRAME.
	LONG t = 0;
	if (style & WS_THICKFRAME)
		t = sizingFrame;
	else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
		t = dialogFrame;
	else if (style & WS_BORDER)
		t = borderWidth;
	if (exStyle & WS_EX_CLIENTEDGE)
		t += edgeWidth;
	if (exStyle & WS_EX_STATICEDGE)
		t += borderWidth;
	return t;
}

LONG captionOf (DWORD style, DWORD exStyle)
{
	// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together. Both must be set: a plain
	// nonzero test would give every bordered window a caption.
	if ((style & WS_CAPTION) != WS_CAPTION)
		return 0;
	return (exStyle & WS_EX_TOOLWINDOW) ? toolCaptionHeight : captionHeight;
}

} // namespace

// Gives what lies between the window rectangle and the client area on the four sides.
// AdjustWindowRectEx adds these insets and defaultClientRect subtracts them, so a change here
// moves both. WS_OVERLAPPEDWINDOW with a menu has 4 at the left, right and bottom, and 4 + 23 + 20
// = 47 at the top.
RECT frameInsets (DWORD style, DWORD exStyle, bool menu, bool scrollBars)
{
	LONG t = frameThickness (style, exStyle);
	RECT in {t, t + captionOf (style, exStyle), t, t};
	if (menu)
		in.top += menuHeight;
	if (scrollBars)
	{
		if (style & WS_VSCROLL)
			in.right += scrollBarSize;
		if (style & WS_HSCROLL)
			in.bottom += scrollBarSize;
	}
	return in;
}

bool hasMenuBar (const Window& w)
{
	// The id is read as a menu handle only after child windows are ruled out, because a child
	// keeps its control ID there and a number could be mistaken for a menu.
	if (w.isChild () || w.parent != &desktop () || !w.id)
		return false;
	return lookupMenu (reinterpret_cast<HMENU> (w.id)) != nullptr;
}

RECT defaultClientRect (const Window& w, const RECT& windowRect)
{
	// A minimized window has an empty client area, placed at its own top left corner.
	if (w.style & WS_MINIMIZE)
		return {windowRect.left, windowRect.top, windowRect.left, windowRect.top};
	RECT in = frameInsets (w.style, w.exStyle, hasMenuBar (w), true);
	RECT c {windowRect.left + in.left, windowRect.top + in.top, windowRect.right - in.right, windowRect.bottom - in.bottom};
	// A window smaller than its frame gets an empty client area, not one with negative width or
	// height, which callers would carry into their sizes.
	c.right = std::max (c.right, c.left);
	c.bottom = std::max (c.bottom, c.top);
	return c;
}

// Both rect and client of a window are kept relative to the parent's client area, so the screen
// position is the sum of the client offsets up to the root. A child's client area at (10, 20) in a
// top-level one at (104, 127) starts at (114, 147). Null stands for the screen and gives (0, 0),
// which MapWindowPoints relies on.
POINT clientOrigin (const Window* w)
{
	if (!w || w->isDesktop () || w == &messageRoot ())
		return {0, 0};
	POINT p = clientOrigin (w->parent);
	return {p.x + w->client.left, p.y + w->client.top};
}

RECT screenWindowRect (const Window* w)
{
	if (w->isDesktop ())
		return w->rect;
	POINT p = clientOrigin (w->parent);
	return offsetRect (w->rect, p.x, p.y);
}

MINMAXINFO defaultMinMaxInfo (const Window* w)
{
	LONG t = frameThickness (w->style, w->exStyle);
	RECT area = workArea ();
	// A child maximizes into its parent's client area. That area starts at (0, 0) because the
	// result is in the parent's client coordinates.
	if (!w->isTopLevel () && w->parent)
		area = {0, 0, width (w->parent->client), height (w->parent->client)};
	RECT screen = screenRect ();
	MINMAXINFO mmi {};
	// The maximized size exceeds the area by the frame on both sides and the position starts a
	// frame before it, so that the frame falls outside. For an area of 1920 x 1040 at the origin
	// and a frame of 4, this is 1928 x 1048 at (-4, -4).
	mmi.ptMaxSize = {width (area) + 2 * t, height (area) + 2 * t};
	mmi.ptMaxPosition = {area.left - t, area.top - t};
	mmi.ptMinTrackSize = {minTrackWidth, minTrackHeight};
	mmi.ptMaxTrackSize = {width (screen) + 2 * sizingFrame, height (screen) + 2 * sizingFrame};
	return mmi;
}

MINMAXINFO queryMinMaxInfo (HWND window)
{
	MINMAXINFO mmi {};
	{
		// The lock covers only the reading of the defaults and is released before the message is
		// sent. A window procedure on another thread that needed the lock would otherwise wait for
		// a sender that is waiting for it. An unknown window answers all zeros.
		UserLock lock;
		Window* w = lookupWindow (window);
		if (!w)
			return mmi;
		mmi = defaultMinMaxInfo (w);
	}
	SendMessageW (window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM> (&mmi));
	return mmi;
}

// Takes pt in screen coordinates and tests from the outside in: window, client area, frame,
// caption, menu, scroll bars. Later tests count on the earlier ones having failed; the caption
// test, for instance, checks only the lower edge because the point is already known to be inside
// the frame.
LRESULT defaultHitTest (HWND window, POINT pt)
{
	UserLock lock;
	Window* w = lookupWindow (window);
	if (!w)
		return HTNOWHERE;
	RECT wr = screenWindowRect (w);
	if (!rectContains (wr, pt))
		return HTNOWHERE;
	if (w->style & WS_MINIMIZE)
		return HTCAPTION;
	POINT origin = clientOrigin (w);
	RECT cr {origin.x, origin.y, origin.x + width (w->client), origin.y + height (w->client)};
	if (rectContains (cr, pt))
		return HTCLIENT;

	LONG t = frameThickness (w->style, w->exStyle);
	RECT inner {wr.left + t, wr.top + t, wr.right - t, wr.bottom - t};
	if (!rectContains (inner, pt))
	{
		// A maximized window cannot be sized by its frame, so there the frame answers HTBORDER
		// like one without WS_THICKFRAME.
		if ((w->style & WS_THICKFRAME) && !(w->style & WS_MAXIMIZE))
		{
			// Corners reach along the edges as far as a caption is high.
			bool nearLeft = pt.x < wr.left + captionHeight, nearRight = pt.x >= wr.right - captionHeight;
			bool nearTop = pt.y < wr.top + captionHeight, nearBottom = pt.y >= wr.bottom - captionHeight;
			// Top and bottom are tested before left and right. With a window at (0, 0, 400, 300)
			// and a frame of 4, the point (10, 2) lies above the inner rectangle and within 23 of
			// the left edge, so it is HTTOPLEFT; (2, 150) is HTLEFT.
			if (pt.y < inner.top)
				return nearLeft ? HTTOPLEFT : nearRight ? HTTOPRIGHT : HTTOP;
			if (pt.y >= inner.bottom)
				return nearLeft ? HTBOTTOMLEFT : nearRight ? HTBOTTOMRIGHT : HTBOTTOM;
			if (pt.x < inner.left)
				return nearTop ? HTTOPLEFT : nearBottom ? HTBOTTOMLEFT : HTLEFT;
			// Only the right side is left here, the other three having been ruled out.
			return nearTop ? HTTOPRIGHT : nearBottom ? HTBOTTOMRIGHT : HTRIGHT;
		}
		return HTBORDER;
	}
	LONG caption = captionOf (w->style, w->exStyle);
	if (caption && pt.y < inner.top + caption)
	{
		bool tool = (w->exStyle & WS_EX_TOOLWINDOW) != 0;
		// The close button of a tool window is as wide as its caption is high, 19 instead of 28.
		LONG buttonWidth = tool ? caption : captionButtonWidth;
		// x walks left from the inner edge, one button at a time. With inner.right at 396, close
		// starts at 368, maximize at 340 and minimize at 312.
		LONG x = inner.right;
		if (w->style & WS_SYSMENU)
		{
			if (pt.x >= x - buttonWidth)
				return HTCLOSE;
			x -= buttonWidth;
			// Either of the two styles reserves the room for both buttons, so the positions do not
			// depend on which one is set.
			if (!tool && (w->style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)))
			{
				if (pt.x >= x - buttonWidth)
					return HTMAXBUTTON;
				x -= buttonWidth;
				if (pt.x >= x - buttonWidth)
					return HTMINBUTTON;
			}
			if (!tool && pt.x < inner.left + caption)
				return HTSYSMENU;
		}
		return HTCAPTION;
	}
	if (hasMenuBar (*w) && pt.y < inner.top + caption + menuHeight)
		return HTMENU;
	// The scroll bars lie just outside the client area, in the room frameInsets takes at the right
	// and the bottom. Where both exist, neither covers the corner between them; it falls through
	// to HTSIZE.
	if ((w->style & WS_VSCROLL) && pt.x >= cr.right && pt.x < cr.right + scrollBarSize && pt.y < cr.bottom)
		return HTVSCROLL;
	if ((w->style & WS_HSCROLL) && pt.y >= cr.bottom && pt.y < cr.bottom + scrollBarSize && pt.x < cr.right)
		return HTHSCROLL;
	if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL) && pt.x >= cr.right && pt.y >= cr.bottom)
		return HTSIZE;
	return HTBORDER;
}

namespace {

// A marker, not a window: a disabled child was hit, so the search must stop and the parent take
// the point. It has to differ from null, which means that no sibling took it. windowAtPoint turns
// it into null, so callers there do not see it.
const HWND letParentAnswer = reinterpret_cast<HWND> (static_cast<intptr_t> (-7));

// Searches siblings front to back for the window that takes the point.
HWND searchSiblings (const std::vector<HWND>& siblings, POINT pt, LRESULT* hit, bool askOthers)
{
	DWORD me = GetCurrentThreadId ();
	for (HWND h : siblings)
	{
		// What is needed of the window is copied out under the lock and the lock dropped before
		// recursing or sending, since window procedures run in between. The lists hold handles
		// rather than pointers for the same reason: a window destroyed meanwhile fails the lookup
		// and is passed over.
		std::vector<HWND> children;
		bool inClient = false;
		bool disabledChild = false;
		bool disabled = false;
		bool mine = false;
		{
			UserLock lock;
			Window* w = lookupWindow (h);
			if (!w || !(w->style & WS_VISIBLE) || !rectContains (screenWindowRect (w), pt))
				continue;
			// A transparent layered window lets the pointer through to what lies beneath.
			if ((w->exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT))
				continue;
			disabled = (w->style & WS_DISABLED) != 0;
			disabledChild = disabled && w->isChild ();
			mine = w->threadId == me;
			POINT origin = clientOrigin (w);
			RECT cr {origin.x, origin.y, origin.x + width (w->client), origin.y + height (w->client)};
			// Children are searched only when the point is in the client area, so the part of a
			// child that reaches beyond its parent's client area cannot be hit.
			inClient = rectContains (cr, pt) && !(w->style & WS_MINIMIZE);
			if (inClient && !disabled)
				for (Window* c : w->children)
					children.push_back (c->handle);
		}
		// This ends the whole sibling search: windows beneath a disabled child do not get the
		// point either.
		if (disabledChild)
			return letParentAnswer;
		if (disabled)
		{
			*hit = HTERROR;  // a disabled top-level window takes the point and nothing else
			return h;
		}
		if (!children.empty ())
		{
			// With null or the marker as the answer, control goes on below and this window is
			// asked itself. The hit code is still untouched then, as it is written only together
			// with a returned window.
			HWND inner = searchSiblings (children, pt, hit, askOthers);
			if (inner && inner != letParentAnswer)
				return inner;
		}
		// Windows of this thread are sent WM_NCHITTEST. Those of other threads are sent it only if
		// askOthers is set; otherwise the default test answers from their geometry, so the search
		// does not wait for another thread.
		LRESULT code = (mine || askOthers) ? SendMessageW (h, WM_NCHITTEST, 0, MAKELPARAM (pt.x, pt.y))
		                                   : defaultHitTest (h, pt);
		if (code == HTTRANSPARENT)
			continue;  // the windows beneath answer
		*hit = code;
		return h;
	}
	return nullptr;
}

} // namespace

HWND windowAtPoint (POINT screen, LRESULT* hitCode, bool askOtherThreads)
{
	// The top-level handles are collected first so that the search can run without holding the
	// lock. The hit code is HTNOWHERE whenever no window is returned.
	std::vector<HWND> tops;
	{
		UserLock lock;
		for (Window* w : topLevelWindows ())
			tops.push_back (w->handle);
	}
	LRESULT hit = HTNOWHERE;
	HWND found = searchSiblings (tops, screen, &hit, askOtherThreads);
	if (found == letParentAnswer)
		found = nullptr;
	if (hitCode)
		*hitCode = found ? hit : HTNOWHERE;
	return found;
}

} // namespace winposix

using namespace winposix;

int GetSystemMetrics (int index)
{
	RECT screen = screenRect ();
	RECT work = workArea ();
	switch (index)
	{
	case SM_CXSCREEN: return width (screen);
	case SM_CYSCREEN: return height (screen);
	case SM_CXVSCROLL:
	case SM_CYHSCROLL:
	case SM_CYVSCROLL:
	case SM_CXHSCROLL: return scrollBarSize;
	case SM_CYCAPTION: return captionHeight;
	case SM_CYSMCAPTION: return toolCaptionHeight;
	case SM_CXBORDER:
	case SM_CYBORDER: return borderWidth;
	case SM_CXDLGFRAME:
	case SM_CYDLGFRAME: return dialogFrame;
	case SM_CXFRAME:
	case SM_CYFRAME: return sizingFrame;
	case SM_CXEDGE:
	case SM_CYEDGE: return edgeWidth;
	case SM_CXICON:
	case SM_CYICON: return 32;
	case SM_CYMENU: return menuHeight;
	case SM_CXFULLSCREEN: return width (work);
	// The height left for the client area of a maximized window with a caption and no menu: a work
	// area 1040 high gives 1017.
	case SM_CYFULLSCREEN: return height (work) - captionHeight;
	case SM_SWAPBUTTON:
	{
		UserLock lock;
		return mouseButtonsSwapped () ? 1 : 0;
	}
	case SM_CXMIN:
	case SM_CXMINTRACK: return minTrackWidth;
	case SM_CYMIN:
	case SM_CYMINTRACK: return minTrackHeight;
	case SM_CXSIZE: return captionButtonWidth;
	case SM_CYSIZE: return captionButtonHeight;
	case SM_CXDOUBLECLK:
	case SM_CYDOUBLECLK: return 4;
	case SM_CXMINIMIZED: return minimizedWidth;
	case SM_CYMINIMIZED: return minimizedHeight;
	case SM_CXMAXTRACK: return width (screen) + 2 * sizingFrame;
	case SM_CYMAXTRACK: return height (screen) + 2 * sizingFrame;
	// The same size defaultMinMaxInfo gives a top-level window with a sizing frame. The two must
	// stay in step.
	case SM_CXMAXIMIZED: return width (work) + 2 * sizingFrame;
	case SM_CYMAXIMIZED: return height (work) + 2 * sizingFrame;
	case SM_XVIRTUALSCREEN: return virtualScreenRect ().left;
	case SM_YVIRTUALSCREEN: return virtualScreenRect ().top;
	case SM_CXVIRTUALSCREEN: return width (virtualScreenRect ());
	case SM_CYVIRTUALSCREEN: return height (virtualScreenRect ());
	case SM_CMONITORS: return monitorCount ();
	case SM_SAMEDISPLAYFORMAT: return 1;
	// An unknown index answers 0 without an error, which cannot be told from a metric that is 0.
	default: return 0;
	}
}

// Turns a wanted client rectangle into the window rectangle around it. Scroll bars are not
// counted, even if the style has them, so the caller must add their room. For WS_OVERLAPPEDWINDOW
// without a menu, (0, 0, 400, 300) becomes (-4, -27, 404, 304).
BOOL AdjustWindowRectEx (LPRECT rect, DWORD style, BOOL menu, DWORD exStyle)
{
	if (!rect)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	RECT in = frameInsets (style, exStyle, menu != FALSE, false);
	rect->left -= in.left;
	rect->top -= in.top;
	rect->right += in.right;
	rect->bottom += in.bottom;
	return TRUE;
}

BOOL AdjustWindowRect (LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx (rect, style, menu, 0); }

BOOL GetWindowRect (HWND window, LPRECT rect)
{
	UserLock lock;
	Window* w = findWindow (window);
	if (!w || !rect)
		return FALSE;
	*rect = screenWindowRect (w);
	return TRUE;
}

// The client area is kept in the parent's coordinates, but a window's own client coordinates start
// at (0, 0), so only its size is handed out.
BOOL GetClientRect (HWND window, LPRECT rect)
{
	UserLock lock;
	Window* w = findWindow (window);
	if (!w || !rect)
		return FALSE;
	*rect = {0, 0, width (w->client), height (w->client)};
	return TRUE;
}

BOOL ClientToScreen (HWND window, LPPOINT point)
{
	UserLock lock;
	Window* w = findWindow (window);
	if (!w || !point)
		return FALSE;
	POINT o = clientOrigin (w);
	point->x += o.x;
	point->y += o.y;
	return TRUE;
}

BOOL ScreenToClient (HWND window, LPPOINT point)
{
	UserLock lock;
	Window* w = findWindow (window);
	if (!w || !point)
		return FALSE;
	POINT o = clientOrigin (w);
	point->x -= o.x;
	point->y -= o.y;
	return TRUE;
}

int MapWindowPoints (HWND from, HWND to, LPPOINT points, UINT count)
{
	UserLock lock;
	Window* f = from ? findWindow (from) : nullptr;
	Window* t = to ? findWindow (to) : nullptr;
	if ((from && !f) || (to && !t))
		return 0;
	// Each point goes from the first window to the screen and from there to the second, in one
	// offset. From an origin of (114, 147) to null, the screen, the offset is (114, 147).
	POINT a = clientOrigin (f), b = clientOrigin (t);
	LONG dx = a.x - b.x, dy = a.y - b.y;
	// Null points are allowed: the offset is still worked out and returned.
	for (UINT i = 0; points && i < count; i++)
	{
		points[i].x += dx;
		points[i].y += dy;
	}
	// Two windows with the same origin also return 0, the answer of a failure. Clearing the last
	// error lets a caller tell the two apart.
	SetLastError (ERROR_SUCCESS);
	// The horizontal offset is in the low word and the vertical one in the high word. Negative
	// offsets are cut to 16 bits, so a caller must read the words as signed.
	return MAKELONG (static_cast<WORD> (dx), static_cast<WORD> (dy));
}

HWND WindowFromPoint (POINT point) { return windowAtPoint (point, nullptr, false); }

// ---- Moving and sizing ------------------------------------------------------------------------------

BOOL SetWindowPos (HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
	// The messages sent below may destroy the window. This reference keeps the object alive, and
	// destroyed is tested each time the lock is taken again, before the geometry is touched.
	std::shared_ptr<Window> w;
	WINDOWPOS pos {window, insertAfter, x, y, cx, cy, flags};
	// Brings pos into a consistent state against the window as it is now. It runs twice, before
	// WM_WINDOWPOSCHANGING and after it, because the handler may edit pos and may also have moved
	// the window itself.
	auto settle = [&pos] (const Window& current) {
		// What does not change is marked unchanged.
		if (!(pos.flags & SWP_NOMOVE) && pos.x == current.rect.left && pos.y == current.rect.top)
			pos.flags |= SWP_NOMOVE;
		if (!(pos.flags & SWP_NOSIZE) && pos.cx == width (current.rect) && pos.cy == height (current.rect))
			pos.flags |= SWP_NOSIZE;
		bool visible = (current.style & WS_VISIBLE) != 0;
		if ((pos.flags & SWP_SHOWWINDOW) && visible)
			pos.flags &= ~SWP_SHOWWINDOW;
		if ((pos.flags & SWP_HIDEWINDOW) && !visible)
			pos.flags &= ~SWP_HIDEWINDOW;
		// Arguments that a flag declares void are replaced with the current values, so the new
		// rectangle can be computed the same way in every case. BringWindowToTop passes zeros; for
		// a window at (50, 60) of 300 x 200 they become (50, 60, 350, 260).
		if (pos.flags & SWP_NOMOVE)
		{
			pos.x = current.rect.left;
			pos.y = current.rect.top;
		}
		if (pos.flags & SWP_NOSIZE)
		{
			pos.cx = width (current.rect);
			pos.cy = height (current.rect);
		}
		pos.cx = std::max (pos.cx, 0);
		pos.cy = std::max (pos.cy, 0);
	};
	{
		UserLock lock;
		w = retainWindow (window);
		if (!w || w->isRoot ())
			return FALSE;
		// A window to insert after must be a sibling. The special values are let through, HWND_TOP
		// being the null handle. The check comes before any message, so a bad call has no effect
		// on the window.
		if (!(flags & SWP_NOZORDER) && insertAfter && insertAfter != HWND_TOP && insertAfter != HWND_BOTTOM &&
		    insertAfter != HWND_TOPMOST && insertAfter != HWND_NOTOPMOST)
		{
			Window* after = findWindow (insertAfter);
			if (!after || after->parent != w->parent)
			{
				SetLastError (ERROR_INVALID_PARAMETER);
				return FALSE;
			}
		}
		settle (*w);
	}
	if (!(pos.flags & SWP_NOSENDCHANGING))
		SendMessageW (window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM> (&pos));

	RECT oldRect, oldClient, newRect;
	{
		UserLock lock;
		if (w->destroyed)
			return FALSE;
		settle (*w);
		oldRect = w->rect;
		oldClient = w->client;
		newRect = {pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
	}
	// Without a change of size or frame the client area simply moves along with the window, and
	// WM_NCCALCSIZE is not sent.
	RECT newClient = offsetRect (oldClient, newRect.left - oldRect.left, newRect.top - oldRect.top);
	if (!(pos.flags & SWP_NOSIZE) || (pos.flags & SWP_FRAMECHANGED))
	{
		// The first rectangle is in and out: it goes in as the new window rectangle and comes back
		// as the new client area, both in the parent's coordinates. The handler's answer is
		// clamped below so that it cannot be inverted.
		NCCALCSIZE_PARAMS params {{newRect, oldRect, oldClient}, &pos};
		SendMessageW (window, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM> (&params));
		newClient = params.rgrc[0];
		newClient.right = std::max (newClient.right, newClient.left);
		newClient.bottom = std::max (newClient.bottom, newClient.top);
	}

	bool showing = false, hiding = false, activate = false, childActivate = false, topLevel = false;
	{
		UserLock lock;
		if (w->destroyed)
			return FALSE;
		// This must be read before the style and the parent link change; showing and hiding are
		// the difference between it and nowVisible.
		bool wasVisible = reallyVisible (w.get ());
		w->rect = newRect;
		w->client = newClient;
		// The normal rectangle is recorded only while the window is neither minimized nor
		// maximized. placeForShowState relies on this: it changes the style bits before it calls
		// here, so the minimized or maximized rectangle does not overwrite the one to restore.
		if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE)))
			w->normalRect = newRect;
		if (!(pos.flags & SWP_NOZORDER) && w->parent)
		{
			if (pos.hwndInsertAfter == HWND_TOPMOST && w->parent->isDesktop ())
				w->exStyle |= WS_EX_TOPMOST;
			else if (pos.hwndInsertAfter == HWND_NOTOPMOST)
				w->exStyle &= ~WS_EX_TOPMOST;
			linkToParent (*w, w->parent, pos.hwndInsertAfter == HWND_TOPMOST || pos.hwndInsertAfter == HWND_NOTOPMOST
			                                 ? HWND_TOP
			                                 : pos.hwndInsertAfter);
		}
		if (pos.flags & SWP_SHOWWINDOW)
			w->style |= WS_VISIBLE;
		if (pos.flags & SWP_HIDEWINDOW)
			w->style &= ~WS_VISIBLE;
		bool nowVisible = reallyVisible (w.get ());
		showing = nowVisible && !wasVisible;
		topLevel = w->parent == &desktop ();
		hiding = wasVisible && !nowVisible;

		// The outcome is written back into pos.flags, which the receiver of WM_WINDOWPOSCHANGED
		// gets to see.
		bool clientSized = width (newClient) != width (oldClient) || height (newClient) != height (oldClient);
		bool clientMoved = newClient.left != oldClient.left || newClient.top != oldClient.top;
		if (!clientSized)
			pos.flags |= SWP_NOCLIENTSIZE;
		if (!clientMoved)
			pos.flags |= SWP_NOCLIENTMOVE;
		// What lay outside the smaller client area can never be painted and
		// validated: it would keep asking for WM_PAINT.
		if (clientSized)
			w->update.intersect ({0, 0, width (newClient), height (newClient)});
		resizeSurface (*w);

		Window* parent = w->parent;
		bool parentShows = parent && !parent->isDesktop () && reallyVisible (parent);
		if (showing)
			invalidateLocked (*w, nullptr, true, Children::all);
		else if (hiding)
		{
			// A hidden window has nothing left to paint, so pending updates of its tree are
			// dropped. The parent repaints the place it held; oldRect is already in the parent's
			// client coordinates and needs no mapping.
			validateTree (*w);
			if (parentShows)
				invalidateLocked (*parent, &oldRect, true, Children::none);
		}
		else if (nowVisible && !(pos.flags & SWP_NOREDRAW))
		{
			if (clientSized)
			{
				// The whole client area is repainted if the caller forbids keeping the old bits,
				// or if the class asks for it in the direction that changed. A class with only
				// CS_HREDRAW is not repainted whole when just the height changes.
				UINT classStyle = w->cls ? w->cls->style : 0;
				bool whole = (pos.flags & SWP_NOCOPYBITS) ||
				             ((classStyle & CS_HREDRAW) && width (newClient) != width (oldClient)) ||
				             ((classStyle & CS_VREDRAW) && height (newClient) != height (oldClient));
				if (whole)
					invalidateLocked (*w, nullptr, true, Children::none);
				else
				{
					// Only what the larger client area uncovers.
					RECT right {width (oldClient), 0, width (newClient), height (newClient)};
					// Growing from 100 x 80 to 120 x 100 invalidates (100, 0, 120, 100) at the
					// right and (0, 80, 120, 100) at the bottom. The strips overlap in the corner.
					RECT bottom {0, height (oldClient), width (newClient), height (newClient)};
					invalidateLocked (*w, &right, true, Children::none);
					invalidateLocked (*w, &bottom, true, Children::none);
				}
			}
			if (parentShows && !sameRect (oldRect, newRect))
				invalidateLocked (*parent, &oldRect, true, Children::none);
		}
		display::windowChanged (*w);
		// Activation is only decided here and carried out once the lock is released, as it sends
		// messages.
		if (!(pos.flags & SWP_NOACTIVATE) && nowVisible)
		{
			if (w->parent == &desktop ())
				activate = true;
			else if (w->isChild ())
				childActivate = true;
		}
	}
	if (activate)
		activateWindow (window, WA_ACTIVE, false);
	if (childActivate)
		SendMessageW (window, WM_CHILDACTIVATE, 0, 0);
	// This comes after the activation, and is sent even if nothing changed in the end.
	SendMessageW (window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM> (&pos));
	if (hiding)
		windowLeaving (window, false);
	if (showing && topLevel)
		childScriptWindowShown (window);
	return TRUE;
}

BOOL MoveWindow (HWND window, int x, int y, int width, int height, BOOL repaint)
{
	// The stacking order and the activation stay as they are, which is why the null insert-after
	// handle has no effect here.
	return SetWindowPos (window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// SWP_NOACTIVATE is left out, so besides being raised a visible top-level window is activated, and
// a visible child gets WM_CHILDACTIVATE.
BOOL BringWindowToTop (HWND window)
{
	return SetWindowPos (window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// ---- Showing ------------------------------------------------------------------------------------

BOOL IsWindowVisible (HWND window)
{
	UserLock lock;
	Window* w = lookupWindow (window);
	return w && reallyVisible (w);
}

BOOL IsWindowEnabled (HWND window)
{
	UserLock lock;
	Window* w = lookupWindow (window);
	return w && !(w->style & WS_DISABLED);
}

BOOL IsIconic (HWND window)
{
	UserLock lock;
	Window* w = lookupWindow (window);
	return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed (HWND window)
{
	UserLock lock;
	Window* w = lookupWindow (window);
	return w && (w->style & WS_MAXIMIZE);
}

namespace winposix {

void placeForShowState (HWND window, int command, UINT extraFlags)
{
	bool maximize = command == SW_MAXIMIZE;
	bool minimize = command == SW_MINIMIZE;
	{
		UserLock lock;
		Window* w = lookupWindow (window);
		if (!w)
			return;
		// Restoring a window that was maximized when it was minimized leads back to maximized; a
		// second restore then reaches the normal rectangle.
		if (command == SW_RESTORE && (w->style & WS_MINIMIZE) && w->restoreToMaximized)
			maximize = true;
	}
	MINMAXINFO mmi {};
	// The query sends a message and so has to run outside the lock. The window may be gone
	// afterwards, hence the second lookup.
	if (maximize)
		mmi = queryMinMaxInfo (window);
	RECT target;
	bool child;
	{
		UserLock lock;
		Window* w = lookupWindow (window);
		if (!w)
			return;
		child = w->isChild ();
		if (minimize)
		{
			// Remembered only on the way into the minimized state. Minimizing again would find
			// WS_MAXIMIZE already cleared and forget that the window was maximized.
			if (!(w->style & WS_MINIMIZE))
				w->restoreToMaximized = (w->style & WS_MAXIMIZE) != 0;
			w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
			POINT p = w->minPosition;
			// (-1, -1) means that no position has been set yet. A top-level window is then parked
			// far off the screen, and a child goes to the bottom left of its parent: in a client
			// area 500 high its y is 500 - 28 = 472.
			if (p.x == -1 && p.y == -1)
			{
				if (w->isTopLevel ())
					p = {minimizedPosition, minimizedPosition};
				else
					p = {0, std::max<LONG> (0, height (w->parent->client) - minimizedHeight)};
			}
			w->minPosition = p;
			target = {p.x, p.y, p.x + minimizedWidth, p.y + minimizedHeight};
		}
		else if (maximize)
		{
			w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
			// The maximized size is held to the largest tracking size, which itself counts as no
			// less than the smallest one. A size of 1928 with a tracking limit of 800 gives 800.
			LONG cx = std::min (mmi.ptMaxSize.x, std::max (mmi.ptMaxTrackSize.x, mmi.ptMinTrackSize.x));
			LONG cy = std::min (mmi.ptMaxSize.y, std::max (mmi.ptMaxTrackSize.y, mmi.ptMinTrackSize.y));
			w->maxPosition = mmi.ptMaxPosition;
			target = {mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + cx, mmi.ptMaxPosition.y + cy};
		}
		else
		{
			w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
			target = w->normalRect;
		}
	}
	// The style bits are already set at this point, as SetWindowPos needs them to decide about the
	// normal rectangle. SWP_FRAMECHANGED has the client area worked out anew even if the size
	// stays the same.
	SetWindowPos (window, HWND_TOP, target.left, target.top, width (target), height (target),
	              SWP_FRAMECHANGED | extraFlags | (child ? SWP_NOZORDER : 0));
}

} // namespace winposix

// The answer is whether the window was visible before the call, not whether the call worked. A
// hidden window answers FALSE when it is shown successfully.
BOOL ShowWindow (HWND window, int command)
{
	bool wasVisible, minimized, maximized, child;
	{
		UserLock lock;
		Window* w = findWindow (window);
		if (!w || w->isRoot ())
			return FALSE;
		wasVisible = (w->style & WS_VISIBLE) != 0;
		minimized = (w->style & WS_MINIMIZE) != 0;
		maximized = (w->style & WS_MAXIMIZE) != 0;
		child = w->isChild ();
	}
	if (command == SW_HIDE)
	{
		if (!wasVisible)
			return FALSE;
		SendMessageW (window, WM_SHOWWINDOW, FALSE, 0);
		SetWindowPos (window, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
		return TRUE;
	}

	int state = 0;          // the placement to reach: 0 keep, else SW_MINIMIZE, SW_MAXIMIZE, SW_RESTORE
	bool activate = true;
	switch (command)
	{
	case SW_SHOWMINIMIZED: state = SW_MINIMIZE; break;
	case SW_MINIMIZE:
	case SW_SHOWMINNOACTIVE:
	case SW_FORCEMINIMIZE: state = SW_MINIMIZE; activate = false; break;
	case SW_SHOWMAXIMIZED: state = SW_MAXIMIZE; break;
	case SW_SHOWNOACTIVATE: state = SW_RESTORE; activate = false; break;
	case SW_SHOWNA: activate = false; break;
	case SW_SHOW: break;
	case SW_SHOWNORMAL:
	case SW_RESTORE:
	case SW_SHOWDEFAULT: state = SW_RESTORE; break;
	default: SetLastError (ERROR_INVALID_PARAMETER); return FALSE;
	}
	// A placement the window already has is dropped, so the call falls back to plain showing and
	// no geometry is recomputed.
	if (state == SW_MINIMIZE && minimized)
		state = 0;
	if (state == SW_MAXIMIZE && maximized)
		state = 0;
	if (state == SW_RESTORE && !minimized && !maximized)
		state = 0;

	if (!wasVisible)
		SendMessageW (window, WM_SHOWWINDOW, TRUE, 0);
	UINT flags = SWP_SHOWWINDOW | (activate ? 0 : SWP_NOACTIVATE);
	if (state)
		placeForShowState (window, state, flags);
	else
	{
		bool active;
		{
			UserLock lock;
			active = foregroundWindow () == window;
		}
		// A visible window is touched only to activate it, and only if it is not a child and not
		// in the foreground yet. SW_SHOWNA on a visible window therefore does nothing.
		if (!wasVisible || (activate && !active && !child))
			SetWindowPos (window, HWND_TOP, 0, 0, 0, 0,
			              flags | SWP_NOMOVE | SWP_NOSIZE | (child || !activate ? SWP_NOZORDER : 0));
	}
	// A window minimized without activation hands activation on.
	if (state == SW_MINIMIZE && !activate)
		windowLeaving (window, true);
	return wasVisible;
}

// No animation takes place: the duration is ignored and the window is shown or hidden at once.
BOOL AnimateWindow (HWND window, DWORD, DWORD flags)
{
	bool visible;
	{
		UserLock lock;
		Window* w = findWindow (window);
		if (!w)
			return FALSE;
		visible = (w->style & WS_VISIBLE) != 0;
	}
	bool hide = (flags & AW_HIDE) != 0;
	// Hiding needs a visible window and showing a hidden one. Either mismatch, such as AW_HIDE on
	// a hidden window, is refused.
	if (hide != visible)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	ShowWindow (window, hide ? SW_HIDE : (flags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA);
	return TRUE;
}

BOOL SetLayeredWindowAttributes (HWND window, COLORREF key, BYTE alpha, DWORD flags)
{
	UserLock lock;
	Window* w = findWindow (window);
	if (!w)
		return FALSE;
	if (!(w->exStyle & WS_EX_LAYERED))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	w->layeredKey = key;
	w->layeredAlpha = alpha;
	w->layeredFlags = flags;
	// The attributes now come from this call, so GetLayeredWindowAttributes may report them again
	// after an UpdateLayeredWindow.
	w->layeredByUpdate = false;
	return TRUE;
}

BOOL UpdateLayeredWindow (HWND window, HDC, POINT* position, SIZE* size, HDC source, POINT* sourcePoint, COLORREF key,
                          BLENDFUNCTION* blend, DWORD flags)
{
	{
		// The style and the size are checked before anything is moved, so a call refused here
		// leaves the window unchanged.
		UserLock lock;
		Window* w = findWindow (window);
		if (!w)
			return FALSE;
		if (!(w->exStyle & WS_EX_LAYERED) || (size && (size->cx < 0 || size->cy < 0)))
		{
			SetLastError (ERROR_INVALID_PARAMETER);
			return FALSE;
		}
	}
	// SetWindowPos sends messages and so runs between the two locked parts, and the window has to
	// be looked up again after it. It also comes before the copy, so the picture is put into a
	// window that already has its new size.
	if (position || size)
	{
		UINT how = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | (position ? 0 : SWP_NOMOVE) | (size ? 0 : SWP_NOSIZE);
		SetWindowPos (window, nullptr, position ? position->x : 0, position ? position->y : 0, size ? size->cx : 0,
		              size ? size->cy : 0, how);
	}
	UserLock lock;
	Window* w = findWindow (window);
	if (!w)
		return FALSE;
	if (source && !copyIntoWindow (*w, source, sourcePoint ? *sourcePoint : POINT {0, 0}))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	// The flags are built up from nothing on each call. An alpha or key from an earlier call may
	// still be stored, but its flag is gone unless this call names it again.
	w->layeredFlags = 0;
	w->layeredByUpdate = true;
	if ((flags & ULW_ALPHA) && blend)
	{
		w->layeredAlpha = blend->SourceConstantAlpha;
		w->layeredFlags |= LWA_ALPHA;
	}
	if (flags & ULW_COLORKEY)
	{
		w->layeredKey = key;
		w->layeredFlags |= LWA_COLORKEY;
	}
	return TRUE;
}

BOOL GetLayeredWindowAttributes (HWND window, COLORREF* key, BYTE* alpha, DWORD* flags)
{
	UserLock lock;
	Window* w = findWindow (window);
	// Only what SetLayeredWindowAttributes set is read back.
	if (!w || !(w->exStyle & WS_EX_LAYERED) || w->layeredByUpdate)
		return FALSE;
	if (key)
		*key = w->layeredKey;
	if (alpha)
		*alpha = w->layeredAlpha;
	if (flags)
		*flags = w->layeredFlags;
	return TRUE;
}

// ---- Placement ---------------------------------------------------------------------------------

BOOL GetWindowPlacement (HWND window, WINDOWPLACEMENT* placement)
{
	UserLock lock;
	Window* w = findWindow (window);
	if (!w)
		return FALSE;
	// The caller must fill in length beforehand; any other value is refused and the structure is
	// left as it was.
	if (!placement || placement->length != sizeof (WINDOWPLACEMENT))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	bool minimized = (w->style & WS_MINIMIZE) != 0;
	placement->flags = minimized && w->restoreToMaximized ? WPF_RESTORETOMAXIMIZED : 0;
	// Minimized is tested first. That the window will return to maximized is told by the flag
	// above, not by showCmd.
	placement->showCmd = minimized ? SW_SHOWMINIMIZED : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
	placement->ptMinPosition = w->minPosition;
	placement->ptMaxPosition = w->maxPosition;
	// Workspace coordinates: the work area starts at the screen's origin.
	RECT work = workArea ();
	// Only top-level windows use workspace coordinates; a child's rectangle stays relative to its
	// parent. With a work area that starts at y = 30, a top of 130 is reported as 100, and
	// SetWindowPlacement adds the 30 back.
	placement->rcNormalPosition = w->isTopLevel () ? offsetRect (w->normalRect, -work.left, -work.top) : w->normalRect;
	return TRUE;
}

BOOL SetWindowPlacement (HWND window, const WINDOWPLACEMENT* placement)
{
	bool normal;
	{
		UserLock lock;
		Window* w = findWindow (window);
		if (!w)
			return FALSE;
		if (!placement || placement->length != sizeof (WINDOWPLACEMENT))
		{
			SetLastError (ERROR_INVALID_PARAMETER);
			return FALSE;
		}
		RECT work = workArea ();
		w->normalRect = w->isTopLevel () ? offsetRect (placement->rcNormalPosition, work.left, work.top)
		                                 : placement->rcNormalPosition;
		// The minimized position is taken only if its flag is set, while the maximized position is
		// stored in any case.
		if (placement->flags & WPF_SETMINPOSITION)
			w->minPosition = placement->ptMinPosition;
		w->maxPosition = placement->ptMaxPosition;
		w->restoreToMaximized = (placement->flags & WPF_RESTORETOMAXIMIZED) != 0;
		// Noted before any message is sent, as it decides whether the new rectangle is applied at
		// once.
		normal = !(w->style & (WS_MINIMIZE | WS_MAXIMIZE));
	}
	RECT r;
	{
		UserLock lock;
		Window* w = findWindow (window);
		if (!w)
			return FALSE;
		r = w->normalRect;
	}
	// A minimized or maximized window is not moved here. The rectangle stored above waits until a
	// restore takes it from normalRect.
	if (normal)
		SetWindowPos (window, nullptr, r.left, r.top, width (r), height (r), SWP_NOZORDER | SWP_NOACTIVATE);
	ShowWindow (window, static_cast<int> (placement->showCmd));
	return TRUE;
}
