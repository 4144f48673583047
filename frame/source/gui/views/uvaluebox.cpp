/*
 * Shows a value as text with optional arrows, title and value bar, and lets the user change it by
 * typing, wheel, keys, arrows, drags or a popup slider. sizeToFit cuts the room for the extra
 * parts out of the frame and leaves size.rect to the text; drawing and hit testing work outward
 * from there. mouseDown and mouseClick pick the gesture, partly by a mouse mode shared by all
 * boxes. URationalValueBox joins a text field and two up-down boxes, and its objectChanged keeps
 * numerator and denominator in step with one rational value.
 */
#include "gui/views/uvaluebox.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "graphed/gpreference.h"
#include "graphed/gpreferencemanager.h"
#include "gui/app/uctrler.h"
#include "gui/app/ulistvalue.h"
#include "gui/utranslator.h"
#include "gui/app/udesktop.h"
#include "gui/app/unumericvalue.h"
#include "gui/app/uvalue.h"
#include "gui/app/uvalueproxy.h"
#include "gui/views/uupdownbox.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/app/ukeyrouting.h"
#include "gui/controls/upopupslider.h"
#include "gui/controls/uslider.h"
#include "gui/draw/uactivewindowscope.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"

#include <algorithm>
#include <new>

#include <windows.h>

MetaClass UValueBox::metaClass ("UValueBox", &createFObject<UValueBox>, nullptr, &UTextEdit::metaClass);
MetaClass URationalValueBox::metaClass ("URationalValueBox", nullptr, nullptr, &UTextDisplay::metaClass);

namespace valuebox_detail {

constexpr int32 kReversedKind = 4;
// From this range on, step moves a value that is not discrete by hundredths of its range instead
// of by its own increments.
constexpr int32 kSteppedRange = 150;
constexpr int32 kArrowWidth = 10;
constexpr int32 kLedArrowWidth = 7;
constexpr int32 kValueBarHeight = 7;
constexpr uint32 kArrowFirstRepeat = 200;
constexpr uint32 kArrowRepeat = 50;
constexpr uint16 kLeftButton = 1;
constexpr int32 kCtrl = 4;
// Ctrl and Shift together, 4 + 1.
constexpr int32 kCtrlShift = 5;
constexpr int16 kTouchSliderMode = 1;
constexpr uint16 kMiddleButton = 2;
constexpr uint16 kRightButton = 4;
constexpr uint32 kShiftKey = 1;
constexpr uint32 kAltKey = 2;
constexpr int32 kDragPixels = 3;

// One setting for all value boxes: 0 is text input, 1 steps while a button is held, 2 and 3 step
// by dragging. Mode 3 differs from 2 in isFocusable, which can still accept the focus.
int32 gMouseMode = 0;

} // namespace valuebox_detail

using namespace valuebox_detail;

UValueBox::UValueBox (const URect& frameRect, int32 styleBits, UValue* valueToUse, const char8* name, int32 options)
: UTextEdit (frameRect, styleBits, valueToUse, name, options)
{
	construct ();
}

UValueBox::UValueBox (const URect& frameRect, int32 styleBits, int32 initial, int32 minimum, int32 maximum,
                      const char8* name, int32 options)
: UTextEdit (frameRect, styleBits, static_cast<UValue*> (nullptr), name, options)
{
	UIntValue* own = new (std::nothrow) UIntValue (minimum, maximum);
	if (own)
	{
		// The box takes its own reference here, so the one from creation can be dropped; own stays
		// usable through the box.
		setValue (own);
		own->release ();
		own->setIntValue (initial);
		// The box starts at the value; nobody is to hear of the setup.
		if (UpdateHandler* handler = UpdateHandler::instance (false))
			handler->cancelUpdates (static_cast<CmObject*> (own));
	}
	construct ();
}

UValueBox::UValueBox () = default;

UValueBox::UValueBox (const UValueBox& other) : UTextEdit (other) {}

UValueBox::~UValueBox () = default;

CmObject* UValueBox::clone ()
{
	return new (std::nothrow) UValueBox (*this);
}

// The default constructor does not run construct, so a box made that way gets its layout and flags
// here.
bool UValueBox::initialize ()
{
	construct ();
	return true;
}

void UValueBox::construct ()
{
	// The frame has to grow for the title before sizeToFit divides it. With kSizeDisplay the frame
	// stays as given, and the title takes its room from the text.
	if (hasText () && !(style & kSizeDisplay))
		sizeToSubviews (0, 0);
	sizeToFit ();
	setFocusable (true);
	setRightClickable (true);
}

void UValueBox::setRightClickable (bool state)
{
	setFlag (kTakesRightClicks, state);
}

int32 UValueBox::getMouseMode ()
{
	return gMouseMode;
}

void UValueBox::setMouseMode (int32 mode)
{
	gMouseMode = mode;
}

namespace uvaluebox_detail {

constexpr int32 kMouseModePreferenceId = 123;

void mouseModeCallback (UValue* value, int32 mode)
{
	if (!value || value->getTag () != kMouseModePreferenceId)
		return;
	// Mode 0 copies the current setting into the preference's value; any other mode carries the
	// chosen value back, if it differs.
	if (mode == 0)
		value->setIntValue (UValueBox::getMouseMode ());
	else if (value->getIntValue () != UValueBox::getMouseMode ())
		UValueBox::setMouseMode (value->getIntValue ());
}

} // namespace uvaluebox_detail

