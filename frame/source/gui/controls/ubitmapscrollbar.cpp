/*
 * Draws a scroll bar out of the pieces of one bitmap collection and turns mouse presses and wheel
 * messages into changes of an integer value. draw refreshes trackLength and tooSmall, computeThumb
 * derives the thumb from them and from the value, and the drawing helpers then work in coordinates
 * along the bar's axis. mouseDown reuses that geometry for hit testing, so it relies on the sizes
 * left by the last draw or by the constructor. It then stays in its own loop until the button is
 * released, with pressedPart telling both the loop and drawArrow what is held.
 */
#include "gui/controls/ubitmapscrollbar.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fthread.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/controls/uscrollbar.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubitmapcollection.h"
#include "gui/draw/udrawport.h"

#include <algorithm>
#include <new>

MetaClass UBitmapScrollBar::metaClass ("UBitmapScrollBar", &createFObject<UBitmapScrollBar>, nullptr,
                                       &UControl::metaClass);

namespace bitmapscrollbar_impl {

constexpr uint32 kFirstRepeatDelay = 500;
constexpr uint32 kRepeatDelay = 20;
// Below this range the wheel steps by single units. One hundredth of a range of 50 is half a unit,
// which could vanish when converted to an integer.
constexpr int32 kSmallRange = 150;
constexpr int32 kPlainOnOffKind = 1;
constexpr int32 kReversedKind = 4;
constexpr uint32 kShiftModifier = 1;

// The parts of the collection, vertical then horizontal index.
enum BarPart
{
	kPartFirstArrow,
	kPartSecondArrow,
	kPartTrack,
	kPartThumbMiddle,
	kPartThumbStart,
	kPartThumbEnd,
	kPartTrackStart,
	kPartTrackEnd
};
// Both tables follow the order of BarPart, so a new part needs an entry at the same position in
// each. The collection holds six vertical parts, six horizontal ones, then the track ends of both
// directions.
constexpr int32 kVerticalIndex[] = {0, 1, 2, 3, 4, 5, 12, 13};
constexpr int32 kHorizontalIndex[] = {6, 7, 8, 9, 10, 11, 14, 15};

// A missing bitmap counts as zero pixels, so layout code can add up part sizes without testing for
// null.
int32 bitmapWidth (UBitmap* b)
{
	return b ? b->getWidth () : 0;
}

int32 bitmapHeight (UBitmap* b)
{
	return b ? b->getHeight () : 0;
}

} // namespace bitmapscrollbar_impl

using namespace bitmapscrollbar_impl;

UBitmapScrollBar::UBitmapScrollBar (const URect& frame, UBitmapCollection* bitmaps, int32 style, UValue* value,
                                    bool stretch, int32 minThumbMiddle, int32 drawMode)
: UControl (frame, "", value, style), tiled (!stretch), vertical ((style & kVertical) != 0),
  minThumbMiddle (minThumbMiddle), drawMode (drawMode), bitmaps (bitmaps)
{
	if (!value)
	{
		// The bar holds its own scroll value alone.
		if (auto* own = new (std::nothrow) UScrollValue)
		{
			setValue (own);
			own->release ();
		}
	}
	if (bitmaps)
		bitmaps->addRef ();
	// part reads bitmaps and vertical, which the initializer list has already set.
	UBitmap* arrow = part (kVerticalIndex[kPartFirstArrow], kHorizontalIndex[kPartFirstArrow]);
	URect f (getFrame ());
	int32 length;
	if (vertical)
	{
		thickness = static_cast<int16> (bitmapWidth (arrow));
		// The arrow bitmap holds two frames along the axis, so half its length is one arrow. A
		// vertical bitmap of 16 by 32 gives thickness 16 and arrowLength 16.
		arrowLength = static_cast<int16> ((style & kNoArrows) ? 0 : bitmapHeight (arrow) / 2);
		// The frame is narrowed to the bitmap's thickness but never widened.
		if (thickness < f.rect.getWidth ())
			f.rect.right = f.rect.left + thickness;
		length = f.rect.getHeight ();
	}
	else
	{
		thickness = static_cast<int16> (bitmapHeight (arrow));
		arrowLength = static_cast<int16> ((style & kNoArrows) ? 0 : bitmapWidth (arrow) / 2);
		if (thickness < f.rect.getHeight ())
			f.rect.bottom = f.rect.top + thickness;
		length = f.rect.getWidth ();
	}
	if (f.rect != getFrame ().rect)
		setFrame (f, false);
	trackLength = length - 2 * arrowLength;
	// Keeps the division below from dividing by zero. A negative length may pass, because std::max
	// then lifts the step to 1.
	if (trackLength == 0)
		trackLength = 1;
	// About one pixel of track per step: a range of 1000 on a track of 168 gives lineStep 5 and
	// pageStep 25. A UScrollValue replaces both when it reports a change.
	lineStep = std::max (1, getRange () / trackLength);
	pageStep = 5 * lineStep;
	pressedPart = kNone;
	noThumbRoom = false;
}

