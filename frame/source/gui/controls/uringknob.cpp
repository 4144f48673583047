/*
 * Paints a knob's ring as filled pies into a cached bitmap and turns mouse drags into value
 * changes. Changed values arrive in objectChanged, which drops the cache and invalidates the view;
 * the next drawBackground renders the ring again, and later paints only copy it. A press is sorted
 * by getZones, mouseDown chooses the value to turn and the one that Alt switches to, and turn
 * wraps turningLoop in the edit calls of both. Painting and zones both rely on the inner radius,
 * so updateInnerRadius must run whenever the radius or the percent changes.
 */
#include "gui/controls/uringknob.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/uctrler.h"
#include "gui/app/uvalue.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ucoloreffect.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uoffscreen.h"
#include "gui/draw/uscaledbitmapholder.h"
#include "gui/views/uhoverpad.h"

#include <cmath>
#include <new>

MetaClass URingKnob::metaClass ("URingKnob", nullptr, nullptr, &UBitmapKnob::metaClass);

namespace ringknob {

constexpr float kStart = 2.356194490192345f;  // 3 pi / 4: the value 0
// Equals ringAngle for 0.5, 135 + 0.5 * 270 = 270 degrees, so a centred ring at its middle value
// has no sweep.
constexpr float kTop = 4.71238898038469f;     // twelve o'clock
constexpr float kGap = 0.04363323129985824f;  // 2.5 degrees
// Twice kGap, so a marker that starts one gap before an end is centred on that end.
constexpr float kMarker = 0.0872665f;         // 5 degrees
constexpr float kFullCircle = 6.2831855f;
// Measured in normalised value, not in radians: over 270 degrees of travel it is about 1.9 degrees
// to either side of an end.
constexpr float kEndMargin = 0.0069444445f;  // 1 / 144
constexpr uint32 kShift = 1;
constexpr uint32 kAlt = 2;
// Contains the kAlt bit, so a reset with these keys in the inner disc reaches the alternate value
// if there is one.
constexpr uint32 kAltControl = 6;
constexpr int32 kBlack = 0;
constexpr int32 kLightBlue = 19;
constexpr int32 kLightRed = 13;

// One effect for every ring knob, made on first use.
UColorEffect& paleEffect ()
{
	static UHSVScaleEffect effect (0.2f, 2.0f);
	return effect;
}

// A filled pie of the ellipse in R; an empty sweep draws nothing.
void pie (UDrawDevice& device, const URect& R, float start, float sweep)
{
	// Only an exact zero is skipped. A negative sweep is passed on, as happens when a hovered
	// range is narrower than its two gaps.
	if (sweep != 0.f)
		device.fillArc (R, start, sweep);
}

} // namespace ringknob

//------------------------------------------------------------------------------
URingKnob::URingKnob (const URect& rect, UValue* newValue, UValue* left, UValue* right, UValue* alternate,
                      int32 newStyle, UBitmap* overlayBitmap, UBitmap* handleBitmap, UBitmap* backgroundBitmap,
                      UBitmap* stripBitmap)
: UBitmapKnob (rect, newStyle, newValue, handleBitmap, backgroundBitmap, UPoint (0, 0)),
  leftValue (left),
  rightValue (right),
  alternateValue (alternate),
  overlay (newHolder (overlayBitmap)),
  strip (newHolder (stripBitmap)),
  simple (!left || !right)
{
	// The range ends are observed because the ring shows them; the alternate value is not painted,
	// so its changes need no redraw. The destructor undoes both registrations.
	if (leftValue)
		leftValue->addDependent (this);
	if (rightValue)
		rightValue->addDependent (this);
	backColor.setPredefined (ringknob::kBlack);
	ringColor.setPredefined (ringknob::kLightBlue);
	reverseColor.setPredefined (ringknob::kLightRed);
	if (style & kRollover)
	{
		hoverValue.adopt (new (std::nothrow) UValue);
		if (hoverValue)
		{
			// With the knob as owner, a hover change arrives in objectChanged and redraws the ring
			// with or without its markers.
			hoverValue->setOwner (this, 0, false);
			if (auto* pad = new (std::nothrow) UHoverPad (size, hoverValue, 0, -1, -1, 1))
			{
				pad->setAttachment (UView::kAttachAll);
				addView (pad);
			}
		}
	}
	// Needs the two holders from the initialiser list, and sets the radii that painting and zones
	// depend on.
	setBitmapSize (UPoint (size.rect.right, size.rect.bottom));
}