void UValueBox::registerMouseModePreference ()
{
	if (!gPreferenceManager)
		return;
	// The position in this list is the mode number that goes to setMouseMode, so the order must
	// stay. Mode 3 is not offered here.
	const char16* const modes[] = {u"Text Input on Left-Click", u"Increment/Decrement on Left/Right-Click",
	                               u"Increment/Decrement on Left-Click and Drag", nullptr};
	UStringListValue* list = new (std::nothrow) UStringListValue (modes);
	if (!list)
		return;
	GPreferenceValue* preference = new (std::nothrow)
	    GPreferenceValue (GPreferenceValue::kChoice, FTranslationTable::lookup (u"Value Box/Time Control Mode"),
	                      &uvaluebox_detail::mouseModeCallback, uvaluebox_detail::kMouseModePreferenceId, list);
	if (!preference)
	{
		// No preference took the list over, so its reference is dropped here.
		list->release ();
		return;
	}
	preference->setLocation ("UValueBox", "Mouse Mode");
	const char16* path[] = {FTranslationTable::lookup (u"Editing"), FTranslationTable::lookup (u"Controls"), nullptr};
	gPreferenceManager->addPreference (preference, path, nullptr, false);
}

// Starts from the text field's own layout and takes off the arrows at the right, then the title,
// then the strips for the value bar. getBoxRect adds the arrow width back on, so both must use the
// same constants.
void UValueBox::sizeToFit ()
{
	UTextEdit::sizeToFit ();
	Rect& r = size.rect;
	if (!(style & kNoUpDown))
		r.right -= (style & kLed) ? kLedArrowWidth : kArrowWidth;
	if (hasText ())
	{
		// The room that sizeToSubviews gave the title, which is drawn beside
		// the box and must stay on the view.
		const int32 room = titleRoom ();
		// The limits keep the rectangle from turning inside out: with r running from 0 to 90 and a
		// room of 120, the left edge stops at 90 and the text area is empty.
		if (style & kTitleRight)
			r.left = std::min (r.left + room, r.right);
		else
			r.right = std::max (r.right - room, r.left);
	}
	if (style & kHorizValueBar)
	{
		// Two pixels above the text and four below; drawValueBar clears the same band, and without
		// a border its bar starts one pixel below the text.
		r.top += 2;
		r.bottom -= 4;
	}
}

int32 UValueBox::titleRoom ()
{
	// A gap of 6 pixels and, for boxes that are not LED, the border on both sides: a title of 40
	// with a border of 2 needs 50.
	return getTitleWidth () + 6 + ((style & kLed) ? 0 : 2 * dataFieldBorder ());
}

void UValueBox::sizeToSubviews (int32 /*marginX*/, int32 /*marginY*/)
{
	if (!hasText ())
		return;
	// Text, title and arrows side by side. With plain arrows, a text area of 100 and a title room
	// of 50 give 160; sizeToFit takes 10 and 50 off again, so a repeated call finds the same
	// width.
	const int32 width = size.rect.getWidth () + titleRoom () + ((style & kLed) ? kLedArrowWidth : kArrowWidth);
	const int32 height = frame.rect.getHeight () + ((style & kHorizValueBar) ? kValueBarHeight : 0);
	if (width == frame.rect.getWidth () && height == frame.rect.getHeight ())
		return;
	const URect fitted (frame.rect.left, frame.rect.top, frame.rect.left + width, frame.rect.top + height);
	if (parent)
		parent->setSubviewFrame (this, fitted, isVisible ());
	else
		setFrame (fitted);
}

//------------------------------------------------------------------------------
// Drawing
//------------------------------------------------------------------------------

void UValueBox::objectChanged (CmObject* object, int32 message)
{
	// The bar is painted before the text field hears of the change, because drawValueBar can clear
	// the text area as well.
	if (object == value && message == UValue::kChanged && isVisible () && (style & kHorizValueBar))
	{
		UDrawPort port (this);
		drawValueBar (port);
	}
	UTextEdit::objectChanged (object, message);
}

bool UValueBox::draw (const URect& rect)
{
	// The text field would fill the whole frame: kept to the text area, it
	// leaves the frame, arrows, bar and title drawn before it.
	const URect whole = fieldRect;
	Rect text;
	if (!fieldRect.rect.intersect (size.rect, text))
		text = Rect ();
	if ((style & kLed) && (style & kBorder))
	{
		// Inside the outline.
		Rect inner = getBoxRect ();
		inner.inset (1);
		if (!text.intersect (inner, text))
			text = Rect ();
	}
	// Holds for this one call; the full field is put back afterwards, and the next draw cuts from
	// it again.
	fieldRect.rect = text;
	UTextEdit::draw (rect);
	fieldRect = whole;
	return true;
}

// The rectangle around text, arrows and bar, rebuilt from the text area. The title stays outside
// it.
Rect UValueBox::getBoxRect () const
{
	Rect r = size.rect;
	if (style & kHorizValueBar)
		r.bottom += kValueBarHeight;
	if (!(style & kNoUpDown))
		r.right += (style & kLed) ? kLedArrowWidth : kArrowWidth;
	return r;
}

