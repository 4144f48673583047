// Update regions, WM_PAINT and WM_ERASEBKGND, and scrolling a window.

#include "gdi.h"
#include "paint_dc.h"
#include "window.h"

#include <algorithm>

namespace winposix {

namespace {

// The client area in its own coordinates. client itself is placed in the parent's client area, so
// only its size is used.
RECT clientArea (const Window& w) { return {0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top}; }

bool needsPaint (const Window& w) { return !w.update.empty () || w.internalPaint; }

bool paintable (const Window& w) { return reallyVisible (&w) && !(w.style & WS_MINIMIZE); }

// Under the lock. The window, then its children (or all its descendants), as
// handles, in painting order: parents before children.
void collectTree (Window& w, bool descendants, std::vector<HWND>& out)
{
	// Handles are collected, not pointers, because the list is used after the lock is released,
	// when a window may already be gone.
	out.push_back (w.handle);
	if (!descendants)
		return;
	for (Window* c : w.children)
		collectTree (*c, true, out);
}

// RDW_ALLCHILDREN wins when both flags are given; with neither, each window's WS_CLIPCHILDREN
// style decides.
Children childMode (UINT flags)
{
	if (flags & RDW_ALLCHILDREN)
		return Children::all;
	if (flags & RDW_NOCHILDREN)
		return Children::none;
	return Children::byStyle;
}

bool includeChildren (const Window& w, Children mode)
{
	return mode == Children::all || (mode == Children::byStyle && !(w.style & WS_CLIPCHILDREN));
}

// Under the lock. Validation over the same windows as invalidation.
void validateLocked (Window& w, const RECT* rect, Children mode, bool dropErase, bool dropInternal)
{
	RECT area = clientArea (w);
	RECT r = rect ? rectIntersection (*rect, area) : area;
	w.update.subtract (r);
	// A pending erase goes once nothing is left to paint. While something is left, it goes only
	// when the whole window is validated with dropErase.
	if (!rect || w.update.empty ())
	{
		if (dropErase || w.update.empty ())
			w.eraseNeeded = false;
	}
	if (dropInternal)
		w.internalPaint = false;
	if (!includeChildren (w, mode))
		return;
	for (Window* c : w.children)
	{
		RECT inChild = rectIntersection (r, c->rect);
		if (rectEmpty (inChild))
			continue;
		// From this window's client coordinates to the child's: with the child's client area at
		// (10, 20), the point (15, 25) becomes (5, 5).
		RECT local = offsetRect (inChild, -c->client.left, -c->client.top);
		validateLocked (*c, &local, mode, dropErase, dropInternal);
	}
}

// Lock released. Sends the pending WM_ERASEBKGND of a window now.
void eraseNow (HWND window)
{
	std::vector<RECT> clip;
	{
		UserLock lock;
		Window* w = lookupWindow (window);
		if (!w || !w->eraseNeeded || !paintable (*w))
			return;
		// Cleared before sending, so a handler that asks for the update area again does not cause
		// a second erase.
		w->eraseNeeded = false;
		clip = w->update.rects ();
	}
	HDC dc = makePaintDC (window, clip, false);
	SendMessageW (window, WM_ERASEBKGND, reinterpret_cast<WPARAM> (dc), 0);
	endPaintDC (window, dc);
}

// Lock released. WM_PAINT now to each window of the list that needs it.
void paintNow (const std::vector<HWND>& windows, bool eraseOnly)
{
	for (HWND h : windows)
	{
		bool paint;
		{
			UserLock lock;
			Window* w = lookupWindow (h);
			// Checked just before each send, because the handler of an earlier window may have
			// painted, hidden or destroyed this one.
			paint = w && paintable (*w) && needsPaint (*w);
		}
		if (!paint)
			continue;
		if (eraseOnly)
			eraseNow (h);
		else
			SendMessageW (h, WM_PAINT, 0, 0);
	}
}

} // namespace

void invalidateLocked (Window& w, const RECT* rect, bool erase, Children mode)
{
	// A hidden or minimized window collects no update area, and its children are not reached
	// through it either.
	if (!paintable (w))
		return;
	RECT area = clientArea (w);
	RECT r = rect ? rectIntersection (*rect, area) : area;
	if (!rectEmpty (r))
	{
		w.update.add (r);
		if (erase)
			w.eraseNeeded = true;
		// The window may belong to another thread than the caller's; its owner is the one that
		// must paint.
		wakeThread (w.threadId, QS_PAINT);
	}
	if (!includeChildren (w, mode))
		return;
	for (Window* c : w.children)
	{
		// The child's rectangle is in this window's client coordinates.
		RECT inChild = rectIntersection (r, c->rect);
		// Also ends the descent when r itself is empty, since nothing can overlap it.
		if (rectEmpty (inChild))
			continue;
		RECT local = offsetRect (inChild, -c->client.left, -c->client.top);
		invalidateLocked (*c, &local, erase, mode);
	}
}

// Unlike validateLocked, this takes in all descendants whatever their styles, and drops the update
// area, the erase and the internal paint together.
void validateTree (Window& w)
{
	w.update.clear ();
	w.eraseNeeded = false;
	w.internalPaint = false;
	for (Window* c : w.children)
		validateTree (*c);
}

Window* windowNeedingPaint (DWORD threadId, Window* filter)
{
	struct Search
	{
		static Window* in (Window& w, DWORD threadId, Window* filter)
		{
			// Nothing below a hidden or minimized window is searched.
			if (!(w.style & WS_VISIBLE) || (w.style & WS_MINIMIZE))
				return nullptr;
			// Only this test looks at the thread. The children are searched even when the window
			// is another thread's, as they may belong to this one. Parents are found before their
			// children.
			if (w.threadId == threadId && needsPaint (w) && (!filter || isDescendant (&w, filter)))
				return &w;
			for (Window* c : w.children)
				if (Window* found = in (*c, threadId, filter))
					return found;
			return nullptr;
		}
	};
	for (Window* top : topLevelWindows ())
		if (Window* found = Search::in (*top, threadId, filter))
			return found;
	return nullptr;
}

} // namespace winposix

