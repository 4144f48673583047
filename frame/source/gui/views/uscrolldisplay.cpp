/*
 * Runs a looping ticker by scrolling a container that holds two text displays fed by the same
 * value. buildParts creates the displays, the position value and the scroll view, and updateLayout
 * then measures the text and places the second copy one period to the right. Each timer message
 * raises the position value, which the scroll view follows, until the period is reached and it
 * returns to 0. Changes of the text or the mode value arrive in objectChanged, which resets the
 * position and starts or stops the timer through setRunning. A mouse drag stops the timer and
 * writes the same position value.
 */
#include "gui/views/uscrolldisplay.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/uctrler.h"
#include "gui/app/utextvalue.h"
#include "gui/app/utimer.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/controls/ubitmaptextdisplay.h"
#include "gui/controls/utextdisplay.h"
#include "gui/draw/ubitmapfont.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/ufont.h"
#include "gui/views/uhoverpad.h"
#include "gui/views/uscrollview.h"

#include <algorithm>
#include <new>

MetaClass UScrollDisplayDef::metaClass ("UScrollDisplayDef", &createFObject<UScrollDisplayDef>, nullptr,
                                        &CmObject::metaClass);
// Unlike the plain definition, this class and UScrollDisplay register no creation function: their
// constructors need arguments.
MetaClass UBitmapScrollDisplayDef::metaClass ("UBitmapScrollDisplayDef", nullptr, nullptr,
                                              &UScrollDisplayDef::metaClass);
MetaClass UScrollDisplay::metaClass ("UScrollDisplay", nullptr, nullptr, &UControl::metaClass);

namespace scrolldisplay {

constexpr int32 kTimerTag = 0;
constexpr int32 kDisplayStyle = 0x200;  // "transparent"
constexpr int32 kScrollViewStyle = 0x880;  // "transparent" and "noscreencopy"
constexpr int32 kTitleHeight = 16;
constexpr int32 kHoverShowDelay = 300;

// The text copy of the plain definition: a text display that answers as one
// and draws its whole text on one line, never shortened.
class UScrollDisplayText: public UTextDisplay
{
public:
	UScrollDisplayText (const URect& frame, UValue* value) : UTextDisplay (frame, kDisplayStyle, value, nullptr, -1)
	{
	}
	UScrollDisplayText (const UScrollDisplayText& other) = default;

	// Without this override a cloned copy would not be a UScrollDisplayText and would lose the
	// one-line drawing below.
	CmObject* clone () override { return new (std::nothrow) UScrollDisplayText (*this); }

	void drawText (UDrawPort& port, const URect& rect) override
	{
		String text;
		getDisplayText (text);
		port.setBrush (UBrush (getBackgroundColor ()));
		applyFont (port);
		port.drawStringInRect (text.text16 (), rect, alignment, (alignment & kLeft) ? 3 : 1);
	}
};

// The text a copy shows: its value's text and the unit after a blank.
void shownText (UTextDisplay* display, String& text)
{
	display->getText (text);
	// The blank and the unit are appended as 16-bit text, so the string has to be wide first.
	if (!text.isWideString ())
		text.makeWide ();
	if (!display->getUnit ().isEmpty ())
	{
		String unit (display->getUnit ());
		unit.makeWide ();
		text.append (u" ");
		text.append (unit);
	}
}

} // namespace scrolldisplay

//------------------------------------------------------------------------------
// Definitions
//------------------------------------------------------------------------------
UScrollDisplayDef::UScrollDisplayDef () = default;

CmObject* UScrollDisplayDef::clone ()
{
	// There is no state to carry over, so a fresh object is a full copy.
	return new (std::nothrow) UScrollDisplayDef;
}

UTextDisplay* UScrollDisplayDef::createDisplay (const URect& frame, UValue* value)
{
	return new (std::nothrow) scrolldisplay::UScrollDisplayText (frame, value);
}