UBitmapScrollBar::UBitmapScrollBar () = default;

UBitmapScrollBar::UBitmapScrollBar (const UBitmapScrollBar& other)
: UControl (other), tiled (other.tiled), noThumbRoom (other.noThumbRoom), tooSmall (other.tooSmall),
  vertical (other.vertical), trackLength (other.trackLength), minThumbMiddle (other.minThumbMiddle),
  drawMode (other.drawMode), pressedPart (other.pressedPart), bitmaps (other.bitmaps), range (other.range),
  lineStep (other.lineStep), pageStep (other.pageStep), thumbLength (other.thumbLength),
  arrowLength (other.arrowLength), thickness (other.thickness)
{
	// The copy shares the collection and needs its own reference, because each destructor releases
	// one.
	if (bitmaps)
		bitmaps->addRef ();
}

UBitmapScrollBar::~UBitmapScrollBar ()
{
	if (bitmaps)
		bitmaps->release ();
}

CmObject* UBitmapScrollBar::clone ()
{
	return new (std::nothrow) UBitmapScrollBar (*this);
}

UBitmap* UBitmapScrollBar::part (int32 verticalIndex, int32 horizontalIndex)
{
	return bitmaps ? bitmaps->getAt (vertical ? verticalIndex : horizontalIndex) : nullptr;
}

int32 UBitmapScrollBar::extent () const
{
	return vertical ? size.rect.getHeight () : size.rect.getWidth ();
}

URect UBitmapScrollBar::along (int32 start, int32 end) const
{
	if (vertical)
		return URect (0, start, size.rect.getWidth (), end);
	return URect (start, 0, end, size.rect.getHeight ());
}

int32 UBitmapScrollBar::getRange ()
{
	return value->getMaxValue () - value->getMinValue ();
}

// Clears the press state and repairs unusable steps. A lineStep of 0 with a pageStep of -1 becomes
// 1 and 5, while a pageStep of 5 or more is kept.
void UBitmapScrollBar::resetTracking ()
{
	pressedPart = kNone;
	noThumbRoom = false;
	lineStep = std::max (1, lineStep);
	if (pageStep < 5)
		pageStep = 5 * lineStep;
}

// Takes the thickness from the track bitmap and leaves the length alone. Without that bitmap the
// thickness becomes 0.
void UBitmapScrollBar::sizeToFit ()
{
	URect f (getFrame ());
	if (vertical)
		f.rect.right = f.rect.left + bitmapWidth (part (kVerticalIndex[kPartTrack], kHorizontalIndex[kPartTrack]));
	else
		f.rect.bottom = f.rect.top + bitmapHeight (part (kVerticalIndex[kPartTrack], kHorizontalIndex[kPartTrack]));
	setFrame (f, true);
}

bool UBitmapScrollBar::sizeChanged (const URect& oldSize)
{
	invalid ();
	return UControl::sizeChanged (oldSize);
}

