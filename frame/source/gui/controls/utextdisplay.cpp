/*
 * Lays out and draws one line of text for a value, with an optional border, unit and title beside
 * it. layoutField turns the frame, the border and fieldWidth into fieldRect, on which the
 * background, text, title and focus mark are placed, so it has to run again when one of those
 * inputs changes. draw first calls drawDecoration and then drawText, which takes its string from
 * getDisplayText and its font from getDrawFont. Value changes arrive in objectChanged and can
 * resize the frame through autoSize. Colours, fonts and metrics are looked up in the view's scheme
 * by name.
 */
#include "gui/controls/utextdisplay.h"

#include "base/fclassregistry.h"

#include "base/fmessage.h"
#include "gui/app/idatasource.h"
#include "gui/app/ucolorvalue.h"
#include "gui/app/udragpack.h"
#include "gui/app/utextvalue.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"
#include "gui/draw/uschemecolor.h"

#include <algorithm>
#include <new>

MetaClass UTextDisplay::metaClass ("UTextDisplay", &createFObject<UTextDisplay>, nullptr, &UControl::metaClass);

namespace {

constexpr int32 kWhite = 1;
constexpr int32 kBlack = 0;

// The scheme's elements round the field.
constexpr int32 kPlainFrame = 0;
constexpr int32 kDataField = 7;
constexpr int32 kInactiveDataField = 8;

// The scheme of a view, else the process-wide one; may be null.
UScheme* schemeOf (const UView* view)
{
	UScheme* scheme = view ? view->getScheme () : nullptr;
	return scheme ? scheme : UScheme::currentOrDefault ();
}

int32 metricOf (UScheme* scheme, const char8* name)
{
	// Without a scheme each metric counts as 0, so a bordered field then loses no room to its
	// border.
	return scheme ? scheme->getMetric (UScheme::getMetricIndex (name)) : 0;
}

UFont fontOf (UScheme* scheme, const char8* name)
{
	if (!scheme)
		return UFont ();
	// A negative index means that the scheme has no font of this name; a default font then stands
	// in.
	int32 index = UScheme::getFontIndex (name);
	return index >= 0 ? scheme->getFont (index) : UFont ();
}

UColor colorOf (UScheme* scheme, const char8* name)
{
	UColor color;
	USchemeColor::lookup (scheme, name, color);
	return color;
}

// Black on a bright background, white on a dark one.
UColor contrastingTextColor (const UColor& background)
{
	return UColor (background.isBrighterThan (0.5f) ? kBlack : kWhite);
}

// The drawing and measuring calls here read text16, so text that may be narrow passes through this
// first. It changes the string in place, which is why callers with const text make a copy.
void widen (String& text)
{
	if (!text.isWideString ())
		text.makeWide ();
}

} // namespace

UTextDisplay::UTextDisplay (const URect& frame, int32 style, UValue* value, const char8* title, int32 fieldWidth)
: UControl (frame, title, value ? value : nullptr, style), fieldWidth (fieldWidth),
  gadgetColor (USchemeColor ("datafieldledgadget", UColor (kWhite)))
{
	if (!value)
	{
		// The control keeps the only reference.
		UStringValue* own = new (std::nothrow) UStringValue ();
		if (own)
		{
			setValue (own);
			own->release ();
		}
	}
	fieldRect = URect (0, 0, getFrame ().rect.getWidth (), getFrame ().rect.getHeight ());
	applyScheme ();
}

UTextDisplay::UTextDisplay () : gadgetColor (USchemeColor ("datafieldledgadget", UColor (kWhite)))
{
}

// The background value is not in the initializer list because a plain pointer copy would lack its
// reference and its dependency; setBackgroundValue adds both for the copy.
UTextDisplay::UTextDisplay (const UTextDisplay& other)
: UControl (other), font (other.font), titleColor (other.titleColor), alignment (other.alignment),
  drawFlags (other.drawFlags), inset (other.inset), fieldWidth (other.fieldWidth), unit (other.unit),
  gadgetColor (other.gadgetColor), fieldRect (other.fieldRect)
{
	setBackgroundValue (other.backgroundValue);
}

