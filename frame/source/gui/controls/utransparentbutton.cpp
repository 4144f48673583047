/*
 * Draws a switch in two stages. getLook turns style bits, value, sub-frame and sizes into a Look
 * without painting, and passRectToSubviews paints that Look from back to front: fill, bevel,
 * bitmap, caption, focus. The base class gets its turn last, also when the Look says that nothing
 * is drawn.
 */
#include "gui/controls/utransparentbutton.h"

#include "base/fclassregistry.h"
#include "gui/app/uvalue.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"

#include <new>

MetaClass UTransparentButton::metaClass ("UTransparentButton", &createFObject<UTransparentButton>, nullptr,
                                         &USwitchBase::metaClass);

namespace {

constexpr int32 kFaceBrush = 0;
constexpr int32 kRolloverPredefinedColor = 3;
constexpr int32 kButtonHilightColor = 1;
constexpr int32 kButtonBottomColor = 3;
constexpr int32 kCaptionGap = 3;

} // namespace

UTransparentButton::UTransparentButton (const URect& frameRect, UBitmap* newBitmap, int32 newStyle)
: USwitchBase (frameRect, newBitmap, newStyle)
{}

UTransparentButton::UTransparentButton (const URect& frameRect, const char8* title, int32 newStyle)
: USwitchBase (frameRect, nullptr, newStyle)
{
	setName (title);
}

UTransparentButton::UTransparentButton (const URect& frameRect, UValue* newValue, UBitmap* newBitmap, int32 newStyle,
                                        const char8* title)
: USwitchBase (frameRect, newValue, newBitmap, newStyle)
{
	if (title)
		setName (title);
}

UTransparentButton::UTransparentButton () {}

UTransparentButton::UTransparentButton (const UTransparentButton& other) : USwitchBase (other) {}

CmObject* UTransparentButton::clone ()
{
	return new (std::nothrow) UTransparentButton (*this);
}

bool UTransparentButton::canJoinGroup ()
{
	// A bitmap, a caption or kNoDraw settles the answer before kDragTransparent is looked at.
	if (bitmap || !name.isEmpty () || (style & kNoDraw))
		return true;
	return !(style & kDragTransparent);
}

UTransparentButton::Look UTransparentButton::getLook ()
{
	Look look;
	bool noDraw = (style & kNoDraw) != 0;
	bool rollover = (style & kRollover) != 0;
	if (noDraw && !rollover)
		return look;
	int32 sub = getSubFrameIndex ();
	// Anything above the minimum counts as on, so in a range from 0 to 5 a value of 1 is already
	// on. kInvert then swaps the two states.
	bool on = value->getIntValue () > value->getMinValue ();
	if (style & kInvert)
		on = !on;
	bool highlight = on || sub == 1;
	// highlight and pressedLook can differ: a kMultiple button that is on at sub-frame 0 is
	// highlighted but not pressed. With kRollover it then gets a sunken bevel and no fill.
	bool pressedLook = sub > 0 || (highlight && getMode () != kMultiple);
	if (noDraw && !pressedLook && !highlight)
		return look;
	look.drawn = true;
	bool hasCaption = !name.isEmpty ();
	// A kNoDraw button without a caption gets no fill, only the bevel and its bitmap.
	if (!(noDraw && !hasCaption))
	{
		if (rollover)
			look.background = look.rolloverFill = pressedLook;
		else
			look.background = true;
	}
	// A rollover button stays flat while it is neither pressed nor highlighted.
	look.bevel = !(rollover && !pressedLook && !highlight);
	look.sunken = highlight;

	int32 w = getWidth ();
	int32 h = getHeight ();
	int32 captionStart = 0;
	if (bitmap)
	{
		int32 bw = bitmap->getWidth ();
		int32 bh = bitmap->getHeight ();
		if (hasCaption)
		{
			// A bitmap of 16 by 12 in a button 20 high lands at (3, 4), and the caption starts at
			// 3 + 16 + 3 = 22.
			look.bitmapAt = UPoint (kCaptionGap, (h - bh) / 2);
			captionStart = kCaptionGap + bw + kCaptionGap;
		}
		else
			look.bitmapAt = UPoint ((w - bw) / 2, (h - bh) / 2);
		// The bitmap moves one pixel right and down with the sunken bevel, except on rollover
		// buttons that lack kNoDraw.
		if (highlight && !(rollover && !noDraw))
		{
			look.bitmapAt.point.x++;
			look.bitmapAt.point.y++;
		}
	}
	look.captionRect = URect (captionStart, 0, w, h);
	look.captionAlignment = bitmap ? 1 : 0;
	return look;
}

bool UTransparentButton::passRectToSubviews (const URect& rect)
{
	Look look = getLook ();
	if (!look.drawn)
		return USwitchBase::passRectToSubviews (rect);
	UScheme* scheme = getScheme ();
	UDrawPort port (this);
	URect area (0, 0, getWidth (), getHeight ());
	if (look.background)
	{
		// The skin's own rollover colour wins; the predefined one serves when there is no scheme
		// or the scheme has no such colour.
		UColor rolloverColor;
		if (!look.rolloverFill)
		{
			if (scheme)
				port.setBrush (scheme->getBrush (kFaceBrush));
		}
		else if (scheme && scheme->findSkinColor ("rolloverButton", rolloverColor))
			port.setBrush (UBrush (rolloverColor));
		else
			port.setBrushColor (kRolloverPredefinedColor);
		port.fillRect (area);
	}
	if (look.bevel && scheme)
	{
		// Light top-left and dark bottom-right edges, swapped when sunken.
		int32 right = getWidth () - 1;
		int32 bottom = getHeight () - 1;
		UColor light = scheme->getStandardColor (kButtonHilightColor);
		UColor dark = scheme->getStandardColor (kButtonBottomColor);
		port.setPen (UPen (look.sunken ? dark : light));
		// On a 40 by 20 button the first pen runs (0, 18), (0, 0), (38, 0); the second goes on
		// through (38, 18) back to (0, 18).
		port.moveTo (UPoint (0, bottom - 1));
		port.lineTo (UPoint (0, 0));
		port.lineTo (UPoint (right - 1, 0));
		port.setPen (UPen (look.sunken ? light : dark));
		port.moveTo (UPoint (right - 1, 0));
		port.lineTo (UPoint (right - 1, bottom - 1));
		port.lineTo (UPoint (0, bottom - 1));
	}
	if (bitmap)
	{
		// A disabled button without an inactive bitmap shows none, yet the caption keeps the place
		// computed for the active one.
		UBitmap* shown = value->isEnabled () ? bitmap : getInactiveBitmap ();
		if (shown)
			port.drawBitmap (shown, look.bitmapAt, 0);
	}
	if (!name.isEmpty () && scheme)
	{
		UFont font (scheme->getFont (UScheme::getFontIndex ("smalllabel")));
		font.setOptions (0);
		const char8* colorName = value->isEnabled () ? "labelcolor" : "labelcolorinactive";
		font.setColor (scheme->getStandardColor (UScheme::getColorNameIndex (colorName)));
		port.setFont (font);
		// The name is read as 8-bit text and widened in a local copy, which has to live until the
		// draw call returns.
		String caption (name.text8 ());
		caption.makeWide ();
		port.drawStringInRect (caption.text16 (), look.captionRect, look.captionAlignment, 0);
	}
	if (isFocused ())
		showFocus (true);
	return USwitchBase::passRectToSubviews (rect);
}