void UBitmapScrollBar::objectChanged (CmObject* object, int32 message)
{
	// The kind test must precede the cast, as the bar also accepts plain values; those keep the
	// steps worked out in the constructor.
	if (object == value && message == UValue::kChanged && value->isKindOf ("UScrollValue"))
	{
		auto* scroll = static_cast<UScrollValue*> (value);
		lineStep = scroll->getLineSize ();
		pageStep = scroll->getScrollStep ();
	}
	UControl::objectChanged (object, message);
}

// Sizes the thumb as page / (range + page) of the track and places it by the value's share of the
// remaining room. With range 100, page 25, track 200 and arrows of 16, the thumb is 25 * 200 / 125
// = 40 long; value 50 puts its start at 50 * 160 / 100 + 16 = 96. Without room the rectangle stays
// the whole bar and noThumbRoom is set, which callers must test before using the position.
void UBitmapScrollBar::computeThumb (URect& thumb)
{
	thumb = URect (0, 0, size.rect.getWidth (), size.rect.getHeight ());
	range = getRange ();
	int32 page = value->isKindOf ("UScrollValue") ? static_cast<UScrollValue*> (value)->getPageSize () : 1;
	// 64 bits, because range plus page, and page times track length below, can exceed an int32.
	int64 whole = int64 (range) + page;
	int32 minimum = bitmapHeight (part (kVerticalIndex[kPartThumbStart], kHorizontalIndex[kPartThumbStart])) +
	                minThumbMiddle +
	                bitmapHeight (part (kVerticalIndex[kPartThumbEnd], kHorizontalIndex[kPartThumbEnd]));
	if (range == 0)
		thumbLength = trackLength;
	// A page size not set yet (-1) could make the divisor 0 or negative.
	else if (whole <= 0)
		thumbLength = minimum;
	else
		thumbLength = static_cast<int32> (int64 (page) * trackLength / whole);
	// A very long range would otherwise shrink the thumb to nothing. The raised length may fill
	// the track, so the test for room has to follow.
	thumbLength = std::max (thumbLength, minimum);
	if (trackLength - thumbLength > 0 && range > 0)
	{
		noThumbRoom = false;
		int32 start = static_cast<int32> (double (value->getIntValue () - value->getMinValue ()) *
		                                      (trackLength - thumbLength) / range +
		                                  arrowLength + 0.5);
		thumb = along (start, start + thumbLength);
	}
	else
	{
		noThumbRoom = true;
		thumbLength = trackLength + (trackLength % 2 != 0 ? 1 : 0);
	}
}

void UBitmapScrollBar::drawPiece (UDrawPort& port, UBitmap* bitmap, int32 start, int32 end)
{
	if (!bitmap || end <= start)
		return;
	int32 w = bitmap->getWidth ();
	int32 h = bitmap->getHeight ();
	int32 step = vertical ? h : w;
	// A step of zero would keep the tiling loop from advancing, so such a bitmap takes the
	// stretching path.
	if (!tiled || step <= 0)
	{
		port.drawBitmapRect (bitmap, URect (0, 0, w, h), along (start, end), static_cast<int16> (drawMode));
		return;
	}
	for (int32 at = start; at < end; at += step)
	{
		// The last tile is cut rather than squeezed: filling 16 to 36 with a step of 8 draws
		// pieces of 8, 8 and 4.
		int32 n = std::min (step, end - at);
		URect source = vertical ? URect (0, 0, w, n) : URect (0, 0, n, h);
		port.drawBitmapRect (bitmap, source, along (at, at + n), static_cast<int16> (drawMode));
	}
}

