/*
 * Draws and operates a slider whose handle stands for a value's normalized position, 0 to 1.
 * calcHandleRect turns a position into a rectangle and calcPositionFromPoint turns a mouse point
 * back into a position, so both must agree on travel, ramps and direction. mouseDown fills the
 * tracking state and opens the edit, then either loops until the button is up or leaves the work
 * to onMouseMove, onIdle and mouseUp. Both ways advance through trackMouse or rampStep and close
 * the edit at the end. Value changes return through objectChanged into the cached position that
 * drawing uses.
 */
#include "gui/controls/uslider.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/controls/upopupslider.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"

#include <algorithm>
#include <cmath>
#include <new>

MetaClass USlider::metaClass ("USlider", &createFObject<USlider>, nullptr, &UControl::metaClass);

namespace {

constexpr int32 kAxisVertical = 1;
constexpr int32 kAxisHorizontal = 2;
constexpr uint32 kShift = 1;
constexpr uint32 kAlt = 2;
// Pixels kept free at each end for the ramp arrows; the handle's travel is shorter by twice this.
constexpr int32 kEndRamp = 12;
constexpr uint32 kValueReversed = 0x4;
// The popup style belongs to the mask because such a slider is drawn as a light strip too.
constexpr int32 kLightStrips = USlider::kLightStripLinear | USlider::kLightStripLinearMax |
                               USlider::kLightStripBilinear | USlider::kLightStripAuto | USlider::kPopup;

// Shared by all sliders; a mode bit in a slider's own style takes precedence in mouseDown.
int16 gSliderMode = 0;

uint32 modifiers ()
{
	return gController ? gController->getModifiers () : 0;
}

uint32 ticks ()
{
	return gController ? gController->getTickCount () : 0;
}

} // namespace

//------------------------------------------------------------------------------
SliderTracking::WindowGuard::WindowGuard (UView* view)
{
	if (!gDesktop)
		return;
	previous = gDesktop->getActiveWindow ();
	if (UWindow* window = view ? view->getWindow () : nullptr)
		gDesktop->setActiveWindow (window);
}

SliderTracking::WindowGuard::~WindowGuard ()
{
	// The former window may have been closed while the guard lived, so the desktop is asked for it
	// before it is made active again.
	if (gDesktop && previous && gDesktop->hasWindow (previous))
		gDesktop->setActiveWindow (previous);
}

//------------------------------------------------------------------------------
USlider::USlider (const URect& frameRect, int32 newStyle, UValue* newValue)
: UControl (frameRect, nullptr, newValue, newStyle)
{
	// Decides who drives a drag: the loop inside mouseDown, or the window's mouse and idle calls.
	messageLoop = (newStyle & kMessageLoop) != 0;
	trackingState = new (std::nothrow) SliderTracking;
	initHandleSize ();
}

USlider::USlider (const URect& frameRect, int32 newStyle, int32 initial, int32 minimum, int32 maximum)
: USlider (frameRect, newStyle, nullptr)
{
	UIntValue* own = new UIntValue (minimum, maximum);
	own->setIntValue (initial);
	setValue (own);
	// The control holds its own reference from setValue on; this gives back the creator's.
	own->release ();
}

USlider::USlider (const URect& frameRect, int32 newStyle, int32 initial, int32 minimum, int32 maximum,
                  int32 defaultValue)
: USlider (frameRect, newStyle, nullptr)
{
	UIntDefValue* own = new UIntDefValue (minimum, maximum, defaultValue);
	own->setIntValue (initial);
	setValue (own);
	own->release ();
}

USlider::USlider ()
{
	trackingState = new (std::nothrow) SliderTracking;
	initHandleSize ();
}

// A copy gets a tracking state of its own and starts idle, so cloning a slider in the middle of a
// drag does not draw the copy into that drag.
USlider::USlider (const USlider& other)
: UControl (other),
  handleSize (other.handleSize),
  cachedPosition (other.cachedPosition),
  messageLoop (other.messageLoop),
  tracking (false),
  trackingState (new (std::nothrow) SliderTracking)
{}

