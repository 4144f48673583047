/*
 * Shows a value as a bar split into a filled part and a rest, painted in two colours or cut from
 * bitmaps, and lets a mouse drag set the value. Both painters take the split from layout and the
 * mark for an optional second value from markerRect, so they agree on geometry. The bar registers
 * itself with the second value and repaints when objectChanged hears of a change. Dragging runs in
 * its own loop in mouseDown, with one edit bracket around all changes.
 */
#include "gui/controls/udrawnscale.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/uctrler.h"
#include "gui/app/uvalue.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/udrawport.h"

#include <algorithm>
#include <new>

MetaClass UDrawnScale::metaClass ("UDrawnScale", nullptr, nullptr, &UControl::metaClass);
MetaClass UBitmapScale::metaClass ("UBitmapScale", nullptr, nullptr, &UDrawnScale::metaClass);

namespace drawnscale {

constexpr int32 kBlack = 0;
constexpr int32 kLightGreen = 16;
constexpr uint32 kShift = 1;
constexpr int32 kKindReversed = 4;

} // namespace drawnscale

//------------------------------------------------------------------------------
// UDrawnScale
//------------------------------------------------------------------------------
UDrawnScale::UDrawnScale (const URect& frameRect, UValue* newValue, int32 newStyle)
: UControl (frameRect, nullptr, newValue, newStyle)
{}

UDrawnScale::UDrawnScale (const URect& frameRect, UValue* newValue, UValue* second, int32 newStyle)
: UControl (frameRect, nullptr, newValue, newStyle), secondValue (second)
{
	if (secondValue)
		secondValue->addDependent (this);
}

UDrawnScale::UDrawnScale (const UDrawnScale& other)
: UControl (other), segmentSize (other.segmentSize), secondValue (other.secondValue)
{
	// Registration belongs to the object, so a copy must add itself; the destructor removes it
	// again.
	if (secondValue)
		secondValue->addDependent (this);
}

UDrawnScale::~UDrawnScale ()
{
	if (secondValue)
		secondValue->removeDependent (this);
}

CmObject* UDrawnScale::clone ()
{
	return new (std::nothrow) UDrawnScale (*this);
}

float UDrawnScale::getPosition ()
{
	return value ? value->getNormalized () : 0.f;
}

float UDrawnScale::getSecondPosition ()
{
	return secondValue ? secondValue->getNormalized () : 0.f;
}

void UDrawnScale::objectChanged (CmObject* object, int32 message)
{
	UControl::objectChanged (object, message);
	if (!secondValue || object != static_cast<CmObject*> (secondValue))
		return;
	// The whole bar is repainted, because the marker must vanish from its old place as well as
	// appear at the new one.
	if (message == UValue::kChanged)
		invalidRect (URect (0, 0, getWidth (), getHeight ()));
	else if (message == UValue::kDestroyed)
	{
		// The pointer is cleared so that neither later drawing nor the destructor reaches a value
		// that is gone.
		secondValue->removeDependent (this);
		secondValue = nullptr;
	}
}

int32 UDrawnScale::handleMessage (FMessage* message)
{
	// Reports the wheel as handled without changing the value, so UControl does not get to see it.
	if (message->isMessage ("Wheel"))
		return 1;
	return UControl::handleMessage (message);
}

// Rounds down to whole segments: with a size of 5, a length of 23 becomes 20, so a segment lights
// up only once it is fully reached.
int32 UDrawnScale::toSegments (int32 length) const
{
	// Segments of 0 would divide by zero: such a bar is not rounded.
	return segmentSize > 1 ? length - length % segmentSize : length;
}

void UDrawnScale::layout (int32 w, int32 h, URect& filled, URect& rest)
{
	const float p = getPosition ();
	if (isVertical ())
	{
		// A vertical bar fills from the bottom. With h 100, position 0.37 and segments of 10, the
		// length 37 becomes 30 and y is 70: filled covers 70 to 100, rest 0 to 70. The shared edge
		// leaves no gap or overlap.
		int32 y = h - toSegments (static_cast<int32> (p * h));
		filled = URect (0, y, w, h);
		rest = URect (0, 0, w, y);
	}
	else
	{
		int32 x = toSegments (static_cast<int32> (p * w));
		filled = URect (0, 0, x, h);
		rest = URect (x, 0, w, h);
	}
}

bool UDrawnScale::markerRect (int32 w, int32 h, URect& marker)
{
	if (!secondValue)
		return false;
	const float q = getSecondPosition ();
	secondPosition = q;
	// A second value at its minimum has no marker.
	if (!(q > 0.f))
		return false;
	// At least 1, so that a bar without segments still gets a visible marker.
	const int32 segment = std::max (segmentSize, 1);
	if (isVertical ())
	{
		int32 from = toSegments (static_cast<int32> (q * h));
		// The last segment may be cut off: with h 100, segments of 8 and position 0.99, from is 96
		// and to is 100 instead of 104. The next line turns these heights from the bottom into top
		// and bottom.
		int32 to = std::min (from + segment, h);
		marker = URect (0, h - to, w, h - from);
	}
	else
	{
		int32 from = toSegments (static_cast<int32> (q * w));
		marker = URect (from, 0, std::min (from + segment, w), h);
	}
	return true;
}

bool UDrawnScale::passRectToSubviews (const URect&)
{
	UDrawPort port (this);
	URect filled, rest, marker;
	layout (getWidth (), getHeight (), filled, rest);
	if (!filled.rect.isEmpty ())
	{
		port.setBrushColor (drawnscale::kLightGreen);
		port.fillRect (filled);
	}
	if (!rest.rect.isEmpty ())
	{
		port.setBrushColor (drawnscale::kBlack);
		port.fillRect (rest);
	}
	// Painted last and in the colour of the filled part, so the marker stands out only where it
	// lies over the rest.
	if (markerRect (getWidth (), getHeight (), marker))
	{
		port.setBrushColor (drawnscale::kLightGreen);
		port.fillRect (marker);
	}
	return true;
}