void UValueBox::drawDecoration (const URect& /*rect*/)
{
	if (style & kNoDraw)
		return;
	if ((style & kNoUpDown) && !(style & (kBorder | kHorizValueBar)) && !hasText ())
		return;
	UDrawPort port (this);
	if (!port.getDevice ())
		return;
	Rect r = getBoxRect ();
	const bool arrows = !(style & kNoUpDown);
	const bool led = (style & kLed) != 0;
	// LED arrows fill their background up to the outline and so come before it. Plain arrows come
	// after the scheme's frame, into which they reach when there is a border.
	if (led && arrows)
		drawArrows (port, 0);
	if (style & kBorder)
	{
		if (led)
		{
			port.setPen (UPen (getDrawFont ().getColor ()));
			port.frameRect (URect (r));
		}
		else
		{
			// r grows by the border here, and the title is later placed against the grown
			// rectangle.
			r.inset (-dataFieldBorder ());
			if (UScheme* scheme = UScheme::currentOrDefault (getScheme ()))
				scheme->drawElement (&port, URect (r), value->isEnabled () ? 7 : 8, nullptr);
		}
	}
	if (!led && arrows)
		drawArrows (port, 0);
	drawValueBar (port);
	if (hasText ())
		drawTitle (port, URect (r));
}

// pressed is 0 for neither arrow, 1 for the upper and 2 for the lower, the same numbers as in
// trackArrows.
void UValueBox::drawArrows (UDrawPort& port, int32 pressed)
{
	if (style & kNoDraw)
		return;
	const bool led = (style & kLed) != 0;
	Rect c = size.rect;
	c.right += led ? kLedArrowWidth : kArrowWidth;
	// The arrows reach into the border but leave its last pixel: a border of 3 adds 2 pixels on
	// each side. The left edge is then set back to the end of the text, which this growth had
	// crossed.
	if (style & kBorder)
		c.inset (-(dataFieldBorder () - 1));
	c.left = size.rect.right;
	const int32 middle = (c.top + c.bottom) / 2;
	const Rect upper (c.left, c.top, c.right, middle);
	const Rect lower (c.left, middle, c.right, c.bottom);
	const int32 x = upper.left + upper.getWidth () / 2;
	// For an area from 90 to 100 across and 0 to 20 down, middle is 10, x is 95, yu is 4 and yd is
	// 15. Each arrow is three horizontal lines around its center: rows 3 to 5 widen downward for
	// up, rows 14 to 16 narrow for down.
	const int32 yu = upper.top + upper.getHeight () / 2 - 1;
	const int32 yd = lower.top + lower.getHeight () / 2;
	UScheme* scheme = UScheme::currentOrDefault (getScheme ());
	if (!led)
	{
		if (scheme)
		{
			port.setBrush (scheme->getBrush (0));
			port.fillRect (URect (c));
			scheme->drawElement (&port, URect (upper), pressed == 1 ? 10 : 9, nullptr);
			scheme->drawElement (&port, URect (lower), pressed == 2 ? 10 : 9, nullptr);
		}
		if (value->isEnabled () || !scheme)
			port.setPenColor (0);
		else
			port.setPen (scheme->getPen (21));
	}
	else
	{
		if (!(style & kTransparent))
		{
			Rect fill = c;
			// The fill goes 4 pixels further up and down, so the strips that the value bar takes
			// from the text are cleared beside it too.
			if (style & kHorizValueBar)
				fill.inset (0, -4);
			port.setBrush (UBrush (getBackgroundColor ()));
			port.fillRect (URect (fill));
		}
		port.setPen (UPen (getGadgetColor ()));
	}
	auto line = [&port] (int32 x0, int32 y0, int32 x1, int32 y1) {
		port.moveTo (UPoint (x0, y0));
		port.lineTo (UPoint (x1, y1));
	};
	line (x, yu - 1, x, yu - 1);
	line (x - 1, yu, x + 1, yu);
	line (x - 2, yu + 1, x + 2, yu + 1);
	line (x - 2, yd - 1, x + 2, yd - 1);
	line (x - 1, yd, x + 1, yd);
	line (x, yd + 1, x, yd + 1);
}