// Values are shared by reference, but each knob deletes its own bitmap holders, so these are
// copied. The cached ring is left out, and the copy renders one at its first paint.
URingKnob::URingKnob (const URingKnob& other)
: UBitmapKnob (other),
  leftValue (other.leftValue),
  rightValue (other.rightValue),
  alternateValue (other.alternateValue),
  overlay (copyHolder (other.overlay)),
  strip (copyHolder (other.strip)),
  hoverValue (other.hoverValue),
  backColor (other.backColor),
  ringColor (other.ringColor),
  reverseColor (other.reverseColor),
  innerRadius (other.innerRadius),
  innerPercent (other.innerPercent),
  simple (other.simple)
{
	// The copy shares the hover pad, and with it the hover value.
	if (leftValue)
		leftValue->addDependent (this);
	if (rightValue)
		rightValue->addDependent (this);
}

URingKnob::~URingKnob ()
{
	if (leftValue)
		leftValue->removeDependent (this);
	if (rightValue)
		rightValue->removeDependent (this);
	// A hover value that outlives the knob (held by a copy's pad) must not
	// report to it any more.
	if (hoverValue && hoverValue->getOwner () == static_cast<FUnknown*> (this))
		hoverValue->setOwner (nullptr, 0, false);
	delete overlay;
	delete strip;
}

CmObject* URingKnob::clone ()
{
	return new (std::nothrow) URingKnob (*this);
}

bool URingKnob::isHovered () const
{
	return hoverValue && hoverValue->getIntValue () != 0;
}

void URingKnob::dropCachedRing ()
{
	cachedRing = nullptr;
}

void URingKnob::objectChanged (CmObject* object, int32 message)
{
	if (message == UValue::kChanged && object && object->isKindOf ("UValue"))
	{
		auto* changed = static_cast<UValue*> (object);
		if (changed == value || changed == leftValue || changed == rightValue || changed == hoverValue)
		{
			dropCachedRing ();
			invalidRect (URect (0, 0, getWidth (), getHeight ()));
		}
	}
	// Passed on in every case, so the base class still sees the changes handled above.
	UBitmapKnob::objectChanged (object, message);
}

//------------------------------------------------------------------------------
// Sizes
//------------------------------------------------------------------------------
void URingKnob::updateInnerRadius ()
{
	// With radius 50 and 75 percent, 37.5 is cut to 37. A handle 10 pixels high then gets 5 - 37 +
	// 50 = 18: half its height plus the ring's thickness of 13.
	innerRadius = static_cast<int32> (radius * innerPercent * 0.01);
	// A placed handle stays inside the inner disc.
	if (UBitmap* handleBitmap = getHandle ())
		handleHalfSize = handleBitmap->getHeight () / 2 - innerRadius + radius;
}

void URingKnob::setBitmapSize (const UPoint& wanted)
{
	UBitmapKnob::setBitmapSize (wanted);
	if (overlay)
		overlay->setWantedSize (wanted.point.x, wanted.point.y);
	// Must be set before updateInnerRadius, which derives the inner radius and the handle's reach
	// from it.
	radius = wanted.point.x / 2;
	updateInnerRadius ();
	// The film strip fills the knob's whole size.
	if (strip)
		strip->setWantedSize (wanted.point.x, wanted.point.y);
	// The cached bitmap was rendered with the old radii.
	dropCachedRing ();
}

// Keeps a share instead of pixels, so the disc scales with a later setBitmapSize. On a knob 120
// wide, 90 pixels give 75 percent, and radius 60 then gives an inner radius of 45.
void URingKnob::setInnerSize (int32 pixels)
{
	// A knob without width has no share to take: the percent stays.
	if (pixels > 0 && getWidth () > 0)
		innerPercent = static_cast<int32> (static_cast<double> (pixels) / getWidth () * 100);
	updateInnerRadius ();
}

//------------------------------------------------------------------------------
// Drawing
//------------------------------------------------------------------------------
float URingKnob::ringAngle (float v)
{
	return static_cast<float> (v * 4.71238898038469 + 2.356194490192345);
}

