/*
 * Implements check boxes as a shared base, which handles input, title, focus frame and width, and
 * thin subclasses that supply the box in drawBox. The on state is not stored here; it is read from
 * the value each time, so changes made elsewhere show at the next drawing. A click runs a tracking
 * loop in mouseDown and edits the value only after the release, while Space edits it at once. The
 * flags turn the same code into a radio or a push control. Changes of title or font lead to
 * sizeToSubviews, which fits the frame to box and text.
 */
#include "gui/controls/ucheckbox.h"

#include "base/fclassregistry.h"
#include "graphed/gcommandmanager.h"
#include "gui/app/uctrler.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"

#include <new>

MetaClass UCheckBoxBase::metaClass ("UCheckBoxBase", &createFObject<UCheckBoxBase>, nullptr, &UControl::metaClass);
MetaClass UCustomCheckBox::metaClass ("UCustomCheckBox", &createFObject<UCustomCheckBox>, nullptr,
                                      &UCheckBoxBase::metaClass);

namespace {

constexpr uint8 kKeySpace = 7;
constexpr int32 kLabelFont = 1;
constexpr int32 kLabelColor = 20;
constexpr int32 kLabelColorInactive = 21;
constexpr int32 kDataFieldFore = 13;
constexpr int32 kFieldElement = 7;
constexpr int32 kPanelElement = 8;
constexpr int32 kTitleGap = 5;

// Keeps the control alive while the tracking loop lets other code run.
class SelfHold
{
public:
	explicit SelfHold (CmObject* object) : object (object) { object->addRef (); }
	~SelfHold () { object->release (); }
	// Not copyable, so that the one reference taken is given back exactly once.
	SelfHold (const SelfHold&) = delete;
	SelfHold& operator= (const SelfHold&) = delete;

private:
	CmObject* object;
};

// The 13-pixel box with a check mark or a cross, as the framed data field
// while it can be clicked and the dialog panel while pressed or disabled.
void drawMarkedBox (UCheckBoxBase& box, UDrawPort& port, bool cross)
{
	UScheme* scheme = box.getScheme ();
	if (!scheme)
		return;
	const int32 size = UCustomCheckBox::kBoxSize;
	// Centres the box vertically. In a control 20 high, top is 3 and the box covers rows 3 to 16;
	// the inset of 3 then leaves 7 by 7 pixels for the mark.
	const int32 top = (box.getHeight () - size) / 2;
	URect r (0, top, size, top + size);
	bool enabled = box.getValue ()->isEnabled ();
	scheme->drawElement (&port, r, enabled && !box.isPressed () ? kFieldElement : kPanelElement, nullptr);
	if (!box.isOn ())
		return;
	r.rect.inset (3);
	const UColor& mark = scheme->getStandardColor (kDataFieldFore);
	if (cross)
		scheme->drawCross (&port, r, mark);
	else
		scheme->drawCheckMark (&port, r, mark);
}

} // namespace

//------------------------------------------------------------------------------
// UCheckBoxBase
//------------------------------------------------------------------------------
UCheckBoxBase::UCheckBoxBase (const URect& frameRect, UValue* newValue, const char8* title)
: UControl (frameRect, title, newValue, 0)
{
	setFocusable (true);
	// Kept in the control's own coordinates, starting at 0, because mouseDown tests local pointer
	// positions against it.
	size = URect (0, 0, frameRect.rect.getWidth (), frameRect.rect.getHeight ());
	sizeToSubviews (0, 0);
}

UCheckBoxBase::UCheckBoxBase ()
{
	setFocusable (true);
}

// The flags travel with the font, so a copy of a box with its own font does not fall back to the
// scheme's.
UCheckBoxBase::UCheckBoxBase (const UCheckBoxBase& other) : UControl (other), font (other.font), flags (other.flags) {}

UCheckBoxBase::~UCheckBoxBase () = default;

CmObject* UCheckBoxBase::clone ()
{
	return new (std::nothrow) UCheckBoxBase (*this);
}

// Anything but the minimum counts as on. With a range of 0 to 10, a value of 3 is on, and toggle
// takes it to 0, not to 10.
bool UCheckBoxBase::isOn ()
{
	return value->getIntValue () != value->getMinValue ();
}

void UCheckBoxBase::redrawWhole ()
{
	invalidAndRedraw (URect (0, 0, getWidth (), getHeight ()));
}

void UCheckBoxBase::toggle ()
{
	value->setIntAndEdit (isOn () ? value->getMinValue () : value->getMaxValue ());
}

// Makes no edit when already on, so choosing the active radio button again causes none.
void UCheckBoxBase::switchOn ()
{
	if (!isOn ())
		value->setIntAndEdit (value->getMaxValue ());
}