// Paints the track between the arrows, leaving out the thumb's span when split is set. The end
// lies one pixel past the track; draw paints the second arrow afterwards and covers it.
void UBitmapScrollBar::drawTrack (UDrawPort& port, int32 thumbStart, int32 thumbEnd, bool split)
{
	int32 start = arrowLength;
	int32 end = extent () - arrowLength + 1;
	if (style & kDecorations)
	{
		UBitmap* first = part (kVerticalIndex[kPartTrackStart], kHorizontalIndex[kPartTrackStart]);
		UBitmap* last = part (kVerticalIndex[kPartTrackEnd], kHorizontalIndex[kPartTrackEnd]);
		int32 cap = vertical ? bitmapHeight (first) : bitmapWidth (first);
		if (first)
			port.drawBitmapRect (first, URect (0, 0, first->getWidth (), first->getHeight ()), along (start, start + cap),
			                     static_cast<int16> (drawMode));
		start += cap;
		// The first cap's length is used at both ends. With extent 200, arrows of 16 and caps of
		// 4, end becomes 181 and the last cap covers 180 to 184, right up to the arrow.
		end -= cap;
		if (last)
		{
			int32 lastLength = vertical ? last->getHeight () : last->getWidth ();
			port.drawBitmapRect (last, URect (0, 0, last->getWidth (), last->getHeight ()),
			                     along (end - 1, end - 1 + lastLength), static_cast<int16> (drawMode));
		}
	}
	UBitmap* track = part (kVerticalIndex[kPartTrack], kHorizontalIndex[kPartTrack]);
	if (split)
	{
		drawPiece (port, track, start, thumbStart);
		drawPiece (port, track, thumbEnd, end);
	}
	else
		drawPiece (port, track, start, end);
}

void UBitmapScrollBar::drawThumb (UDrawPort& port, int32 start, int32 end)
{
	UBitmap* first = part (kVerticalIndex[kPartThumbStart], kHorizontalIndex[kPartThumbStart]);
	UBitmap* last = part (kVerticalIndex[kPartThumbEnd], kHorizontalIndex[kPartThumbEnd]);
	int32 firstLength = vertical ? bitmapHeight (first) : bitmapWidth (first);
	int32 lastLength = vertical ? bitmapHeight (last) : bitmapWidth (last);
	if (first)
		port.drawBitmapRect (first, URect (0, 0, first->getWidth (), first->getHeight ()),
		                     along (start, start + firstLength), static_cast<int16> (drawMode));
	if (last)
		port.drawBitmapRect (last, URect (0, 0, last->getWidth (), last->getHeight ()), along (end - lastLength, end),
		                     static_cast<int16> (drawMode));
	// The middle fills what the two end pieces leave; drawPiece draws nothing if they meet or
	// overlap.
	drawPiece (port, part (kVerticalIndex[kPartThumbMiddle], kHorizontalIndex[kPartThumbMiddle]), start + firstLength,
	           end - lastLength);
}

void UBitmapScrollBar::drawArrow (UDrawPort& port, bool second)
{
	int32 half = extent () / 2;
	// When the arrows don't fit, each gets half the bar and its frame is scaled into that half.
	int32 length = tooSmall ? half : arrowLength;
	if (length <= 0)
		return;
	URect rect = second ? along (extent () - length, extent ()) : along (0, length);
	UBitmap* bitmap = second ? part (kVerticalIndex[kPartSecondArrow], kHorizontalIndex[kPartSecondArrow])
	                         : part (kVerticalIndex[kPartFirstArrow], kHorizontalIndex[kPartFirstArrow]);
	if (!bitmap)
		return;
	// This replaces the port's clip, so draw sets its own again between the two arrows.
	port.setClipRect (rect);
	bool pressed = pressedPart == (second ? kSecondArrow : kFirstArrow);
	// Two frames along the axis: normal, then pressed.
	int32 frame = pressed ? arrowLength : 0;
	URect source = vertical ? URect (0, frame, bitmap->getWidth (), frame + arrowLength)
	                        : URect (frame, 0, frame + arrowLength, bitmap->getHeight ());
	port.drawBitmapRect (bitmap, source, rect, static_cast<int16> (drawMode));
}