UTextDisplay::~UTextDisplay ()
{
	// Passing null ends the dependency as well as the reference, so the colour value cannot notify
	// a display that is gone.
	setBackgroundValue (nullptr);
}

CmObject* UTextDisplay::clone ()
{
	return new UTextDisplay (*this);
}

void UTextDisplay::applyScheme ()
{
	UScheme* scheme = schemeOf (this);
	font = fontOf (scheme, "smalldata");
	font.setColor (colorOf (scheme, "datafieldfore"));
	font.setOptions (1);
	// A negative width is resolved only beside a title; without one it stays negative, and
	// layoutField treats that like 0, the whole width. With kSizeDisplay the field gets what the
	// title leaves: frame 200, title 40, border 2 gives 200 - (40 + 6 + 4) = 150.
	if (hasText () && fieldWidth < 0)
	{
		int32 width = getFrame ().rect.getWidth ();
		if (style & kSizeDisplay)
		{
			int32 extra = getTitleWidth () + 6;
			if (style & kBorder)
				extra += getBorderExtra (true);
			fieldWidth = width - extra;
		}
		else
			fieldWidth = 100;
		// At least 20 units of the frame stay outside the field: in a frame 110 wide the standard
		// 100 becomes 90.
		fieldWidth = std::min (fieldWidth, width - 20);
		alignment = kLeft;
	}
	layoutField ();
}

//------------------------------------------------------------------------------
// Value, messages and input
//------------------------------------------------------------------------------
void UTextDisplay::objectChanged (CmObject* object, int32 message)
{
	// The background value is dealt with here alone and not passed on to the control. On
	// kDestroyed the pointer is just cleared, since the object is already going away and must not
	// be released again.
	if (backgroundValue && object == static_cast<CmObject*> (backgroundValue))
	{
		if (message == UValue::kChanged)
			invalid ();
		else if (message == UValue::kDestroyed)
			backgroundValue = nullptr;
		return;
	}
	// Worked out before the base class runs, so that the test does not depend on what that call
	// does to value.
	bool own = value && object == static_cast<CmObject*> (value);
	UControl::objectChanged (object, message);
	if (own && message == UValue::kChanged && isAutoWidth ())
		autoSize (0, 0);
}

int32 UTextDisplay::handleMessage (FMessage* message)
{
	if (message && message->isMessage ("Wheel"))
		return 0;
	return UControl::handleMessage (message);
}

// The owner is asked only when the control has declined the click and the value is enabled. The
// message is released after the owner has answered, and a non-zero answer counts as taking the
// click.
bool UTextDisplay::mouseDown (const UPoint& where)
{
	if (UControl::mouseDown (where))
		return true;
	CmObject* owner = castToCmObject (value->getOwner ());
	if (!owner || !value->isEnabled ())
		return false;
	FMessage* message = new (std::nothrow) FMessage ("TD Mouse Down");
	if (!message)
		return false;
	message->setInt64 ("Tag", value->getTag ());
	message->setObject ("Control", this, false);
	bool taken = owner->handleMessage (message) != 0;
	message->release ();
	return taken;
}

bool UTextDisplay::setEnabled (bool enable)
{
	// Read before the base class changes the flag, since only a real change of state is worth a
	// redraw. The parent redraws the whole frame because the title lies outside the field.
	bool wasEnabled = !(viewFlags & kDisabled);
	bool result = UControl::setEnabled (enable);
	// The title changes colour too.
	if (wasEnabled != enable && parent && isVisible () && hasText ())
		parent->invalidRect (getFrame ());
	return result;
}

void UTextDisplay::setName (const char8* text)
{
	UControl::setName (text);
	if (parent && hasText ())
		parent->invalidRect (getFrame ());
}

bool UTextDisplay::hasTooltip () const
{
	return (style & kAutoTooltip) != 0 || UControl::hasTooltip ();
}

