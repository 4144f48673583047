/*
 * Draws sliders whose background and handle come from bitmaps, and lets a slider swap its handle
 * picture according to other values. UBitmapSlider adds bitmap painting to USlider: the style bits
 * choose how the background is laid out, and the handle is painted with an optional light strip
 * and value text. UMultiHandleBitmapSlider keeps a list of handle bitmaps and watches selector
 * values; a change in one of them leads through getHandleIndex to selectHandle, which replaces the
 * shared handleBitmap. Bitmaps and selectors are reference counted, so each stored pointer is
 * matched by a release.
 */
#include "gui/controls/ubitmapslider.h"

#include "base/fclassregistry.h"
#include "base/fstring.h"
#include "gui/app/uvalue.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"

#include <algorithm>
#include <new>

MetaClass UBitmapSlider::metaClass ("UBitmapSlider", &createFObject<UBitmapSlider>, nullptr, &USlider::metaClass);
MetaClass UMultiHandleBitmapSlider::metaClass ("UMultiHandleBitmapSlider", &createFObject<UMultiHandleBitmapSlider>,
                                               nullptr, &UBitmapSlider::metaClass);

namespace {

constexpr int32 kValueFont = 6;
constexpr int32 kStripKinds = USlider::kLightStripLinear | USlider::kLightStripLinearMax |
                              USlider::kLightStripBilinear | USlider::kLightStripAuto;

void hold (UBitmap* bitmap)
{
	if (bitmap)
		bitmap->addRef ();
}

// Takes the pointer by reference so that it is null afterwards and a second drop does nothing.
void drop (UBitmap*& bitmap)
{
	if (bitmap)
		bitmap->release ();
	bitmap = nullptr;
}

} // namespace

//------------------------------------------------------------------------------
UBitmapSlider::UBitmapSlider (const URect& frameRect, int32 newStyle, UValue* newValue, UBitmap* handle,
                              UBitmap* background, const UPoint& origin)
: USlider (frameRect, newStyle, newValue), backgroundBitmap (background), offset (origin), handleBitmap (handle)
{
	hold (backgroundBitmap);
	hold (handleBitmap);
	// Runs last, because handleSize is measured from the bitmap stored above.
	initBitmapSlider ();
}

UBitmapSlider::UBitmapSlider ()
{
	initBitmapSlider ();
}

// Doesn't call initBitmapSlider: the strip color is copied, and the two bitmaps are shared under
// references of the copy's own.
UBitmapSlider::UBitmapSlider (const UBitmapSlider& other)
: USlider (other),
  backgroundBitmap (other.backgroundBitmap),
  offset (other.offset),
  handleBitmap (other.handleBitmap),
  stripColor (other.stripColor)
{
	hold (backgroundBitmap);
	hold (handleBitmap);
}

UBitmapSlider::~UBitmapSlider ()
{
	drop (backgroundBitmap);
	drop (handleBitmap);
}

CmObject* UBitmapSlider::clone ()
{
	return new (std::nothrow) UBitmapSlider (*this);
}

// Adds a margin of 12 and then the remainder by 8, which makes the result even: a text of 30 gives
// 42 + 2 = 44, one of 31 gives 43 + 3 = 46. drawHandle paints a horizontal handle as two equal
// halves, so an odd width would lose a pixel.
int32 UBitmapSlider::handleSizeForText (int32 textWidth)
{
	int32 n = textWidth + 12;
	return n + n % 8;
}