void UValueBox::drawValueBar (UDrawPort& port)
{
	// Callers need not test the style: without a value bar nothing happens.
	if (!(style & kHorizValueBar) || (style & kNoDraw))
		return;
	const Rect& s = size.rect;
	if (!(style & kTransparent))
	{
		// This covers the text area too, so the text has to be painted after the bar.
		port.setBrush (UBrush (getBackgroundColor ()));
		port.fillRect (URect (s.left, s.top - 2, s.right, s.bottom + 4));
	}
	Rect b = s;
	if (style & kBorder)
	{
		b.inset (-(dataFieldBorder () - 1));
		b.right -= 1;
	}
	// A strip 2 pixels high under the text.
	const Rect bar (b.left + 1, b.bottom + 1, b.right - 1, b.bottom + kValueBarHeight - 4);
	UColor back, handleColor, fill;
	if (UScheme* scheme = UScheme::currentOrDefault (getScheme ()))
	{
		scheme->getColor ("valuebarback", 15, back);
		scheme->getColor ("valuebarhandle", 15, handleColor);
		scheme->getColor ("valuebar", 15, fill);
	}
	else
	{
		back.setPredefined (15);
		handleColor.setPredefined (15);
		fill.setPredefined (15);
	}
	port.setBrush (UBrush (back));
	port.fillRect (URect (bar));
	const Rect handle = getHandleRect (bar);
	// A bar that is not bilinear is filled from its left end to the far side of the handle.
	Rect filled (bar.left, bar.top, handle.right, bar.bottom);
	if (style & kBilinear)
	{
		// Filled from the middle, so the middle value shows the handle only.
		const int32 m = bar.left + (bar.getWidth () + 3) / 2;
		filled = handle.right > m ? Rect (m, bar.top, handle.right, bar.bottom)
		                          : Rect (handle.left, bar.top, m, bar.bottom);
	}
	port.setBrush (UBrush (fill));
	port.fillRect (URect (filled));
	port.setBrush (UBrush (handleColor));
	port.fillRect (URect (handle));
}

//------------------------------------------------------------------------------
// Editing
//------------------------------------------------------------------------------

void UValueBox::beginEdit ()
{
	// Opens an edit on the value, not on the text. Text input is started by UTextEdit::beginEdit,
	// which mouseDown therefore names in full.
	value->beginEdit ();
}

void UValueBox::endEdit ()
{
	// The window may be closed after this, so callers do it last, when their drawing is finished.
	value->endEdit (true);
	if (style & kCloseAfterChange)
		if (UWindow* window = getWindow ())
			window->close ();
}

bool UValueBox::reversed ()
{
	// The wheel, the arrows, repeated clicks and drags turn round for such a value; keys and the
	// middle button do not ask.
	return value->getKind () == kReversedKind;
}

void UValueBox::step (int32 delta)
{
	// Taken in 64 bits, since the distance between the int32 limits does not fit into 32.
	const int64 range = int64 (value->getMaxValue ()) - value->getMinValue ();
	if (!value->isDiscrete () && range >= kSteppedRange)
	{
		// One hundredth of the range per step, and a twentieth of that with the user flag set:
		// over a range of 200 a step is 2, or 0.1.
		float n = value->getNormalized () + delta * 0.01f * (value->isUserFlag () ? 0.05f : 1.0f);
		n = n < 0 ? 0 : n > 1 ? 1 : n;
		value->setNormalizedEx (n, true);
		return;
	}
	// Single steps use the value's own increment. A larger delta, as a fast drag gives, is applied
	// according to the value's type.
	if (delta == -1)
		value->decrement ();
	else if (delta == 1)
		value->increment ();
	else if (auto* f = dynamic_cast<UFloatValue*> (value))
		f->setFloat (f->getFloat () + f->getStep () * delta, true);
	else if (auto* r = dynamic_cast<URationalValue*> (value))
	{
		// The rational value is moved by single steps, so a delta of 3 becomes three increments.
		for (int32 i = delta > 0 ? delta : -delta; i > 0; i--)
			delta > 0 ? r->increment () : r->decrement ();
	}
	else
		value->setIntAndEdit (value->getIntValue () + delta);
}

//------------------------------------------------------------------------------
// Wheel and keys
//------------------------------------------------------------------------------

int32 UValueBox::handleMessage (FMessage* message)
{
	if (!message->isMessage ("Wheel"))
		return UTextEdit::handleMessage (message);
	if (value->isEnabled () && message->getInt64 ("Axis") != 2)
	{
		double d = message->getFloat ("Distance");
		// A distance this close to zero has no usable direction and causes no step.
		if (d > 0.00001 || d < -0.00001)
		{
			if (reversed ())
				d = -d;
			// Goes to the value directly and not through the box's beginEdit and endEdit, so the
			// wheel does not close a window with kCloseAfterChange.
			value->beginEdit ();
			// One step per message, whatever the distance.
			step (d > 0 ? 1 : -1);
			value->endEdit (false);
		}
	}
	// Also returned for a disabled value or axis 2: a wheel message does not reach the text field.
	return 1;
}

bool UValueBox::onKeyDown (const UKeyCode& key)
{
	return handleScrollKey (key);
}

bool UValueBox::handleScrollKey (const UKeyCode& key)
{
	// Signed number of steps; 0 means that the key is left to the text field.
	int32 count = 0;
	if (key.modifiers == 0)
	{
		switch (key.virtualKey)
		{
			case kKeyUp: count = 1; break;
			case kKeyDown: count = -1; break;
			case kKeyPageUp: count = 10; break;
			case kKeyPageDown: count = -10; break;
			default: break;
		}
	}
	else if (key.modifiers == kCtrl || key.modifiers == kCtrlShift)
	{
		// Shift is allowed along with Ctrl because many keyboards need it to type the plus sign.
		if (key.character == u'+')
			count = 1;
		else if (key.character == u'-')
			count = -1;
	}
	if (count == 0)
		return UTextEdit::onKeyDown (key);
	// One edit spans all the steps, so Page Up makes ten increments within a single edit.
	beginEdit ();
	for (int32 i = count > 0 ? count : -count; i > 0; i--)
		count > 0 ? value->increment () : value->decrement ();
	endEdit ();
	return true;
}