// With kAutoTooltip the shown text comes first and the view's own tooltip follows: "3.5" and
// "Gain" give "3.5 - Gain". Without an own tooltip the shown text stands alone. getText is
// virtual, so a derived control can supply the text it is showing at the moment.
void UTextDisplay::getTooltip (FString& text, const UPoint& where)
{
	UControl::getTooltip (text, where);
	if (!(style & kAutoTooltip))
		return;
	String shown;
	getText (shown);
	widen (shown);
	if (text.isEmpty ())
	{
		text.assign (shown);
		return;
	}
	String own (text);
	widen (own);
	String joined (shown);
	joined.append (u" - ");
	joined.append (own);
	text.assign (joined);
}

bool UTextDisplay::getPlugValue (const UPoint& where, bool onlyWhenWanted, UValue*& result, FString& valueName)
{
	if (!isPlugTarget ())
		return false;
	return UControl::getPlugValue (where, onlyWhenWanted, result, valueName);
}

//------------------------------------------------------------------------------
// Frame and layout
//------------------------------------------------------------------------------
bool UTextDisplay::setFrame (const URect& rect, bool redraw)
{
	// The field takes up the whole change of width and the title keeps its room: from 200 to 230 a
	// field of 150 becomes 180. This has to come before the base class call, while getFrame still
	// returns the old frame.
	if ((style & kSizeDisplay) && !isFrameFixed ())
		fieldWidth += rect.rect.getWidth () - getFrame ().rect.getWidth ();
	return UControl::setFrame (rect, redraw);
}

bool UTextDisplay::sizeChanged (const URect& oldSize)
{
	UControl::sizeChanged (oldSize);
	bool widthChanged = oldSize.rect.getWidth () != getWidth ();
	bool heightChanged = oldSize.rect.getHeight () != getHeight ();
	// A frame that only moved keeps its field and needs no new layout.
	if (!widthChanged && !heightChanged)
		return true;
	layoutField ();
	// Here the field's edges moved with the frame, so the whole frame is redrawn whatever the
	// alignment is.
	if (style & kSizeDisplay)
	{
		if (parent)
			parent->invalidRect (getFrame ());
		return true;
	}
	// Text is redrawn only if the new size moves or shortens it. Centred text moves with either
	// dimension. kTop or kBottom alone is still centred across and so depends on the width; kLeft
	// or kRight alone is centred vertically and depends on the height. kLeft with kTop is anchored
	// to a corner and needs no redraw here.
	bool redraw = alignment == 0;
	if (widthChanged && ((alignment & kRight) || alignment == kTop || alignment == kBottom || (style & (kFitString | kFitPath))))
		redraw = true;
	if (heightChanged && ((alignment & kBottom) || alignment == kLeft || alignment == kRight))
		redraw = true;
	if (redraw)
		invalid ();
	return true;
}

void UTextDisplay::sizeToFit ()
{
	layoutField ();
}

// The result is in the view's own coordinates, starting at 0, 0. For a frame of 200 by 20 with a
// border of 2 the inner area is 2, 2, 198, 18. A fieldWidth of 100 then gives a field from 2 to
// 102, or from 98 to 198 with kTitleRight.
void UTextDisplay::layoutField ()
{
	const Rect& frameRect = getFrame ().rect;
	size.rect = Rect (0, 0, frameRect.getWidth (), frameRect.getHeight ());
	Rect field = size.rect;
	if (style & kBorder)
	{
		int32 border = metricOf (schemeOf (this), "datafieldborder");
		field = Rect (field.left + border, field.top + border, field.right - border, field.bottom - border);
	}
	if (fieldWidth > 0)
	{
		// kTitleRight puts the field at the right end of the frame, with the title to the left of
		// it.
		if (style & kTitleRight)
			field.left = field.right - fieldWidth;
		else
			field.right = field.left + fieldWidth;
	}
	else if (style & kTitleRight)
		field.left += getTitleWidth () + 6;
	fieldRect.rect = field;
}