void UBitmapSlider::initBitmapSlider ()
{
	// The handle bitmap decides the length along the axis. A strip handle without a bitmap is as
	// long as the slider is thick, and 1 is the fallback.
	if (handleBitmap)
		handleSize = isVertical () ? handleBitmap->getHeight () : handleBitmap->getWidth ();
	else if (style & kLightStripHandle)
		handleSize = isVertical () ? getWidth () : getHeight ();
	else
		handleSize = 1;
	if ((style & kHorizontal) && (style & kShowValue))
	{
		UScheme* scheme = UScheme::currentOrDefault (getScheme ());
		UFont font (scheme ? scheme->getFont (kValueFont) : UFont ());
		String low, high;
		value->getTextForInt (value->getMinValue (), low);
		value->getTextForInt (value->getMaxValue (), high);
		// Measures the texts of both range ends, since the minimum can be the wider one, as with
		// -100 and 0. The result overrides the bitmap's own length.
		int32 w = std::max (font.getStringWidth (low.text16 ()), font.getStringWidth (high.text16 ()));
		handleSize = handleSizeForText (w);
	}
	UScheme* scheme = UScheme::currentOrDefault (getScheme ());
	if (scheme)
		scheme->getColor ("normalStripColor", 15, stripColor);
	else
		stripColor.setPredefined (15);
}

bool UBitmapSlider::sizeChanged (const URect&)
{
	invalidRect (size);
	return true;
}

void UBitmapSlider::drawBitmapPart (UDrawPort& port, UBitmap* bitmap, const URect& source, const URect& destination)
{
	port.drawBitmapRect (bitmap, source, destination, 0);
}

void UBitmapSlider::dim (UDrawPort& port, const URect& rect)
{
	// The fourth component is 26214 of 65535, or 40 percent, so the picture still shows through
	// the black.
	port.setBrush (UBrush (UColor (0, 0, 0, static_cast<uint16> (0xFFFF * 4 / 10))));
	port.fillRect (rect);
}

//------------------------------------------------------------------------------
void UBitmapSlider::drawBackground (UDrawPort& port, const URect& updateRect, int32)
{
	if (backgroundBitmap)
	{
		int32 bw = backgroundBitmap->getWidth ();
		int32 bh = backgroundBitmap->getHeight ();
		// The layout styles are tested in order and the first match wins: scale, tiled, split,
		// then segments.
		if (style & kScale)
		{
			if (!size.rect.isEmpty ())
				drawBitmapPart (port, backgroundBitmap, URect (0, 0, bw, bh), size);
		}
		else if (style & kTiled)
			drawTiled (port);
		else if (style & kSplit)
			drawSplit (port);
		else if ((style & kSegments) && !isVertical ())
		{
			// The upper half of the bitmap is the unlit row and the lower half the lit one. At
			// 0.25 a width of 200 takes columns 0 to 50 from the lit row and the rest from the
			// unlit row.
			int32 half = bh / 2;
			int32 lit = static_cast<int32> (bw * value->getNormalized ());
			drawBitmapPart (port, backgroundBitmap, URect (0, half, lit, bh), URect (0, 0, lit, half));
			drawBitmapPart (port, backgroundBitmap, URect (lit, 0, getWidth (), half), URect (lit, 0, getWidth (), half));
		}
		else if (style & kSegments)
		{
			// Vertical segments: unlit left half, lit right half, lit from the bottom.
			int32 half = bw / 2;
			int32 lit = static_cast<int32> (bh * value->getNormalized ());
			int32 cut = getHeight () - lit;
			drawBitmapPart (port, backgroundBitmap, URect (0, 0, half, cut), URect (0, 0, half, cut));
			drawBitmapPart (port, backgroundBitmap, URect (half, cut, bw, getHeight ()), URect (0, cut, half, getHeight ()));
		}
		else
		{
			// Copies just the update area, shifted by offset, so the slider can show a section of
			// a larger picture.
			URect source (updateRect);
			source.rect.left += offset.point.x, source.rect.right += offset.point.x;
			source.rect.top += offset.point.y, source.rect.bottom += offset.point.y;
			drawBitmapPart (port, backgroundBitmap, source, updateRect);
		}
	}
	// Comes after the background so that the dimming covers it.
	if (!value->isEnabled ())
		dim (port, updateRect);
}

