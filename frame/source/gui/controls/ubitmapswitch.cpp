/*
 * Shows one frame of a vertical filmstrip and, with kBlend set, fades from the frame shown before
 * to the new one. Enter, leave and value changes are bracketed by beginFrameWatch and
 * endFrameWatch; when the index differs, the second copies both frames into the blend state and
 * starts an animation. The animation calls setAnimationValue, which mixes the work image and
 * invalidates the view. While a work image exists passRectToSubviews draws it instead of the
 * strip; at 255 the images are dropped and plain drawing resumes.
 */
#include "gui/controls/ubitmapswitch.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/uvalue.h"
#include "gui/draw/uanimationlist.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"
#include "gui/os/win/graphicstypes.h"

#include <algorithm>
#include <new>

MetaClass USwitch::metaClass ("USwitch", &createFObject<USwitch>, nullptr, &USwitchBase::metaClass);

namespace {

void releaseImage (UBitmap*& image)
{
	if (image)
		image->release ();
	image = nullptr;
}

// Source-over of one non-premultiplied pixel scaled by opacity (0..255).
uint32 over (uint32 dst, uint32 src, int32 opacity)
{
	// Adding 127 before dividing by 255 rounds to the nearest value. Opaque white over opaque
	// black at opacity 128 gives sa 128, outA 128 + 127 = 255 and 128 in each colour channel.
	uint32 sa = ((src >> 24) * uint32 (opacity) + 127) / 255;
	uint32 da = dst >> 24;
	uint32 outA = sa + (da * (255 - sa) + 127) / 255;
	if (outA == 0)
		return 0;
	uint32 result = outA << 24;
	for (int shift = 0; shift <= 16; shift += 8)
	{
		uint32 sc = (src >> shift) & 0xFF;
		uint32 dc = (dst >> shift) & 0xFF;
		// The colours are not premultiplied, so the weighted sum is divided by the resulting
		// alpha. As outA is rounded, the quotient can pass 255: white with sa 40 over white with
		// da 10 gives outA 48 and 257, which the clamp keeps out of the neighbouring channel.
		uint32 c = (sc * sa * 255 + dc * da * (255 - sa)) / (outA * 255);
		result |= (c > 255 ? 255 : c) << shift;
	}
	return result;
}

} // namespace

//------------------------------------------------------------------------
// USwitchBlendState
//------------------------------------------------------------------------

USwitchBlendState::~USwitchBlendState ()
{
	clearImages ();
}

void USwitchBlendState::clearImages ()
{
	releaseImage (from);
	releaseImage (work);
	releaseImage (to);
}

//------------------------------------------------------------------------
// USwitch: construction
//------------------------------------------------------------------------

USwitch::USwitch (const URect& frameRect, UBitmap* newBitmap, int32 newStyle)
: USwitchBase (frameRect, newBitmap, newStyle)
{
	sizeToBitmap ();
}

USwitch::USwitch (const URect& frameRect, UValue* newValue, UBitmap* newBitmap, int32 newStyle)
: USwitchBase (frameRect, newValue, newBitmap, newStyle)
{
	sizeToBitmap ();
}

USwitch::USwitch () = default;

// The blend state is not copied; a clone starts without one and builds its own when needed.
USwitch::USwitch (const USwitch& other) : USwitchBase (other) {}

USwitch::~USwitch ()
{
	if (blendState)
		blendState->release ();
	blendState = nullptr;
}

CmObject* USwitch::clone ()
{
	return new (std::nothrow) USwitch (*this);
}

// Without a bitmap a non-empty frame is kept, and an empty one takes the scheme's button size at
// 0, 0, a missing scheme or metric counting as 0. With a bitmap the left and top stay, and the
// switch becomes as wide as the bitmap and one frame high.
void USwitch::sizeToBitmap ()
{
	if (!bitmap)
	{
		if (frame.rect.isEmpty ())
		{
			UScheme* scheme = getScheme ();
			int32 w = 0, h = 0;
			if (scheme)
			{
				int32 wi = UScheme::getMetricIndex ("buttonwidth");
				int32 hi = UScheme::getMetricIndex ("buttonheight");
				w = wi >= 0 ? scheme->getMetric (wi) : 0;
				h = hi >= 0 ? scheme->getMetric (hi) : 0;
			}
			frame.rect = Rect (0, 0, w, h);
			size.rect = Rect (0, 0, w, h);
		}
		return;
	}
	fitBitmapToView ();
	frame.rect.right = frame.rect.left + bitmap->getWidth ();
	frame.rect.bottom = frame.rect.top + getFrameHeight ();
	size.rect = Rect (0, 0, frame.rect.getWidth (), frame.rect.getHeight ());
}

//------------------------------------------------------------------------
// Drawing and hits
//------------------------------------------------------------------------