void UTextDisplay::setFieldWidth (int32 width)
{
	// The limit is the present frame width; a later, narrower frame does not lower the stored
	// number by itself.
	fieldWidth = std::min (width, getFrame ().rect.getWidth ());
	layoutField ();
}

// With a title the frame is fitted to title and field, whether or not isAutoWidth holds; without
// one it is fitted to the text, and only if isAutoWidth holds. Only the width changes.
void UTextDisplay::autoSize (int32 extraWidth, int32 /*extraHeight*/)
{
	Rect frameRect = getFrame ().rect;
	if (hasText ())
	{
		layoutField ();
		// Title 40, field 100 and border 2 need 40 + 100 + 6 + 4 = 150. An equal width returns
		// early, which avoids a needless frame change.
		int32 needed = getTitleWidth () + fieldWidth + 6;
		if (style & kBorder)
			needed += getBorderExtra (true);
		if (needed == frameRect.getWidth ())
			return;
		// The edge on the field's side stays put, so the field does not move on the screen when
		// the title's width changes.
		if (style & kTitleRight)
			frameRect.left = frameRect.right - needed;
		else
			frameRect.right = frameRect.left + needed;
	}
	else
	{
		if (!isAutoWidth ())
			return;
		layoutField ();
		String text;
		getDisplayText (text);
		int32 pad = extraWidth;
		if (style & kBorder)
			pad += getBorderExtra (false);
		URect bounds;
		getDrawFont ().getStringBounds (text.text16 (), bounds);
		bounds.rect.right += pad;
		bounds.rect.bottom += pad;
		if (frameRect.getWidth () == bounds.rect.right)
			return;
		frameRect.right = frameRect.left + bounds.rect.getWidth ();
	}
	changeFrameTo (URect (frameRect));
}

// Going through the parent lets it know of the new frame; a display without a parent sets its
// frame directly.
void UTextDisplay::changeFrameTo (const URect& rect)
{
	if (parent)
		parent->setSubviewFrame (this, rect, isVisible ());
	else
		setFrame (rect);
}

//------------------------------------------------------------------------------
// Looks
//------------------------------------------------------------------------------
void UTextDisplay::setFont (const UFont& newFont)
{
	// Besides storing the font this sets kOwnFont, without which getDrawFont would go on using the
	// scheme's "smalldata" font. An auto-sized display is refitted, as the same text may now have
	// another width.
	font = newFont;
	font.setOptions (1);
	drawFlags |= kOwnFont;
	if (isAutoWidth ())
		autoSize (0, 0);
}

void UTextDisplay::setTitleColor (const UColor& color)
{
	titleColor = color;
	drawFlags |= kOwnTitleColor;
}

void UTextDisplay::setOwnFont (bool state)
{
	// Only the flag changes. The stored font is kept, so switching off and on again brings it
	// back.
	drawFlags = state ? (drawFlags | kOwnFont) : (drawFlags & ~kOwnFont);
}

void UTextDisplay::setOwnTitleColor (bool state)
{
	drawFlags = state ? (drawFlags | kOwnTitleColor) : (drawFlags & ~kOwnTitleColor);
}

void UTextDisplay::setBackgroundValue (UColorValue* colorValue)
{
	// The dependency is dropped first and added again at the end, even for the same value, so that
	// it is registered just once. The references change only if the value differs.
	if (backgroundValue)
		backgroundValue->removeDependent (static_cast<CmObject*> (this));
	if (colorValue != backgroundValue)
	{
		if (backgroundValue)
			backgroundValue->release ();
		backgroundValue = colorValue;
		if (backgroundValue)
			backgroundValue->addRef ();
	}
	if (backgroundValue)
		backgroundValue->addDependent (static_cast<CmObject*> (this));
}

void UTextDisplay::setBackgroundBrush (const UBrush& brush)
{
	// An existing value is recoloured rather than replaced. Copies of this display share that
	// value, so their background changes with it.
	if (backgroundValue)
	{
		backgroundValue->setColor (brush.getColor (), false);
		return;
	}
	UColorValue* colorValue = new (std::nothrow) UColorValue (brush.getColor ());
	if (!colorValue)
		return;
	setBackgroundValue (colorValue);
	// Gives up the creator's reference; setBackgroundValue has taken one for the display.
	colorValue->release ();
}

