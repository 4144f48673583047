/*
 * Shows two values as two handles on one track. The view paints the track itself from a bitmap of
 * five strips, while two inner sliders and an overlay, each created at the view's full size, are
 * its children. The overlay turns "Wheel" messages into calls of the view's wheel code. A press
 * goes to the children first; if none takes it, the view either jumps one handle to the mouse or
 * drags both values together. Both values stay referenced and observed for the view's lifetime,
 * and the no-reverse flag decides whether the first may pass the second.
 */
#include "gui/controls/urangeslider.h"

#include "base/fattributetable.h"
#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/uctrler.h"
#include "gui/app/uvalue.h"
#include "gui/controls/ubitmapslider.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uoffscreen.h"

#include <algorithm>
#include <new>

MetaClass RangeSliderMouseWheelOverlay::metaClass ("RangeSliderMouseWheelOverlay",
                                                   &createFObject<RangeSliderMouseWheelOverlay>, nullptr,
                                                   &UView::metaClass);
MetaClass URangeSliderView::metaClass ("URangeSliderView", &createFObject<URangeSliderView>, nullptr,
                                       &UView::metaClass);

namespace {

constexpr uint32 kWritePixels = 2;
// The background as first given, kept in the view's attributes once rebuilt.
constexpr const char8* kSourceBitmapKey = "Bitmap";
constexpr uint32 kShiftKey = 1;

// Without a controller no modifier counts as held, so the wheel then uses its coarse step.
uint32 keyModifiers ()
{
	return gController ? gController->getModifiers () : 0;
}

// Paints rows (or columns) of a bitmap in one colour each.
void paintStrips (UBitmap* bitmap, bool columns, int32 strip, const int32* colours, int32 count)
{
	UBitmapAccess access (bitmap->getPlatformBitmap (), kWritePixels);
	if (!access.isOpen ())
		return;
	for (int32 y = 0; y < access.getHeight (); y++)
	{
		if (!access.moveTo (0, static_cast<uint32> (y)))
			continue;
		for (int32 x = 0; x < access.getWidth (); x++)
		{
			// Pixels beyond the last strip take the last colour, and a strip size of 0 counts as 1
			// to avoid dividing by zero. With strips of 20 and five colours, row 45 gets index 2
			// and row 110 is held at 4.
			int32 index = std::min ((columns ? x : y) / std::max (strip, 1), count - 1);
			// The alpha byte is forced to full, so a strip is opaque whatever alpha its colour
			// carries.
			access.setPixel (UColor (colours[index]).getARGB () | 0xFF000000u);
			access.next ();
		}
	}
}

} // namespace

//------------------------------------------------------------------------------
RangeSliderMouseWheelOverlay::RangeSliderMouseWheelOverlay (const URect& frameRect, URangeSliderView* view)
: UView (frameRect, nullptr), owner (view)
{}

RangeSliderMouseWheelOverlay::RangeSliderMouseWheelOverlay () {}

// The copy still points at the source's view. Whoever clones an overlay for another view must call
// setOwner, as the copy constructor of URangeSliderView does.
RangeSliderMouseWheelOverlay::RangeSliderMouseWheelOverlay (const RangeSliderMouseWheelOverlay& other)
: UView (other), owner (other.owner)
{}

CmObject* RangeSliderMouseWheelOverlay::clone ()
{
	return new (std::nothrow) RangeSliderMouseWheelOverlay (*this);
}

// The overlay is created at the view's origin and size, so its own mouse position can be handed on
// as a position in the view. Once the owner is cleared, the wheel is treated like any other
// message.
int32 RangeSliderMouseWheelOverlay::handleMessage (FMessage* message)
{
	if (!message->isMessage ("Wheel") || !owner)
		return UView::handleMessage (message);
	UPoint where;
	getMousePosition (where);
	return owner->wheel (message->getFloat ("Distance"), where);
}