bool USwitch::drawFrame (UDrawPort& port, int32 flags)
{
	if (!bitmap)
		return false;
	int32 index = getFrameIndex ();
	int32 h = getFrameHeight ();
	int32 top = index * h;
	// A multiple switch can name a frame beyond its strip; then nothing shows.
	if (index < 0 || top + getHeight () > bitmap->getHeight ())
		return true;
	UBitmap* source = bitmap;
	if (flags & 5)
	{
		source = getInactiveBitmap ();
		if (!source)
			return true;
	}
	port.drawBitmapRect (source, URect (0, top, getWidth (), top + getHeight ()), URect (0, 0, getWidth (), getHeight ()), 0);
	return true;
}

bool USwitch::passRectToSubviews (const URect& /*rect*/)
{
	// An inactive switch with kHideInactive paints nothing yet still reports true. Otherwise a
	// fade's work image takes precedence over the strip.
	bool enabled = value->isEnabled ();
	if (!enabled && (style & kHideInactive))
		return true;
	UDrawPort port (this);
	if (blendState && blendState->work)
		port.drawBitmap (blendState->work, UPoint (0, 0), 0);
	else
		drawFrame (port, enabled ? 0 : 5);
	if (enabled && isFocused ())
		showFocus (true);
	return true;
}

bool USwitch::isShaped ()
{
	return (style & kShaped) != 0;
}

// An alpha of 1 is already a hit. With frames 20 high, frame 2 and origin 0, 0, the point 5, 3
// reads pixel 5, 43. When the pixel cannot be read the answer is true, so the switch then reacts
// as if it were not shaped.
bool USwitch::hitsVisiblePixel (const UPoint& where)
{
	if (!bitmap)
		return true;
	int32 index = getFrameIndex ();
	int32 h = getFrameHeight ();
	if (index < 0 || index * h >= bitmap->getHeight ())
		return false;
	UPoint origin;
	bitmap->getOrigin (origin);
	int32 x = where.point.x + origin.point.x;
	int32 y = where.point.y + index * h + origin.point.y;
	if (x < 0 || y < 0)
		return true;
	UBitmapAccess access (bitmap->getPlatformBitmap (), 0);
	if (!access.isOpen () || !access.moveTo (uint32 (x), uint32 (y)))
		return true;
	return (access.getPixel () >> 24) != 0;
}

bool USwitch::mouseDown (const UPoint& where)
{
	if (isShaped () && !hitsVisiblePixel (where))
		return false;
	return USwitchBase::mouseDown (where);
}

bool USwitch::onMouseMove (const UPoint& where)
{
	if (isShaped () && !hitsVisiblePixel (where))
	{
		// The pointer is still inside the view's rectangle here, so the leave handler is run by
		// hand, which also gives a blending switch its frame watch.
		onMouseLeave (where);
		return false;
	}
	return USwitchBase::onMouseMove (where);
}

bool USwitch::onMouseEnter (const UPoint& where)
{
	if (isShaped () && !hitsVisiblePixel (where))
		return false;
	int32 old = beginFrameWatch (getFrameIndex ());
	bool result = USwitchBase::onMouseEnter (where);
	endFrameWatch (old);
	return result;
}

bool USwitch::onMouseLeave (const UPoint& where)
{
	int32 old = beginFrameWatch (getFrameIndex ());
	bool result = USwitchBase::onMouseLeave (where);
	endFrameWatch (old);
	return result;
}

void USwitch::getTooltip (FString& text, const UPoint& where)
{
	if (isShaped () && !hitsVisiblePixel (where))
	{
		text.assign ("");
		return;
	}
	USwitchBase::getTooltip (text, where);
}

//------------------------------------------------------------------------
// Value and messages
//------------------------------------------------------------------------

void USwitch::objectChanged (CmObject* object, int32 message)
{
	// The value has changed already: the frame shown before is the one last
	// recorded.
	int32 old = -1;
	// Only a change of the switch's own value can use the record. Without a state the old frame is
	// -1, which copyFrame turns into a clear image.
	if ((style & kBlend) && blendState && value && object == static_cast<CmObject*> (value))
		old = blendState->lastFrame;
	old = beginFrameWatch (old);
	USwitchBase::objectChanged (object, message);
	endFrameWatch (old);
}

int32 USwitch::handleMessage (FMessage* message)
{
	if (message->isMessage ("GetOpticalClientRect"))
	{
		float threshold = float (message->getFloat ("Threshold"));
		URect* area = new (std::nothrow) URect (size);
		if (!area)
			return 1;
		if (bitmap)
			UBitmap::getOpaqueBounds (bitmap, *area, threshold);
		message->setObject ("OpticalClient", area, true);
		return 1;
	}
	if (message->isMessage ("Wheel"))
		return 0;
	return USwitchBase::handleMessage (message);
}

bool USwitch::removedFromWindow (UView* parentView)
{
	// The animation is keyed by this view; removing it first keeps further fade values from
	// reaching a view that has left its window.
	if (style & kBlend)
		UAnimationList::removeByKey (this);
	return USwitchBase::removedFromWindow (parentView);
}

//------------------------------------------------------------------------
// Blend
//------------------------------------------------------------------------

int32 USwitch::beginFrameWatch (int32 recordedFrame)
{
	if (!(style & kBlend))
		return recordedFrame;
	if (!blendState)
	{
		blendState = new (std::nothrow) USwitchBlendState;
		if (!blendState)
			return recordedFrame;
	}
	blendState->lastFrame = recordedFrame;
	return recordedFrame;
}