void UTextDisplay::setUnit (const char16* text)
{
	unit.assign (text ? text : u"");
}

UColor UTextDisplay::getBackgroundColor () const
{
	if (backgroundValue)
	{
		UColor color;
		backgroundValue->getColor (color);
		return color;
	}
	return colorOf (schemeOf (this), (style & kLed) ? "datafieldledback" : "datafieldback");
}

// The reference is good only until the next call on another display, so a caller that needs the
// colour for longer should copy the brush.
const UBrush& UTextDisplay::getBackgroundBrush ()
{
	static UBrush* shared = new UBrush ();
	shared->setColor (getBackgroundColor ());
	return *shared;
}

// The colour is settled in steps, and a later step overrides an earlier one: the inactive or
// scheme colour, then the default-value colour, then the automatic contrast. A disabled value at
// its default under kShowDefault therefore shows the default colour, not the inactive one. The
// shared font is overwritten by the next call, also from another display.
UFont& UTextDisplay::getDrawFont ()
{
	static UFont* shared = new UFont ();
	UFont& result = *shared;
	UScheme* scheme = schemeOf (this);
	bool enabled = value->isEnabled ();
	// An own font keeps its own colour while the value is enabled; a disabled value uses the
	// inactive colour with either font.
	if (hasOwnFont ())
		result = font;
	else
		result = fontOf (scheme, "smalldata");
	if (!enabled)
		result.setColor (colorOf (scheme, "datafieldforeinactive"));
	else if (!hasOwnFont ())
		result.setColor (colorOf (scheme, (style & kTransparent) ? "labelcolor" : "datafieldfore"));
	if (style & kShowDefault)
	{
		int32 defaultValue = 0;
		if (value->getDefaultValue (defaultValue) && value->getIntValue () == defaultValue)
		{
			static UColor* defaultColor = nullptr;
			if (!defaultColor)
			{
				defaultColor = new UColor (kWhite);
				USchemeColor::lookup (scheme, "datafielddefault", *defaultColor);
			}
			result.setColor (*defaultColor);
		}
	}
	result.setOptions (0);
	UColor background = getBackgroundColor ();
	if (style & kAutoTextColor)
		result.setColor (contrastingTextColor (background));
	// Text in exactly the background colour would be invisible, so it turns black or white. A
	// transparent display does not paint that background and is left out.
	if (!(style & kTransparent) && UBrush (result.getColor ()) == UBrush (background))
		result.setColor (contrastingTextColor (background));
	return result;
}

void UTextDisplay::applyFont (UDrawPort& port)
{
	port.setFont (getDrawFont ());
}

void UTextDisplay::applyBackgroundBrush (UDrawPort& port)
{
	port.setBrush (UBrush (getBackgroundColor ()));
}

//------------------------------------------------------------------------------
// Text
//------------------------------------------------------------------------------
bool UTextDisplay::isValueShownInactive ()
{
	// True means that nothing is shown: the value is disabled and kHideInactive asks for a blank
	// field then.
	return !value->isEnabled () && (style & kHideInactive);
}

void UTextDisplay::getText (String& text)
{
	text.assign (u"");
	if (isValueShownInactive ())
		return;
	value->toString (text);
	widen (text);
}

void UTextDisplay::setText (const char16* text)
{
	if (value->isEnabled ())
		value->setText (text ? text : u"");
}

void UTextDisplay::getDisplayText (String& text)
{
	getText (text);
	widen (text);
	// A blank inactive field gets no unit either, so that no lone "dB" is left standing. Otherwise
	// "-3" with the unit "dB" becomes "-3 dB".
	if (!isValueShownInactive () && !unit.isEmpty ())
	{
		String wideUnit (unit);
		widen (wideUnit);
		text.append (u" ");
		text.append (wideUnit);
	}
}