bool UBitmapScrollBar::draw (const URect& rect)
{
	// Must come before computeThumb, which divides the track up. sizeChanged just invalidates, so
	// a new size takes effect here.
	trackLength = extent () - 2 * arrowLength;
	UDrawPort port (this);
	port.setClipRect (rect);
	if (trackLength <= 0)
	{
		tooSmall = true;
		drawArrow (port, false);
		port.setClipRect (rect);
		drawArrow (port, true);
		return true;
	}
	tooSmall = false;
	if (isValueEnabled ())
	{
		URect thumb;
		computeThumb (thumb);
		// Without thumb room the track runs under the arrows too, which are painted over it. A
		// disabled value gets the track but no thumb.
		if (noThumbRoom)
			drawPiece (port, part (kVerticalIndex[kPartTrack], kHorizontalIndex[kPartTrack]), 0, extent ());
		else
		{
			int32 thumbStart = vertical ? thumb.rect.top : thumb.rect.left;
			int32 thumbEnd = thumbStart + thumbLength;
			drawTrack (port, thumbStart, thumbEnd, !(style & kTrackUnderThumb));
			drawThumb (port, thumbStart, thumbEnd);
		}
	}
	else
		drawTrack (port, 0, 0, false);
	drawArrow (port, false);
	port.setClipRect (rect);
	drawArrow (port, true);
	return true;
}

// Hands the message to the window synchronously, then drops the reference from its creation.
// Without a window nothing is sent.
void UBitmapScrollBar::tellWindow (const char8* id)
{
	UWindow* window = getWindow ();
	if (!window)
		return;
	FMessage* message = new (std::nothrow) FMessage (id);
	if (!message)
		return;
	window->handleMessage (message);
	message->release ();
}

// On false the caller keeps its previous mouse position.
bool UBitmapScrollBar::readMouse (UPoint& where)
{
	if (!gDesktop || !gDesktop->getMousePosition (where))
		return false;
	screenToLocal (where);
	return true;
}

