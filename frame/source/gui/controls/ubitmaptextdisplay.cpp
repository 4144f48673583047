/*
 * Draws a value's text with a bitmap font, either straight to the view or through a turned image.
 * Both ways end in drawTextOn, which fills the background, adds the unit, shortens and capitalises
 * as the style asks and then draws. The rotating display runs it on an offscreen in render, turns
 * the pixels and keeps the result, so its draw only copies that image. Attaching to a window makes
 * the first image, which render needs before it does anything.
 */
#include "gui/controls/ubitmaptextdisplay.h"

#include "base/fclassregistry.h"
#include "gui/app/uvalue.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubitmapfont.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uoffscreen.h"
#include "gui/os/win/graphicstypes.h"

#include <algorithm>
#include <new>

MetaClass UBitmapTextDisplay::metaClass ("UBitmapTextDisplay", &createFObject<UBitmapTextDisplay>, nullptr,
                                         &UTextDisplay::metaClass);
MetaClass UBitmapRotateTextDisplay::metaClass ("UBitmapRotateTextDisplay", &createFObject<UBitmapRotateTextDisplay>,
                                               nullptr, &UBitmapTextDisplay::metaClass);

namespace bitmaptextdisplay {

// The bitmap font's spacing of a drawn text.
constexpr int32 kSpacing = 4;

void widen (String& text)
{
	if (!text.isWideString ())
		text.makeWide ();
}

} // namespace bitmaptextdisplay

UBitmapTextDisplay::UBitmapTextDisplay (const URect& frame, int32 style, UValue* value, UBitmapFont* font,
                                        const char8* title, int32 fieldWidth)
: UTextDisplay (frame, style, value, title, fieldWidth), bitmapFont (font)
{
	if (bitmapFont)
		bitmapFont->addRef ();
	// The display's own value shows the title.
	if (!value && title && this->value)
	{
		String text (title);
		bitmaptextdisplay::widen (text);
		this->value->setText (text.text16 ());
	}
	// A layoutField call made while the base class was being constructed could not reach this
	// override, so the layout is done here.
	layoutField ();
}

UBitmapTextDisplay::UBitmapTextDisplay () = default;

UBitmapTextDisplay::UBitmapTextDisplay (const UBitmapTextDisplay& other)
: UTextDisplay (other), bitmapFont (other.bitmapFont)
{
	if (bitmapFont)
		bitmapFont->addRef ();
}

UBitmapTextDisplay::~UBitmapTextDisplay ()
{
	if (bitmapFont)
		bitmapFont->release ();
}

CmObject* UBitmapTextDisplay::clone ()
{
	return new (std::nothrow) UBitmapTextDisplay (*this);
}

bool UBitmapTextDisplay::draw (const URect& /*rect*/)
{
	UDrawPort port (this);
	if (port.getDevice ())
		drawText (port, URect (0, 0, getWidth (), getHeight ()));
	return true;
}

void UBitmapTextDisplay::autoSize (int32 extraWidth, int32 extraHeight)
{
	if (!bitmapFont)
		return;
	String text;
	getText (text);
	bitmaptextdisplay::widen (text);
	URect r (getFrame ());
	if (alignment & kWordWrap)
		r.rect.bottom = r.rect.top + bitmapFont->getStringHeight (text.text16 (), r.rect.getWidth () - 8, alignment);
	else
		bitmapFont->measureString (text.text16 (), r, alignment);
	r.rect.right += 4 + extraWidth;
	r.rect.bottom += extraHeight;
	changeFrameTo (r);
}

void UBitmapTextDisplay::layoutField ()
{
	size.rect = Rect (0, 0, getFrame ().rect.getWidth (), getFrame ().rect.getHeight ());
	fieldRect = size;
}

void UBitmapTextDisplay::setAlignment (int32 bits)
{
	// The base class takes the new alignment first, since autoSize measures with it.
	UTextDisplay::setAlignment (bits);
	if (style & kSizeDisplay)
		autoSize (0, 0);
}

void UBitmapTextDisplay::setText (const char16* text)
{
	UTextDisplay::setText (text);
	if (style & kSizeDisplay)
		autoSize (0, 0);
}