// Keeps half a handle length at both ends and repeats the middle between them. With a bitmap of
// 40, a handle of 10 and a view of 80, the caps are 5 and the middle is 30: tiles start at 5, 35
// and 65, the last cut to 10, and the end cap covers 75 to 80. Without a handle the caps are empty
// and the whole bitmap repeats.
void UBitmapSlider::drawTiled (UDrawPort& port)
{
	bool vertical = isVertical ();
	int32 bw = backgroundBitmap->getWidth ();
	int32 bh = backgroundBitmap->getHeight ();
	int32 cap = handleBitmap ? (vertical ? handleBitmap->getHeight () : handleBitmap->getWidth ()) / 2 : 0;
	int32 bitmapLength = vertical ? bh : bw;
	int32 viewLength = vertical ? getHeight () : getWidth ();
	int32 across = vertical ? bw : bh;
	// Copies the span from..to of the bitmap, unscaled, to position at along the axis.
	auto part = [&] (int32 from, int32 to, int32 at) {
		if (vertical)
			drawBitmapPart (port, backgroundBitmap, URect (0, from, across, to), URect (0, at, across, at + to - from));
		else
			drawBitmapPart (port, backgroundBitmap, URect (from, 0, to, across), URect (at, 0, at + to - from, across));
	};
	part (0, cap, 0);
	// A handle as long as the background leaves no middle to repeat.
	int32 m = bitmapLength - 2 * cap;
	if (m > 0)
		for (int32 at = cap; at < viewLength - cap; at += m)
			part (cap, cap + std::min (m, viewLength - cap - at), at);
	part (bitmapLength - cap, bitmapLength, viewLength - cap);
}

// The bitmap carries an unlit and a lit picture side by side, or one above the other when
// horizontal. The split point s is the handle's center, so the change between them stays hidden
// under the handle.
void UBitmapSlider::drawSplit (UDrawPort& port)
{
	int32 bw = backgroundBitmap->getWidth ();
	int32 bh = backgroundBitmap->getHeight ();
	float p = value->getNormalized ();
	UBitmap* b = backgroundBitmap;
	if (isVertical ())
	{
		if (style & kSplitReversed)
			return;
		int32 hh = handleBitmap ? handleBitmap->getHeight () : 0;
		// Measured from the top, where the maximum lies: height 100, handle 20 and position 0.25
		// give 80 - 20 + 10 = 70, and the part below 70 is lit.
		int32 s = static_cast<int32> ((bh - hh) - p * (bh - hh) + hh / 2);
		int32 half = bw / 2;
		auto unlit = [&] (int32 from, int32 to) {
			if (to > from)
				drawBitmapPart (port, b, URect (0, from, half, to), URect (0, from, half, to));
		};
		auto lit = [&] (int32 from, int32 to) {
			if (to > from)
				drawBitmapPart (port, b, URect (half, from, bw, to), URect (0, from, half, to));
		};
		if (style & kSplitCentered)
		{
			// The margin of 2 keeps a short mark lit when the handle stands in the middle: a
			// height of 100 with s at 50 lights 48 to 52.
			int32 lo = std::min (bh / 2, s) - 2, hi = std::max (bh / 2, s) + 2;
			unlit (0, lo);
			lit (lo, hi);
			unlit (hi, bh);
		}
		else
		{
			unlit (0, s);
			lit (s, bh);
		}
		return;
	}
	int32 hw = handleBitmap ? handleBitmap->getWidth () : 0;
	// Width 200, handle 20 and position 0.25 give 45 + 10 = 55; the small reversed style mirrors
	// that to 145.
	int32 s = static_cast<int32> (p * (bw - hw) + hw / 2);
	if (style & kHorizontalSmallReversed)
		s = bw - s;
	int32 half = bh / 2;
	auto unlit = [&] (int32 from, int32 to) {
		if (to > from)
			drawBitmapPart (port, b, URect (from, 0, to, half), URect (from, 0, to, half));
	};
	auto lit = [&] (int32 from, int32 to) {
		if (to > from)
			drawBitmapPart (port, b, URect (from, half, to, bh), URect (from, 0, to, half));
	};
	if (style & kSplitCentered)
	{
		int32 lo = std::min (bw / 2, s) - 3, hi = std::max (bw / 2, s) + 3;
		unlit (0, lo);
		lit (lo, hi);
		unlit (hi, bw);
	}
	else if (style & kSplitReversed)
	{
		unlit (0, s);
		lit (s, bw);
	}
	else
	{
		// This style squeezes the complete lit half into 0 to s instead of cutting it off there.
		// At s = 0 the destination would be empty, so the other branch runs and lit skips it.
		if ((style & kStretchSplitTop) && s > 0)
			drawBitmapPart (port, b, URect (0, half, bw, bh), URect (0, 0, s, half));
		else
			lit (0, s);
		unlit (s, bw);
	}
}