//------------------------------------------------------------------------------
// Mouse and keys
//------------------------------------------------------------------------------
bool UCheckBoxBase::mouseDown (const UPoint& /*where*/)
{
	// A disabled box still consumes the click.
	if (!value->isEnabled ())
		return true;
	SelfHold hold (this);
	setFlag (kHighlighted, true);
	redrawWhole ();
	// Remembers the flags as last drawn, so the loop redraws only after a change.
	uint32 drawnFlags = viewFlags;
	// A release before the first look at the pointer counts as inside.
	bool inside = true;
	while (isMouseButtonHeld ())
	{
		UPoint p;
		// If the position cannot be read, the last known answer for inside is kept.
		if (getMousePosition (p))
		{
			inside = size.rect.pointInside (p.point);
			setFlag (kHighlighted, inside);
		}
		// Compares all the flags and not just the highlight, so a change made by an event handled
		// in the loop is drawn too.
		if (viewFlags != drawnFlags)
		{
			redrawWhole ();
			drawnFlags = viewFlags;
		}
		// When event processing reports false, tracking ends early and the last pointer position
		// still decides the click.
		if (gController && !gController->processEvents ())
			break;
	}
	setFlag (kHighlighted, false);
	// A radio button that is on cannot be clicked off, and a release outside cancels the click.
	// Both only need the highlight removed.
	if (((flags & kRadio) && isOn ()) || !inside)
	{
		redrawWhole ();
		return true;
	}
	if (flags & kPush)
	{
		// A push control sends a pulse: one edit to the maximum, then one to the minimum, so it
		// never stays on.
		value->setIntAndEdit (value->getMaxValue ());
		value->setIntAndEdit (value->getMinValue ());
	}
	else
		toggle ();
	redrawWhole ();
	return true;
}

bool UCheckBoxBase::onKeyDown (const UKeyCode& key)
{
	if (handleScrollKey (key))
		return true;
	return UControl::onKeyDown (key);
}

bool UCheckBoxBase::handleScrollKey (const UKeyCode& key)
{
	if (!value || key.virtualKey != kKeySpace)
		return false;
	// A disabled box swallows Space, so the key does not go on to the base class.
	if (!value->isEnabled ())
		return true;
	UWindow* window = getWindow ();
	if (!window)
		return false;
	// Outside dialogs and pop-ups a command bound to Space comes first.
	int32 type = window->getWindowType ();
	if (type != UWindow::kModal && type != UWindow::kPopup && type != UWindow::kRender)
		if (GCommandManager* manager = GCommandManager::instance ())
			if (manager->findKeyCommand (key))
				return false;
	// As with the mouse, a radio button can be switched on here but not off.
	if (flags & kRadio)
		switchOn ();
	else
		toggle ();
	return true;
}

//------------------------------------------------------------------------------
// Focus
//------------------------------------------------------------------------------
void UCheckBoxBase::focusGained ()
{
	invalid ();
}

void UCheckBoxBase::focusLost ()
{
	invalid ();
	// The frame must go now unless the window collects its drawing.
	if (UWindow* window = getWindow ())
		if (!window->isCollectingUpdates ())
			window->update ();
}

void UCheckBoxBase::drawFocus (bool focused)
{
	// Nothing is erased when focus is lost; focusLost invalidates the view and the normal drawing
	// replaces the frame.
	if (!focused || !value->isEnabled ())
		return;
	UDrawPort port (this);
	if (!port.getDevice ())
		return;
	port.setFont (getTitleFont ());
	URect r;
	port.getStringBounds (name.text16 (), r);
	// Shifts the text bounds to where the title is drawn: a box 13 wide gives 18. A control 20
	// high with bounds ending at 12 gives a vertical shift of 4.
	const int32 dx = getBoxWidth () + kTitleGap;
	const int32 dy = (getHeight () - r.rect.bottom) / 2;
	r.rect = Rect (r.rect.left + dx, r.rect.top + dy, r.rect.right + dx, r.rect.bottom + dy);
	r.rect.inset (-2, -1);
	// Limits the frame to the control after it was widened. The bottom stops at the height minus
	// 1, because the line is drawn on that row itself.
	r.rect.bound (Rect (0, 0, getWidth (), getHeight () - 1));
	UPen pen (0);
	pen.setStyle (UPen::kDotted);
	port.setPen (pen);
	const Rect& f = r.rect;
	port.moveTo (UPoint (f.left, f.top));
	port.lineTo (UPoint (f.right, f.top));
	port.lineTo (UPoint (f.right, f.bottom));
	port.lineTo (UPoint (f.left, f.bottom));
	port.lineTo (UPoint (f.left, f.top));
}

//------------------------------------------------------------------------------
// Drawing
//------------------------------------------------------------------------------
UFont UCheckBoxBase::getTitleFont ()
{
	UScheme* scheme = getScheme ();
	bool own = (flags & kOwnFont) != 0;
	// The own font is used if one was set, else the scheme's label font. When disabled, the
	// inactive colour replaces even an own font's colour; when enabled, an own font keeps its
	// colour.
	UFont result (own || !scheme ? font : scheme->getFont (kLabelFont));
	if (!scheme)
		return result;
	if (!value->isEnabled ())
		result.setColor (scheme->getStandardColor (kLabelColorInactive));
	else if (!own)
		result.setColor (scheme->getStandardColor (kLabelColor));
	return result;
}