using namespace winposix;

BOOL InvalidateRect (HWND window, const RECT* rect, BOOL erase)
{
	UserLock lock;
	if (!window)
	{
		// A null window means every top-level window with all its children; the rectangle is
		// ignored.
		for (Window* top : topLevelWindows ())
			invalidateLocked (*top, nullptr, erase != FALSE, Children::all);
		return TRUE;
	}
	Window* w = findWindow (window);
	if (!w)
		return FALSE;
	invalidateLocked (*w, rect, erase != FALSE, Children::byStyle);
	return TRUE;
}

BOOL ValidateRect (HWND window, const RECT* rect)
{
	UserLock lock;
	Window* w = findWindow (window);
	if (!w)
		return FALSE;
	// Children are left alone. An internal paint request is dropped only when the whole window is
	// validated.
	validateLocked (*w, rect, Children::none, false, rect == nullptr);
	return TRUE;
}

BOOL GetUpdateRect (HWND window, LPRECT rect, BOOL erase)
{
	bool pending;
	{
		UserLock lock;
		Window* w = findWindow (window);
		if (!w)
			return FALSE;
		if (rect)
			*rect = w->update.bounds ();
		// Noted before the erase, so the answer tells what was pending when the call came. The
		// update area itself is not cleared.
		pending = !w->update.empty ();
	}
	if (erase && pending)
		eraseNow (window);
	return pending;
}

BOOL UpdateWindow (HWND window)
{
	std::vector<HWND> tree;
	{
		UserLock lock;
		Window* w = findWindow (window);
		if (!w)
			return FALSE;
		collectTree (*w, true, tree);
	}
	// Sent after the lock is released, because the handlers run window code that calls back into
	// these functions.
	paintNow (tree, false);
	return TRUE;
}