//------------------------------------------------------------------------------
// Live input
//------------------------------------------------------------------------------

uint16 UValueBox::liveMouseButtons ()
{
	// The loops poll this, while mouseDown decides by pressButtons. Without a controller the
	// result is 0, which ends a loop.
	return gController ? gController->getPhysicalMouseButtons () : 0;
}

bool UValueBox::readMousePosition (UPoint& where)
{
	return getMousePosition (where);
}

bool UValueBox::trackMouse ()
{
	return gController && gController->processEvents ();
}

uint16 UValueBox::pressButtons ()
{
	return gController ? gController->getMouseButtons () : 0;
}

uint32 UValueBox::pressModifiers ()
{
	return gController ? gController->getModifiers () : 0;
}

bool UValueBox::isDoubleClick ()
{
	return gController && gController->isDoubleClick ();
}

void UValueBox::pause (uint32 milliseconds)
{
	// Blocks the calling thread; repeatClicks processes events between the pauses.
	Sleep (milliseconds);
}

//------------------------------------------------------------------------------
// Mouse
//------------------------------------------------------------------------------

bool UValueBox::mouseDown (const UPoint& where)
{
	// The order decides who gets the press: a disabled value swallows it, resetToDefault may use
	// it up, and then follow the value bar, the middle button and the mouse mode.
	if (!value->isEnabled ())
		return true;
	if (resetToDefault ())
		return true;
	const uint16 buttons = pressButtons ();
	const uint32 modifiers = pressModifiers ();
	// With a text area that ends at 20, rows from 14 on count. isFocusable applies the same limit
	// of 6 pixels, so both must change together.
	if ((style & kHorizValueBar) && buttons == kLeftButton && where.point.y >= size.rect.bottom - 6)
	{
		// A press on the text just above the value bar.
		if (USlider::getSliderMode () == kTouchSliderMode)
			return false;
		openPopupSlider (true);
		return true;
	}
	if (buttons == kMiddleButton)
		return trackMiddleButton (where);

	const int32 mode = gMouseMode;
	if (mode == 0)
	{
		bool popup = (style & (kPopupSlider | kPopupVertiSlider)) != 0;
		bool horizontal = (style & kPopupSlider) != 0;
		// Alt alone turns the box's habit round: one that opens a slider takes text input instead,
		// and one that takes text opens a slider unless kNoSlider forbids it. Alt with a further
		// modifier does not count.
		if (modifiers == kAltKey)
		{
			popup = popup ? false : !(style & kNoSlider);
			horizontal = (style & kAltPopupHorizSlider) != 0;
		}
		if (!popup)
			return UTextEdit::mouseDown (where);
		openPopupSlider (horizontal);
		return true;
	}
	if (mode < 1 || mode > 3)
		return false;
	if (modifiers == kAltKey && !(style & kNoSlider))
	{
		openPopupSlider ((style & kAltPopupHorizSlider) != 0);
		return true;
	}
	// In the drag modes the right button still belongs to the text field.
	if (mode != 1 && buttons == kRightButton)
		return UTextEdit::mouseDown (where);
	if (isDoubleClick ())
	{
		// A double click first gives the box the focus; on a box that has it already, it starts
		// text input.
		UView* focus = gDesktop ? gDesktop->getFocusView () : nullptr;
		if (focus != this)
		{
			if (gDesktop)
				gDesktop->giveFocusTo (this);
		}
		else if (!isEditing ())
			UTextEdit::beginEdit ();
		return true;
	}
	if (mode == 1)
		return repeatClicks (buttons == kRightButton);
	if (buttons == kLeftButton)
		return dragSteps ();
	return false;
}

bool UValueBox::trackMiddleButton (const UPoint& where)
{
	// Processed events, or the close in endEdit, can let go of the box; this reference keeps it
	// alive until the method returns.
	TRefHolder<UValueBox> hold (this);
	const int32 count = (pressModifiers () & kShiftKey) ? 2 : 1;
	bool up = true;
	beginEdit ();
	UPoint p;
	readMousePosition (p);
	while (liveMouseButtons () != 0 && trackMouse ())
	{
		// The direction follows the pointer's place relative to the press: above it steps up,
		// below it down. On the same row the last direction stays, and the first one is up. No
		// timer is involved, so each pass of the loop steps.
		if (p.point.y < where.point.y)
			up = true;
		else if (p.point.y > where.point.y)
			up = false;
		for (int32 i = 0; i < count; i++)
			up ? value->increment () : value->decrement ();
		readMousePosition (p);
	}
	endEdit ();
	return true;
}

bool UValueBox::repeatClicks (bool up)
{
	TRefHolder<UValueBox> hold (this);
	// On a reversed value, up gives -1 and down gives 1.
	const int32 delta = up != reversed () ? 1 : -1;
	// At once, after 300 ms, 100 ms later, then every 30 ms.
	const uint32 delays[] = {300, 100, 30};
	beginEdit ();
	step (delta);
	trackMouse ();
	for (int32 round = 0; liveMouseButtons () != 0; round++)
	{
		pause (delays[round < 2 ? round : 2]);
		// A release during the pause ends the loop without another step.
		if (liveMouseButtons () == 0)
			break;
		step (delta);
		trackMouse ();
	}
	endEdit ();
	return true;
}

