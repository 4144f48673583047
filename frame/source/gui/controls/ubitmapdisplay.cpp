/*
 * Shows an integer value as one cell of a bitmap strip, with an overlay centred on top.
 * passRectToSubviews does the painting and reads the value afresh, so no frame index is stored. In
 * the blinking style objectChanged runs a timer while the value is not 0, handleMessage flips
 * blinkPhase on each tick, and the next painting picks the cell by that phase.
 */
#include "gui/controls/ubitmapdisplay.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/utimer.h"
#include "gui/app/uvalue.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/udrawport.h"

#include <new>

MetaClass UBitmapDisplay::metaClass ("UBitmapDisplay", nullptr, nullptr, &UControl::metaClass);

UBitmapDisplay::UBitmapDisplay (const URect& frameRect, UValue* newValue, UBitmap* stripBitmap, int32 newStyle,
                                UBitmap* overlayBitmap, UBitmap* activeOverlayBitmap)
: UControl (frameRect, nullptr, newValue, newStyle),
  strip (stripBitmap),
  overlay (overlayBitmap),
  activeOverlay (activeOverlayBitmap)
{}

UBitmapDisplay::UBitmapDisplay (const UBitmapDisplay& other)
: UControl (other),
  overlayOffset (other.overlayOffset),
  strip (other.strip),
  overlay (other.overlay),
  activeOverlay (other.activeOverlay),
  blinkPhase (other.blinkPhase)
{}

UBitmapDisplay::~UBitmapDisplay ()
{
	// The timer was created with this display as its receiver, so it must not run on after the
	// display is gone.
	stopBlinking ();
}

CmObject* UBitmapDisplay::clone ()
{
	return new (std::nothrow) UBitmapDisplay (*this);
}

void UBitmapDisplay::replace (TRefHolder<UBitmap>& slot, UBitmap* bitmap)
{
	slot = bitmap;
	if (getWindow () && isVisible ())
		invalidRect (URect (0, 0, getWidth (), getHeight ()));
}

void UBitmapDisplay::setOverlay (UBitmap* bitmap)
{
	replace (overlay, bitmap);
}

void UBitmapDisplay::setActiveOverlay (UBitmap* bitmap)
{
	replace (activeOverlay, bitmap);
}

void UBitmapDisplay::stopBlinking ()
{
	if (blinkTimer)
		blinkTimer->stop ();
	blinkTimer = nullptr;
}

void UBitmapDisplay::objectChanged (CmObject* object, int32 message)
{
	if ((style & kBlink) && message == UValue::kChanged && value && object == static_cast<CmObject*> (value))
	{
		if (value->getIntValue () != 0)
		{
			// Blinking starts in the lit phase, so the first painting shows the new value; a
			// further change to another value but 0 restarts it the same way.
			blinkPhase = true;
			if (blinkTimer)
				blinkTimer->start (kBlinkInterval);
			else
				blinkTimer = new (std::nothrow) UTimer (this, 0, kBlinkInterval);
		}
		else
		{
			blinkPhase = false;
			stopBlinking ();
		}
	}
	UControl::objectChanged (object, message);
}

int32 UBitmapDisplay::handleMessage (FMessage* message)
{
	if (message->isMessage ("Wheel"))
		return 1;
	if (message->isMessage ("Timer"))
	{
		blinkPhase = !blinkPhase;
		invalidRect (URect (0, 0, getWidth (), getHeight ()));
		return 1;
	}
	return UControl::handleMessage (message);
}

bool UBitmapDisplay::passRectToSubviews (const URect&)
{
	const bool enabled = value->isEnabled ();
	if (!strip || ((style & kInactiveNoDraw) && !enabled))
		return true;
	const int32 minimum = value->getMinValue ();
	// Counted in 64 bits, since the full int32 range has 2^32 frames and would overflow.
	const int64 frames = int64 (value->getMaxValue ()) - minimum + 1;
	// A range without frames has no cell to show.
	if (frames <= 0)
		return true;
	int32 index = value->getIntValue () - minimum;
	// The dark phase shows the first cell, the one for the minimum, whatever the value is.
	if ((style & kBlink) && !blinkPhase)
		index = 0;
	const int16 mode = (style & kInactiveDimmed) && !enabled ? UBitmap::kDisabled : UBitmap::kPlain;
	const int32 w = getWidth (), h = getHeight ();
	URect source;
	if (style & kHorizontal)
	{
		// The range 0 to 3 on a strip 160 wide gives cells of 40, so value 2 is read from x 80.
		// The piece copied has the view's size, not the cell's.
		int32 cell = static_cast<int32> (strip->getWidth () / frames);
		source = URect (index * cell, 0, index * cell + w, h);
	}
	else
	{
		int32 cell = static_cast<int32> (strip->getHeight () / frames);
		source = URect (0, index * cell, w, index * cell + h);
	}
	UDrawPort port (this);
	port.drawBitmapRect (strip, source, URect (0, 0, w, h), mode);
	// The active overlay follows the value and not the blink phase, so it stays steady while the
	// strip blinks; without one the plain overlay is used.
	UBitmap* shown = activeOverlay && value->getIntValue () != 0 ? activeOverlay.get () : overlay.get ();
	if (shown)
	{
		Rect r (0, 0, shown->getWidth (), shown->getHeight ());
		r.center (size.rect);
		port.drawBitmap (shown, UPoint (r.left + overlayOffset.point.x, r.top + overlayOffset.point.y), mode);
	}
	return true;
}