int32 UScrollDisplayDef::getTextWidth (UTextDisplay* display)
{
	if (!display || !display->isKindOf ("UTextDisplay"))
		return 0;
	String text;
	scrolldisplay::shownText (display, text);
	// Measures with the display's current font, so a font change has to be followed by
	// updateLayout.
	UFont font (display->getFont ());
	return font.getStringWidth (text.text16 ());
}

UBitmapScrollDisplayDef::UBitmapScrollDisplayDef (UBitmapFont* newFont) : font (newFont)
{
	if (font)
		font->addRef ();
}

UBitmapScrollDisplayDef::~UBitmapScrollDisplayDef ()
{
	if (font)
		font->release ();
}

CmObject* UBitmapScrollDisplayDef::clone ()
{
	// The constructor adds a reference of its own, so original and clone can be destroyed in
	// either order.
	return new (std::nothrow) UBitmapScrollDisplayDef (font);
}

UTextDisplay* UBitmapScrollDisplayDef::createDisplay (const URect& frame, UValue* value)
{
	return new (std::nothrow) UBitmapTextDisplay (frame, 0, value, font, nullptr, -1);
}

int32 UBitmapScrollDisplayDef::getTextWidth (UTextDisplay* display)
{
	if (!display || !display->isKindOf ("UBitmapTextDisplay") || !font)
		return 0;
	String text;
	scrolldisplay::shownText (display, text);
	return font->getStringWidth (text.text16 ());
}

//------------------------------------------------------------------------------
// UScrollDisplay
//------------------------------------------------------------------------------
UScrollDisplay::UScrollDisplay (const URect& frame, UValue* text, int32 newScrollStyle, UScrollDisplayDef* newDefinition,
                                UValue* newModeValue, const char8* name, int32 newStyle)
: UControl (frame, name, text, newStyle), definition (newDefinition), scrollStyle (newScrollStyle)
{
	if (!definition)
		definition = new (std::nothrow) UScrollDisplayDef;

	if (newModeValue)
	{
		modeValue = newModeValue;
		modeValue->addRef ();
	}
	else
	{
		// The new value's first reference belongs to this control and is released in the
		// destructor, just like the one added to a value passed in.
		modeValue = new (std::nothrow) UIntValue (0, 1);
		if (modeValue && (style & kScrollOnHover))
		{
			const Rect& r = getFrame ().rect;
			UHoverPad* pad = new (std::nothrow) UHoverPad (URect (0, 0, r.getWidth (), r.getHeight ()), modeValue,
			                                               UHoverPad::kHesitate, scrolldisplay::kHoverShowDelay, -1, 1);
			if (pad)
			{
				pad->setAttachment (kAttachAll);
				addView (pad);
			}
			// From here on the pad's value alone decides: 1 runs the text, 0 stops it and returns
			// it to the start. The flag also turns off the fast and one-pass modes.
			style |= kScrollViaModeValue;
		}
	}
	// Registration makes changes of the mode value arrive in objectChanged; the destructor undoes
	// it.
	if (modeValue)
		modeValue->addDependent (this);

	if (!text)
	{
		UStringValue* own = new (std::nothrow) UStringValue ();
		if (own)
		{
			setValue (own);
			own->release ();
		}
	}
	// Passes the member and not the parameter, so that the string value made above is used when no
	// text was given.
	buildParts (value, scrollStyle);
	// Fast mode begins with the second copy just outside the right edge. With a text of 150, a gap
	// of 10 and a width of 100 the position is 60: the view shows 60 to 160, and the second copy
	// starts at 160.
	if (isFast ())
		setPosition (firstDisplay->getFrame ().rect.getWidth () + gap - getWidth ());
}

UScrollDisplay::UScrollDisplay (const UScrollDisplay& other)
: UControl (other), gap (other.gap), step (other.step), interval (other.interval),
  textWiderThanView (other.textWiderThanView), modeValue (other.modeValue),
  definition (other.definition ? static_cast<UScrollDisplayDef*> (other.definition->clone ()) : nullptr),
  scrollStyle (other.scrollStyle)
{
	// The copied view part shares the other's subviews; the copy drops its
	// references to them, untouched, and builds a scroll view and displays
	// of its own.
	for (UView* shared : subviews)
		shared->release ();
	subviews.clear ();
	// Covers both a source without a definition and a clone that failed.
	if (!definition)
		definition = new (std::nothrow) UScrollDisplayDef;
	if (modeValue)
	{
		modeValue->addRef ();
		modeValue->addDependent (this);
	}
	// Timer and running state are not taken over, so the copy starts stopped at position 0.
	buildParts (value, scrollStyle);
}