USlider::~USlider ()
{
	delete trackingState;
}

CmObject* USlider::clone ()
{
	return new (std::nothrow) USlider (*this);
}

void USlider::setSliderMode (int16 mode)
{
	gSliderMode = mode;
}

int16 USlider::getSliderMode ()
{
	return gSliderMode;
}

bool USlider::isLightStrip () const
{
	return (style & kLightStrips) != 0;
}

void USlider::initHandleSize ()
{
	// A light strip has a square handle as long as the shorter side: 14 for a frame of 120 by 14.
	if (isLightStrip ())
		handleSize = std::min (frame.rect.getWidth (), frame.rect.getHeight ());
	else if (style & (kVerticalSmall | kVerticalSmallReversed | kHorizontalSmall | kHorizontalSmallReversed))
		handleSize = 10;
	else
		handleSize = 16;
	sizeToFit ();
	cachedPosition = 0.f;
}

void USlider::sizeToFit ()
{
	// A border takes 2 pixels on each side: a frame of 100 by 20 leaves the area from 2, 2 to 98,
	// 18.
	int32 b = (style & kBorder) ? 2 : 0;
	size = URect (b, b, frame.rect.getWidth () - b, frame.rect.getHeight () - b);
}

bool USlider::valueReversed () const
{
	return !(style & kNoReverse) && (value->getOptions () & kValueReversed);
}

bool USlider::displayReversed () const
{
	// Each orientation heeds only its own reversed style. Style and value option do not cancel
	// each other: with both set the display is still reversed once.
	if (isVertical ())
		return (style & kVerticalSmallReversed) || valueReversed ();
	return (style & kHorizontalSmallReversed) || valueReversed ();
}

//------------------------------------------------------------------------------
// Geometry
//------------------------------------------------------------------------------
void USlider::calcHandleRect (URect& result, float p, int32* travel)
{
	// Travel is the way the handle's leading edge can go. A height of 140 with a handle of 16 and
	// ramps leaves 140 - 16 - 24 = 100.
	int32 ramp = hasRamps () ? kEndRamp : 0;
	int32 length;
	if (isVertical ())
	{
		length = size.rect.getHeight () - handleSize - 2 * ramp;
		float t = static_cast<float> (length);
		float product = t * p;
		// Vertical sliders have their maximum at the top: with a travel of 100, position 0.25
		// gives 75, or 25 when reversed. The ramp is added afterwards, so the handle's top is at
		// 87 or 37.
		int32 pos = displayReversed () ? static_cast<int32> (std::floor (product))
		                               : static_cast<int32> (std::floor (t - product));
		result.rect.left = 0;
		result.rect.right = getWidth ();
		result.rect.top = pos + ramp;
		result.rect.bottom = result.rect.top + handleSize;
	}
	else
	{
		length = getWidth () - handleSize - 2 * ramp;
		float t = static_cast<float> (length);
		float product = p * t;
		int32 pos = displayReversed () ? static_cast<int32> (std::floor (t - product))
		                               : static_cast<int32> (std::floor (product));
		result.rect.top = 0;
		result.rect.bottom = getHeight ();
		result.rect.left = pos + ramp;
		result.rect.right = result.rect.left + handleSize;
	}
	// Handed out unclamped; a frame too small for its handle gives zero or less, which
	// calcPositionFromPoint catches.
	if (travel)
		*travel = length;
}

