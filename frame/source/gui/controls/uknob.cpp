/*
 * Maps a value to an angle and back, draws the plain knob from it, and turns mouse drags into
 * value edits. A press first tries a reset to the default, then the popup slider, and only then
 * starts a drag. beginTracking opens the edit and fixes how the drag follows the mouse, trackMouse
 * applies one position at a time, and endTracking closes the edit on release, on idle or when the
 * view leaves its window.
 */
#include "gui/controls/uknob.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/uctrler.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/controls/upopupslider.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/uactivewindowscope.h"
#include "gui/draw/udrawport.h"

#include <cmath>
#include <new>

MetaClass UKnob::metaClass ("UKnob", nullptr, nullptr, &UControl::metaClass);

int16 UKnob::knobMode = UKnob::kLinearMode;

namespace knob {

constexpr double kPi = 3.141592653589793;
constexpr uint32 kShift = 1;
constexpr uint32 kAlt = 2;
constexpr uint16 kLeftButton = 1;
constexpr int32 kAxisVertical = 1;
constexpr int32 kAxisHorizontal = 2;
constexpr int32 kGrey = 9;

} // namespace knob

KnobTrackingState::~KnobTrackingState ()
{
	delete windowScope;
}

//------------------------------------------------------------------------------
UKnob::UKnob (const URect& rect, int32 newStyle, UValue* newValue)
: UControl (rect, nullptr, newValue, newStyle),
  lastHandlePoint (-1, -1),
  radius ((rect.rect.right - rect.rect.left) / 2),
  trackingState (new (std::nothrow) KnobTrackingState)
{}

UKnob::UKnob (const UKnob& other)
: UControl (other),
  lastHandlePoint (other.lastHandlePoint),
  radius (other.radius),
  tracking (other.tracking),
  trackingState (new (std::nothrow) KnobTrackingState)
{}

UKnob::~UKnob ()
{
	delete trackingState;
}

CmObject* UKnob::clone ()
{
	return new (std::nothrow) UKnob (*this);
}

uint32 UKnob::currentModifiers ()
{
	return gController ? gController->getModifiers () : 0;
}

bool UKnob::isFullCircle () const
{
	// Asks the knob's own value only; valueToPoint repeats the test because it may be given
	// another value.
	return (style & kAlphaDial) || value->isWrapping ();
}

//------------------------------------------------------------------------------
// Mapping
//------------------------------------------------------------------------------
float UKnob::getKnobValue (UValue* v)
{
	float n = (v ? v : value)->getNormalized ();
	// setKnobValue undoes this: a stored 0.3 reads as 0.7 under kInvert, and writing 0.7 stores
	// 0.3 again.
	return (style & kInvert) ? 1.f - n : n;
}

void UKnob::setKnobValue (float v, bool notify, UValue* target)
{
	if (style & kInvert)
		v = 1.f - v;
	(target ? target : value)->setNormalizedEx (v, notify);
}

void UKnob::valueToPoint (UPoint& point, UValue* v)
{
	// The angle runs clockwise from twelve o'clock, hence sine for x and cosine for y. On the arc,
	// with radius 20, value 0 gives 3.927 (225 degrees) and point (6, 34), value 0.5 gives a full
	// turn and point (20, 0), value 1 gives (34, 34).
	float n = getKnobValue (v);
	float a;
	// The products are kept in floats: the handle lands on the same pixel as
	// it always did.
	if (!(style & kAlphaDial) && !(v ? v : value)->isWrapping ())
	{
		float turn = static_cast<float> (n * 4.71238898038469);
		a = static_cast<float> (turn + 3.9269907474517822);
	}
	else
	{
		float turn = static_cast<float> (n * 6.283185307179586);
		a = static_cast<float> (turn + 3.1415927410125732);
	}
	float s = std::sin (a);
	float c = std::cos (a);
	float r = static_cast<float> (radius);
	point.point.x = static_cast<int32> (s * r + r + 0.5);
	point.point.y = static_cast<int32> (r - c * r + 0.5);
}

float UKnob::pointToValue (const UPoint& point) const
{
	double dx = point.point.x - radius;
	double dy = radius - point.point.y;
	double a;
	// Keeps the division below from a zero divisor. The centre itself counts as a point to the
	// left.
	if (dy == 0)
		a = dx > 0 ? -knob::kPi / 2 : knob::kPi / 2;
	else
		a = -std::atan (dx / dy);
	a += knob::kPi / 2;
	if (dy < 0)
		a += knob::kPi;
	// Counter-clockwise from three o'clock: right 0, top 0.25, bottom 0.75.
	double t = a / (2 * knob::kPi);
	double result;
	if (!isFullCircle ())
	{
		// The gap in the arc at the bottom: its left half answers 0, its right half 1.
		if (t > 0.625 && t < 0.875)
			result = t < 0.75 ? 0.0 : 1.0;
		else
		{
			// Counts from the arc's end at 0.875 back to its start. Top: t 0.25 gives u 0.375 and
			// 0.5; left: t 0.5 gives u 0.625 and about 0.167.
			double u = t >= 0.875 ? t - 0.875 : t + 0.125;
			result = 1.0 - u * 1.3333333333333333;
		}
	}
	else
		result = t >= 0.75 ? 1.0 - (t - 0.75) : 1.0 - (t + 0.25);
	// On the whole circle the left, t 0.5, gives 0.25 and the top 0.5; the bottom itself gives 1,
	// a point just left of it nearly 0.
	return static_cast<float> (result);
}