BOOL RedrawWindow (HWND window, const RECT* rect, HRGN region, UINT flags)
{
	// A region wins over a rectangle; its rectangles are taken one by one.
	std::vector<RECT> parts;
	if (region)
	{
		gdi::Region* r = gdi::toObjectAs<gdi::Region> (region, gdi::Kind::Region);
		if (!r)
			return FALSE;
		int n = cairo_region_num_rectangles (r->region);
		for (int i = 0; i < n; ++i)
		{
			cairo_rectangle_int_t c;
			cairo_region_get_rectangle (r->region, i, &c);
			// Cairo gives a corner and a size, RECT wants edges: x 10 with width 5 becomes left
			// 10, right 15.
			parts.push_back ({c.x, c.y, c.x + c.width, c.y + c.height});
		}
	}
	else if (rect)
		parts.push_back (*rect);
	Children mode = childMode (flags);
	std::vector<HWND> roots;
	{
		UserLock lock;
		if (window)
		{
			Window* w = findWindow (window);
			if (!w)
				return FALSE;
			roots.push_back (w->handle);
		}
		else
			for (Window* top : topLevelWindows ())
				roots.push_back (top->handle);
		for (HWND h : roots)
		{
			// Not null, as the handles were gathered under this same lock.
			Window* w = lookupWindow (h);
			// Null: the whole client area (the desktop's windows always wholly).
			const bool whole = !window || (!region && !rect);
			// Invalidation comes before validation, so with both flags the validated part ends up
			// clean.
			if (flags & RDW_INVALIDATE)
			{
				if (whole)
					invalidateLocked (*w, nullptr, (flags & RDW_ERASE) != 0, mode);
				else
					for (const RECT& part : parts)
						invalidateLocked (*w, &part, (flags & RDW_ERASE) != 0, mode);
				if ((flags & RDW_INTERNALPAINT) && paintable (*w))
				{
					w->internalPaint = true;
					wakeThread (w->threadId, QS_PAINT);
				}
			}
			else if (flags & RDW_INTERNALPAINT)
			{
				if (paintable (*w))
				{
					w->internalPaint = true;
					wakeThread (w->threadId, QS_PAINT);
				}
			}
			if ((flags & RDW_VALIDATE) && whole)
				validateLocked (*w, nullptr, mode, (flags & RDW_NOERASE) != 0, (flags & RDW_NOINTERNALPAINT) != 0);
			else if (flags & RDW_VALIDATE)
			{
				// An empty region still drops what the flags say.
				if (parts.empty ())
					parts.push_back ({0, 0, 0, 0});
				for (const RECT& part : parts)
					validateLocked (*w, &part, mode, (flags & RDW_NOERASE) != 0, (flags & RDW_NOINTERNALPAINT) != 0);
			}
			// Without RDW_VALIDATE only the window itself loses its pending erase, not its
			// children.
			if ((flags & RDW_NOERASE) && !(flags & RDW_VALIDATE))
				w->eraseNeeded = false;
		}
	}
	// The lock is taken again just to collect handles and is free while messages are sent.
	// RDW_UPDATENOW wins over RDW_ERASENOW.
	if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
	{
		std::vector<HWND> tree;
		{
			UserLock lock;
			for (HWND h : roots)
				if (Window* w = lookupWindow (h))
					collectTree (*w, mode != Children::none, tree);
		}
		paintNow (tree, !(flags & RDW_UPDATENOW));
	}
	return TRUE;
}