//------------------------------------------------------------------------------
int32 URangeSliderView::innerStyle (int32 rangeStyle)
{
	// The range style and the inner slider style use different bits, so they are translated one by
	// one; 0x2000 is always set. For example, kVertical with kJump gives 0x2081.
	int32 inner = 0x2000;
	if (rangeStyle & kVertical)
		inner |= 0x1;
	if (rangeStyle & kHorizontal)
		inner |= 0x8;
	if (rangeStyle & kNoReverse)
		inner |= 0x40;
	if (rangeStyle & kJump)
		inner |= 0x80;
	if (rangeStyle & kRelative)
		inner |= 0x4000;
	return inner;
}

URangeSliderView::URangeSliderView (const URect& frameRect, int32 newStyle, UValue* first, UBitmap* handle,
                                    UBitmap* background, UValue* second, UBitmap* handle2, const UPoint& origin)
: UView (frameRect, nullptr),
  style (newStyle),
  value1 (first),
  value2 (second),
  handleBitmap (handle),
  handle2Bitmap (handle2),
  backgroundBitmap (background),
  offset (origin)
{
	// Dragging, the wheel and objectChanged test the flag, not the style bit, so the two must
	// agree from here on.
	if (style & kNoReverse)
		flags |= kNoReverseFlag;
	for (UValue* v : {value1, value2})
		if (v)
		{
			// Each value gets a reference and a dependency here; the destructor has to undo both.
			v->addRef ();
			v->addDependent (this);
		}
	// A given background needs a reference of its own, while a default one already has the one
	// from its creation. Either way the view owns exactly one, which the destructor releases.
	if (backgroundBitmap)
		backgroundBitmap->addRef ();
	else
		makeDefaultBackground ();
	if (style & (kRespectHeight | kRespectWidth))
		fitBackground ();
	int32 w = getWidth (), h = getHeight ();
	overlay = new (std::nothrow) RangeSliderMouseWheelOverlay (URect (0, 0, w, h), this);
	UBitmap* made = nullptr;
	if (!handleBitmap)
		handleBitmap = made = makeDefaultHandle ();
	int32 inner = innerStyle (style);
	// Both sliders get a null background because the view paints the track. The second falls back
	// to the first one's handle bitmap when it has none of its own.
	slider1 = new (std::nothrow) UBitmapSlider (URect (0, 0, w, h), inner, value1, handleBitmap, nullptr, UPoint ());
	slider2 = new (std::nothrow) UBitmapSlider (URect (0, 0, w, h), inner, value2,
	                                            handle2Bitmap ? handle2Bitmap : handleBitmap, nullptr, UPoint ());
	// Only a handle made here is released; one passed in by the caller is left alone.
	if (made)
		made->release ();
	for (UBitmapSlider* s : {slider1, slider2})
		if (s)
		{
			s->setMessageLoop (true);
			addView (s);
		}
	if (overlay)
		addView (overlay);
}

URangeSliderView::URangeSliderView () {}

// Of the flags only no-reverse is copied, so a copy made during a press does not start out as
// pressed.
URangeSliderView::URangeSliderView (const URangeSliderView& other)
: UView (other),
  style (other.style),
  value1 (other.value1),
  value2 (other.value2),
  handleBitmap (other.handleBitmap),
  handle2Bitmap (other.handle2Bitmap),
  backgroundBitmap (other.backgroundBitmap),
  offset (other.offset),
  flags (other.flags & kNoReverseFlag)
{
	for (UValue* v : {value1, value2})
		if (v)
		{
			v->addRef ();
			v->addDependent (this);
		}
	if (backgroundBitmap)
		backgroundBitmap->addRef ();
	// The base shares the source's subviews: the copy makes its own.
	std::vector<UView*> shared;
	// The list is emptied before the views are released, so addView below starts from an empty
	// list and the copy holds only its own children.
	shared.swap (subviews);
	for (UView* view : shared)
		view->release ();
	if (other.slider1)
		slider1 = static_cast<UBitmapSlider*> (other.slider1->clone ());
	if (other.slider2)
		slider2 = static_cast<UBitmapSlider*> (other.slider2->clone ());
	if (other.overlay)
		overlay = static_cast<RangeSliderMouseWheelOverlay*> (other.overlay->clone ());
	for (UView* view : {static_cast<UView*> (slider1), static_cast<UView*> (slider2), static_cast<UView*> (overlay)})
		if (view)
			addView (view);
	// The cloned overlay copied its owner pointer from the source. Without this line the wheel
	// over the copy would move the source's values, and the pointer would dangle once the source
	// is gone.
	if (overlay)
		overlay->setOwner (this);
}

