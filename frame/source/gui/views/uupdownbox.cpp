/*
 * Draws one or two arrow buttons and turns a held mouse press into changes of the control's value.
 * mouseDown stays in a loop until the button is up or the application ends: trackTwoButtons asks
 * halfAt which half the pointer is over and calls stepUp or stepDown on a schedule, while
 * trackSingleButton holds the value at its maximum and sets the minimum at the end. Both loops
 * process pending events on each pass. draw paints the whole control from its style bits, its size
 * and, for a single button, the value.
 */
#include "gui/views/uupdownbox.h"

#include "base/fclassregistry.h"
#include "gui/app/uctrler.h"
#include "gui/app/uvalue.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/ugeometry.h"
#include "gui/draw/uscheme.h"
#include "gui/draw/uschemecolor.h"

#include <algorithm>
#include <new>

#include <windows.h>

MetaClass UUpDownBox::metaClass ("UUpDownBox", &createFObject<UUpDownBox>, nullptr, &UControl::metaClass);

namespace updownbox_detail {

constexpr int32 kBlack = 0;
constexpr int32 kWhite = 1;
constexpr int32 kRaisedPanel = 9;
constexpr int32 kFlatButton = 10;
constexpr int32 kLedFill = 38;
constexpr uint32 kFirstRepeat = 200;
constexpr uint32 kRepeat = 50;
constexpr uint32 kSwitchFirstRepeat = 300;

const UColor& ledGadgetColor ()
{
	// Made on the first call and kept for the life of the process, so the returned reference stays
	// valid.
	static USchemeColor* color = new USchemeColor ("datafieldledgadget", UColor (kWhite));
	return *color;
}

// The triangle given by three corners, placed with its bounding box's
// top-left corner at (x, y).
void drawTriangle (UDrawPort& port, const double corners[6], int32 x, int32 y)
{
	UPolygon triangle (6);
	for (int32 i = 0; i < 3; i++)
		triangle.addPoint (x + corners[2 * i], y + corners[2 * i + 1]);
	// Filled with the brush and outlined with the pen, so the caller sets both to the arrow color
	// first.
	port.fillPolygon (triangle);
	port.framePolygon (triangle);
}

} // namespace updownbox_detail

using namespace updownbox_detail;

UUpDownBox::UUpDownBox (const URect& frameRect, int32 styleBits, UValue* valueToUse, const char8* name)
: UControl (frameRect, name, valueToUse, styleBits)
, arrowColor (kBlack)
, background (kWhite)
{
	sizeToFit ();
	if (style & kLed)
		arrowColor = ledGadgetColor ();
}

UUpDownBox::UUpDownBox () : arrowColor (kBlack), background (kWhite) {}

UUpDownBox::UUpDownBox (const UUpDownBox& other)
: UControl (other)
, arrowColor (other.arrowColor)
, background (other.background)
{
}

UUpDownBox::~UUpDownBox () = default;

CmObject* UUpDownBox::clone ()
{
	return new (std::nothrow) UUpDownBox (*this);
}

void UUpDownBox::stepDown ()
{
	value->decrement ();
}

void UUpDownBox::stepUp ()
{
	value->increment ();
}

bool UUpDownBox::invalidAndRedraw (const URect& rect)
{
	if (style & kInvisible)
		return true;
	return UControl::invalidAndRedraw (rect);
}

//------------------------------------------------------------------------------
// Live input
//------------------------------------------------------------------------------

uint16 UUpDownBox::liveMouseButtons ()
{
	// Without a controller no button counts as down, which ends the tracking loops.
	return gController ? gController->getPhysicalMouseButtons () : 0;
}

bool UUpDownBox::readMousePosition (UPoint& where)
{
	return getMousePosition (where);
}

bool UUpDownBox::trackMouse ()
{
	return gController && gController->processEvents ();
}

//------------------------------------------------------------------------------
// Mouse
//------------------------------------------------------------------------------

int32 UUpDownBox::halfAt (const UPoint& where) const
{
	const int32 w = getWidth (), h = getHeight ();
	const Point& p = where.point;
	if (p.x < 0 || p.y < 0 || p.x >= w || p.y >= h)
		return 0;
	// The middle row belongs to the lower button: at a height of 21, h / 2 is 10, so rows 0 to 9
	// give 1 and rows 10 to 20 give -1.
	if (style & kStacked)
		return p.y < h / 2 ? 1 : -1;
	return p.x < w / 2 ? -1 : 1;
}