bool UValueBox::dragSteps ()
{
	TRefHolder<UValueBox> hold (this);
	UActiveWindowScope scope (this);
	UPoint last;
	readMousePosition (last);
	// Positions are compared on the screen, so the drag is not disturbed if the view itself moves.
	localToScreen (last);
	int32 acc = 0;
	bool first = true;
	beginEdit ();
	while (liveMouseButtons () != 0)
	{
		UPoint cur;
		readMousePosition (cur);
		localToScreen (cur);
		if (cur.point.y != last.point.y)
		{
			// Upward movement counts positive.
			acc += last.point.y - cur.point.y;
			// The first movement gives one step whatever its length, later ones a step for every 3
			// pixels. One pixel up steps and leaves acc at 1; two more make it 3, which steps
			// again and leaves 0. Four pixels down then give -4, one step back and a rest of -1.
			int32 n = first ? (acc > 0) - (acc < 0) : acc / kDragPixels;
			// Only the step is turned round; acc keeps the direction of the mouse, so the rest is
			// worked out alike for both kinds.
			if (reversed ())
				n = -n;
			if (n != 0)
			{
				step (n);
				// The first pixel steps at once and still counts toward the next.
				if (!first)
					acc -= kDragPixels * (acc / kDragPixels);
			}
			first = false;
		}
		last = cur;
		if (!trackMouse ())
			break;
	}
	endEdit ();
	return true;
}

bool UValueBox::mouseDownOutside (const UPoint& where)
{
	// The arrows and the value bar lie outside the text area and are hit-tested in mouseClick.
	return mouseClick (where);
}

bool UValueBox::mouseClick (const UPoint& where)
{
	if (!value->isEnabled ())
		return true;
	if (resetToDefault ())
		return false;
	if (!(style & kNoUpDown))
	{
		if (isEditing ())
		{
			// Text typed but not yet taken over is committed first, so the arrows step from what
			// the user sees. Text equal to the value's own needs no commit.
			String typed, shown;
			getText (typed);
			value->toString (shown);
			if (!(typed == shown))
				UTextEdit::endEdit (true, false);
		}
		const Rect& s = size.rect;
		const int32 h = frame.rect.getHeight ();
		// These areas must equal those in trackArrows. They use the full frame height and the
		// plain arrow width, for LED arrows as well.
		const Rect up (s.right, 0, s.right + kArrowWidth, h / 2);
		const Rect down (s.right, h / 2, s.right + kArrowWidth, h);
		if (up.pointInside (where.point) || down.pointInside (where.point))
			return trackArrows ();
	}
	if (style & kHorizValueBar)
	{
		const Rect& s = size.rect;
		Rect bar (1, s.bottom, s.getWidth () - 1, s.bottom + kValueBarHeight);
		if (style & kBorder)
			bar.inset (-(dataFieldBorder () - 1));
		// In Touch mode only the handle itself opens the slider.
		const Rect target = USlider::getSliderMode () == kTouchSliderMode ? getHandleRect (bar) : bar;
		if (target.pointInside (where.point))
		{
			openPopupSlider (true);
			return true;
		}
	}
	return false;
}

Rect UValueBox::getHandleRect (const Rect& bar)
{
	// The handle is 3 pixels wide and stays inside the bar: at a width of 80, the normalized
	// values 0, 0.5 and 1 put its left edge at 0, 39 and 77. The added half rounds to the nearest
	// pixel.
	const int32 left = bar.left + int32 (value->getNormalized () * (bar.getWidth () - 3) + 0.5f);
	return Rect (left, bar.top, left + 3, bar.bottom);
}

int32 UValueBox::dataFieldBorder ()
{
	UScheme* scheme = UScheme::currentOrDefault (getScheme ());
	return scheme ? scheme->getMetric (UScheme::getMetricIndex ("datafieldborder")) : 0;
}

void UValueBox::openPopupSlider (bool horizontal)
{
	const Rect& s = size.rect;
	// Below the middle of the text for a horizontal slider, right of the arrows at half the text's
	// height for a vertical one.
	UPoint anchor = horizontal ? UPoint (s.left + s.getWidth () / 2, s.bottom + 5)
	                           : UPoint (s.right + kArrowWidth, s.top + s.getHeight () / 2);
	localToScreen (anchor);
	::openPopupSlider (this, anchor, value, horizontal ? 8 : 1);
}