URangeSliderView::~URangeSliderView ()
{
	if (backgroundBitmap)
		backgroundBitmap->release ();
	for (UValue* v : {value1, value2})
		if (v)
		{
			v->removeDependent (this);
			v->release ();
		}
	// The overlay may outlive this view if something else holds a reference; a null owner makes it
	// pass the wheel to UView.
	if (overlay)
		overlay->setOwner (nullptr);
}

CmObject* URangeSliderView::clone ()
{
	return new (std::nothrow) URangeSliderView (*this);
}

void URangeSliderView::makeDefaultBackground ()
{
	int32 w = getWidth (), h = getHeight ();
	bool vertical = isVertical ();
	// The strips lie side by side across the track: a horizontal view of 200 by 20 gets a bitmap
	// of 200 by 100, a vertical one of 20 by 200 gets 100 by 200.
	backgroundBitmap = new (std::nothrow) UBitmap (vertical ? UPoint (5 * w, h) : UPoint (w, 5 * h));
	if (!backgroundBitmap)
		return;
	// In order: the base, the part below the lower handle, the selection, the selection when the
	// first value is above the second, and the part above the higher handle. passRectToSubviews
	// relies on this order.
	static const int32 colours[5] = {0, 0, 19, 13, 0};
	paintStrips (backgroundBitmap, vertical, vertical ? w : h, colours, 5);
}

void URangeSliderView::fitBackground ()
{
	const int32 w = getWidth (), h = getHeight ();
	if (!backgroundBitmap || (backgroundBitmap->getWidth () == w && backgroundBitmap->getHeight () == h))
		return;
	// The first background is stored before any rebuild replaces it, so a later fit scales the
	// original again rather than an already scaled bitmap.
	FSortedAttributeTable& attributes = useAttributes ();
	auto* source = static_cast<UBitmap*> (attributes.getObjectOfClass (kSourceBitmapKey, UBitmap::classID ()));
	if (!source)
	{
		source = backgroundBitmap;
		attributes.setObject (kSourceBitmapKey, source, FSortedAttributeTable::kShare);
	}
	// Draws a new bitmap of the size and makes it the background.
	auto rebuild = [this] (const UPoint& size, auto&& draw) {
		auto* made = new (std::nothrow) UBitmap (size);
		if (!made)
			return false;
		auto* device = new (std::nothrow) UOffscreen (made);
		if (device)
		{
			draw (*device);
			device->release ();
		}
		// The old background goes only after the drawing, because in the width step it is itself
		// the source being read.
		backgroundBitmap->release ();
		backgroundBitmap = made;
		return true;
	};
	if (style & kRespectHeight)
	{
		// Five strips of s rows each become five of h rows, keeping m rows
		// at either edge of every strip.
		const int32 s = source->getHeight () / 5;
		// The kept edge stays below half a strip so that a middle remains to stretch: strips of 20
		// rows keep 9 at either edge, strips of 60 keep 16.
		const int32 m = std::min (s / 2 - 1, 16);
		const int32 width = source->getWidth ();
		bool made = rebuild (UPoint (width, 5 * h), [&] (UDrawDevice& device) {
			for (int32 i = 0; i < 5; i++)
			{
				const URect strip (0, i * h, width, i * h + h);
				UBitmap::drawThreePartVertical (device, strip, strip, source, URect (0, m, 0, m), i * s, s);
			}
		});
		if (!made)
			return;
		// The width step must continue from the result of the height step, or the new height would
		// be lost.
		source = backgroundBitmap;
	}
	if (style & kRespectWidth)
	{
		const int32 m = std::min (source->getWidth () / 2 - 1, 16);
		const int32 height = source->getHeight ();
		rebuild (UPoint (w, height), [&] (UDrawDevice& device) {
			const URect whole (0, 0, w, height);
			UBitmap::drawThreePartHorizontal (device, whole, whole, source, URect (m, 0, m, 0));
		});
	}
}

