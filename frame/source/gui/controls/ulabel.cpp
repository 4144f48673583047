/*
 * Draws a line of text in the label's font and, on the auto axes, sizes the frame to it. Changes
 * of name or font go through fit, which measures the text and moves the edges the justification
 * leaves free; the parent is asked to place the label when there is one. The blinking label hides
 * and shows itself from idle messages, and plain functions at the end convert rectangles, points,
 * colours and button states between the toolkit's form and the platform's.
 */
#include "gui/controls/ulabel.h"
#include "gui/controls/platformconversions.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/uctrler.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"

#include <new>

MetaClass ULabel::metaClass ("ULabel", nullptr, nullptr, &UView::metaClass);

namespace {

constexpr int32 kLabelFont = 1;
constexpr int32 kLabelColor = 20;

} // namespace

//------------------------------------------------------------------------------
// ULabel
//------------------------------------------------------------------------------
ULabel::ULabel (const URect& frame, const char8* text, int32 justification, int32 style)
: UView (frame, text), justification (justification), style (style)
{
	if (UScheme* scheme = UScheme::currentOrDefault ())
	{
		font = scheme->getFont (kLabelFont);
		font.setColor (scheme->getStandardColor (kLabelColor));
	}
	// Only now, since the measuring needs the font set above.
	if (style & (kAutoWidth | kAutoHeight))
		sizeToSubviews (0, 0);
}

ULabel::ULabel (const ULabel& other)
: UView (other), font (other.font), justification (other.justification), style (other.style)
{}

ULabel::~ULabel () = default;

CmObject* ULabel::clone ()
{
	return new (std::nothrow) ULabel (*this);
}

bool ULabel::passRectToSubviews (const URect&)
{
	UDrawPort port (this);
	if (!port.getDevice ())
		return true;
	URect r (0, 0, getWidth (), getHeight ());
	port.setFont (font);
	// Style word 1 alone asks for the background brush under the text.
	if (font.getStyle () == 1)
		port.setBrush (UBrush (getBackgroundColor ()));
	port.drawStringInRect (name.text16 (), r, justification, 0);
	return true;
}

void ULabel::setName (const char8* text)
{
	// Spares a new layout and a redraw; a null text counts as empty.
	if (name == ConstString (text ? text : ""))
		return;
	// The base stores the name first because fit measures it; the redraw is asked for here since
	// the new text may have the same size.
	UView::setName (text);
	fit ();
	invalid ();
}

void ULabel::setName16 (const char16* text)
{
	if (name == ConstString (text ? text : u""))
		return;
	UView::setName16 (text);
	fit ();
	invalid ();
}

bool ULabel::sizeChanged (const URect& oldSize)
{
	bool widthChanged = oldSize.rect.getWidth () != getWidth ();
	bool heightChanged = oldSize.rect.getHeight () != getHeight ();
	// Only a text whose position follows the changed dimension must be redrawn.
	bool centredAcross = justification == kTop || justification == kBottom;
	// No vertical flag means centred down the area: a kLeft label moves its text when it grows
	// taller, a label with kLeft and kTop does not.
	bool centredDown = justification == kLeft || justification == kRight;
	if ((widthChanged && ((justification & kRight) || centredAcross))
	    || (heightChanged && ((justification & kBottom) || centredDown)) || justification == 0)
		invalid ();
	return UView::sizeChanged (oldSize);
}

void ULabel::sizeToSubviews (int32 marginX, int32 marginY)
{
	// An empty text keeps its frame instead of collapsing it.
	if (name.isEmpty ())
		return;
	URect bounds;
	font.getStringBounds (name.text16 (), bounds);
	int32 w = bounds.rect.getWidth () + marginX;
	int32 h = bounds.rect.getHeight () + marginY;
	if (size.rect.getWidth () == w && size.rect.getHeight () == h)
		return;
	URect r (frame);
	if (style & kAutoWidth)
	{
		if (justification & kLeft)
			r.rect.right = r.rect.left + w;
		else if (justification & kRight)
			r.rect.left = r.rect.right - w;
		else
		{
			// Shrinks about the centre: 10 to 110 with a width of 60 becomes 30 to 90.
			r.rect.left = r.rect.left + (r.rect.getWidth () - w) / 2;
			r.rect.right = r.rect.left + w;
		}
	}
	if (style & kAutoHeight)
	{
		if (justification & kTop)
			r.rect.bottom = r.rect.top + h;
		else if (justification & kBottom)
			r.rect.top = r.rect.bottom - h;
		else
		{
			r.rect.top = ((r.rect.bottom - h) + r.rect.top) / 2;
			r.rect.bottom = r.rect.top + h;
		}
	}
	if (parent)
		parent->setSubviewFrame (this, r, isVisible ());
	else
		setFrame (r, false);
}