void UBitmapTextDisplay::drawText (UDrawPort& port, const URect& rect)
{
	drawTextOn (port, rect);
}

void UBitmapTextDisplay::drawTextOn (UDrawDevice& device, const URect& rect)
{
	String text;
	getText (text);
	bitmaptextdisplay::widen (text);
	if (!(style & kTransparent))
	{
		device.setBrush (getBackgroundBrush ());
		device.fillRect (rect);
	}
	// The unit joins the text before shortening, so it counts towards the width; an inactive value
	// is shown without it.
	if (!isValueShownInactive () && !unit.isEmpty ())
	{
		String wideUnit (unit);
		bitmaptextdisplay::widen (wideUnit);
		text.append (u" ");
		text.append (wideUnit);
	}
	if (style & kFitString)
	{
		URect room (rect);
		room.rect.left += 4;
		shortenText (text, room);
	}
	// shortenText capitalises before it measures, but returns early for texts below 8 characters,
	// which are capitalised only here.
	if (style & kAllCaps)
		text.toUpper ();
	if (bitmapFont)
		bitmapFont->drawStringInRect (text.text16 (), device, rect, alignment, bitmaptextdisplay::kSpacing, 0);
}

bool UBitmapTextDisplay::shortenText (String& text, const URect& rect)
{
	bitmaptextdisplay::widen (text);
	const int32 n = text.length ();
	if (n < 8)
		return false;
	if (style & kAllCaps)
		text.toUpper ();
	if (!bitmapFont)
		return true;
	const int32 width = rect.rect.getWidth ();
	if (bitmapFont->getStringWidth (text.text16 ()) <= width)
		return true;
	// "abcdefghij" in a narrowing room: "abc...hij", "ab...ij", "a...j", "...j".
	const int32 half = n / 2;
	// Each step drops 2k characters around the middle. For n = 10 and k = 2 the first 3 stay and
	// the tail starts at index 7; k = 1 would trade two characters for three dots. At k = 5 the
	// tail would start at 10, so min holds it at 9 and the last character remains.
	for (int32 k = 2; k <= half; k++)
	{
		String candidate;
		candidate.makeWide ();
		candidate.append (text.text16 (), half - k);
		candidate.append (u"...");
		candidate.append (text.text16 () + std::min (half + k, n - 1));
		if (bitmapFont->getStringWidth (candidate.text16 ()) < width)
		{
			text.assign (candidate);
			break;
		}
	}
	return true;
}

void UBitmapTextDisplay::setBitmapFont (UBitmapFont* font)
{
	// The new reference is taken before the old one is released, so setting the same font again
	// cannot destroy it in between.
	if (font)
		font->addRef ();
	if (bitmapFont)
		bitmapFont->release ();
	bitmapFont = font;
	notifyChange (1);
}

//------------------------------------------------------------------------------
// UBitmapRotateTextDisplay
//------------------------------------------------------------------------------
namespace bitmaptextdisplay {

// A quarter, half or three-quarter turn (clockwise) into a new bitmap; null
// when either bitmap has no pixels.
UBitmap* createTurnedCopy (UBitmap* source, int32 angle)
{
	const int32 w = source->getWidth ();
	const int32 h = source->getHeight ();
	const bool quarter = angle == 90 || angle == 270;
	UBitmap* turned = new (std::nothrow) UBitmap (UPoint (quarter ? h : w, quarter ? w : h));
	if (!turned)
		return nullptr;
	UBitmapAccess in (source->getPlatformBitmap (), 0);
	UBitmapAccess out (turned->getPlatformBitmap (), kAccessWrite);
	if (!in.isOpen () || !out.isOpen ())
	{
		turned->release ();
		return nullptr;
	}
	for (int32 y = 0; y < h; y++)
		for (int32 x = 0; x < w; x++)
		{
			if (!in.moveTo (uint32 (x), uint32 (y)))
				continue;
			// A source 4 wide and 2 high becomes 2 by 4 at 90 degrees: pixel 0, 0 goes to 1, 0 and
			// pixel 3, 1 to 0, 3. At 270 degrees 0, 0 goes to 0, 3.
			int32 tx = x, ty = y;
			if (angle == 90)
				tx = h - 1 - y, ty = x;
			else if (angle == 180)
				tx = w - 1 - x, ty = h - 1 - y;
			else if (angle == 270)
				tx = y, ty = w - 1 - x;
			if (out.moveTo (uint32 (tx), uint32 (ty)))
				out.setPixel (in.getPixel ());
		}
	return turned;
}

} // namespace bitmaptextdisplay