void UUpDownBox::drawPressed (const Rect& area)
{
	UScheme* scheme = UScheme::currentOrDefault (getScheme ());
	if (!scheme)
		return;
	UDrawPort port (this);
	scheme->drawElement (&port, URect (area), kFlatButton, nullptr);
}

bool UUpDownBox::mouseDown (const UPoint& /*where*/)
{
	// Stepping notifies others and trackMouse processes events; either may release the view, so
	// this reference keeps it alive until the loop is done.
	TRefHolder<UUpDownBox> hold (this);
	if (isTwoButton ())
		trackTwoButtons ();
	else
		trackSingleButton ();
	return true;
}

void UUpDownBox::trackTwoButtons ()
{
	const int32 w = getWidth (), h = getHeight ();
	const bool stacked = (style & kStacked) != 0;
	// Stacked LED buttons show no pressed frame; side by side they do.
	const bool showPressed = !(style & kInvisible) && !(stacked && (style & kLed));
	int32 shown = 0;
	// Due at once, so the first pass over a button steps; the next step follows after 200 ms, then
	// one every 50 ms.
	uint32 due = GetTickCount ();
	uint32 interval = kFirstRepeat;
	UPoint where;
	readMousePosition (where);
	while (liveMouseButtons () != 0 && trackMouse ())
	{
		const int32 half = halfAt (where);
		if (showPressed && half != shown)
		{
			// Paints both buttons raised before the new half is drawn pressed. With shown at 0
			// there is nothing to undo.
			if (shown != 0)
				draw (URect (0, 0, w, h));
			if (half == 1)
				drawPressed (stacked ? Rect (0, 0, w, h / 2) : Rect (w / 2, 0, w, h));
			else if (half == -1)
				drawPressed (stacked ? Rect (0, h / 2, w, h) : Rect (0, 0, w / 2, h));
			shown = half;
		}
		// One schedule for both halves, so that sliding to the other half
		// reverses the stepping without a new delay.
		const uint32 now = GetTickCount ();
		// The signed difference survives the wrap of the tick count: with due at 0xFFFFFFF0 and
		// now at 0x10 it is 32, so a step is due. Outside both halves due stays as it is, and a
		// pointer that returns after that time steps at once.
		if (half != 0 && int32 (now - due) >= 0)
		{
			if (half == 1)
				stepUp ();
			else
				stepDown ();
			// Counted from now and not from the old due time, so a slow step is not followed by a
			// burst of late ones.
			due = now + interval;
			interval = kRepeat;
		}
		readMousePosition (where);
	}
	if (!(style & kInvisible))
		invalidRect (URect (0, 0, w, h));
}

void UUpDownBox::trackSingleButton ()
{
	if (!(style & kInvisible))
		drawPressed (Rect (0, 0, getWidth (), getHeight ()));
	value->setIntAndEdit (value->getMaxValue ());
	const uint32 pressed = GetTickCount ();
	uint32 due = pressed + kSwitchFirstRepeat;
	while (liveMouseButtons () != 0 && trackMouse ())
	{
		// Without kAutoRepeat the loop only processes events until the release.
		if (!(style & kAutoRepeat))
			continue;
		const uint32 now = GetTickCount ();
		if (int32 (now - due) >= 0)
		{
			// A repeat is a short off and on, since the value already stands at its maximum and
			// would not change otherwise.
			value->setIntAndEdit (value->getMinValue ());
			value->setIntAndEdit (value->getMaxValue ());
			due = now + kRepeat;
		}
	}
	// Reached also when trackMouse ended the loop, so the switch does not stay on.
	value->setIntAndEdit (value->getMinValue ());
}

//------------------------------------------------------------------------------
// Drawing
//------------------------------------------------------------------------------