// This is about the title, not the value's text. Layout, auto-sizing and drawing all ask it
// whether room for a title is needed.
bool UTextDisplay::hasText () const
{
	return !name.isEmpty () && !(style & kNoTitle);
}

void UTextDisplay::getTitle (String& title) const
{
	title.assign (name);
	widen (title);
	if (style & kAllCaps)
		title.toUpper ();
}

// Measures the string from getTitle in the same "label" font that drawTitle uses, so that the
// layout and the drawn title agree.
int32 UTextDisplay::getTitleWidth () const
{
	String title;
	getTitle (title);
	UFont label = fontOf (schemeOf (this), "label");
	return label.getStringWidth (title.text16 ());
}

int32 UTextDisplay::getBorderExtra (bool bothSides) const
{
	if (style & kLed)
		return 1;
	int32 border = metricOf (schemeOf (this), "datafieldborder");
	return bothSides ? 2 * border : border;
}

// The distance of the text from the field's edge: the inset plus 5 for left-aligned text in a
// border, plus 1 for other text in a border, plus 3 for left-aligned text without one, else plus
// 0. A transparent display without a border uses the inset alone. The text editor is placed with
// the same number.
int32 UTextDisplay::getTextInsetX () const
{
	int32 x = inset.point.x;
	if ((style & kTransparent) && !(style & kBorder))
		return x;
	bool left = (alignment & kLeft) != 0;
	if (style & kBorder)
		return x + (left ? 5 : 1);
	return x + (left ? 3 : 0);
}

bool UTextDisplay::isAutoWidth () const
{
	return (style & kAutoWidth) && !(style & (kFitString | kFitPath));
}

//------------------------------------------------------------------------------
// Drawing
//------------------------------------------------------------------------------
bool UTextDisplay::draw (const URect& rect)
{
	// Comes before the kNoDraw test, so such a display still shows its border and title; only the
	// field's background and text are left out.
	drawDecoration (rect);
	if (style & kNoDraw)
		return true;
	UDrawPort port (this);
	if (!port.getDevice ())
		return true;
	if (!(style & kTransparent))
	{
		port.setBrush (UBrush (getBackgroundColor ()));
		port.fillRect (fieldRect);
	}
	drawText (port, fieldRect);
	return true;
}

void UTextDisplay::drawText (UDrawPort& port, const URect& rect)
{
	String text;
	getDisplayText (text);
	port.setBrush (UBrush (getBackgroundColor ()));
	// The font has to be set before the fitting below, because the port measures with it.
	applyFont (port);
	int32 x = getTextInsetX ();
	if (style & (kFitString | kFitPath))
	{
		// Shortened from the end (or, for a path, from its middle) until it
		// fits left of the inset; short texts are left alone.
		int32 room = rect.rect.getWidth () - x;
		if (text.length () >= 8 && port.getStringWidth (text.text16 ()) > room)
		{
			// If both fit flags are set, kFitString wins.
			bool path = !(style & kFitString);
			String shortened;
			// One character less is kept on each round. For a path of 18 characters,
			// "C:/music/take1.wav", keep 10 takes 5 from each end and gives "C:/mu...1.wav". If no
			// length fits, the last attempt is drawn.
			for (int32 keep = text.length () - 1; keep > 0; keep--)
			{
				shortened.assign (u"");
				if (path)
				{
					int32 head = keep / 2;
					shortened.append (text.text16 (), head);
					shortened.append (u"...");
					shortened.append (text.text16 () + text.length () - (keep - head));
				}
				else
				{
					shortened.append (text.text16 (), keep);
					shortened.append (u"...");
				}
				if (port.getStringWidth (shortened.text16 ()) <= room)
					break;
			}
			text.assign (shortened);
		}
	}
	if (style & kAllCaps)
		text.toUpper ();
	port.drawStringInRect (text.text16 (), rect, alignment, x);
}