UBitmapRotateTextDisplay::UBitmapRotateTextDisplay (const URect& frame, int32 style, UValue* value,
                                                    UBitmapFont* font, const char8* title, int32 fieldWidth)
: UBitmapTextDisplay (frame, style, value, font, title, fieldWidth), renderObserver (this)
{
}

UBitmapRotateTextDisplay::UBitmapRotateTextDisplay () : renderObserver (this)
{
}

// The observer is bound to the new display; a copied one would render the source instead. Sharing
// the image works because render swaps in a new one and leaves the shared pixels alone.
UBitmapRotateTextDisplay::UBitmapRotateTextDisplay (const UBitmapRotateTextDisplay& other)
: UBitmapTextDisplay (other), renderObserver (this), rotatedImage (other.rotatedImage)
{
	if (rotatedImage)
		rotatedImage->addRef ();
}

UBitmapRotateTextDisplay::~UBitmapRotateTextDisplay ()
{
	if (rotatedImage)
		rotatedImage->release ();
}

CmObject* UBitmapRotateTextDisplay::clone ()
{
	return new (std::nothrow) UBitmapRotateTextDisplay (*this);
}

int32 UBitmapRotateTextDisplay::getAngle () const
{
	// With several turns set the smallest angle wins, and kRotate360 alone gives 0.
	if (style & kRotate90)
		return 90;
	if (style & kRotate180)
		return 180;
	if (style & kRotate270)
		return 270;
	return 0;
}

void UBitmapRotateTextDisplay::objectChanged (CmObject* object, int32 message)
{
	// Rendering comes before the base class reacts, so a redraw it asks for finds the new text.
	if (value && object == static_cast<CmObject*> (value) && message == UValue::kChanged)
		render ();
	UBitmapTextDisplay::objectChanged (object, message);
}

bool UBitmapRotateTextDisplay::draw (const URect& /*rect*/)
{
	if (!rotatedImage)
		return true;
	UDrawPort port (this);
	if (port.getDevice ())
		port.drawBitmap (rotatedImage, UPoint (0, 0), 0);
	return true;
}

bool UBitmapRotateTextDisplay::attachedToWindow (UView* parentView)
{
	if (!rotatedImage)
	{
		// This clear image mainly opens the way for render, which returns at once without one. A
		// display that already has an image, such as a clone of an attached one, keeps it
		// unrendered here.
		rotatedImage = new (std::nothrow) UBitmap (UPoint (getWidth (), getHeight ()));
		render ();
	}
	return UBitmapTextDisplay::attachedToWindow (parentView);
}

void UBitmapRotateTextDisplay::render ()
{
	if (!rotatedImage)
		return;
	// The text is laid out before the turn, so a quarter turn swaps the sides: a view 20 wide and
	// 100 high draws into 100 by 20.
	const bool quarter = (style & (kRotate90 | kRotate270)) != 0;
	const int32 width = quarter ? getHeight () : getWidth ();
	const int32 height = quarter ? getWidth () : getHeight ();
	// The image's fill value (255 with kFillOpaque, else -1) is the engine's
	// business; a new bitmap starts clear.
	UBitmap* image = new (std::nothrow) UBitmap (UPoint (width, height));
	if (!image)
		return;
	{
		UOffscreen* offscreen = new (std::nothrow) UOffscreen (image);
		if (offscreen)
		{
			if (offscreen->getEngineDevice ())
				drawTextOn (*offscreen, URect (0, 0, width, height));
			offscreen->release ();
		}
	}
	const int32 angle = getAngle ();
	if (angle != 0)
	{
		UBitmap* turned = bitmaptextdisplay::createTurnedCopy (image, angle);
		// The unturned image is finished with whether or not the turn worked. On failure the
		// previous rotatedImage stays on show, as it is replaced only at the very end.
		image->release ();
		if (!turned)
			return;
		image = turned;
	}
	rotatedImage->release ();
	rotatedImage = image;
}