UColor URingKnob::getPaleColor () const
{
	UColor pale (ringColor);
	ringknob::paleEffect ().mapColor (pale);
	return pale;
}

void URingKnob::renderRing (UDrawDevice& device, const URect& R)
{
	// A shaped knob gets no background here, so pixels that no later layer covers stay as they
	// were on the device.
	if (!isShaped ())
	{
		if (UBitmap* bitmap = getBackground ())
			device.drawBitmapRect (bitmap, URect (0, 0, bitmap->getWidth (), bitmap->getHeight ()), R, 0);
		else
		{
			device.setBrush (UBrush (backColor));
			device.fillArc (R, 0.f, ringknob::kFullCircle);
		}
	}
	const UColor pale = getPaleColor ();
	const bool hovered = isHovered ();
	if (!simple)
	{
		float a1 = ringAngle (getKnobValue (leftValue));
		float a2 = ringAngle (getKnobValue (rightValue));
		// The angles are sorted below so that the sweep runs clockwise, and only the colour tells
		// the direction. Left 0.75 and right 0.25 give 337.5 and 202.5 degrees: the pie starts at
		// 202.5, sweeps 135 and takes the reverse colour.
		bool reversed = rightValue->getNormalized () < leftValue->getNormalized ();
		float l = a1 < a2 ? a1 : a2;
		float r = a1 < a2 ? a2 : a1;
		device.setBrush (UBrush (reversed ? reverseColor : ringColor));
		if (hovered)
		{
			// The pie gives up one gap at each end to make room for the pale markers. For ends at
			// 0.25 and 0.75 it runs from 205 to 335 degrees, with markers from 200 to 205 and from
			// 335 to 340.
			ringknob::pie (device, R, l + ringknob::kGap, (r - l) - 2 * ringknob::kGap);
			device.setBrush (UBrush (pale));
			ringknob::pie (device, R, l - ringknob::kGap, ringknob::kMarker);
			ringknob::pie (device, R, r - ringknob::kGap, ringknob::kMarker);
		}
		else
			ringknob::pie (device, R, l, r - l);
	}
	else
	{
		float v = getKnobValue ();
		float a = ringAngle (v);
		device.setBrush (UBrush (ringColor));
		// A plain ring runs from the start angle to the value, a centred one between twelve
		// o'clock and the value. Hovering shortens only the value's end: a centred 0.25 lies at
		// 202.5 degrees and sweeps 67.5, or when hovered starts at 205 and sweeps 65.
		if (!(style & kCentered))
			ringknob::pie (device, R, ringknob::kStart, a - ringknob::kStart - (hovered ? ringknob::kGap : 0.f));
		else if (v <= 0.5f)
			ringknob::pie (device, R, hovered ? a + ringknob::kGap : a, ringknob::kTop - a - (hovered ? ringknob::kGap : 0.f));
		else
			ringknob::pie (device, R, ringknob::kTop, a - ringknob::kTop - (hovered ? ringknob::kGap : 0.f));
		if (hovered)
		{
			device.setBrush (UBrush (pale));
			ringknob::pie (device, R, a - ringknob::kGap, ringknob::kMarker);
		}
	}
	URect inner (R);
	// The pies reach the centre; covering their middle is what leaves a ring. The inset is in the
	// knob's own pixels, so R has to be of the knob's size.
	inner.rect.inset (radius - innerRadius);
	device.setBrush (UBrush (backColor));
	device.fillArc (inner, 0.f, ringknob::kFullCircle);
	if (UBitmap* bitmap = overlay ? overlay->getBitmap () : nullptr)
		device.drawBitmap (bitmap, UPoint (R.rect.left, R.rect.top), 0);
}

void URingKnob::drawBackground (UDrawPort& port, bool)
{
	const int32 w = getWidth (), h = getHeight ();
	if (!cachedRing)
	{
		// If memory runs out nothing is drawn, and the next paint tries again.
		cachedRing.adopt (new (std::nothrow) UBitmap (UPoint (w, h)));
		if (!cachedRing)
			return;
		// Rendered with its origin at 0, 0 and placed at the view's position by the copy below.
		// The offscreen ends with this block, before the bitmap is read.
		UOffscreen offscreen (cachedRing);
		renderRing (offscreen, URect (0, 0, w, h));
	}
	port.drawBitmapRect (cachedRing, URect (0, 0, w, h), size, 0);
}