UScrollDisplay::~UScrollDisplay ()
{
	// setRunning does nothing on a hidden control; a timer still alive in that case is stopped
	// further down.
	if (running && isVisible ())
		setRunning (false);
	if (definition)
		definition->release ();
	if (positionValue)
		positionValue->release ();
	if (timer)
	{
		timer->stop ();
		timer = nullptr;
	}
	if (modeValue)
	{
		// Deregister before giving up the reference, while the value is sure to exist.
		modeValue->removeDependent (this);
		modeValue->release ();
	}
}

CmObject* UScrollDisplay::clone ()
{
	return new (std::nothrow) UScrollDisplay (*this);
}

void UScrollDisplay::buildParts (UValue* text, int32 newScrollStyle)
{
	const URect local (0, 0, getFrame ().rect.getWidth (), getFrame ().rect.getHeight ());
	// Leaves all parts null; the methods that use them test for that.
	if (!definition)
		return;
	// Both displays get the same value, so they show the same text at any time.
	firstDisplay = definition->createDisplay (local, text);
	secondDisplay = definition->createDisplay (local, text);
	UView* container = new (std::nothrow) UView (local, nullptr);
	if (container)
	{
		if (firstDisplay)
			container->addView (firstDisplay);
		if (secondDisplay)
			container->addView (secondDisplay);
	}
	// The range starts wide open and is narrowed by updateLayout as soon as the text width is
	// known.
	positionValue = new (std::nothrow) UIntValue (0, 0x7FFFFFFF);
	scrollView = new (std::nothrow) UScrollView (local, uint64 (newScrollStyle | scrolldisplay::kScrollViewStyle),
	                                             container, scrolldisplay::kTitleHeight);
	if (scrollView)
	{
		scrollView->setHScrollValue (positionValue);
		scrollView->setAttachment (kAttachAll);
		addView (scrollView);
	}
	updateLayout ();
}

//------------------------------------------------------------------------------
// Layout and position
//------------------------------------------------------------------------------
void UScrollDisplay::updateLayout ()
{
	if (!firstDisplay || !secondDisplay || !scrollView)
		return;
	const int32 width = definition ? definition->getTextWidth (firstDisplay) : 0;
	const int32 controlWidth = getFrame ().rect.getWidth ();
	const int32 height = getFrame ().rect.getHeight ();
	// Strictly wider: a text exactly as wide as the control counts as fitting. The flag is kept up
	// to date only under this style, the one case in which setRunning reads it.
	if (style & kOnlyIfHidden)
		textWiderThanView = width > controlWidth;
	firstDisplay->setFrame (URect (0, 0, width, height));
	// The second copy starts at or right of the control's right edge.
	const int32 offset = std::max (width + gap, controlWidth);
	// A text of 150 with gap 10 in a control of 100 puts the second copy at 160 and its end at
	// 310. A text of 50 puts it at 100 and not at 60, so both copies are never visible at position
	// 0.
	secondDisplay->setFrame (URect (offset, 0, offset + width, height));
	if (UView* container = scrollView->getClient ())
		container->setFrame (URect (0, 0, offset + width, height));
	if (positionValue)
		positionValue->setMaxValue (offset + width);
}

int32 UScrollDisplay::getPeriod () const
{
	// At this position the second copy stands where the first stood at 0, so the jump back is not
	// seen.
	return secondDisplay ? secondDisplay->getFrame ().rect.left : 0;
}

int32 UScrollDisplay::getPosition () const
{
	return positionValue ? positionValue->getIntValue () : 0;
}

void UScrollDisplay::setPosition (int32 position)
{
	if (positionValue)
		positionValue->setIntValue (position);
}