float USlider::calcPositionFromPoint (const UPoint& point, int32 travel, bool fine, float lastPosition, int32 grab)
{
	// A track without length has no position to offer.
	if (travel <= 0)
		return value->getNormalized ();
	// The inverse of calcHandleRect. With a travel of 100 and a grab of 20 (half a handle of 16
	// plus a ramp of 12), y = 95 gives 1 - 75 / 100 = 0.25.
	float v;
	if (isVertical ())
		v = 1.f - static_cast<float> (point.point.y - grab) / static_cast<float> (travel);
	else
		v = static_cast<float> (point.point.x - grab) / static_cast<float> (travel);
	// One flip at most, even when style and value both ask for it, to match displayReversed.
	if (style & (kVerticalSmallReversed | kHorizontalSmallReversed))
		v = 1.f - v;
	else if (valueReversed ())
		v = 1.f - v;
	// Fine mode goes a tenth of the way from the last position: from 0.5 with the pointer at 0.7
	// the result is 0.52.
	if (fine)
		v = lastPosition + (v - lastPosition) / 10.f;
	return std::clamp (v, 0.f, 1.f);
}

bool USlider::calcLightStripRect (const URect& handleRect, URect& result)
{
	result = size;
	const Rect& h = handleRect.rect;
	int32 kind = style & (kLightStripLinear | kLightStripLinearMax | kLightStripBilinear | kPopup);
	// Centred values fill from the middle, others from the start.
	if (style & kLightStripAuto)
		kind |= value->isCentered () ? kLightStripBilinear : kLightStripLinear;
	bool linear = kind & (kLightStripLinear | kPopup);
	if (style & 0x38)
	{
		if (linear)
			result.rect.right = h.left;
		else if (kind & kLightStripLinearMax)
			result.rect.left = h.right;
		else if (kind & kLightStripBilinear)
		{
			// The strip lies between the middle and the handle, not under the handle. In an area
			// 0..100 with a handle of 10, a handle at 20 gives 30..50 and one at 70 gives 50..70.
			// A handle at 45 covers the middle and gives 55..50, which is why drawHandle tests for
			// an empty strip.
			int32 c = size.rect.left + (size.rect.right - size.rect.left) / 2;
			if (h.left < c)
				result.rect.left = h.left + handleSize, result.rect.right = c;
			else
				result.rect.left = c, result.rect.right = h.left;
		}
	}
	else if (style & 0x7)
	{
		if (linear)
			result.rect.top = h.top + handleSize;
		else if (kind & kLightStripLinearMax)
			result.rect.bottom = h.top;
		else if (kind & kLightStripBilinear)
		{
			int32 c = size.rect.top + (size.rect.bottom - size.rect.top) / 2;
			if (h.top >= c)
				result.rect.top = c, result.rect.bottom = h.top;
			else
				result.rect.top = h.top + handleSize, result.rect.bottom = c;
		}
	}
	return true;
}

//------------------------------------------------------------------------------
// Drawing
//------------------------------------------------------------------------------
bool USlider::draw (const URect& rect)
{
	// Only a bordered slider paints its base here; groove, strip and handle follow in
	// passRectToSubviews.
	if (!(style & kBorder))
		return UControl::draw (rect);
	UDrawPort port (this);
	URect all (0, 0, frame.rect.getWidth (), frame.rect.getHeight ());
	port.setBrush (UBrush (getBackgroundColor ()));
	port.fillRect (all);
	if (UScheme* scheme = UScheme::currentOrDefault (getScheme ()))
		scheme->drawFrame (&port, all);
	return true;
}

bool USlider::passRectToSubviews (const URect& rect)
{
	UDrawPort port (this);
	drawBackground (port, rect, 0);
	// A disabled value shows the background without a handle, so the -1 that attachedToWindow may
	// have cached is not used for drawing then.
	if (value->isEnabled ())
	{
		URect handle;
		calcHandleRect (handle, cachedPosition, nullptr);
		drawHandle (port, handle, 0);
	}
	return true;
}