bool UUpDownBox::draw (const URect& /*rect*/)
{
	if (style & kInvisible)
		return true;
	UScheme* scheme = UScheme::currentOrDefault (getScheme ());
	const bool led = (style & kLed) != 0;
	const int32 w = getWidth (), h = getHeight ();
	UDrawPort port (this);

	if (!isTwoButton ())
	{
		const bool off = value->getIntValue () == 0;
		const URect all (0, 0, w, h);
		if (scheme)
		{
			port.setBrush (scheme->getBrush (led ? kLedFill : 0));
			port.fillRect (all);
			if (!led)
				scheme->drawElement (&port, all, off ? kRaisedPanel : kFlatButton, nullptr);
		}
		// A fifth of the shorter side: a box of 50 by 30 gives s = 6. The up arrow is then 12 wide
		// and 6 high, at x 19 and y 12 before the shift by one pixel below.
		const int32 s = std::min (w / 5, h / 5);
		const double up[6] = {double (s), 0, 2.0 * s, double (s), 0, double (s)};
		const double down[6] = {double (s), double (s), 2.0 * s, 0, 0, 0};
		const double left[6] = {0, double (s), double (s), 0, double (s), 2.0 * s};
		const double right[6] = {0, 0, double (s), double (s), 0, 2.0 * s};
		const double* corners = nullptr;
		bool horizontal = false;
		if (style & kArrowUp)
			corners = up;
		else if (style & kArrowDown)
			corners = down;
		else if (style & kArrowLeft)
			corners = left;
		else if (style & kArrowRight)
			corners = right;
		horizontal = corners == left || corners == right;
		// Without an arrow bit the button shows its panel only.
		if (!corners)
			return true;
		const int32 bw = horizontal ? s : 2 * s, bh = horizontal ? 2 * s : s;
		int32 x = (w - bw) / 2, y = (h - bh) / 2;
		// The arrow sinks in with the pressed look.
		if (off)
			y -= 1;
		else
			x += 1;
		port.setPen (UPen (arrowColor));
		port.setBrush (UBrush (arrowColor));
		drawTriangle (port, corners, x, y);
		return true;
	}

	const bool stacked = (style & kStacked) != 0;
	// The same split as in halfAt, so the drawn buttons match the halves that react; an odd pixel
	// goes to the second.
	const Rect first = stacked ? Rect (0, 0, w, h / 2) : Rect (0, 0, w / 2, h);
	const Rect second = stacked ? Rect (0, h / 2, w, h) : Rect (w / 2, 0, w, h);
	if (led)
		port.setBrush (background);
	else if (scheme)
		port.setBrush (scheme->getBrush (0));
	port.fillRect (URect (first));
	port.fillRect (URect (second));
	if (!led && scheme)
	{
		scheme->drawElement (&port, URect (first), kRaisedPanel, nullptr);
		scheme->drawElement (&port, URect (second), kRaisedPanel, nullptr);
	}
	const int32 m = led ? 2 : 1;
	// A third of the half's shorter side, but at least m. A plain stacked box of 9 by 20 has
	// halves of 9 by 10 and gets s = 3; an LED one of 7 by 20 gets s = 2.
	const int32 s = std::min (std::max (first.getWidth () / 3, m), std::max (first.getHeight () / 3, m));
	port.setPen (UPen (arrowColor));
	port.setBrush (UBrush (arrowColor));
	if (stacked)
	{
		// Up in the first half, down in the second; 2s wide, s high.
		const double up[6] = {double (s), 0, 2.0 * s, double (s), 0, double (s)};
		const double down[6] = {0, 0, 2.0 * s, 0, double (s), double (s)};
		if (led)
		{
			// LED arrows keep fixed distances from the outer edges: up starts 3 pixels below the
			// top, down ends 4 above the bottom.
			drawTriangle (port, up, (w - 2 * s) / 2, 3);
			drawTriangle (port, down, (w - 2 * s) / 2, h - 4 - s);
		}
		else
		{
			// Centered in its half, then moved one pixel up and to the left.
			drawTriangle (port, up, first.left + (first.getWidth () - 2 * s) / 2 - 1,
			              first.top + (first.getHeight () - s) / 2 - 1);
			drawTriangle (port, down, second.left + (second.getWidth () - 2 * s) / 2 - 1,
			              second.top + (second.getHeight () - s) / 2 - 1);
		}
	}
	else
	{
		// Left in the first half, right in the second; s wide, 2s high.
		const double left[6] = {0, double (s), double (s), 0, double (s), 2.0 * s};
		const double right[6] = {0, 0, double (s), double (s), 0, 2.0 * s};
		if (led)
		{
			drawTriangle (port, left, 0, (h - 2 * s) / 2);
			drawTriangle (port, right, w - 2 - s, (h - 2 * s) / 2);
		}
		else
		{
			drawTriangle (port, left, first.left + (first.getWidth () - s) / 2 - 1,
			              first.top + (first.getHeight () - 2 * s) / 2 - 1);
			drawTriangle (port, right, second.left + (second.getWidth () - s) / 2 - 1,
			              second.top + (second.getHeight () - 2 * s) / 2 - 1);
		}
	}
	return true;
}
