/*
 * Draws and runs a push button whose look comes from a set of state bits and from its value's
 * enabled flag. Mouse and focus events update the bits or request a redraw, and the drawing code
 * then picks background, font and underline from them. A click is tracked in a loop inside
 * mouseDown, which pumps events itself until the mouse button is up and then edits the value. The
 * underline is computed once in setShortcut from the size, name and font of that moment, and
 * drawing only fills the stored rectangle. Changes of name and attachment to a window pass through
 * sizeToSubviews, so the caption gets its room.
 */
#include "gui/controls/ubmptextbutton.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/languagetable.h"
#include "gui/app/uctrler.h"
#include "gui/app/uvalue.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubitmapcollection.h"
#include "gui/draw/ubitmapfont.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uoffscreen.h"
#include "gui/draw/uscheme.h"
#include "gui/os/win/languagesettings.h"

#include <new>

MetaClass UBmpTextButton::metaClass ("UBmpTextButton", &createFObject<UBmpTextButton>, nullptr, &UControl::metaClass);

namespace bmptextbutton {

constexpr uint8 kKeyReturn = 4;
constexpr uint8 kKeyEnter = 19;
constexpr int32 kUnderlineHeight = 2;
constexpr int32 kUnderlineGap = 2;
// Added to a background index of 0 to 2, which moves it to the focused set, 3 to 5.
constexpr int32 kFocusBackground = 3;
constexpr int32 kDisabledColor = 5;
constexpr int32 kPressedColor = 1;
constexpr int32 kMouseOverColor = 15;
constexpr int32 kPlainColor = 7;
constexpr int32 kFocusFrameColor = 0;
constexpr int32 kBlack = 0;
constexpr int32 kPlainUnderlineColor = 31;

// White at half opacity; parsed once.
const UColor& bitmapUnderlineColor ()
{
	static const UColor color ("$0,0,100,50", UColor (int32 (1)));
	return color;
}

String wideText (const ConstString& text)
{
	String wide (text);
	wide.makeWide ();
	return wide;
}

// Measures with the bitmap font if there is one and with the plain font otherwise, the same choice
// the drawing code makes.
int32 widthOf (UBitmapFont* bitmapFont, UFont& plainFont, const String& text)
{
	String wide = wideText (text);
	return bitmapFont ? bitmapFont->getStringWidth (wide.text16 ()) : plainFont.getStringWidth (wide.text16 ());
}

} // namespace bmptextbutton

void UBmpTextButton::Registration::reset ()
{
	// Both go together, since an underline without its key would mark a letter that does nothing.
	button->shortcut = UKeyCode ();
	button->underline = URect ();
}

UBmpTextButton::UBmpTextButton (const URect& frameRect, const char8* buttonName, UValue* newValue, int32 newStyle,
                                UBitmapCollection* newBackgrounds)
: UControl (frameRect, buttonName, newValue, newStyle), backgrounds (newBackgrounds)
{
	setFocusable (true);
	UScheme* scheme = getScheme ();
	if (scheme)
		font = scheme->getFont (UScheme::getFontIndex ("label"));
	// Only an empty frame is replaced; without a scheme it becomes 0 by 0.
	if (frame.rect.isEmpty ())
	{
		int32 w = scheme ? scheme->getMetric (UScheme::getMetricIndex ("buttonwidth")) : 0;
		int32 h = scheme ? scheme->getMetric (UScheme::getMetricIndex ("buttonheight")) : 0;
		setFrame (URect (0, 0, w, h), false);
	}
}

UBmpTextButton::UBmpTextButton () = default;

// The registration is rebuilt with this button as its target, so a registry reset clears the
// copy's own shortcut and not the source's twice.
UBmpTextButton::UBmpTextButton (const UBmpTextButton& other)
: UControl (other), registration (other.registration, this), font (other.font), backgrounds (other.backgrounds),
  state (other.state), shortcut (other.shortcut), underline (other.underline)
{
	for (int32 i = 0; i < kFontStates; i++)
		fonts[i] = other.fonts[i];
}

UBmpTextButton::~UBmpTextButton () = default;

CmObject* UBmpTextButton::clone ()
{
	return new (std::nothrow) UBmpTextButton (*this);
}

void UBmpTextButton::setFontSet (UBitmapFont* normal, UBitmapFont* pressed, UBitmapFont* rollover,
                                 UBitmapFont* disabled)
{
	fonts[kNormalFont] = normal;
	fonts[kPressedFont] = pressed;
	fonts[kRolloverFont] = rollover;
	fonts[kDisabledFont] = disabled;
}