void ULabel::setSchemeFont (int32 fontIndex, const UColor& color, int16 fontStyle)
{
	if (UScheme* scheme = UScheme::currentOrDefault ())
		font = scheme->getFont (fontIndex);
	// Colour and style go onto the present font when there is no scheme to copy one from.
	UColor c (font.getColor ());
	c.set (color.red, color.green, color.blue, color.alpha);
	font.setColor (c);
	font.setStyle (fontStyle);
	fit ();
}

void ULabel::setFont (const UFont& newFont)
{
	font = newFont;
	fit ();
}

void ULabel::fit ()
{
	if (style & (kAutoWidth | kAutoHeight))
		sizeToSubviews (0, 0);
}

//------------------------------------------------------------------------------
// UBlinkingLabel
//------------------------------------------------------------------------------
UBlinkingLabel::UBlinkingLabel (const URect& frame, const char8* text, int32 justification, int32 style)
: ULabel (frame, text, justification, style)
{}

UBlinkingLabel::~UBlinkingLabel ()
{
	// The controller would otherwise go on sending idle messages to a deleted label.
	if (blinking && gController)
		gController->removeIdleListener (this);
}

int32 UBlinkingLabel::handleMessage (FMessage* message)
{
	if (!message || !message->isMessage ("Idle"))
		return 0;
	// The phase comes from the system tick count, so labels with the same period blink together.
	// With 500, remainders 0 to 250 hide and 251 to 499 show.
	uint32 t = GetTickCount ();
	if (t % uint32 (period) <= uint32 (period / 2))
		hide ();
	else
		show ();
	return 1;
}

void UBlinkingLabel::setBlinking (bool on)
{
	if (on == blinking)
		return;
	blinking = on;
	if (!gController)
		return;
	if (on)
		gController->addIdleListener (this);
	else
	{
		// Off may come in a hidden half, hence the show after leaving the list.
		gController->removeIdleListener (this);
		show ();
	}
}

//------------------------------------------------------------------------------
// Platform conversions
//------------------------------------------------------------------------------
void rectToPlatform (const URect& rect, RECT& out)
{
	out.left = rect.rect.left;
	out.top = rect.rect.top;
	out.right = rect.rect.right;
	out.bottom = rect.rect.bottom;
}

void rectFromPlatform (const RECT& rect, URect& out)
{
	out.rect.left = rect.left;
	out.rect.top = rect.top;
	out.rect.right = rect.right;
	out.rect.bottom = rect.bottom;
}

void pointToPlatform (const UPoint& point, POINT& out)
{
	out.x = point.point.x;
	out.y = point.point.y;
}

void pointFromPlatform (const POINT& point, UPoint& out)
{
	out.point.x = point.x;
	out.point.y = point.y;
}

void colorToPlatform (const UColor& color, COLORREF& out)
{
	// Channels hold 16 bits and keep their high byte here; red goes lowest. Red 0xFF00 with green
	// 0x8000 and no blue gives 0x0080FF.
	out = COLORREF (color.red >> 8) | (COLORREF (color.green >> 8) << 8) | (COLORREF (color.blue >> 8) << 16);
}

void colorFromPlatform (COLORREF color, UColor& out)
{
	// The low byte stays 0, so 0xFF comes back as 0xFF00, not 0xFFFF; alpha is left as it was.
	out.red = uint16 ((color & 0xFF) << 8);
	out.green = uint16 (((color >> 8) & 0xFF) << 8);
	out.blue = uint16 (((color >> 16) & 0xFF) << 8);
}

uint16 mouseButtonsFromPlatform (uint8 keyState)
{
	uint16 buttons = 0;
	// Renumbers the bits: left 1, middle 2, right 4, so left and right held together give 5.
	if (keyState & MK_LBUTTON)
		buttons |= 1;
	if (keyState & MK_MBUTTON)
		buttons |= 2;
	if (keyState & MK_RBUTTON)
		buttons |= 4;
	return buttons;
}