void URingKnob::drawHandle (UDrawPort& port, const UPoint& point, bool force)
{
	// Without a handle bitmap the base call below is skipped, so a drawn strip frame has to record
	// the point here.
	if (UAnimatedKnob::drawStripFrame (port, strip, getKnobValue ()))
		lastHandlePoint = point;
	if (getHandle ())
		UBitmapKnob::drawHandle (port, point, force);
}

//------------------------------------------------------------------------------
// Mouse
//------------------------------------------------------------------------------
void URingKnob::getZones (const UPoint& p, Zones& zones)
{
	const Rect& s = size.rect;
	double dx = p.point.x - (s.left + s.getWidth () / 2);
	double dy = p.point.y - (s.top + s.getHeight () / 2);
	double dist = std::sqrt (dx * dx + dy * dy);
	// Clears old flags, so a simple knob returns with its end and band flags false.
	zones = Zones ();
	zones.pointValue = pointToValue (p);
	zones.inKnob = dist < radius;
	zones.inInner = dist < innerRadius;
	if (simple)
		return;
	const float e = ringknob::kEndMargin;
	const float pv = zones.pointValue;
	const float L = getKnobValue (leftValue), R = getKnobValue (rightValue);
	// The end flags also hold inside the inner disc, so a caller has to test inInner first.
	zones.atLeftEnd = zones.inKnob && std::fabs (pv - L) < e;
	zones.atRightEnd = zones.inKnob && std::fabs (pv - R) < e;
	// Accepts the ends in either order and leaves the margin around each one out. With ends at 0.2
	// and 0.6, 0.4 is in the band, while 0.605 counts as the right end.
	zones.inBand = !zones.inInner && ((L + e < pv && pv < R - e) || (R + e < pv && pv < L - e));
}

bool URingKnob::mouseDown (const UPoint& where)
{
	Zones zones;
	if (simple)
	{
		if (resetToDefault ())
			return true;
		getZones (where, zones);
		if (!zones.inKnob)
			return false;
		turn (value, alternateValue, zones.inInner ? 3 : 0);
		return true;
	}
	getZones (where, zones);
	const uint32 keys = currentModifiers ();
	const float L = getKnobValue (leftValue), R = getKnobValue (rightValue);
	// The end nearer to the point: the higher one from the midpoint on.
	const bool rightIsHigher = R >= L;
	// With left 0.6 and right 0.2, a point at 0.5 is above the midpoint 0.4 and picks the left
	// end, the higher one. Equal ends can be pulled apart both ways: right from their value
	// upwards, left below it.
	const bool pickRight = zones.pointValue >= (L + R) / 2 ? rightIsHigher : !rightIsHigher;
	if (isResetClick () || keys == ringknob::kAltControl)
	{
		if (zones.inInner)
			((alternateValue && (keys & ringknob::kAlt)) ? alternateValue.get () : value)->resetToDefault ();
		else
			(pickRight ? rightValue.get () : leftValue.get ())->resetToDefault ();
		return true;
	}
	// The order decides overlaps: the inner disc wins over an end, and the left end wins when both
	// lie within the margin.
	if (zones.inInner)
		turn (value, alternateValue, 4);
	else if (zones.inBand)
		turn (value, alternateValue, 2);
	else if (zones.atLeftEnd)
		turn (leftValue, rightValue, 1);
	else if (zones.atRightEnd)
		turn (rightValue, leftValue, 1);
	else if (zones.inKnob)
	{
		// The picked end goes to the pressed point before the drag, since mode 1 does not jump by
		// itself.
		setKnobValue (zones.pointValue, true, pickRight ? rightValue.get () : leftValue.get ());
		if (pickRight)
			turn (rightValue, leftValue, 1);
		else
			turn (leftValue, rightValue, 0);
	}
	else
		return false;
	return true;
}