// Pressed wins over rollover, and both win over the enabled check. A missing value counts as
// disabled. A null result is normal and sends measuring and drawing to the plain font.
UBitmapFont* UBmpTextButton::getCurrentFont () const
{
	if (state & kPressed)
		return fonts[kPressedFont];
	if (state & kMouseOverState)
		return fonts[kRolloverFont];
	if (value && value->isEnabled ())
		return fonts[kNormalFont];
	return fonts[kDisabledFont];
}

void UBmpTextButton::setState (uint16 bits, bool on)
{
	state = on ? uint16 (state | bits) : uint16 (state & ~bits);
}

void UBmpTextButton::redrawWhole ()
{
	invalidRect (URect (0, 0, getWidth (), getHeight ()));
}

//------------------------------------------------------------------------
// Caption and shortcut
//------------------------------------------------------------------------

String UBmpTextButton::getDisplayText () const
{
	String text = bmptextbutton::wideText (name);
	// The caption may hold no such letter in these languages, so the key is shown behind it: the
	// shortcut S turns a name N into "N (S)".
	if (shortcut.character && isDoubleByteLanguage (LanguageSettings::instance ()->getUILanguageIndex ()))
	{
		const char16 suffix[] = {u' ', u'(', shortcut.character, u')', 0};
		text.append (suffix);
	}
	return text;
}

void UBmpTextButton::setShortcut (const UKeyCode& key)
{
	shortcut = key;
	// Cleared before the early return, so a key without a character also removes the old
	// underline.
	underline = URect ();
	if (!key.character)
		return;
	String text = bmptextbutton::wideText (name);
	int32 at = text.findNext (0, key.character, kCaseInsensitive);
	if (at >= 0)
	{
		// The letter's edges are the widths of the text before it and of the text including it,
		// moved by the margin that centres the name. In a button 100 wide with a name 60 wide,
		// shift is 20; widths of 10 and 18 put the underline from 30 to 38.
		String before, through;
		text.extract (before, 0, at);
		text.extract (through, 0, at + 1);
		UBitmapFont* bitmapFont = getCurrentFont ();
		int32 nameWidth = bmptextbutton::widthOf (bitmapFont, font, text);
		int32 shift = (getWidth () - nameWidth) / 2;
		int32 left = bmptextbutton::widthOf (bitmapFont, font, before) + shift;
		int32 right = bmptextbutton::widthOf (bitmapFont, font, through) + shift;
		int32 top = 0;
		if (bitmapFont)
		{
			int32 height = bitmapFont->getDisplayHeight ();
			// The underline starts right below the centred text: a button 30 high with a display
			// height of 12 gives 9 + 12 = 21.
			top = (getHeight () - height) / 2 + height;
		}
		else
		{
			UFontMetrics metrics;
			font.getFontMetrics (metrics);
			// The plain font is placed by its baseline instead, and the underline lies a small gap
			// below that.
			top = (getHeight () - metrics.height) / 2 + metrics.ascent + bmptextbutton::kUnderlineGap;
		}
		underline = URect (left, top, right, top + bmptextbutton::kUnderlineHeight);
	}
	String keyText;
	key.toString (keyText, true);
	keyText.makeWide ();
	// The name stands in for a missing tooltip, so the key is shown in either case. The text is
	// built wide and narrowed at the end, because setTooltip takes 8-bit text.
	String tip = bmptextbutton::wideText (tooltip.isEmpty () ? name : tooltip);
	tip.append (u" (");
	tip.append (keyText.text16 ());
	tip.append (u")");
	tip.makeNarrow ();
	setTooltip (tip.text8 ());
}

bool UBmpTextButton::getShortcut (UKeyCode& key) const
{
	if (!shortcut.character)
		return false;
	key = shortcut;
	return true;
}

void UBmpTextButton::setName (const char8* text)
{
	UControl::setName (text);
	// The base class must have stored the new name first, as the width is measured from it.
	sizeToSubviews (0, 0);
}

bool UBmpTextButton::attachedToWindow (UView* parentView)
{
	bool result = UControl::attachedToWindow (parentView);
	sizeToSubviews (0, 0);
	return result;
}