// Decides which part was hit, then repeats the matching step until release. A page press turns
// into a thumb drag once the thumb passes the mouse.
bool UBitmapScrollBar::mouseDown (const UPoint& where)
{
	if (!isValueEnabled ())
		return true;
	// Value edits and event processing run foreign code that may drop other references to the bar,
	// so one is held for the whole loop.
	TRefHolder<UBitmapScrollBar> keep (this, true);
	int32 length = extent ();
	// A bar too small for its arrows is split in the middle, rounded up: a length of 21 makes the
	// second arrow begin at 11.
	int32 firstEnd = tooSmall ? static_cast<int32> (length / 2.0 + 0.5) : arrowLength;
	int32 secondStart = tooSmall ? static_cast<int32> (length / 2.0 + 0.5) : length - arrowLength;
	int32 at = axisOf (where);
	bool inFirst = at >= 0 && at < firstEnd;
	bool inSecond = at >= secondStart && at < length;

	URect thumb;
	computeThumb (thumb);
	int32 thumbStart = vertical ? thumb.rect.top : thumb.rect.left;
	int32 grab = 0;
	if (noThumbRoom)
	{
		if (inFirst)
			pressedPart = kFirstArrow;
		else if (inSecond)
			pressedPart = kSecondArrow;
		else
			return true;
	}
	else if (at >= thumbStart && at < thumbStart + thumbLength)
	{
		pressedPart = kThumb;
		// Remembering where the thumb was gripped keeps it from jumping to the mouse on the first
		// move.
		grab = at - thumbStart;
	}
	else if (inFirst)
		pressedPart = kFirstArrow;
	else if (inSecond)
		pressedPart = kSecondArrow;
	else if (at < thumbStart)
		pressedPart = kPageBack;
	else
		pressedPart = kPageForward;

	tellWindow (vertical ? "VerticalScroll" : "HorizontalScroll");
	UWindow* previousActive = gDesktop ? gDesktop->getActiveWindow () : nullptr;
	if (gDesktop && getWindow ())
		gDesktop->setActiveWindow (getWindow ());

	int32 last = value->getIntValue ();
	int32 minimum = value->getMinValue ();
	int32 mouse = at;
	bool firstRepeat = true;
	// Which side of the facing thumb edge the mouse was on at the previous step.
	int32 previousSide = 0;
	// The body runs before the button is tested, so even a very short click makes one step.
	do
	{
		// Taken before the step, so time spent on the edit counts towards the repeat delay.
		uint32 started = gController ? gController->getTickCount () : 0;
		int32 next = last;
		switch (pressedPart)
		{
		case kFirstArrow: next = last - lineStep; break;
		case kSecondArrow: next = last + lineStep; break;
		case kPageBack: next = last - pageStep; break;
		case kPageForward: next = last + pageStep; break;
		case kThumb:
			// The inverse of computeThumb: in its example, start 96 with grab 0 gives (96 - 16) *
			// 100 / 160 = 50.
			if (trackLength > thumbLength)
				next = minimum + static_cast<int32> (double (mouse - grab - arrowLength) * range / (trackLength - thumbLength) + 0.5);
			else
				next = minimum + static_cast<int32> (range / 2.0 + 0.5);
			// The mouse may leave the bar while dragging, which gives values beyond either end.
			next = value->constrainValue (next);
			break;
		default: break;
		}
		if (next != last)
		{
			last = next;
			value->setIntAndEdit (next);
			// The thumb has moved, and the page test below compares the mouse with its new edges.
			computeThumb (thumb);
			thumbStart = vertical ? thumb.rect.top : thumb.rect.left;
		}
		if (gController)
			gController->flushEvents ();
		UPoint now;
		if (readMouse (now))
			mouse = axisOf (now);
		// Jumps to the loop condition, so a drag follows the mouse without the repeat delay.
		if (pressedPart == kThumb)
			continue;
		if (pressedPart == kPageBack || pressedPart == kPageForward)
		{
			int32 edge = pressedPart == kPageBack ? thumbStart : thumbStart + thumbLength;
			int32 side = mouse < edge ? -1 : (mouse > edge ? 1 : 0);
			// When paging back the mouse starts before the thumb's start (-1); once the thumb
			// steps past it the side turns to 1 and dragging takes over. Side 0 is not remembered,
			// so landing exactly on the edge doesn't hide the crossing.
			if (previousSide != 0 && side != previousSide)
			{
				pressedPart = kThumb;
				grab = mouse - thumbStart;
			}
			previousSide = side == 0 ? previousSide : side;
		}
		redraw ();
		uint32 delay = firstRepeat ? kFirstRepeatDelay : kRepeatDelay;
		firstRepeat = false;
		// Waits out the delay while events are still handled, sleeping when none are pending.
		// Unsigned subtraction stays correct if the tick counter wraps.
		while (gController && gController->getTickCount () - started < delay && isMouseButtonHeld ())
			if (!gController->processEvents ())
				break;
			else if (!gController->hasPendingEvents ())
				FThread::sleep (1);
	} while (isMouseButtonHeld ());

	// Cleared before invalidating, so the next draw shows the arrow in its normal frame.
	pressedPart = kNone;
	invalid ();
	tellWindow ("ScrollDone");
	if (gDesktop && previousActive)
		gDesktop->setActiveWindow (previousActive);
	return true;
}

int32 UBitmapScrollBar::handleMessage (FMessage* message)
{
	if (!message || !message->isMessage ("Wheel"))
		return UControl::handleMessage (message);
	// Returning 1 consumes the wheel even though nothing changes.
	if (!isValueEnabled () || (value->getKind () & 0xF) == kPlainOnOffKind)
		return 1;
	double d = message->getFloat ("Distance");
	if ((value->getKind () & 0xF) == kReversedKind)
		d = -d;
	// A reversed kind on a vertical bar is negated twice and keeps the original sign.
	if (vertical)
		d = -d;
	if (getRange () < kSmallRange)
	{
		if (d < 0)
			value->decrement ();
		else if (d > 0)
			value->increment ();
		return 1;
	}
	bool shift = gController && (gController->getModifiers () & kShiftModifier);
	// A distance of 1 moves a range of 1000 by 10 units, or by 2 with the modifier.
	double position = value->getNormalized () + d * (shift ? 0.002 : 0.01);
	value->setNormalized (static_cast<float> (std::clamp (position, 0.0, 1.0)));
	// Sends the resulting integer through the same edit call as the mouse loop.
	value->setIntAndEdit (value->getIntValue ());
	return 1;
}