HDC BeginPaint (HWND window, LPPAINTSTRUCT paint)
{
	if (!paint)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return nullptr;
	}
	std::vector<RECT> clip;
	bool erase;
	{
		UserLock lock;
		Window* w = findWindow (window);
		if (!w)
			return nullptr;
		paint->rcPaint = w->update.bounds ();
		clip = w->update.rects ();
		erase = w->eraseNeeded;
		// Cleared before the caller draws, so whatever is invalidated during painting stays for
		// the next WM_PAINT. The bounds and rectangles must be copied before this.
		w->update.clear ();
		w->eraseNeeded = false;
		w->internalPaint = false;
	}
	HDC dc = makePaintDC (window, clip, true);
	paint->hdc = dc;
	paint->fErase = FALSE;
	paint->fRestore = FALSE;
	paint->fIncUpdate = FALSE;
	// A handler that returns 0 has not erased the background, so fErase tells the caller to do it.
	if (erase)
		paint->fErase = SendMessageW (window, WM_ERASEBKGND, reinterpret_cast<WPARAM> (dc), 0) ? FALSE : TRUE;
	return dc;
}

BOOL EndPaint (HWND window, const PAINTSTRUCT* paint)
{
	if (paint && paint->hdc)
		endPaintDC (window, paint->hdc);
	return TRUE;
}

int ScrollWindowEx (HWND window, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN updateRegion, LPRECT update,
                    UINT flags)
{
	if (updateRegion)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return ERROR;
	}
	std::vector<HWND> moved;
	RECT uncoveredBounds {0, 0, 0, 0};
	{
		UserLock lock;
		Window* w = findWindow (window);
		if (!w)
			return ERROR;
		RECT area = clientArea (*w);
		RECT source = scroll ? rectIntersection (*scroll, area) : area;
		RECT limit = clip ? rectIntersection (*clip, area) : area;
		// Only pixels inside both the scrolled rectangle and the clip take part, as source and as
		// destination.
		RECT region = rectIntersection (source, limit);
		if (!rectEmpty (region))
		{
			scrollClientPixels (*w, region, dx, dy);
			// What was waiting to be painted inside moves along with the pixels.
			Region inside;
			Region outside;
			for (const RECT& r : w->update.rects ())
			{
				// Each waiting rectangle is split: the part inside the region moves, the rest
				// stays. Scrolling a region of height 100 by dy -10 takes a waiting strip from
				// 5..20 to -5..10, which is then cut to 0..10.
				RECT in = rectIntersection (r, region);
				if (!rectEmpty (in))
					inside.add (in);
				Region rest;
				rest.add (r);
				rest.subtract (region);
				for (const RECT& o : rest.rects ())
					outside.add (o);
			}
			inside.offset (dx, dy);
			inside.intersect (region);
			w->update = outside;
			for (const RECT& r : inside.rects ())
				w->update.add (r);
			// The part of the region that the moved pixels no longer cover.
			Region uncovered;
			uncovered.add (region);
			// With a region from 0 to 100 and dy -10, the moved pixels cover -10 to 90, so 90 to
			// 100 is uncovered.
			uncovered.subtract (offsetRect (region, dx, dy));
			uncoveredBounds = uncovered.bounds ();
			if ((flags & SW_INVALIDATE) && paintable (*w))
				for (const RECT& r : uncovered.rects ())
					invalidateLocked (*w, &r, (flags & SW_ERASE) != 0, Children::none);
			// Needed even without SW_INVALIDATE, because an update area that only moved must still
			// be painted.
			if (!w->update.empty ())
				wakeThread (w->threadId, QS_PAINT);
		}
		// Children are picked by their overlap with the scroll rectangle, but each is moved whole.
		// That happens after the lock, by handle, since moving a window may send it messages.
		if (flags & SW_SCROLLCHILDREN)
			for (Window* c : w->children)
				if (!scroll || !rectEmpty (rectIntersection (*scroll, c->rect)))
					moved.push_back (c->handle);
	}
	for (HWND child : moved)
	{
		RECT r;
		// GetWindowRect answers in screen coordinates, while SetWindowPos wants a child's place in
		// its parent's client area, hence the conversion.
		GetWindowRect (child, &r);
		POINT p {r.left, r.top};
		ScreenToClient (window, &p);
		SetWindowPos (child, nullptr, p.x + dx, p.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
	}
	if (update)
		*update = uncoveredBounds;
	return rectEmpty (uncoveredBounds) ? NULLREGION : SIMPLEREGION;
}