// Grows the frame when the caption plus kAutoWidthExtra does not fit, and keeps the side the view
// is attached to. Take a frame from 100 to 180 that needs 120: attached right only it becomes 60
// to 180, attached left only 100 to 220, and with both or neither it grows around its centre to 80
// to 200.
void UBmpTextButton::sizeToSubviews (int32 /*marginX*/, int32 /*marginY*/)
{
	if (name.isEmpty ())
		return;
	UBitmapFont* bitmapFont = getCurrentFont ();
	UFont label = font;
	if (!bitmapFont)
		if (UScheme* scheme = getScheme ())
			label = scheme->getFont (UScheme::getFontIndex ("label"));
	int32 wanted = bmptextbutton::widthOf (bitmapFont, label, getDisplayText ()) + kAutoWidthExtra;
	Rect r = frame.rect;
	int32 width = r.getWidth ();
	if (wanted <= width)
		return;
	uint32 attachment = getAttachment ();
	bool left = (attachment & kAttachLeft) != 0;
	bool right = (attachment & kAttachRight) != 0;
	if (right && !left)
		r.left = r.right - wanted;
	else if (!left || right)
		r.left -= (wanted - width) / 2;
	r.right = r.left + wanted;
	URect newFrame (r.left, r.top, r.right, r.bottom);
	// With a parent the change goes through it rather than straight to the frame.
	if (parent)
		parent->setSubviewFrame (this, newFrame, true);
	else
		setFrame (newFrame);
}

//------------------------------------------------------------------------
// Drawing
//------------------------------------------------------------------------

int32 UBmpTextButton::getBackgroundIndex ()
{
	// Pressed hides rollover, as in getCurrentFont. A focused button under the mouse gives 2 + 3 =
	// 5.
	int32 index = (state & kPressed) ? 1 : (state & kMouseOverState) ? 2 : 0;
	if (isFocused () || (state & kDefaultLook))
		index += bmptextbutton::kFocusBackground;
	return index;
}

bool UBmpTextButton::passRectToSubviews (const URect& /*rect*/)
{
	// The bit is refreshed from the value at each drawing, so between drawings it can lag behind.
	setState (kValueOn, value->getIntValue () == 1);
	bool enabled = value->isEnabled ();
	int32 w = getWidth ();
	int32 h = getHeight ();
	URect area (0, 0, w, h);
	UDrawPort port (this);

	UBitmap* background = backgrounds ? backgrounds->getAt (getBackgroundIndex ()) : nullptr;
	if (background)
	{
		int32 bw = background->getWidth ();
		int32 bh = background->getHeight ();
		int32 slice = kSliceWidth;
		// The end slices keep their width and only the middle one stretches. A bitmap 40 wide on a
		// button 100 wide maps its columns 16 to 24 onto 16 to 84. The height is the bitmap's own
		// and is not scaled.
		port.drawBitmapRect (background, URect (0, 0, slice, bh), URect (0, 0, slice, bh), 0);
		port.drawBitmapRect (background, URect (slice, 0, bw - slice, bh), URect (slice, 0, w - slice, bh), 0);
		port.drawBitmapRect (background, URect (bw - slice, 0, bw, bh), URect (w - slice, 0, w, bh), 0);
	}
	else
	{
		// Here disabled comes first, so a disabled button never shows the pressed or rollover
		// fill.
		int32 fill = !enabled ? bmptextbutton::kDisabledColor
		             : (state & kPressed) ? bmptextbutton::kPressedColor
		             : (state & kMouseOverState) ? bmptextbutton::kMouseOverColor
		                                         : bmptextbutton::kPlainColor;
		port.setBrushColor (fill);
		port.fillRect (area);
		if (isFocused () || (state & kDefaultLook))
		{
			port.setPenColor (bmptextbutton::kFocusFrameColor);
			port.frameRect (URect (1, 1, w - 1, h - 1));
		}
	}

	String caption = getDisplayText ();
	// A disabled button keeps its underline rectangle but does not show it.
	bool underlined = !underline.rect.isEmpty () && enabled;
	if (UBitmapFont* bitmapFont = getCurrentFont ())
	{
		// The caption is rendered into a bitmap of the button's size and then drawn one pixel
		// lower. If the allocation fails, the caption is left out and the rest is still drawn.
		UBitmap* image = new (std::nothrow) UBitmap (UPoint (w, h));
		if (image)
		{
			{
				// The inner block ends the offscreen before its bitmap is drawn to the port.
				UOffscreen offscreen (image);
				bitmapFont->drawStringInRect (caption.text16 (), offscreen, area, 0, 0, 0);
			}
			port.drawBitmap (image, UPoint (0, 1), 0);
			image->release ();
		}
		if (underlined)
		{
			port.setBrush (UBrush (bmptextbutton::bitmapUnderlineColor ()));
			port.fillRect (underline);
		}
	}
	else
	{
		// A copy takes the options and the colour, so the button's own font stays as it was set.
		UFont drawn (font);
		drawn.setOptions (0);
		drawn.setColor (UColor (int32 (bmptextbutton::kBlack)));
		port.setFont (drawn);
		port.drawStringInRect (caption.text16 (), area, 0, 0);
		if (underlined)
		{
			port.setBrushColor (bmptextbutton::kPlainUnderlineColor);
			port.fillRect (underline);
		}
	}
	return true;
}