void USwitch::endFrameWatch (int32 oldFrame)
{
	if (!(style & kBlend) || !blendState)
		return;
	int32 newFrame = getFrameIndex ();
	if (newFrame == oldFrame)
		return;
	blendState->lastFrame = newFrame;
	releaseImage (blendState->from);
	releaseImage (blendState->to);
	blendState->from = copyFrame (oldFrame);
	blendState->to = copyFrame (newFrame);
	// updateBlend reads from while it overwrites work, so the two must be separate copies even
	// though they start out equal.
	if (blendState->work)
	{
		// A fade still runs: the new one starts from what is on screen.
		releaseImage (blendState->from);
		blendState->from = new (std::nothrow) UBitmap (*blendState->work);
	}
	else if (blendState->from)
		blendState->work = new (std::nothrow) UBitmap (*blendState->from);
	// The fade runs from 0 to 255, so -1 matches no alpha and the first mix is not skipped as
	// already drawn.
	blendState->drawnAlpha = -1;
	startFade (oldFrame, newFrame);
}

void USwitch::startFade (int32 oldFrame, int32 newFrame)
{
	// Both fades use the same id, so the old one must go before it can feed updateBlend alongside
	// the new one. Frame 0 to 1 takes kFadeUpTime, 1 back to 0 kFadeDownTime.
	UAnimationList::removeByKey (this);
	auto* target = static_cast<IAnimationValueTarget*> (this);
	if (newFrame > oldFrame)
		animateValueCurve (target, kBlendAnimationId, 0.0, 192.0, 255.0, kFadeUpTime, this);
	else
		animateValue (target, kBlendAnimationId, 0.0, 255.0, kFadeDownTime, this);
}

tresult USwitch::queryInterface (const uint8* iid, void** obj)
{
	if (IAnimationValueTarget::iid == iid)
	{
		// The caller receives a reference of its own. The cast matters because the interface is a
		// second base class, whose address differs from the start of the view.
		addRef ();
		*obj = static_cast<IAnimationValueTarget*> (this);
		return kResultOk;
	}
	return USwitchBase::queryInterface (iid, obj);
}

UBitmap* USwitch::copyFrame (int32 index)
{
	int32 w = getWidth ();
	int32 h = getHeight ();
	UBitmap* image = new (std::nothrow) UBitmap (UPoint (w, h));
	if (!image || !bitmap || index < 0)
		return image;
	int32 top = index * getFrameHeight ();
	if (top + h <= bitmap->getHeight ())
		image->drawBitmapInto (bitmap, URect (0, top, w, top + h), URect (0, 0, w, h), 0);
	return image;
}

bool USwitch::setAnimationValue (int32 /*animationId*/, double animationValue)
{
	// Mixing comes before the invalidation, so the redraw finds the new work image, or none once
	// the fade is over.
	updateBlend (animationValue);
	invalid ();
	return true;
}

void USwitch::updateBlend (double animationValue)
{
	if (!blendState)
		return;
	USwitchBlendState& s = *blendState;
	s.alpha = int32 (animationValue);
	if (s.alpha >= 255)
	{
		s.clearImages ();
		s.alpha = 0;
		s.drawnAlpha = -1;
		return;
	}
	if (s.alpha == 0)
	{
		if (!s.work && s.from)
			s.work = new (std::nothrow) UBitmap (*s.from);
		return;
	}
	// The value was cut to an integer, so 100.2 and 100.9 give the same picture and the second is
	// skipped.
	if (!s.from || !s.work || !s.to || s.alpha == s.drawnAlpha)
		return;
	UBitmapAccess fromPixels (s.from->getPlatformBitmap (), 0);
	UBitmapAccess toPixels (s.to->getPlatformBitmap (), 0);
	UBitmapAccess workPixels (s.work->getPlatformBitmap (), kAccessWrite);
	if (!fromPixels.isOpen () || !toPixels.isOpen () || !workPixels.isOpen ())
		return;
	// A fade begun during another takes over the older work image, whose size may differ after a
	// resize; only the shared area is mixed.
	int32 w = std::min ({fromPixels.getWidth (), toPixels.getWidth (), workPixels.getWidth ()});
	int32 h = std::min ({fromPixels.getHeight (), toPixels.getHeight (), workPixels.getHeight ()});
	for (int32 y = 0; y < h; y++)
	{
		fromPixels.moveTo (0, uint32 (y));
		toPixels.moveTo (0, uint32 (y));
		workPixels.moveTo (0, uint32 (y));
		for (int32 x = 0; x < w; x++)
		{
			// Each pixel starts from clear, so earlier mixes do not add up. At alpha 64 the old
			// frame goes in at opacity 191 and the new one over it at 64.
			uint32 mixed = over (0, fromPixels.getPixel (), 255 - s.alpha);
			mixed = over (mixed, toPixels.getPixel (), s.alpha);
			workPixels.setPixel (mixed);
			fromPixels.next ();
			toPixels.next ();
			workPixels.next ();
		}
	}
	s.drawnAlpha = s.alpha;
}