bool UValueBox::trackArrows ()
{
	TRefHolder<UValueBox> hold (this);
	const Rect& s = size.rect;
	const int32 h = frame.rect.getHeight ();
	const Rect up (s.right, 0, s.right + kArrowWidth, h / 2);
	const Rect down (s.right, h / 2, s.right + kArrowWidth, h);
	beginEdit ();
	// Already due, so the first pass steps at once; the next step follows after 200 ms, then one
	// every 50 ms.
	uint32 due = GetTickCount ();
	uint32 interval = kArrowFirstRepeat;
	UPoint where;
	readMousePosition (where);
	// LED arrows show no pressed state.
	const bool showPressed = !(style & kLed);
	int32 pressed = 0;
	bool goOn = true;
	while (goOn && liveMouseButtons () != 0)
	{
		const int32 part = up.pointInside (where.point) ? 1 : down.pointInside (where.point) ? 2 : 0;
		if (part != pressed)
		{
			if (showPressed)
			{
				UDrawPort port (this);
				drawArrows (port, part);
			}
			pressed = part;
		}
		// Only the signed difference of two tick counts is used, which stays right when the
		// counter wraps.
		const uint32 now = GetTickCount ();
		// One schedule for both arrows: sliding across reverses at once.
		if (int32 (now - due) >= 0)
		{
			// The schedule runs on outside the arrows: due moves even when part is 0, so a pointer
			// that returns may wait up to one interval.
			if (part != 0)
			{
				if ((part == 1) != reversed ())
					value->increment ();
				else
					value->decrement ();
			}
			goOn = trackMouse ();
			// now was taken before the step, so the time spent on the step and on its events
			// counts as part of the interval.
			due = now + interval;
			interval = kArrowRepeat;
		}
		else
			goOn = trackMouse ();
		readMousePosition (where);
	}
	// The raised look is restored before endEdit, which may close the window.
	if (showPressed && !(style & kNoDraw))
	{
		UDrawPort port (this);
		drawArrows (port, 0);
	}
	endEdit ();
	return true;
}

bool UValueBox::isFocusable () const
{
	if (!UTextEdit::isFocusable ())
		return false;
	// Modes 1 and 2 use a press for stepping, so the box declines the focus in them.
	if (gMouseMode != 0 && gMouseMode != 3)
		return false;
	// Mode 3 accepts the focus, but not while the left button is down, since that press is meant
	// for a drag.
	if (gMouseMode == 3 && gController && gController->getMouseButtons () == kLeftButton)
		return false;
	if (style & (kPopupSlider | kPopupVertiSlider))
		return false;
	if (style & kHorizValueBar)
	{
		// A left press near the bar belongs to the popup slider, not to the text.
		UValueBox* self = const_cast<UValueBox*> (this);
		UPoint where;
		if (self->pressButtons () == kLeftButton && self->readMousePosition (where) &&
		    where.point.y >= size.rect.bottom - 6)
			return false;
	}
	return true;
}

//------------------------------------------------------------------------------
// URationalValueBox
//------------------------------------------------------------------------------

namespace valuebox_detail {

// Tags of the values of the two up-down boxes, by which objectChanged tells them apart.
constexpr int32 kNumeratorTag = 6;
constexpr int32 kDenominatorTag = 7;
constexpr int32 kLargestPart = 10000;

} // namespace valuebox_detail

URationalValueBox::URationalValueBox (const URect& frameRect, int32 styleBits, const char8* name,
                                      URationalValue* valueToUse)
: UTextDisplay (frameRect, styleBits, valueToUse, name, -1)
{
	// Without a given value the box makes a rational of its own, which lives on through the
	// reference that setValue takes.
	if (!valueToUse)
		if (URationalValue* own = new (std::nothrow) URationalValue)
		{
			setValue (own);
			own->release ();
		}
	UTextDisplay::sizeToFit ();
	const bool led = (style & kLed) != 0;
	// Room for an up-down box at each side. At a width of 100 a plain box has the numerator at 0
	// to 10, the text at 9 to 91 and the denominator at 91 to 101; an LED box has them at 0 to 7,
	// 7 to 93 and 93 to 100.
	const int32 a = led ? 7 : 9;
	const int32 w = frame.rect.getWidth (), h = frame.rect.getHeight ();

	// Works on the same value as this view. The border bit is removed, so the field adds no second
	// border inside the outer one.
	editField = new (std::nothrow) UTextEdit (URect (a, 0, w - a, h), style & ~int32 (kBorder), value, name, 0);
	if (editField)
	{
		editField->setAttachment (kAttachAll);
		editField->setAlignment (0);
	}
	URationalValue* r = dynamic_cast<URationalValue*> (value);
	const int32 upDownStyle = led ? (UUpDownBox::kStacked | UUpDownBox::kLed) : UUpDownBox::kStacked;

	// With a null value the up-down box gets a value of its own, which holds the denominator as an
	// integer.
	denominatorBox = new (std::nothrow) UUpDownBox (led ? URect (w - 7, 0, w, h) : URect (w - 9, 0, w + 1, h + 1),
	                                                upDownStyle, nullptr, nullptr);
	if (denominatorBox)
	{
		denominatorBox->setBackground (getBackgroundBrush ());
		denominatorBox->setAttachment (kAttachTop | kAttachRight | kAttachBottom);
		// Changes of that value arrive in objectChanged under this tag.
		denominatorBox->setValueOwner (static_cast<FObject*> (this), valuebox_detail::kDenominatorTag);
		denominatorBox->setValueMax (valuebox_detail::kLargestPart);
		// Keeps the denominator from being stepped down to 0.
		denominatorBox->setValueMin (1);
		if (r)
			denominatorBox->setValueInt (r->getDenominator ());
		denominatorBox->getValue ()->setDiscrete (true);
		addView (denominatorBox);
	}
	numeratorBox = new (std::nothrow) UUpDownBox (led ? URect (0, 0, 7, h) : URect (0, 0, 10, h + 1), upDownStyle,
	                                              nullptr, nullptr);
	if (numeratorBox)
	{
		numeratorBox->setBackground (getBackgroundBrush ());
		numeratorBox->setAttachment (kAttachLeft | kAttachTop | kAttachBottom);
		numeratorBox->setValueOwner (static_cast<FObject*> (this), valuebox_detail::kNumeratorTag);
		numeratorBox->setValueMax (valuebox_detail::kLargestPart);
		if (r)
			numeratorBox->setValueInt (r->getNumerator ());
		numeratorBox->getValue ()->setDiscrete (true);
		addView (numeratorBox);
	}
	if (editField)
		addView (editField);
	setFocusable (true);
}