void UBitmapSlider::drawHandle (UDrawPort& port, const URect& handleRect, int32)
{
	// The strip is filled before the bitmap so the handle lies on top, and it also appears when
	// there is no handle bitmap.
	if (style & kStripKinds)
	{
		URect strip;
		calcLightStripRect (handleRect, strip);
		port.setBrush (UBrush (stripColor));
		port.fillRect (strip);
	}
	if (!handleBitmap)
		return;
	int32 bw = handleBitmap->getWidth ();
	int32 bh = handleBitmap->getHeight ();
	const Rect& h = handleRect.rect;
	String text;
	if (style & kShowValue)
		value->toDisplayString (text, 0);
	// The text stays empty unless kShowValue is set, so an empty value text and a handle without
	// text both take the plain path.
	const char16* chars = text.text16 ();
	if (!chars || !*chars)
		drawBitmapPart (port, handleBitmap, URect (0, 0, bw, bh), URect (h.left, h.top, h.left + bw, h.top + bh));
	else
	{
		UScheme* scheme = UScheme::currentOrDefault (getScheme ());
		UFont font (scheme ? scheme->getFont (kValueFont) : UFont ());
		if (style & kStripKinds)
			font.setColor (stripColor);
		port.setFont (font);
		URect textRect (handleRect);
		if (!isVertical ())
		{
			// Fits the bitmap to the text width while keeping both ends: a rectangle 44 wide and a
			// bitmap 60 wide use columns 0 to 22 and 38 to 60, leaving out the middle.
			int32 half = h.getWidth () / 2;
			drawBitmapPart (port, handleBitmap, URect (0, 0, half, bh), URect (h.left, h.top, h.left + half, h.top + bh));
			drawBitmapPart (port, handleBitmap, URect (bw - half, 0, bw, bh),
			                URect (h.left + half, h.top, h.left + 2 * half, h.top + bh));
			textRect.rect.bottom = h.top + bh;
		}
		else
		{
			drawBitmapPart (port, handleBitmap, URect (0, 0, bw, bh), URect (h.left, h.top, h.left + bw, h.top + bh));
			// The text may use the width of the background, since a vertical handle can be
			// narrower than its value text.
			UBitmap* across = backgroundBitmap ? backgroundBitmap : handleBitmap;
			textRect.rect.right = h.left + across->getWidth ();
		}
		port.drawStringInRect (chars, textRect, 0, 0);
	}
	// Painted last, so the translucent green lies over both bitmap and text.
	if ((style & kShowAutomatedState) && value->isSignalFlag ())
	{
		port.setBrush (UBrush (UColor (0, 0xFFFF, 0, 0x4CCC)));
		port.fillRect (URect (h.left, h.top, h.left + bw - 3, h.top + bh - 2));
	}
}

bool UBitmapSlider::calcLightStripRect (const URect& handleRect, URect& result)
{
	USlider::calcLightStripRect (handleRect, result);
	if (!handleBitmap)
		return true;
	// Narrows the strip across the axis so that it stays inside the handle. A horizontal strip
	// left with a height of 1 or less is set to 2 so that it remains visible.
	if (isVertical ())
		result.rect.inset (2, 0);
	else
	{
		result.rect.inset (0, 2);
		if (result.rect.getHeight () <= 1)
			result.rect.bottom = result.rect.top + 2;
	}
	return true;
}

//------------------------------------------------------------------------------
UMultiHandleBitmapSlider::UMultiHandleBitmapSlider (const URect& frameRect, int32 newStyle, UValue* newValue,
                                                    UBitmap* handle, UBitmap* background, const UPoint& origin)