UFont UCheckBoxBase::getMeasureFont ()
{
	if (flags & kOwnFont)
		return font;
	// Uses the main scheme, not the view's own as getTitleFont does, so measuring does not depend
	// on where the view is placed.
	UScheme* scheme = UScheme::getMainScheme ();
	return scheme ? scheme->getFont (kLabelFont) : UFont ();
}

bool UCheckBoxBase::passRectToSubviews (const URect& /*rect*/)
{
	UDrawPort port (this);
	// Without a device there is nothing to draw on, yet the call still counts as handled.
	if (!port.getDevice ())
		return true;
	drawBox (port);
	port.setFont (getTitleFont ());
	UFontMetrics metrics;
	port.getFontMetrics (metrics);
	// Computes the baseline that centres the line. A height of 20 with ascent 11 and descent 3
	// gives 3 + 11 = 14.
	int32 y = (getHeight () - metrics.ascent - metrics.descent) / 2 + metrics.ascent;
	port.drawString (name.text16 (), UPoint (getBoxWidth () + kTitleGap, y));
	return true;
}

// The plain base has no box: it draws nothing here and reports width 0, so its title starts at
// kTitleGap.
void UCheckBoxBase::drawBox (UDrawPort& /*port*/) {}

int32 UCheckBoxBase::getBoxWidth ()
{
	return 0;
}

//------------------------------------------------------------------------------
// Fonts, title and width
//------------------------------------------------------------------------------
void UCheckBoxBase::setSchemeFont (int32 fontIndex, const UColor& color, int32 fontStyle)
{
	UScheme* scheme = UScheme::getMainScheme ();
	font = scheme ? scheme->getFont (fontIndex) : UFont ();
	// Colour and style are set after the assignment, which replaces the whole font.
	font.setColor (color);
	font.setStyle (static_cast<int16> (fontStyle));
	flags |= kOwnFont;
	sizeToSubviews (0, 0);
}

void UCheckBoxBase::setFont (const UFont& newFont)
{
	font = newFont;
	// Must be set before sizing, because getMeasureFont looks at this flag to choose the font.
	flags |= kOwnFont;
	sizeToSubviews (0, 0);
}

void UCheckBoxBase::setName (const char8* text)
{
	UControl::setName (text);
	sizeToSubviews (0, 0);
}

void UCheckBoxBase::setName16 (const char16* text)
{
	UControl::setName16 (text);
	sizeToSubviews (0, 0);
}

void UCheckBoxBase::sizeToSubviews (int32 /*marginX*/, int32 /*marginY*/)
{
	int32 width = getBoxWidth () + 4;
	// The 9 is the title gap of 5 plus 4 spare pixels. A box of 13 and a text of 50 give 72, and
	// without a title the width is 17. Unlike a minimum width, this also shrinks the frame.
	if (!name.isEmpty ())
		width = getBoxWidth () + 9 + getMeasureFont ().getStringWidth (name.text16 ());
	if (frame.rect.getWidth () == width)
		return;
	URect r (frame);
	r.rect.right = r.rect.left + width;
	if (parent)
		parent->setSubviewFrame (this, r, isVisible ());
	else
		setFrame (r);
}

//------------------------------------------------------------------------------
// UCustomCheckBox and UCrossCheckBox
//------------------------------------------------------------------------------
UCustomCheckBox::UCustomCheckBox (const URect& frameRect, UValue* newValue, const char8* title)
: UCheckBoxBase (frameRect, newValue, title)
{
	// Sizes again, because virtual calls made in the base constructor reach only the base
	// getBoxWidth, which gives 0.
	sizeToSubviews (0, 0);
}

UCustomCheckBox::UCustomCheckBox () = default;

UCustomCheckBox::UCustomCheckBox (const UCustomCheckBox& other) = default;

UCustomCheckBox::~UCustomCheckBox () = default;

CmObject* UCustomCheckBox::clone ()
{
	return new (std::nothrow) UCustomCheckBox (*this);
}

void UCustomCheckBox::drawBox (UDrawPort& port)
{
	drawMarkedBox (*this, port, false);
}

UCrossCheckBox::UCrossCheckBox (const URect& frameRect, UValue* newValue, const char8* title)
: UCheckBoxBase (frameRect, newValue, title)
{
	// Repeated for the same reason as in UCustomCheckBox: only now do virtual calls reach this
	// class.
	sizeToSubviews (0, 0);
}

UCrossCheckBox::UCrossCheckBox (const UCrossCheckBox& other) = default;

CmObject* UCrossCheckBox::clone ()
{
	return new (std::nothrow) UCrossCheckBox (*this);
}

void UCrossCheckBox::drawBox (UDrawPort& port)
{
	// The last argument is the only difference in drawing between the two classes: true draws a
	// cross, false a check mark.
	drawMarkedBox (*this, port, true);
}