bool UScrollDisplay::isFast () const
{
	// With kScrollViaModeValue the mode value means run or stop, otherwise it means fast or
	// normal; hence the style test here and in isOnePass.
	return !(style & kScrollViaModeValue) && modeValue && modeValue->getIntValue () != 0;
}

bool UScrollDisplay::isOnePass () const
{
	// A missing mode value counts as 0: the text passes once and stops.
	return !(style & kScrollViaModeValue) && (!modeValue || modeValue->getIntValue () == 0);
}

bool UScrollDisplay::sizeChanged (const URect& oldSize)
{
	// Lays out before the base class reacts, so the copies already fit the new size.
	updateLayout ();
	bool result = UControl::sizeChanged (oldSize);
	// The scroll view fits the position's range to its target when it is
	// resized; the ticker runs up to the end of the second copy.
	if (positionValue && secondDisplay)
		positionValue->setMaxValue (secondDisplay->getFrame ().rect.right);
	return result;
}

//------------------------------------------------------------------------------
// Running
//------------------------------------------------------------------------------
void UScrollDisplay::setRunning (bool run)
{
	// A repeated call changes nothing, so a running timer is not restarted by it.
	if (!isVisible () || run == running)
		return;
	running = run;
	if (run)
	{
		if (timer)
		{
			timer->stop ();
			timer = nullptr;
		}
		if ((style & kOnlyIfHidden) && !textWiderThanView)
		{
			// Takes back the state set above, so that isRunning stays false and a later call can
			// try again, for example after a longer text.
			running = false;
			return;
		}
		// The interval is fixed when the timer is made. In fast mode the default of 40 becomes 4.
		timer = new (std::nothrow) UTimer (this, scrolldisplay::kTimerTag, isFast () ? interval / 10 : interval);
	}
	else if (timer)
	{
		timer->stop ();
		timer = nullptr;
	}
}

void UScrollDisplay::setInterval (int32 milliseconds)
{
	interval = milliseconds;
	if (running)
	{
		// Only a new timer picks up the interval. On a hidden control both calls are ignored, and
		// the value counts from the next start.
		setRunning (false);
		setRunning (true);
	}
}

int32 UScrollDisplay::handleMessage (FMessage* message)
{
	if (!message || !message->isMessage ("Timer"))
		return 0;
	// Fast mode moves three steps per tick instead of one, on top of its shorter interval.
	int32 p = getPosition () + step;
	if (isFast ())
		p += 2 * step;
	// Reaching the period already wraps, and any excess is dropped: with a period of 160, both 160
	// and 162 become 0.
	if (p < getPeriod ())
		setPosition (p);
	else
	{
		setPosition (0);
		if (isOnePass ())
			setRunning (false);
	}
	// Tells the sender that the message was handled; other messages return 0 above.
	return 1;
}

void UScrollDisplay::objectChanged (CmObject* object, int32 message)
{
	const bool isText = value && object == static_cast<CmObject*> (value);
	const bool isMode = modeValue && object == static_cast<CmObject*> (modeValue);
	if ((isText || isMode) && message == UValue::kChanged)
	{
		if (isText)
		{
			// Must come first: the start position below is computed from the new width of the
			// first display.
			updateLayout ();
			setPosition (0);
		}
		if (!(style & kScrollViaModeValue))
		{
			// The second copy enters at the right edge.
			if (modeValue && modeValue->getIntValue () != 0 && firstDisplay)
				setPosition (firstDisplay->getFrame ().rect.getWidth () + gap - getWidth ());
			// In normal mode a new text thus plays one pass from 0, even if the ticker had
			// stopped.
			setRunning (true);
		}
		else if (modeValue && modeValue->getIntValue () == 0)
		{
			setPosition (0);
			setRunning (false);
		}
		else
			setRunning (true);
	}
	// The value is going away by itself, so the pointer is only cleared; the destructor must not
	// deregister or release it again.
	if (isMode && message == UValue::kDestroyed)
		modeValue = nullptr;
	UControl::objectChanged (object, message);
}