void UTextDisplay::drawDecoration (const URect& /*rect*/)
{
	UDrawPort port (this);
	if (!port.getDevice ())
		return;
	UScheme* scheme = schemeOf (this);
	URect around (fieldRect);
	if (style & kBorder)
	{
		int32 border = metricOf (scheme, "datafieldborder");
		// layoutField took the border off the field; adding it back gives the outer edge for the
		// scheme's element and for the title.
		around.rect = Rect (around.rect.left - border, around.rect.top - border, around.rect.right + border,
		                    around.rect.bottom + border);
		int32 kind = kPlainFrame;
		if (!(style & kTransparent))
			kind = value->isEnabled () ? kDataField : kInactiveDataField;
		if (scheme)
			scheme->drawElement (&port, around, kind, nullptr);
	}
	if (hasText ())
		drawTitle (port, around);
}

void UTextDisplay::drawTitle (UDrawPort& port, const URect& around)
{
	UScheme* scheme = schemeOf (this);
	UFont label = fontOf (scheme, "label");
	if (hasOwnTitleColor ())
		label.setColor (titleColor);
	else
		label.setColor (colorOf (scheme, value->isEnabled () ? "labelcolor" : "labelcolorinactive"));
	port.setFont (label);
	String title;
	getTitle (title);
	int32 width = label.getStringWidth (title.text16 ());
	// The title starts at the border's right edge and is drawn 5 further in.
	Rect r (around.rect.right, around.rect.top, around.rect.right + width, around.rect.bottom);
	if (style & kTitleRight)
	{
		// With kTitleRight the title ends left of the field. A border of 2 gives left + 2 - 5,
		// which is 3 left of the border's outer edge.
		int32 right = around.rect.left + metricOf (scheme, "datafieldborder") - 5;
		r = Rect (right - width, around.rect.top, right, around.rect.bottom);
		port.drawStringInRect (title.text16 (), URect (r), kRight, 0);
	}
	else
		port.drawStringInRect (title.text16 (), URect (r), kLeft, 5);
}

void UTextDisplay::drawFocus (bool focused)
{
	if (!hasText () || (style & kLed))
		return;
	UDrawPort port (this);
	if (!port.getDevice ())
		return;
	UScheme* scheme = schemeOf (this);
	int32 border = metricOf (scheme, "datafieldborder");
	Rect r (fieldRect.rect.left - border, fieldRect.rect.top - border, fieldRect.rect.right + border,
	        fieldRect.rect.bottom + border);
	int32 width = getTitleWidth ();
	// Follows the two title positions in drawTitle: 3 clear of the border on the left side, 5 on
	// the right. A change there has to be made here too.
	int32 left = (style & kTitleRight) ? r.left - width - 3 : r.right + 5;
	Rect mark (left - 1, 0, left + width, fieldRect.rect.getHeight () - 1);
	port.frameRect (URect (mark));
	// The mark is framed in both states; the focus adds the black frame on top.
	if (focused)
	{
		port.setPen (UPen (kBlack));
		port.frameRect (URect (mark));
	}
}

//------------------------------------------------------------------------------
// Drag and drop
//------------------------------------------------------------------------------

bool UTextDisplay::onDragEnter (const UPoint&, UDragPack* pack)
{
	if (!(style & kAcceptDrop))
		return false;
	IDataSource* data = pack ? pack->getData () : nullptr;
	// Only the cursor depends on the drag carrying text; with kAcceptDrop the drag is accepted
	// either way, and onDrop checks for text again.
	if (data && data->hasText ())
		setCursorByName ("copy");
	return true;
}

bool UTextDisplay::onDragLeave (const UPoint&, UDragPack*)
{
	if (style & kAcceptDrop)
		resetCursor ();
	return false;
}

int32 UTextDisplay::onDrop (const UPoint&, UDragPack* pack)
{
	if (!(style & kAcceptDrop))
		return 0;
	IDataSource* data = pack ? pack->getData () : nullptr;
	String text;
	// Without text there is nothing to take: the display keeps its own.
	if (!data || !data->getText (text))
		return 0;
	text.makeWide ();
	setText (text.text16 () ? text.text16 () : u"");
	invalid ();
	return 2;
}