: UBitmapSlider (frameRect, newStyle, newValue, handle, background, origin)
{
	// The initial handle becomes entry 0, so index 0 brings it back. A null handle adds no entry.
	addHandleBitmap (handle);
}

UMultiHandleBitmapSlider::UMultiHandleBitmapSlider () {}

UMultiHandleBitmapSlider::UMultiHandleBitmapSlider (const UMultiHandleBitmapSlider& other)
: UBitmapSlider (other), handleBitmaps (other.handleBitmaps), selectorValues (other.selectorValues)
{
	// Copying the vectors copies bare pointers; the new slider needs its own references, and must
	// register itself with the selectors to hear of their changes.
	for (UBitmap* b : handleBitmaps)
		b->addRef ();
	for (UValue* v : selectorValues)
	{
		v->addRef ();
		v->addDependent (this);
	}
}

UMultiHandleBitmapSlider::~UMultiHandleBitmapSlider ()
{
	for (UBitmap* b : handleBitmaps)
		b->release ();
	for (UValue* v : selectorValues)
	{
		// Unregisters before releasing, because the release may destroy the value.
		v->removeDependent (this);
		v->release ();
	}
}

CmObject* UMultiHandleBitmapSlider::clone ()
{
	return new (std::nothrow) UMultiHandleBitmapSlider (*this);
}

void UMultiHandleBitmapSlider::addHandleBitmap (UBitmap* bitmap)
{
	if (!bitmap)
		return;
	bitmap->addRef ();
	handleBitmaps.push_back (bitmap);
}

void UMultiHandleBitmapSlider::addHandleSelector (UValue* selector)
{
	if (!selector)
		return;
	selector->addDependent (this);
	selector->addRef ();
	selectorValues.push_back (selector);
	// Another selector can change the combined index at once, so the handle is chosen again here.
	selectHandle (getHandleIndex ());
}

// A single selector gives the index directly. Several act as bits in the order they were added:
// values 1, 0, 1 give 1 + 4 = 5. With none the index is 0.
int32 UMultiHandleBitmapSlider::getHandleIndex ()
{
	if (selectorValues.size () == 1)
		return selectorValues[0]->getIntValue ();
	int32 index = 0;
	// Stopping at 31 selectors keeps the shift clear of the sign bit, so the index can't turn
	// negative.
	for (size_t i = 0; i < selectorValues.size () && i < 31; i++)
		if (selectorValues[i]->getIntValue () > 0)
			index |= 1 << i;
	return index;
}

// An index without a bitmap leaves the current handle in place, and a slider that has no handle
// stays without one.
void UMultiHandleBitmapSlider::selectHandle (int32 index)
{
	if (index < 0 || index >= static_cast<int32> (handleBitmaps.size ()) || !handleBitmap)
		return;
	UBitmap* chosen = handleBitmaps[static_cast<size_t> (index)];
	// The new reference is taken before the old one is released, because both can be the same
	// bitmap.
	chosen->addRef ();
	handleBitmap->release ();
	handleBitmap = chosen;
	invalidRect (size);
}

void UMultiHandleBitmapSlider::objectChanged (CmObject* object, int32 message)
{
	// Compares as CmObject pointers, the type in which the sender arrives. Messages from other
	// objects, such as the slider's own value, go to the base class.
	auto at = std::find_if (selectorValues.begin (), selectorValues.end (),
	                        [object] (UValue* v) { return static_cast<CmObject*> (v) == object; });
	if (at == selectorValues.end ())
	{
		UBitmapSlider::objectChanged (object, message);
		return;
	}
	if (message == UValue::kChanged)
		selectHandle (getHandleIndex ());
	else if (message == UValue::kDestroyed)
	{
		// The value is going: no reference of ours is left to release.
		UValue* gone = *at;
		// Erasing invalidates the iterator, so the pointer is saved first. The handle shown stays
		// as it is until another selector changes.
		selectorValues.erase (at);
		gone->removeDependent (this);
	}
}