// The handle is a square as wide as the track is thick. The caller receives the creation reference
// and must release it.
UBitmap* URangeSliderView::makeDefaultHandle ()
{
	int32 side = isVertical () ? getWidth () : getHeight ();
	auto* handle = new (std::nothrow) UBitmap (UPoint (side, side));
	static const int32 blue[1] = {18};
	if (handle)
		paintStrips (handle, false, side, blue, 1);
	return handle;
}

bool URangeSliderView::bothEnabled () const
{
	return value1 && value2 && value1->isEnabled () && value2->isEnabled ();
}

//------------------------------------------------------------------------------
void URangeSliderView::getHandlePositions (int32& h1, int32& h2)
{
	// Positions are pixels from the low end, which is the bottom in a vertical view, so drawing
	// there subtracts them from the height. A missing value counts as 0. With width 220, offset 10
	// and a value of 0.25, the span is 200 and the position 60.
	float p1 = value1 ? value1->getNormalized () : 0.f;
	float p2 = value2 ? value2->getNormalized () : 0.f;
	if (isVertical ())
	{
		int32 span = getHeight () - 2 * offset.point.y;
		h1 = static_cast<int32> (span * p1 + offset.point.y);
		h2 = static_cast<int32> (span * p2 + offset.point.y);
	}
	else
	{
		int32 span = getWidth () - 2 * offset.point.x;
		h1 = static_cast<int32> (span * p1 + offset.point.x);
		h2 = static_cast<int32> (span * p2 + offset.point.x);
	}
}

// Works with the values in either order. The comparison is strict, so with equal values no
// position is inside.
bool URangeSliderView::isInRange (const UPoint& where)
{
	if (!value1 || !value2)
		return false;
	double pos = isVertical () ? 1.0 - static_cast<double> (where.point.y) / getHeight ()
	                           : static_cast<double> (where.point.x) / getWidth ();
	double p1 = value1->getNormalized (), p2 = value2->getNormalized ();
	return (p1 < pos && pos < p2) || (p2 < pos && pos < p1);
}

// Gives a as the position along the track and b as the one across it, at a quarter of the
// sensitivity. With width 220 and a handle of 20, the travel is 200 and x = 60 gives a = 0.25;
// moving up 40 pixels adds 0.05 to b. Results are not clamped, so they can leave 0 to 1.
bool URangeSliderView::calcDragPositions (const UPoint& where, double& a, double& b)
{
	int32 half = slider1 ? slider1->getHandleSize () / 2 : 0;
	int32 travel = (isVertical () ? getHeight () : getWidth ()) - 2 * half;
	// A track no longer than its handle has no positions to offer.
	if (travel <= 0)
		return false;
	a = static_cast<double> (where.point.x - half) / travel;
	b = 1.0 - static_cast<double> (where.point.y - half) / travel;
	if (isVertical ())
		std::swap (a, b);
	b *= 0.25;
	return true;
}

// Picks the handle on the pressed side of the midpoint between the two; both values must exist.
// With length 200 and values 0.2 and 0.6 the midpoint is 80, so x = 100 picks the second, or the
// first if the values are reversed. Equal values count as not reversed, so handles lying together
// can be pulled apart either way.
void URangeSliderView::pressSide (const UPoint& where, UBitmapSlider*& slider, UValue*& value)
{
	float p1 = value1->getNormalized (), p2 = value2->getNormalized ();
	bool r = p2 < p1;
	int32 length = isVertical () ? getHeight () : getWidth ();
	double c = isVertical () ? getHeight () - where.point.y : where.point.x;
	double mid = (p1 + p2) * length * 0.5;
	bool higherIsSecond = !r;
	bool chooseSecond = c >= mid ? higherIsSecond : !higherIsSecond;
	slider = chooseSecond ? slider2 : slider1;
	value = chooseSecond ? value2 : value1;
}

//------------------------------------------------------------------------------
void URangeSliderView::drawBitmapPart (UDrawPort& port, UBitmap* bitmap, const URect& source, const URect& destination)
{
	port.drawBitmapRect (bitmap, source, destination, 0);
}