//------------------------------------------------------------------------------
// Drawing
//------------------------------------------------------------------------------
bool UKnob::passRectToSubviews (const URect&)
{
	UDrawPort port (this);
	UPoint point;
	valueToPoint (point);
	drawBackground (port, false);
	drawHandle (port, point, false);
	return true;
}

void UKnob::eraseHandle (UDrawPort& port, bool)
{
	drawBackground (port, true);
}

namespace knob {

UPen greyPen ()
{
	UPen pen (kGrey);
	pen.setWidth (3);
	pen.setAntialias (true);
	return pen;
}

} // namespace knob

void UKnob::drawBackground (UDrawPort& port, bool)
{
	if (style & kNoDraw)
		return;
	port.setPen (knob::greyPen ());
	port.frameArc (URect (1, 1, getWidth () - 1, getHeight () - 1), 0.f, 6.2831855f);
}

void UKnob::drawHandle (UDrawPort& port, const UPoint& point, bool)
{
	if (style & kNoDraw)
		return;
	port.setPen (knob::greyPen ());
	port.moveTo (UPoint (getWidth () / 2, getHeight () / 2));
	port.lineTo (point);
	lastHandlePoint = point;
}

//------------------------------------------------------------------------------
// Messages and hits
//------------------------------------------------------------------------------
int32 UKnob::handleMessage (FMessage* message)
{
	if (message->isMessage ("Wheel") && message->getInt64 ("Axis") == knob::kAxisHorizontal)
	{
		FMessage vertical ("Wheel");
		vertical.setFloat ("Distance", message->getFloat ("Distance"));
		vertical.setInt64 ("Axis", knob::kAxisVertical);
		return UControl::handleMessage (&vertical);
	}
	return UControl::handleMessage (message);
}

bool UKnob::isInside (const UPoint& where) const
{
	// 64 bits keep the squares from overflowing. In a 40 by 40 knob (20, 0) is just inside, 400
	// against 400, and the corner (0, 0) outside with 800.
	int64 half = getWidth () / 2;
	int64 dx = where.point.x - getWidth () / 2;
	int64 dy = where.point.y - getHeight () / 2;
	return dx * dx + dy * dy <= half * half;
}

//------------------------------------------------------------------------------
// Mouse
//------------------------------------------------------------------------------
void UKnob::openPopup (const UPoint& anchor)
{
	openPopupSlider (this, anchor, value, 1);
}

bool UKnob::mouseDown (const UPoint& where)
{
	// A second button during a drag must not open a second edit; without a tracking record there
	// is no drag at all, yet the press is used up.
	if (tracking || !trackingState)
		return true;
	if (resetToDefault ())
		return true;
	uint16 buttons = gController ? gController->getMouseButtons () : 0;
	// Alt must be the only modifier here: Shift with Alt falls through to a drag, where
	// beginTracking reads both keys.
	if (((style & kPopupSlider) && buttons == knob::kLeftButton) || currentModifiers () == knob::kAlt)
	{
		UPoint anchor (getWidth () + 1, size.rect.top + getHeight () / 2);
		localToScreen (anchor);
		openPopup (anchor);
		return true;
	}
	beginTracking (where);
	if (UWindow* window = getWindow ())
		if (window->getHoverView () != this)
			window->setHoverView (this);
	// endTracking undoes a drag by this flag alone, so it goes up only once the edit is open.
	tracking = true;
	if (!trackingState->windowScope)
		trackingState->windowScope = new (std::nothrow) UActiveWindowScope (this);
	registerDesktopView (true);
	trackMouse (where);
	return true;
}

