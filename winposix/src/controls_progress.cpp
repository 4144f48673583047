// The "msctls_progress32" class: a bar filled in proportion to its position,
// or a moving block in marquee mode.

#include "controls.h"

#include <algorithm>

namespace winposix::controls {

namespace {

// Keeps a progress bar's range, position and step per window and paints them. progressProc finds
// the state and hands changes to setPos or setRange, which keep the position inside the range and
// invalidate the window. The bar is drawn later, when WM_PAINT reaches paintProgress, so the
// setters never draw.
struct Progress
{
	int low = 0;
	int high = 100;
	int pos = 0;
	int step = 10;
	bool marqueeRunning = false;
};

void paintProgress (HWND w)
{
	Progress* p = stateOf<Progress> (w);
	PAINTSTRUCT ps;
	HDC dc = BeginPaint (w, &ps);
	RECT r = clientOf (w);
	if (p && dc)
	{
		fillColour (dc, r, COLOR_BTNFACE);
		DWORD style = static_cast<DWORD> (GetWindowLongW (w, GWL_STYLE));
		bool vertical = (style & PBS_VERTICAL) != 0;
		LONG length = vertical ? r.bottom : r.right;
		LONG from = 0, to = 0;
		if (style & PBS_MARQUEE)
		{
			// A block a quarter of the bar long, moving with each step.
			LONG block = std::max<LONG> (length / 4, 1);
			// Length 200, position 30 and step 10 give 300 % 200 = 100, so the block covers 100 to
			// 150.
			from = length > 0 ? (static_cast<LONG> (p->pos) * std::max (p->step, 1)) % length : 0;
			to = std::min (from + block, length);
		}
		else if (p->high > p->low)
			to = static_cast<LONG> (static_cast<long long> (length) * (p->pos - p->low) / (p->high - p->low));
		// A vertical bar grows from the bottom: with length 200 and to = 50 it covers 150 to 200.
		RECT bar = vertical ? RECT {r.left, r.bottom - to, r.right, r.bottom - from} : RECT {from, r.top, to, r.bottom};
		fillColour (dc, bar, COLOR_HIGHLIGHT);
	}
	EndPaint (w, &ps);
}

int setPos (HWND w, Progress& p, long long pos)
{
	int old = p.pos;
	// The 64-bit argument lets a position plus delta exceed int before it is clamped. An inverted
	// range collapses to low, since std::clamp needs ordered bounds.
	p.pos = static_cast<int> (std::clamp<long long> (pos, p.low, std::max (p.low, p.high)));
	if (p.pos != old)
		InvalidateRect (w, nullptr, TRUE);
	return old;
}

LRESULT setRange (HWND w, Progress& p, int low, int high)
{
	LRESULT old = MAKELRESULT (static_cast<WORD> (p.low), static_cast<WORD> (p.high));
	p.low = low;
	p.high = high;
	setPos (w, p, p.pos);
	// The filled share changes with the range even when the position stays, and setPos would then
	// not repaint.
	InvalidateRect (w, nullptr, TRUE);
	return old;
}

} // namespace

LRESULT CALLBACK progressProc (HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
	Progress* p = stateOf<Progress> (w);
	if (!p || message == WM_NCDESTROY)
		return lifecycle<Progress> (w, message, wParam, lParam);
	switch (message)
	{
	case PBM_SETRANGE: return setRange (w, *p, static_cast<SHORT> (LOWORD (lParam)), static_cast<SHORT> (HIWORD (lParam)));
	case PBM_SETRANGE32: return setRange (w, *p, static_cast<int> (wParam), static_cast<int> (lParam));
	case PBM_GETRANGE:
		if (lParam)
			*reinterpret_cast<PBRANGE*> (lParam) = {p->low, p->high};
		return wParam ? p->low : p->high;
	case PBM_SETPOS: return setPos (w, *p, static_cast<int> (wParam));
	case PBM_DELTAPOS: return setPos (w, *p, static_cast<long long> (p->pos) + static_cast<int> (wParam));
	case PBM_GETPOS: return p->pos;
	case PBM_SETSTEP:
	{
		int old = p->step;
		p->step = static_cast<int> (wParam);
		return old;
	}
	case PBM_STEPIT:
	{
		int old = p->pos;
		// In 0..100, 95 plus step 10 is 105 and wraps to 5; 5 with step -10 wraps to 95.
		long long next = static_cast<long long> (p->pos) + p->step;
		// Past the end the bar starts over.
		if (next > p->high)
			next = p->low + (next - p->high);
		if (next < p->low)
			next = p->high - (p->low - next);
		setPos (w, *p, next);
		InvalidateRect (w, nullptr, TRUE);
		return old;
	}
	case PBM_SETMARQUEE: p->marqueeRunning = wParam != 0; return TRUE;
	case WM_ERASEBKGND: return 1;
	case WM_PAINT: paintProgress (w); return 0;
	default: return DefWindowProcW (w, message, wParam, lParam);
	}
}

} // namespace winposix::controls