// Mode 0 turns a by angle and first jumps to the mouse; mode 1 does not jump, and mode 2 differs
// from it in turning b linearly. Modes 3 and 4 let knobMode decide between a jump, a linear drag
// and a relative drag for a, and mode 4 also turns b linearly.
void URingKnob::turn (UValue* a, UValue* b, int32 mode)
{
	// The loop flushes events, which might release the knob; this reference keeps it alive until
	// the edits are closed.
	TRefHolder<URingKnob> keep (this);
	// Both edits stay open for the whole drag, because Alt can switch between the values at any
	// moment.
	if (b)
		b->beginEdit ();
	a->beginEdit ();
	const bool alt = (currentModifiers () & ringknob::kAlt) != 0;
	bool jump = false;
	bool bLinear = mode == 2 || mode == 4;
	bool aLinear = false;
	if (mode == 0)
		jump = !alt;
	else if (mode == 3 || mode == 4)
	{
		if (knobMode == kCircular)
			jump = !alt;
		else if (knobMode == kLinearMode)
			aLinear = true;
	}
	if (jump)
	{
		UPoint mouse;
		if (getMousePosition (mouse))
			setKnobValue (pointToValue (mouse), true, a);
	}
	turningLoop (a, b, bLinear, aLinear);
	if (b)
		b->endEdit (true);
	a->endEdit (true);
}

void URingKnob::turningLoop (UValue* a, UValue* b, bool bLinear, bool aLinear)
{
	// What the pass turns: 1 a by angle, 2 b by angle, 3 a linearly, 4 b
	// linearly; 0 before the first pass.
	int32 turning = 0;
	double turnCosine = 1.0, turnSine = 0.0;
	UPoint start;
	float startValue = 0.f;
	bool fine = false;
	while (isMouseButtonHeld ())
	{
		UPoint mouse;
		if (!getMousePosition (mouse))
			break;
		const uint32 keys = currentModifiers ();
		const bool shift = (keys & ringknob::kShift) != 0;
		UValue* target = a;
		bool linear = aLinear;
		// While a is turned linearly, Alt does not switch to b.
		if (!aLinear && b && (keys & ringknob::kAlt))
		{
			target = b;
			linear = bLinear;
		}
		const int32 now = (target == a ? 1 : 2) + (linear ? 2 : 0);
		const int32 x = mouse.point.x, y = mouse.point.y;
		// A new target, or a new step size in a linear drag, starts again from the current mouse
		// and value. Otherwise the pixels already moved would be counted with the new step and the
		// value would leap.
		if (now != turning || (linear && shift != fine))
		{
			bool entering = now != turning;
			turning = now;
			fine = shift;
			start = mouse;
			startValue = getKnobValue (target);
			if (!linear)
			{
				// The angle between the mouse and the handle, as a relative drag.
				float mouseAngle = std::atan2 (static_cast<float> (radius - y), static_cast<float> (x - radius));
				UPoint handlePoint;
				valueToPoint (handlePoint, target);
				float handleAngle = std::atan2 (static_cast<float> (radius - handlePoint.point.y),
				                                static_cast<float> (handlePoint.point.x - radius));
				// With the mouse at 90 degrees and the handle at 120, d is 30. Every later mouse
				// point is turned by 30 degrees too, so the handle keeps its distance instead of
				// snapping to the mouse.
				float d = handleAngle - mouseAngle;
				turnCosine = std::cos (d);
				turnSine = std::sin (d);
			}
			if (entering && !linear)
			{
				// Sent at the first pass and after each switch of target, but not for linear
				// turning.
				FMessage entrance ("FirstEntrance");
				target->handleMessage (&entrance);
			}
		}
		float v;
		// Right and up both raise the value. Counting from the start point rather than the last
		// pass keeps rounding from adding up.
		if (linear)
			v = ((x - start.point.x) + (start.point.y - y)) * getLinearStep (fine) + startValue;
		else
		{
			double dx = x - radius, dy = radius - y;
			double tx = dx * turnCosine - dy * turnSine;
			double ty = dx * turnSine + dy * turnCosine;
			v = pointToValue (UPoint (static_cast<int32> (tx + radius), static_cast<int32> (radius - ty)));
		}
		if (v != getKnobValue (target))
			setKnobValue (v, true, target);
		// This loop holds the thread until the button is released, so pending events are flushed
		// here on each pass.
		if (gController)
			gController->flushEvents ();
	}
}