// The links stay those of the original.
URationalValueBox::URationalValueBox (const URationalValueBox& other)
: UTextDisplay (other)
, editField (other.editField)
, numeratorBox (other.numeratorBox)
, denominatorBox (other.denominatorBox)
, copiedFrom (const_cast<URationalValueBox*> (&other))
{
	// The shared up-down boxes' values report to the original.
	copiedFrom->addRef ();
}

URationalValueBox::~URationalValueBox ()
{
	// Set in copies only: gives back the reference that kept the original alive.
	if (copiedFrom)
		copiedFrom->release ();
}

CmObject* URationalValueBox::clone ()
{
	return new (std::nothrow) URationalValueBox (*this);
}

URationalValue* URationalValueBox::rationalValue ()
{
	// Finds the rational directly or behind one proxy; the result is null for other kinds of
	// value, so callers test it.
	if (auto* r = dynamic_cast<URationalValue*> (value))
		return r;
	if (auto* proxy = dynamic_cast<UValueProxy*> (value))
		if (IValue* target = proxy->getTarget ())
			return dynamic_cast<URationalValue*> (target);
	return nullptr;
}

void URationalValueBox::objectChanged (CmObject* object, int32 message)
{
	// Works in both directions: a change of the rational is copied into the two boxes, and a
	// change in one box is written to the rational with the other part kept.
	URationalValue* r = rationalValue ();
	if (r && object == static_cast<CmObject*> (r))
	{
		setEnabled (r->isEnabled ());
		// While the rational is disabled the boxes keep their last numbers.
		if (r->isEnabled ())
		{
			if (numeratorBox)
				numeratorBox->setValueInt (r->getNumerator ());
			if (denominatorBox)
				denominatorBox->setValueInt (r->getDenominator ());
		}
		return;
	}
	UValue* part = dynamic_cast<UValue*> (object);
	const int32 tag = part ? part->getTag () : 0;
	if (part && (tag == valuebox_detail::kNumeratorTag || tag == valuebox_detail::kDenominatorTag))
	{
		if (!r)
			return;
		const int32 n = part->getIntValue ();
		// Setting the boxes above can come back here with a number the rational already holds; the
		// comparison stops that echo.
		if (tag == valuebox_detail::kNumeratorTag && n != r->getNumerator ())
		{
			r->setRationalAndEdit (n, r->getDenominator ());
			// Read back from the rational, so the box shows what is really held if n was not taken
			// as given.
			if (numeratorBox)
				numeratorBox->setValueInt (r->getNumerator ());
		}
		else if (tag == valuebox_detail::kDenominatorTag && n != r->getDenominator ())
		{
			r->setRationalAndEdit (r->getNumerator (), n);
			if (denominatorBox)
				denominatorBox->setValueInt (r->getDenominator ());
		}
		return;
	}
	UTextDisplay::objectChanged (object, message);
}

void URationalValueBox::setStyle (int32 newStyle)
{
	// The border bit is removed as in the constructor. The up-down boxes keep their own style
	// bits.
	if (editField)
		editField->setStyle (newStyle & ~int32 (kBorder));
	UTextDisplay::setStyle (newStyle);
}

void URationalValueBox::setFont (const UFont& newFont)
{
	// The up-down boxes show no text, so only the edit field needs the font as well.
	UTextDisplay::setFont (newFont);
	if (editField)
		editField->setFont (newFont);
}

void URationalValueBox::setTextAlignment (int32 flags)
{
	// The edit field shows the text, so the alignment goes there and not to this view.
	if (editField)
		editField->setAlignment (flags);
}

void URationalValueBox::setBackground (const UBrush& brush)
{
	// Each of the three children paints its own background, so each gets the brush.
	if (editField)
		editField->setBackgroundBrush (brush);
	if (numeratorBox)
		numeratorBox->setBackground (brush);
	if (denominatorBox)
		denominatorBox->setBackground (brush);
}

UValue* URationalValueBox::getNumeratorValue () const
{
	// Null when the up-down box could not be made.
	return numeratorBox ? numeratorBox->getValue () : nullptr;
}

UValue* URationalValueBox::getDenominatorValue () const
{
	return denominatorBox ? denominatorBox->getValue () : nullptr;
}

void URationalValueBox::setNumeratorValue (UValue* numerator)
{
	// objectChanged knows a part by its tag, so a new value must carry 6 for its changes to reach
	// the rational.
	if (numeratorBox)
		numeratorBox->setValue (numerator);
}

void URationalValueBox::setDenominatorValue (UValue* denominator)
{
	// Here the tag has to be 7, for the same reason.
	if (denominatorBox)
		denominatorBox->setValue (denominator);
}