bool UDrawnScale::mouseDown (const UPoint&)
{
	// A bar that cannot be edited still answers true, so the press counts as handled.
	if (!value->isEnabled () || !(style & kManipulate))
		return true;
	const int32 minimum = value->getMinValue ();
	const int32 range = value->getMaxValue () - minimum;
	const int32 length = isVertical () ? getHeight () : getWidth ();
	// A bar without length has no position to offer.
	if (length <= 0)
		return true;
	const bool reversed = (value->getKind () & drawnscale::kKindReversed) != 0;
	// Positions in the loop are offsets from the minimum, which is added back only to constrain
	// and set the value.
	int32 reference = value->getIntValue () - minimum;
	int32 last = reference;
	// Edits and flushed events can run code that releases the bar or its value; the holders keep
	// both valid until endEdit.
	TRefHolder<UDrawnScale> keep (this);
	TRefHolder<UValue> edited (value);
	edited->beginEdit ();
	while (isMouseButtonHeld ())
	{
		UPoint mouse;
		// Leaves by break rather than return, so that endEdit still closes the edit.
		if (!getMousePosition (mouse))
			break;
		const int32 x = mouse.point.x, y = mouse.point.y;
		int32 pos;
		// y counts downwards, so the height above the bottom gives the position: length 100, range
		// 50 and y 20 give 40, or 10 when reversed. The 64-bit product cannot overflow on a wide
		// range.
		if (isVertical ())
			pos = reversed ? static_cast<int32> (int64 (y + 1) * range / length)
			               : static_cast<int32> (int64 (length - y) * range / length);
		else
		{
			// Doubling, adding 1 and halving rounds to the nearest step: with width 200 and range
			// 10, x 50 gives 6 and then 3, while x 49 gives 5 and then 2.
			int32 t = static_cast<int32> (static_cast<double> (x) / length * 2 * range + 1.0);
			pos = t / 2;
			if (reversed)
				pos = range - pos;
		}
		// Shift slows the movement to a tenth, measured from the last position without Shift, or
		// the starting value: from 40, a mouse at 70 gives 43. Less than 10 steps of movement
		// changes nothing.
		if (gController && (gController->getModifiers () & drawnscale::kShift))
			pos = (pos - reference) / 10 + reference;
		else
			reference = pos;
		int32 v = edited->constrainValue (minimum + pos) - minimum;
		// A resting mouse does not send the same edit again on every turn.
		if (v != last)
		{
			edited->setIntAndEdit (minimum + v);
			last = v;
		}
		if (gController)
			gController->flushEvents ();
	}
	edited->endEdit (true);
	return true;
}

//------------------------------------------------------------------------------
// UBitmapScale
//------------------------------------------------------------------------------
UBitmapScale::UBitmapScale (const URect& frameRect, UValue* newValue, int32 newStyle, UBitmap* on, UBitmap* off,
                            const UPoint& origin)
: UDrawnScale (frameRect, newValue, newStyle), onBitmap (on), offBitmap (off), offset (origin)
{}

UBitmapScale::UBitmapScale (const URect& frameRect, UValue* newValue, UValue* second, int32 newStyle, UBitmap* on,
                            UBitmap* off, const UPoint& origin)
: UDrawnScale (frameRect, newValue, second, newStyle), onBitmap (on), offBitmap (off), offset (origin)
{}

UBitmapScale::UBitmapScale (const UBitmapScale& other)
: UDrawnScale (other), onBitmap (other.onBitmap), offBitmap (other.offBitmap), offset (other.offset)
{}

UBitmapScale::~UBitmapScale () = default;

CmObject* UBitmapScale::clone ()
{
	return new (std::nothrow) UBitmapScale (*this);
}

int32 UBitmapScale::getFillEdge ()
{
	URect filled, rest;
	// Measures along the bitmap when there is one, as the drawing does, so the edge matches what
	// is on screen.
	if (onBitmap)
		layout (onBitmap->getWidth (), onBitmap->getHeight (), filled, rest);
	else
		layout (getWidth (), getHeight (), filled, rest);
	return isVertical () ? filled.rect.top : filled.rect.right;
}

bool UBitmapScale::passRectToSubviews (const URect& rect)
{
	if (!onBitmap)
		return UDrawnScale::passRectToSubviews (rect);
	const int32 w = onBitmap->getWidth (), h = onBitmap->getHeight ();
	UDrawPort port (this);
	URect filled, rest, marker;
	layout (w, h, filled, rest);
	// Source and destination are the same rectangle, so the bitmap is uncovered in place rather
	// than stretched.
	if (!filled.rect.isEmpty ())
		port.drawBitmapRect (onBitmap, filled, filled, 0);
	if (!rest.rect.isEmpty () && offBitmap)
	{
		// The offset moves only the source: with an x offset of 100, a rest from 30 to 80 is taken
		// from 130 to 180. Both pictures can thus lie in one bitmap. Without an off bitmap the
		// rest is left unpainted.
		URect source (rest.rect.left + offset.point.x, rest.rect.top + offset.point.y, rest.rect.right + offset.point.x,
		              rest.rect.bottom + offset.point.y);
		port.drawBitmapRect (offBitmap, source, rest, 0);
	}
	if (markerRect (w, h, marker))
		port.drawBitmapRect (onBitmap, marker, marker, 0);
	return true;
}