bool URangeSliderView::passRectToSubviews (const URect& update)
{
	UDrawPort port (this);
	if (backgroundBitmap && value1 && value2)
	{
		int32 h1 = 0, h2 = 0;
		getHandlePositions (h1, h2);
		const Rect& u = update.rect;
		if (!isVertical ())
		{
			int32 bw = backgroundBitmap->getWidth ();
			int32 s = backgroundBitmap->getHeight () / 5;
			int32 sel = 0;
			// The drawing needs the lower position first. A reversed range is remembered in sel,
			// which moves the selection's source from the third strip to the fourth.
			if (h1 > h2)
			{
				std::swap (h1, h2);
				sel = s;
			}
			int32 ox = offset.point.x;
			drawBitmapPart (port, backgroundBitmap, URect (0, 0, bw, s), update);
			drawBitmapPart (port, backgroundBitmap, URect (ox, s, h1, 2 * s), URect (ox, 0, h1, s));
			drawBitmapPart (port, backgroundBitmap, URect (h1, 2 * s + sel, h2, 3 * s + sel), URect (h1, 0, h2, s));
			drawBitmapPart (port, backgroundBitmap, URect (h2, 4 * s, bw - ox, 5 * s), URect (h2, 0, bw - ox, s));
		}
		else
		{
			int32 bh = backgroundBitmap->getHeight ();
			int32 s = backgroundBitmap->getWidth () / 5;
			int32 H = getHeight ();
			// Positions count up from the bottom but rows count down, so the higher handle gives
			// the selection's top edge, H - hi, and the lower one its bottom edge, H - lo.
			int32 lo = std::min (h1, h2), hi = std::max (h1, h2);
			int32 sel = h1 > h2 ? s : 0;
			int32 oy = offset.point.y;
			drawBitmapPart (port, backgroundBitmap, URect (0, 0, s, bh), update);
			drawBitmapPart (port, backgroundBitmap, URect (s, H - lo, 2 * s, u.bottom - oy), URect (0, H - lo, s, u.bottom - oy));
			drawBitmapPart (port, backgroundBitmap, URect (2 * s + sel, H - hi, 3 * s + sel, H - lo), URect (0, H - hi, s, H - lo));
			drawBitmapPart (port, backgroundBitmap, URect (4 * s, oy, 5 * s, H - hi), URect (0, oy, s, H - hi));
		}
	}
	// The track is dimmed only when neither value is present and enabled; one enabled value keeps
	// it bright. The base call comes after the fill, so the children are not covered by it.
	if ((!value1 || !value1->isEnabled ()) && (!value2 || !value2->isEnabled ()))
	{
		port.setBrush (UBrush (UColor (0, 0, 0, static_cast<uint16> (0xFFFF * 4 / 10))));
		port.fillRect (update);
	}
	return UView::passRectToSubviews (update);
}

//------------------------------------------------------------------------------
void URangeSliderView::objectChanged (CmObject* object, int32 message)
{
	// During a press in no-reverse mode, a value that passes the other takes it along: if the
	// first reaches 0.7 while the second is at 0.5, the second becomes 0.7. The strict comparisons
	// end the exchange once both are equal. Changes outside a press are left as they are.
	if ((flags & kPressActive) && (flags & kNoReverseFlag) && value1 && value2 && object &&
	    object->isKindOf ("UValue"))
	{
		float p1 = value1->getNormalized (), p2 = value2->getNormalized ();
		if (object == static_cast<CmObject*> (value1) && p1 > p2)
			value2->setNormalized (p1);
		else if (object == static_cast<CmObject*> (value2) && p2 < p1)
			value1->setNormalized (p2);
	}
	UView::objectChanged (object, message);
}