//------------------------------------------------------------------------
// Input
//------------------------------------------------------------------------

uint16 UBmpTextButton::liveMouseButtons ()
{
	// Without a controller no button counts as held, so mouseDown skips its loop and treats the
	// press as a completed click.
	return gController ? gController->getPhysicalMouseButtons () : 0;
}

bool UBmpTextButton::readMousePosition (UPoint& where)
{
	return getMousePosition (where);
}

bool UBmpTextButton::trackMouse ()
{
	if (!gController)
		return false;
	// The result of processEvents decides whether tracking goes on; false ends the loop.
	gController->refreshModifiers ();
	return gController->processEvents ();
}

bool UBmpTextButton::mouseDown (const UPoint& /*where*/)
{
	// Events handled in the loop may release this button elsewhere; the holder keeps it alive
	// until the method returns.
	TRefHolder<CmObject> keep (this);
	// Never seen counts as inside: the button was already up.
	bool lastInside = true;
	while (liveMouseButtons () != 0 && trackMouse ())
	{
		UPoint p;
		// An unreadable position changes nothing: the last known side stays, and the loop
		// condition still pumps events.
		if (!readMousePosition (p))
			continue;
		bool inside = p.point.x >= 0 && p.point.y >= 0 && p.point.x < getWidth () && p.point.y < getHeight ();
		lastInside = inside;
		// Redraws only when the pointer crosses the edge, not for every move.
		if (inside != ((state & kPressed) != 0))
		{
			setState (kPressed, inside);
			redrawWhole ();
		}
	}
	// Decided by lastInside and not by kPressed, since a very short click ends before the loop has
	// set that bit.
	if (lastInside)
		value->setIntAndEdit (value->getMaxValue ());
	// Cleared after the edit, so a pressed look set by the loop lasts while the value's dependents
	// react.
	setState (kPressed | kMouseOverState, false);
	redrawWhole ();
	return true;
}

bool UBmpTextButton::mouseUp (const UPoint& /*where*/)
{
	return true;
}

bool UBmpTextButton::onMouseMove (const UPoint& /*where*/)
{
	return true;
}

bool UBmpTextButton::onMouseEnter (const UPoint& /*where*/)
{
	setState (kMouseOverState, true);
	redrawWhole ();
	return true;
}

bool UBmpTextButton::onMouseLeave (const UPoint& /*where*/)
{
	setState (kMouseOverState, false);
	redrawWhole ();
	return true;
}

bool UBmpTextButton::onKeyDown (const UKeyCode& key)
{
	if (handleScrollKey (key))
		return true;
	return UControl::onKeyDown (key);
}

// Without a value, or for another key, it returns false and onKeyDown hands the key to the base
// class.
bool UBmpTextButton::handleScrollKey (const UKeyCode& key)
{
	if (!value || (key.virtualKey != bmptextbutton::kKeyReturn && key.virtualKey != bmptextbutton::kKeyEnter))
		return false;
	value->setIntAndEdit (value->getMaxValue ());
	return true;
}

void UBmpTextButton::focusGained ()
{
	if (value->isEnabled ())
		redrawWhole ();
}

void UBmpTextButton::focusLost ()
{
	redrawWhole ();
}

bool UBmpTextButton::setEnabled (bool enable)
{
	// The flag is also passed to the value, because the drawing code and the font choice read it
	// there and not from this bit.
	setState (kDisabledState, !enable);
	if (value)
		value->setEnabled (enable);
	return UControl::setEnabled (enable);
}

void UBmpTextButton::setDefaultLook (bool on)
{
	setState (kDefaultLook, on);
	UControl::setDefaultLook (on);
}

int32 UBmpTextButton::handleMessage (FMessage* message)
{
	// Answered before the base class can see it.
	if (message->isMessage ("Wheel"))
		return 0;
	return UControl::handleMessage (message);
}