void USlider::drawBackground (UDrawPort& port, const URect& updateRect, int32)
{
	UScheme* scheme = UScheme::currentOrDefault (getScheme ());
	URect all (0, 0, getWidth (), getHeight ());
	if (isLightStrip ())
	{
		if (scheme)
			port.setPen (scheme->getPen (12));
		port.frameRect (URect (0, 0, frame.rect.getWidth (), frame.rect.getHeight ()));
		UColor back;
		if (scheme)
			scheme->getColor ("valuebarback", 15, back);
		else
			back.setPredefined (15);
		port.setBrush (UBrush (back));
		port.fillRect (all);
		return;
	}
	// The wedge has no height at the left and its full height at the right. It replaces the
	// groove, hence the early return.
	if (style & kVolume)
	{
		Rect r (all.rect);
		r.inset (3, 2);
		r.top -= 1, r.bottom -= 1;
		UPolygon wedge (3);
		wedge.addPoint (r.left, r.bottom);
		wedge.addPoint (r.right, r.bottom);
		wedge.addPoint (r.right, r.top);
		port.setBrushColor (5);
		port.fillPolygon (wedge);
		port.setPenColor (4);
		port.moveTo (UPoint (r.left, r.bottom));
		port.lineTo (UPoint (r.right, r.bottom));
		port.lineTo (UPoint (r.right, r.top));
		port.setPenColor (10);
		port.lineTo (UPoint (r.left, r.bottom));
		return;
	}
	port.setBrush (UBrush (getBackgroundColor ()));
	port.fillRect (updateRect);
	URect groove (all);
	// The groove is a thin line along the middle: a width of 20 is inset by 9 on both sides,
	// leaving 2. Its ends are shortened by half a handle, so they meet the handle's middle at the
	// limits.
	if (isVertical ())
		groove.rect.inset (getWidth () / 2 - 1, handleSize / 2);
	else
		groove.rect.inset (handleSize / 2, getHeight () / 2 - 1);
	if (hasRamps ())
	{
		if (isVertical ())
			groove.rect.inset (0, 6, 0, 7);
		else
			groove.rect.inset (6, 0, 7, 0);
	}
	if (scheme)
		scheme->drawSunkenFrame (&port, groove, false);
	if (!hasRamps ())
		return;
	// Chosen by the background's brightness so that the arrows stand out from it.
	int32 colour = getBackgroundColor ().isBrighterThan (0.5f) ? 0 : 1;
	port.setPenColor (colour);
	port.setBrushColor (colour);
	int32 w = getWidth (), h = getHeight ();
	auto arrow = [&port] (double x0, double y0, double x1, double y1, double x2, double y2) {
		UPolygon triangle (3);
		triangle.addPoint (x0, y0);
		triangle.addPoint (x1, y1);
		triangle.addPoint (x2, y2);
		port.fillPolygon (triangle);
		port.framePolygon (triangle);
	};
	if (isVertical ())
	{
		// The arrow's size follows the width: for 20, a is 4 and left is 5, so the upper arrow has
		// its tip at 9, 2 and its base from 5, 6 to 13, 6.
		int32 a = w / 5;
		int32 left = (w - 2 * a) / 2 - 1;
		arrow (left + a, 2, left, 2 + a, left + 2 * a, 2 + a);
		arrow (left + a, h - 4, left, h - 4 - a, left + 2 * a, h - 4 - a);
	}
	else
	{
		int32 a = h / 5;
		int32 top = (h - 2 * a) / 2 - 1;
		arrow (3, top + a, 3 + a, top, 3 + a, top + 2 * a);
		arrow (w - 4, top + a, w - 4 - a, top, w - 4 - a, top + 2 * a);
	}
}

