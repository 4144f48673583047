#include "graphed/ucrosshaircursor.h"

#include "base/fclassregistry.h"
#include "gui/app/uview.h"
#include "gui/app/uwindow.h"
#include "gui/draw/udrawport.h"

namespace ucrosshaircursor_detail {

struct Settings
{
	Settings ()
	: defaultMaskColor (UColor (int32 (4)).getARGB ()),
	  defaultLineColor (UColor (int32 (0)).getARGB ()),
	  maskColor (defaultMaskColor),
	  lineColor (defaultLineColor)
	{
	}

	bool enabled = true;
	int32 maskWidth = 2;
	uint32 defaultMaskColor;
	uint32 defaultLineColor;
	uint32 maskColor;
	uint32 lineColor;
	int32 lineStyle = 0;
};

Settings& settings ()
{
	static Settings theSettings;
	return theSettings;
}

// The same value made even: by dropping its remainder (down) or adding it
// (up); the remainder has the sign of the dividend, as a dotted pen counts.
int32 evenDown (int32 value)
{
	return value - value % 2;
}

int32 evenUp (int32 value)
{
	return value + value % 2;
}

void drawLine (UDrawDevice& port, int32 x0, int32 y0, int32 x1, int32 y1)
{
	port.moveTo (UPoint (x0, y0));
	port.lineTo (UPoint (x1, y1));
}

// Makes the settings when the program starts.
struct StartValues
{
	StartValues () { settings (); }
} startValues;

} // namespace ucrosshaircursor_detail

using namespace ucrosshaircursor_detail;

//------------------------------------------------------------------------
// UCrossHairSettings
//------------------------------------------------------------------------

bool UCrossHairSettings::isEnabled () { return settings ().enabled; }
void UCrossHairSettings::setEnabled (bool state) { settings ().enabled = state; }
int32 UCrossHairSettings::getMaskWidth () { return settings ().maskWidth; }
void UCrossHairSettings::setMaskWidth (int32 width) { settings ().maskWidth = width; }
uint32 UCrossHairSettings::getMaskColor () { return settings ().maskColor; }
void UCrossHairSettings::setMaskColor (uint32 argb) { settings ().maskColor = argb; }
uint32 UCrossHairSettings::getLineColor () { return settings ().lineColor; }
void UCrossHairSettings::setLineColor (uint32 argb) { settings ().lineColor = argb; }
int32 UCrossHairSettings::getLineStyle () { return settings ().lineStyle; }
void UCrossHairSettings::setLineStyle (int32 style) { settings ().lineStyle = style; }
uint32 UCrossHairSettings::getDefaultMaskColor () { return settings ().defaultMaskColor; }
uint32 UCrossHairSettings::getDefaultLineColor () { return settings ().defaultLineColor; }

void UCrossHairSettings::restoreDefaults ()
{
	settings () = Settings ();
}

//------------------------------------------------------------------------
// UCrossHairCursor
//------------------------------------------------------------------------

UCrossHairCursor::UCrossHairCursor (UView* view, uint32 style)
: view (view), state (0), keepLines (0), style (style), halfWidth (0)
{
}

UCrossHairCursor::~UCrossHairCursor () = default;

void UCrossHairCursor::applySettings ()
{
	const Settings& s = settings ();
	pen.setColor (UColor (s.lineColor));
	pen.setStyle (s.lineStyle);
	uint32 mask = s.maskColor;
	auto channel = [mask] (int32 shift) { return static_cast<uint16> (((mask >> shift) & 0xFF) * 0x101); };
	UColor band;
	band.set (channel (16), channel (8), channel (0), 0xcccc);
	brush.setColor (band);
	halfWidth = s.maskWidth;
}

void UCrossHairCursor::show ()
{
	if (isShown ())
		return;
	state |= 0x1;
	invalidate (0);
}

void UCrossHairCursor::hide ()
{
	if (!isShown ())
		return;
	state &= ~0x1u;
	invalidate (kNoUpdate);
}

void UCrossHairCursor::setPosition (const UPoint& p)
{
	if (p == position)
		return;
	uint32 keep = (p.point.y == position.point.y ? kSkipHorizontal : 0) | (p.point.x == position.point.x ? kSkipVertical : 0);
	bool wasShown = isShown ();
	if (wasShown)
	{
		// Erase the moved lines; the repaint puts the kept one back.
		state &= ~0x1u;
		keepLines = keep;
		invalidate (keep);
		keepLines = 0;
	}
	position = p;
	if (wasShown)
	{
		state |= 0x1;
		invalidate (keep);
	}
}

void UCrossHairCursor::redraw (const URect& dirty)
{
	if (!view || (!isShown () && !keepLines))
		return;
	URect horizontal, vertical;
	getLineRects (horizontal, vertical);
	if (!dirty.rect.intersects (horizontal.rect) && !dirty.rect.intersects (vertical.rect))
		return;
	UDrawPort port (view);
	if (!port.getDevice ())
		return;
	draw (port);
}

void UCrossHairCursor::draw (UDrawDevice& port)
{
	port.setPen (pen);
	port.setBrush (brush);
	URect horizontal, vertical;
	getLineRects (horizontal, vertical);
	const Rect& h = horizontal.rect;
	const Rect& v = vertical.rect;
	int32 m = halfWidth;
	int32 x = position.point.x;
	int32 y = position.point.y;
	bool drawHorizontal = !(style & kNoHorizontal);
	bool drawVertical = !(style & kNoVertical);
	if (isShown ())
	{
		if (drawVertical)
			port.fillRect (URect (x - m + 1, v.top, x + m, v.bottom));
		if (drawHorizontal)
			port.fillRect (URect (h.left + 1, y - m + 1, h.right, y + m));
		if (drawVertical)
			drawLine (port, x, v.top, x, v.bottom);
		if (drawHorizontal)
			drawLine (port, h.left, y, h.right, y);
		return;
	}
	if ((keepLines & kSkipHorizontal) && drawHorizontal)
	{
		// The horizontal line across the old vertical band.
		int32 a0 = evenDown (v.left - 1);
		int32 a1 = evenUp (v.right + 1);
		port.fillRect (URect (a0, y - m + 1, a1, y + m));
		drawLine (port, a0, y, a1, y);
	}
	if ((keepLines & kSkipVertical) && drawVertical)
	{
		int32 b0 = evenDown (h.top - 1);
		int32 b1 = evenUp (h.bottom + 1);
		port.fillRect (URect (x - m + 1, b0, x + m, b1));
		drawLine (port, x, b0, x, b1);
	}
}

void UCrossHairCursor::getLineRects (URect& horizontal, URect& vertical)
{
	URect visible;
	if (view)
		view->getVisibleRect (visible);
	const Rect& v = visible.rect;
	int32 m = halfWidth;
	int32 x = position.point.x;
	int32 y = position.point.y;
	vertical = URect (x - m, v.top, x + 2 * m, v.bottom);
	if (style & kNoHorizontal)
		horizontal = URect ();
	else
		horizontal = URect (v.left, y - m, v.right, y + 2 * m);
}

void UCrossHairCursor::invalidate (uint32 mask)
{
	if (!view)
		return;
	URect horizontal, vertical;
	getLineRects (horizontal, vertical);
	if (!(mask & kSkipHorizontal) && !horizontal.rect.isEmpty ())
		view->invalidRect (horizontal);
	if (!(mask & kSkipVertical) && !vertical.rect.isEmpty ())
		view->invalidRect (vertical);
	if (!(mask & kNoUpdate))
		if (UWindow* window = view->getWindow ())
			window->update ();
}