void UKnob::beginTracking (const UPoint& where)
{
	KnobTrackingState& t = *trackingState;
	t.lastMousePoint = UPoint (-1, -1);
	value->beginEdit ();
	t.linear = t.fine = t.relative = false;
	if (knobMode == kLinearMode || (style & kLinear))
		t.linear = true;
	else if (knobMode == kRelativeCircular)
		t.relative = true;
	uint32 keys = currentModifiers ();
	t.fine = (keys & knob::kShift) != 0;
	// Alt swaps linear and circular. Shift without Alt swaps the two circular ways: absolute turns
	// relative and relative absolute.
	if (keys & knob::kAlt)
		t.linear = !t.linear;
	else if (t.fine)
		t.relative = knobMode == kCircular;
	if (style & kAlphaDial)
		t.linear = false;
	t.startPoint = where;
	t.turnCosine = t.turnSine = 0.0;
	t.step = 1.f;
	t.firstMove = true;
	t.referenceValue = 0.f;
	t.jumpLimit = 0.f;
	t.currentValue = t.startValue = getKnobValue ();
	if (t.linear)
		t.step = getLinearStep (t.fine);
	else
	{
		t.jumpLimit = 0.5f;
		t.referenceValue = t.relative ? t.currentValue : pointToValue (where);
	}
}

void UKnob::trackMouse (const UPoint& where)
{
	KnobTrackingState& t = *trackingState;
	UPoint mouse;
	if (!getMousePosition (mouse))
		mouse = where;
	const int32 x = mouse.point.x, y = mouse.point.y;
	if (mouse == t.lastMousePoint)
	{
		t.firstMove = false;
		return;
	}
	t.lastMousePoint = mouse;
	if (t.linear)
	{
		bool shift = (currentModifiers () & knob::kShift) != 0;
		if (shift != t.fine)
		{
			// Fine steps count from here, so the value does not jump.
			t.fine = shift;
			t.step = getLinearStep (t.fine);
			t.startValue = t.currentValue;
			t.startPoint = mouse;
		}
		// Right and up both add. From 0.4, 10 right and 20 up make 30 steps of 0.005 and give
		// 0.55, or 0.415 when fine. The sum is not clamped here.
		int32 travel = (x - t.startPoint.point.x) + (t.startPoint.point.y - y);
		float v = travel * t.step + t.startValue;
		if (v != t.currentValue)
		{
			setKnobValue (v, true);
			t.currentValue = v;
		}
		t.firstMove = false;
		return;
	}
	float v;
	if (t.relative && t.firstMove)
	{
		// The first move changes nothing: it measures the angle from mouse to handle, kept as
		// cosine and sine for the moves that follow.
		float mouseAngle = std::atan2 (static_cast<float> (radius - y), static_cast<float> (x - radius));
		valueToPoint (t.startPoint);
		float handleAngle = std::atan2 (static_cast<float> (radius - t.startPoint.point.y),
		                                static_cast<float> (t.startPoint.point.x - radius));
		float d = handleAngle - mouseAngle;
		t.turnCosine = std::cos (d);
		t.turnSine = std::sin (d);
		v = t.currentValue;
	}
	else if (t.relative)
	{
		// The mouse turned around the centre by the angle it had to the handle.
		double dx = x - radius, dy = radius - y;
		// A plain rotation. Pressed at three o'clock with the handle at twelve, cosine is 0 and
		// sine 1, so (10, 0) becomes (0, 10) and still reads 0.5.
		double tx = dx * t.turnCosine - dy * t.turnSine;
		double ty = dx * t.turnSine + dy * t.turnCosine;
		v = pointToValue (UPoint (static_cast<int32> (tx + radius), static_cast<int32> (radius - ty)));
	}
	else
		v = pointToValue (mouse);
	// With the reference at 0.05 a reading of 0.95 is 0.9 away and becomes 0. The reference then
	// stays, so the knob rests at that end until a reading comes within 0.5 of it. A full circle
	// has no gap and skips this.
	if (!isFullCircle ())
	{
		// A drag across the gap at the bottom stops at the end it came from.
		if (t.referenceValue - v > t.jumpLimit)
			v = 1.f;
		else if (v - t.referenceValue > t.jumpLimit)
			v = 0.f;
		else
			t.referenceValue = v;
	}
	if (v != t.currentValue)
	{
		setKnobValue (v, true);
		t.currentValue = v;
	}
	t.firstMove = false;
}

void UKnob::endTracking ()
{
	// Mouse-up, idle and removal may each arrive after the drag is over; only the first closes the
	// edit.
	if (!tracking)
		return;
	tracking = false;
	registerDesktopView (false);
	delete trackingState->windowScope;
	trackingState->windowScope = nullptr;
	value->endEdit (true);
}

bool UKnob::onMouseMove (const UPoint& where)
{
	if (tracking)
		trackMouse (where);
	return true;
}

bool UKnob::mouseUp (const UPoint&)
{
	endTracking ();
	return true;
}

void UKnob::onIdle (uint32)
{
	// The window's state stays down after a release that went elsewhere.
	if (tracking && !isMouseButtonHeld ())
		endTracking ();
}

bool UKnob::removedFromWindow (UView* parentView)
{
	endTracking ();
	return UControl::removedFromWindow (parentView);
}