void USlider::drawHandle (UDrawPort& port, const URect& handleRect, int32)
{
	UScheme* scheme = UScheme::currentOrDefault (getScheme ());
	if (isLightStrip ())
	{
		URect strip;
		calcLightStripRect (handleRect, strip);
		UColor color;
		if (!strip.rect.isEmpty ())
		{
			if (scheme)
				scheme->getColor ("valuebar", 15, color);
			else
				color.setPredefined (15);
			port.setBrush (UBrush (color));
			port.fillRect (strip);
		}
		if (scheme)
			scheme->getColor ("valuebarhandle", 15, color);
		else
			color.setPredefined (15);
		port.setBrush (UBrush (color));
		port.fillRect (handleRect);
		return;
	}
	if (scheme)
	{
		port.setBrush (scheme->getBrush (0));
		port.fillRect (handleRect);
		scheme->drawRaisedFrame (&port, handleRect, 0, 0);
	}
	if (style & kVolume || !scheme)
		return;
	Rect r (handleRect.rect);
	r.inset (2, 2, 3, 3);
	// Each grip mark is a pair of adjacent lines in two pens, repeated every 3 pixels: a handle of
	// 16 gets 4 pairs, one of 10 gets 2.
	int32 n = (handleSize - 2) / 3;
	for (int32 i = 0; i < n; i++)
	{
		for (int32 k = 0; k < 2; k++)
		{
			port.setPen (scheme->getPen (3 + k));
			int32 line[4];
			if (isVertical ())
				line[0] = r.left, line[1] = r.top + 3 * i + k, line[2] = r.right, line[3] = r.top + 3 * i + k;
			else
				line[0] = r.left + 3 * i + k, line[1] = r.top, line[2] = r.left + 3 * i + k, line[3] = r.bottom;
			port.drawLines (line, 2);
		}
	}
}

//------------------------------------------------------------------------------
// Values
//------------------------------------------------------------------------------
void USlider::objectChanged (CmObject* object, int32 message)
{
	if (object == static_cast<CmObject*> (value))
	{
		// The cache is renewed before the base class hears of the change, so a redraw it causes
		// finds the new position. While the value is disabled the old position stays.
		if (message == UValue::kChanged && value->isEnabled ())
			cachedPosition = value->getNormalized ();
		else if (message == UValue::kSignalChanged && (style & kShowAutomatedState))
			invalidRect (size);
	}
	UControl::objectChanged (object, message);
}

bool USlider::attachedToWindow (UView* parent)
{
	cachedPosition = value->isEnabled () ? value->getNormalized () : -1.f;
	return UControl::attachedToWindow (parent);
}

bool USlider::removedFromWindow (UView* parent)
{
	// Without this a slider taken away in mid-drag would leave its edit open and stay registered
	// with the desktop.
	endTracking ();
	return UControl::removedFromWindow (parent);
}

int32 USlider::handleMessage (FMessage* message)
{
	if (message->isMessage ("Wheel"))
	{
		int64 axis = message->getInt64 ("Axis");
		if (!isVertical () && axis == kAxisHorizontal)
		{
			// The base class gets a horizontal wheel as a vertical one; the new message carries
			// nothing but distance and axis.
			FMessage rewritten ("Wheel");
			rewritten.setFloat ("Distance", message->getFloat ("Distance"));
			rewritten.setInt64 ("Axis", kAxisVertical);
			return UControl::handleMessage (&rewritten);
		}
		// A reversed style turns the distance round, so that the handle moves the same way on the
		// screen as on an unreversed slider.
		if (!(style & kNoReverse) && (style & (kVerticalSmallReversed | kHorizontalSmallReversed)))
		{
			FMessage rewritten ("Wheel");
			rewritten.setFloat ("Distance", -message->getFloat ("Distance"));
			rewritten.setInt64 ("Axis", axis);
			return UControl::handleMessage (&rewritten);
		}
	}
	return UControl::handleMessage (message);
}

bool USlider::onKeyDown (const UKeyCode& key)
{
	// A disabled slider swallows every key, whereas keys with modifiers or without a meaning here
	// are answered with false.
	if (!value->isEnabled ())
		return true;
	if (!isFocusable () || key.modifiers != 0)
		return false;
	switch (key.virtualKey)
	{
	case 7: value->resetToDefault (); break;
	case 9: value->setIntAndEdit (value->getMinValue ()); break;
	case 10: value->setIntAndEdit (value->getMaxValue ()); break;
	case 11:
	case 14: value->decrement (); break;
	case 12:
	case 13: value->increment (); break;
	case 15:
		// Ten single steps rather than one large one, which leaves the size of a step to the
		// value.
		for (int32 i = 0; i < 10; i++)
			value->increment ();
		break;
	case 16:
		for (int32 i = 0; i < 10; i++)
			value->decrement ();
		break;
	default: return false;
	}
	return true;
}