//------------------------------------------------------------------------------
// Looks
//------------------------------------------------------------------------------
void UScrollDisplay::setFont (const UFont& font)
{
	for (UTextDisplay* display : {firstDisplay, secondDisplay})
		if (display && display->isKindOf ("UTextDisplay"))
			display->setFont (font);
	// Another font changes the text width, and with it the period and the position's range.
	updateLayout ();
}

void UScrollDisplay::setBackground (const UBrush& brush)
{
	if (scrollView)
		scrollView->setBackground (brush);
	// The copies draw with their own background colour, so the scroll view's brush alone is not
	// enough.
	for (UTextDisplay* display : {firstDisplay, secondDisplay})
		if (display && display->isKindOf ("UTextDisplay"))
			display->setBackgroundBrush (UBrush (brush.getColor ()));
}

bool UScrollDisplay::invalidAndRedraw (const URect& rect)
{
	if (!isVisible ())
		return true;
	if (isCollectingUpdates ())
	{
		// While updates are being collected, only the area is noted and the drawing is left for
		// later.
		invalidRect (rect);
		return true;
	}
	// Both copies move: the whole strip is drawn anew.
	invalid ();
	if (UWindow* window = getWindow ())
		window->update ();
	return true;
}

//------------------------------------------------------------------------------
// Mouse
//------------------------------------------------------------------------------
bool UScrollDisplay::mouseDown (const UPoint& where)
{
	// Reports the click as not handled and leaves the ticker as it is.
	if (style & kClickThrough)
		return false;
	// With kNoDrag the gesture is not even asked for, and each click toggles between running and
	// stopped.
	if ((style & kNoDrag) || !isDragStarted ())
	{
		setRunning (!running);
		return true;
	}
	dragText (where);
	return true;
}

void UScrollDisplay::dragText (const UPoint& where)
{
	// The loop below processes events, which may drop the last other reference to this control;
	// the holder keeps it alive until the end.
	TRefHolder<UScrollDisplay> hold (this);
	const bool wasRunning = running;
	// Stopped before the position is read, so that no tick moves the text against the mouse.
	setRunning (false);
	const int32 p0 = getPosition ();
	const int32 period = getPeriod ();
	if (positionValue)
		positionValue->beginEdit ();
	UPoint mouse (where);
	int32 lastSet = p0;
	do
	{
		// Measured from the start of the drag, not from the last step, so rounding or wrapping
		// cannot add up. Moving the mouse left raises the position.
		int32 p = p0 - (mouse.point.x - where.point.x);
		if (period > 0)
		{
			if (p >= period)
				p = p % period;
			// The remainder of a negative number is not positive in C++, so whole periods are
			// added first. With a period of 160, a start at 10 and a move of 30 to the right, -20
			// becomes 140; in the other direction, 180 becomes 20 above.
			if (p < 0)
				p = (p + 1000 * period) % period;
		}
		else
			p = 0;
		// A mouse that has not moved, or moved only vertically, causes no edit.
		if (p != lastSet && positionValue)
		{
			positionValue->setIntAndEdit (p);
			lastSet = p;
		}
		readMousePosition (mouse);
		// False when the program quits: the drag ends with it.
		if (!trackMouse ())
			break;
	} while (liveMouseButtons () != 0);
	// Closes the edit begun above; leaving the loop by break comes through here too.
	if (positionValue)
		positionValue->endEdit (true);
	// Resumes from the dropped position, or stays stopped if it was stopped before.
	setRunning (wasRunning);
}

bool UScrollDisplay::isDragStarted ()
{
	// Without a controller there is no drag, and mouseDown treats the press as a click.
	return gController && gController->isDragGesture ();
}

uint16 UScrollDisplay::liveMouseButtons ()
{
	// The window's state alone stays down when the release went to another
	// window; the helper asks the device too. Any button held answers 1.
	return isMouseButtonHeld () ? 1 : 0;
}

bool UScrollDisplay::readMousePosition (UPoint& where)
{
	return getMousePosition (where);
}

bool UScrollDisplay::trackMouse ()
{
	// Without a controller this is false, which ends the drag after its first round.
	return gController && gController->processEvents ();
}