bool URangeSliderView::mouseDown (const UPoint& where)
{
	// The flag must hold for the whole press, including the loops run inside it; the local object
	// clears it on every return.
	flags |= kPressActive;
	struct Clear
	{
		uint32& flags;
		~Clear () { flags &= ~kPressActive; }
	} clear {flags};
	// Without both values (a description without "name2", or one whose name
	// did not resolve) a press does nothing, as the wheel and the drawing.
	if (!value1 || !value2)
		return true;
	if (!slider1 || !slider2 || !slider1->isValueEnabled () || !slider2->isValueEnabled ())
		return true;
	if (slider1->isResetClick ())
	{
		UBitmapSlider* s = nullptr;
		UValue* v = nullptr;
		pressSide (where, s, v);
		s->mouseDown (where);
		return true;
	}
	if (UView::mouseDown (where))
		return true;
	bool inside = isInRange (where);
	double a0 = 0.0, b0 = 0.0;
	// Checked before beginEdit, so this early return leaves no edit open.
	if (!calcDragPositions (where, a0, b0))
		return true;
	float p1 = value1->getNormalized (), p2 = value2->getNormalized ();
	// Both values are in edit for the whole gesture, even if only one moves, and both ways out
	// below must end both.
	value1->beginEdit ();
	value2->beginEdit ();
	// kJump forces jumping whatever the global mode is; kRelative only cancels the global mode.
	bool jump = (USlider::getSliderMode () == USlider::kModeJump && !(style & kRelative)) || (style & kJump);
	if (!inside && jump)
	{
		UBitmapSlider* s = nullptr;
		UValue* v = nullptr;
		pressSide (where, s, v);
		v->setNormalizedEx (static_cast<float> (a0), true);
		// The edits end before the press is offered to the children again, so a slider that takes
		// it now, with its handle moved to the mouse, starts its own edit afterwards.
		value1->endEdit (true);
		value2->endEdit (true);
		UView::mouseDown (where);
		return true;
	}
	rangeDrag (a0, b0, p1, p2);
	value1->endEdit (true);
	value2->endEdit (true);
	return true;
}

void URangeSliderView::rangeDrag (double a0, double b0, float p1, float p2)
{
	// Bounded by the held button; each pass lets the controller run.
	do
	{
		UPoint now;
		getMousePosition (now);
		double a = 0.0, b = 0.0;
		if (calcDragPositions (now, a, b))
		{
			double dA = a - a0, dB = b - b0;
			if (dA != 0.0 || dB != 0.0)
			{
				double q1 = p1 + dA + dB, q2 = p2 + dA - dB;
				// Values that would cross meet halfway instead: 0.55 and 0.45 both become 0.5.
				if ((flags & kNoReverseFlag) && q2 < q1)
					q1 = q2 = (q1 + q2) * 0.5;
				value1->setNormalizedEx (static_cast<float> (q1), true);
				value2->setNormalizedEx (static_cast<float> (q2), true);
			}
		}
		if (gController)
			gController->flushEvents ();
	} while (isMouseButtonHeld ());
}

// Answers 1 on every path, even when nothing changes. The handle is chosen by the mouse position,
// and a positive distance lowers its value, by 0.01 per unit or 0.002 with shift.
int32 URangeSliderView::wheel (double distance, const UPoint& where)
{
	if (!value1 || !value2 || !value1->isEnabled () || !value2->isEnabled ())
		return 1;
	double d = -distance;
	double step = (keyModifiers () & kShiftKey) ? 0.002 : 0.01;
	float p1 = value1->getNormalized (), p2 = value2->getNormalized ();
	bool noReverse = (flags & kNoReverseFlag) != 0;
	// Values already reversed are left alone; the clamp below would otherwise make the chosen one
	// leap to the other.
	if (noReverse && p2 < p1)
		return 1;
	UBitmapSlider* s = nullptr;
	UValue* v = nullptr;
	pressSide (where, s, v);
	double p = v->getNormalized ();
	v->beginEdit ();
	double n = p + d * step;
	// The other value is the limit: with values 0.3 and 0.305, a distance of 1 takes the second to
	// 0.295, which is held at 0.3.
	if (noReverse)
		n = v == value2 ? std::clamp (n, static_cast<double> (p1), 1.0) : std::clamp (n, 0.0, static_cast<double> (p2));
	else
		n = std::clamp (n, 0.0, 1.0);
	v->setNormalizedEx (static_cast<float> (n), true);
	v->endEdit (true);
	return 1;
}