//------------------------------------------------------------------------------
// Mouse
//------------------------------------------------------------------------------
bool USlider::mouseDown (const UPoint& where)
{
	// The order matters: resetToDefault acts on the value and may run only when no drag is going
	// on and the value is enabled.
	if (tracking || !value->isEnabled () || resetToDefault ())
		return true;
	uint32 keys = modifiers ();
	bool alt = (keys & kAlt) != 0;
	if (style & kPopup)
	{
		UPoint anchor = isVertical () ? UPoint (size.rect.right + 10, size.rect.top + getHeight () / 2)
		                              : UPoint (size.rect.left + getWidth () / 2, size.rect.bottom + 5);
		localToScreen (anchor);
		openPopupSlider (this, anchor, value, isVertical () ? 1 : 8);
		return true;
	}
	SliderTracking& t = *trackingState;
	// Taken from the value itself, not from the cache. The travel stored here serves the whole
	// drag.
	calcHandleRect (t.handleRect, value->getNormalized (), &t.travel);
	t.onHandle = t.handleRect.rect.pointInside (where.point);
	// Declines the press before any edit is opened, so it remains available to others.
	if ((style & kMouseTransparent) && !t.onHandle)
		return false;

	// Listeners of the value may drop the slider during the edit; this reference keeps it alive
	// until the method returns.
	TRefHolder<USlider> keep (this);
	bool vertical = isVertical ();
	int32 mode = gSliderMode;
	if (style & kJump)
		mode = kModeJump;
	else if (style & kTouch)
		mode = kModeTouch;
	else if (style & kRelative)
		mode = kModeRelative;
	else if (style & kRamp)
		mode = kModeRamp;
	// The ramp works only from the arrow zones; a press between them jumps.
	if (mode == kModeRamp && hasRamps ())
	{
		Rect inner (size.rect);
		if (vertical)
			inner.inset (0, kEndRamp);
		else
			inner.inset (kEndRamp, 0);
		if (inner.pointInside (where.point))
			mode = kModeJump;
	}
	t.mode = mode;
	// In touch mode a press beside the handle does nothing, unless Alt is held or the handle is at
	// most 4 pixels long and thus hard to hit.
	if (mode == kModeTouch && !alt && handleSize > 4 && !t.onHandle)
		return true;

	// The grab is the distance from the handle's leading edge to the pointer. On the handle it is
	// the real one, so the handle does not leap; elsewhere it is about half a handle, which
	// centres the handle on the pointer.
	t.grab = handleSize / 2;
	t.point = where;
	t.offset = vertical ? where.point.y - t.handleRect.rect.top : where.point.x - t.handleRect.rect.left;
	if (t.onHandle)
		t.grab = t.offset;
	else if (!vertical)
		t.grab -= 1;
	if (mode == kModeRelative)
	{
		if (t.onHandle)
			t.mode = kModeTouch;
		else
		{
			// Shifts the pointer onto the handle's middle for the rest of the drag. With a
			// vertical handle of 16 at 40 and a press at 100, the offset is 60 - 8 = 52; a later
			// pointer at 110 counts as 58, and the handle's top moves to 50, by the same 10
			// pixels.
			t.offset -= handleSize / 2;
			t.onHandle = true;
			t.point.point.x -= t.offset;
			t.point.point.y -= t.offset;
		}
	}
	// Pointer coordinates start at the control's edge, the travel only after the ramp.
	if (hasRamps ())
		t.grab += kEndRamp;

	t.startPosition = t.lastPosition = value->getNormalized ();
	int32 def = 0;
	int32 range = getValueMax () - getValueMin ();
	// Without a default, or with an empty range that would divide by zero, trackMouse does no
	// snapping.
	t.hasDefault = value->getDefaultValue (def) && range > 0;
	if (t.hasDefault)
		t.defaultPosition = static_cast<float> (def - getValueMin ()) / static_cast<float> (range);

	t.rampActive = !alt && t.mode == kModeRamp && !t.handleRect.rect.pointInside (where.point);
	if (t.rampActive)
	{
		// The ramp counts in screen direction, up and right being positive; rampStep converts back
		// for a reversed display.
		t.current = displayReversed () ? 1.f - t.startPosition : t.startPosition;
		t.step = 1.f / 300.f;
		if (vertical ? t.point.point.y > t.handleRect.rect.bottom : t.point.point.x < t.handleRect.rect.left)
			t.step = -t.step;
		t.bigStep = t.step * 3.f;
		int32 n = value->getMax () - value->getMin ();
		// A step below one unit could round back to the same integer and never move it. For 0..50
		// a unit is 0.02 and both steps are raised to it; for 0..200 it is 0.005 and only the
		// small step is raised.
		if (value->getValueType () != 2 && n > 0)
		{
			float unit = 1.f / static_cast<float> (n);
			if (std::fabs (t.step) < unit)
				t.step = t.step < 0 ? -unit : unit;
			if (std::fabs (t.bigStep) < unit)
				t.bigStep = t.bigStep < 0 ? -unit : unit;
		}
		// The first step comes at once, the second after more than 500 ticks, later ones after
		// more than 50.
		t.firstStep = true;
		t.lastStepTime = t.now = ticks ();
		t.stepDelay = 500;
	}

	// All early returns lie above this line, so none of them leaves an edit open. From here on one
	// endEdit must follow, here or in endTracking.
	value->beginEdit ();
	if (!messageLoop)
	{
		if (UWindow* window = getWindow ())
			if (window->getHoverView () != this)
				window->setHoverView (this);
		// Must be set before onMouseMove below, which otherwise hands the point to the base class.
		tracking = true;
		if (!t.windowGuard)
			t.windowGuard = new (std::nothrow) SliderTracking::WindowGuard (this);
		if (gDesktop)
			gDesktop->registerView (this, true);
		// The press counts as the first move: a jump or the first ramp step happens without
		// waiting for the mouse to move.
		onMouseMove (where);
		return true;
	}
	{
		// The scope ends before endEdit, so the formerly active window is restored by the time the
		// edit closes.
		SliderTracking::WindowGuard guard (this);
		for (int32 pass = 0;; pass++)
		{
			UPoint now;
			getMousePosition (now);
			if (t.rampActive)
			{
				if (!rampStep (now))
					break;
			}
			else
				trackMouse (now);
			// Lets other events through while this loop holds the GUI thread.
			if (gController)
				gController->flushEvents ();
			// The window's state alone stays down when the release went to
			// another window; the device has the last word.
			if (!isMouseButtonHeld ())
				break;
		}
	}
	value->endEdit (true);
	return true;
}

void USlider::trackMouse (const UPoint& where)
{
	SliderTracking& t = *trackingState;
	UPoint p (where);
	if (t.mode == kModeRelative)
	{
		p.point.x -= t.offset;
		p.point.y -= t.offset;
	}
	// A press on the handle without movement along the track must not change the value. A press
	// elsewhere has to go on, as its first point equals the stored one.
	if (t.onHandle && (isVertical () ? p.point.y == t.point.point.y : p.point.x == t.point.point.x))
		return;
	t.point = p;
	bool fine = (modifiers () & kShift) != 0;
	t.current = calcPositionFromPoint (t.point, t.travel, fine, t.lastPosition, t.grab);
	// Looks one pixel ahead and takes the default when it lies between two pixels, where the mouse
	// could not hit it. With a travel of 100 and a default of 0.505, the pixel for 0.50 gives
	// 0.505.
	if (t.hasDefault)
	{
		UPoint p2 (t.point.point.x + 1, t.point.point.y + 1);
		float c2 = calcPositionFromPoint (p2, t.travel, fine, t.lastPosition, t.grab);
		float lo = std::min (t.current, c2), hi = std::max (t.current, c2);
		if (lo < t.defaultPosition && t.defaultPosition < hi)
			t.current = t.defaultPosition;
	}
	// While Shift is down the anchor stays put, so the tenth is measured from where fine mode
	// began.
	if (!fine)
		t.lastPosition = t.current;
	// Despite its name the start position holds the last one sent, which keeps equal positions
	// from being sent again.
	if (t.current != t.startPosition)
	{
		value->setNormalizedEx (t.current, true);
		t.startPosition = t.current;
	}
}

bool USlider::rampStep (const UPoint& where)
{
	SliderTracking& t = *trackingState;
	// Too early for the next step: true means the ramp goes on, false that it has arrived.
	if (!t.firstStep && t.lastStepTime + static_cast<uint32> (t.stepDelay) >= t.now)
	{
		t.now = ticks ();
		return true;
	}
	int32 edge = isVertical () ? t.handleRect.rect.bottom - t.grab : t.handleRect.rect.left + t.grab;
	if (isVertical ())
	{
		// Tests the point stored by the previous step, or by the press at first; the new point is
		// stored only after stepping.
		if (t.step > 0 ? t.point.point.y > edge : t.point.point.y <= edge)
			return false;
	}
	else if (t.step > 0 ? t.point.point.x < edge : t.point.point.x >= edge)
		return false;
	t.current += (modifiers () & kShift) ? t.step : t.bigStep;
	value->setNormalizedEx (displayReversed () ? 1.f - t.current : t.current, true);
	t.point = where;
	if (t.firstStep)
		t.firstStep = false;
	else
	{
		t.stepDelay = 50;
		t.lastStepTime = t.now;
	}
	// Taken from the value as it was really stored, rounding included, so the next arrival test
	// uses the handle's true place.
	calcHandleRect (t.handleRect, value->getNormalized (), nullptr);
	t.now = ticks ();
	return true;
}

bool USlider::onMouseMove (const UPoint& where)
{
	if (messageLoop || !tracking)
		return UControl::onMouseMove (where);
	if (trackingState->rampActive)
	{
		// An arrived ramp closes the edit although the button may still be down; later moves then
		// go to the base class.
		if (!rampStep (where))
			endTracking ();
	}
	else
		trackMouse (where);
	return true;
}

bool USlider::mouseUp (const UPoint& where)
{
	if (messageLoop || !tracking)
		return UControl::mouseUp (where);
	endTracking ();
	return true;
}

void USlider::onIdle (uint32)
{
	if (messageLoop || !tracking)
		return;
	// A release that went to another window leaves the window's state down;
	// the device has the last word, or a ramp steps on after the hand let go.
	if (!isMouseButtonHeld ())
	{
		endTracking ();
		return;
	}
	// No move events come while the mouse rests, so the ramp is driven from here. An ordinary drag
	// needs nothing.
	if (trackingState->rampActive)
	{
		UPoint now;
		getMousePosition (now);
		if (!rampStep (now))
			endTracking ();
	}
}

void USlider::endTracking ()
{
	// Makes a second call harmless, since release, idle time, an arrived ramp and removal from the
	// window can all lead here.
	if (messageLoop || !tracking)
		return;
	if (gDesktop)
		gDesktop->registerView (this, false);
	// Cleared before endEdit, so that a listener which removes the slider in response does not end
	// the edit twice.
	tracking = false;
	delete trackingState->windowGuard;
	// mouseDown makes a new guard only when this is null.
	trackingState->windowGuard = nullptr;
	value->endEdit (true);
}
