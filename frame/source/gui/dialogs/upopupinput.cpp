/*
 * Lets the user type a whole number into a small popup and hands it back. askNumber makes the
 * value; run puts a popup and a NumberInput around it and stays in runPopup until the window
 * closes. Meanwhile the application controller passes keys to the NumberInput, which edits the
 * same UValue that the popup's text display was built with. A key or the timer ends the run
 * through close, which settles the outcome before the window goes; run reads it afterwards.
 */
#include "gui/dialogs/upopupinput.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeyrouting.h"
#include "gui/app/upopupwindow.h"
#include "gui/app/uschemescope.h"
#include "gui/app/utimer.h"
#include "gui/app/uvalue.h"
#include "gui/controls/ulabel.h"
#include "gui/controls/utextdisplay.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ufont.h"
#include "gui/draw/ugeometry.h"
#include "gui/draw/uscheme.h"
#include "gui/views/urowcolumn.h"

#include <algorithm>
#include <new>

namespace popupinput_detail {
constexpr int32 kMaxNumber = 2147483647;
constexpr int32 kRowHeight = 31;
} // namespace popupinput_detail

using namespace popupinput_detail;

MetaClass UPopupInput::NumberInput::metaClass ("UPopupInput::NumberInput", nullptr, nullptr, &CmObject::metaClass);

//------------------------------------------------------------------------------
// UPopupInput
//------------------------------------------------------------------------------
bool UPopupInput::askNumber (int32& result, const char16* label, int32 flags, int32 firstDelay, int32 nextDelay)
{
	auto* value = new (std::nothrow) UIntValue (0, kMaxNumber);
	if (!value)
		return false;
	bool accepted = run (value, label, 65, flags, firstDelay, nextDelay);
	if (accepted)
		result = value->getIntValue ();
	value->release ();
	return accepted;
}

bool UPopupInput::run (UValue* value, const char16* label, int32 width, int32 flags, int32 firstDelay,
                       int32 nextDelay)
{
	UPopupWindow* popup = createPopup (value, label, width);
	if (!popup)
		return false;
	// Closing drops the window's own reference; this one outlives the run.
	popup->addRef ();
	// Made before runPopup because the keys and the timer arrive during the run. If it cannot be
	// made, the popup is never run, only closed and released below.
	auto* input = new (std::nothrow) NumberInput (value, popup, flags, firstDelay, nextDelay);
	bool ran = input && UPopupWindow::runPopup (popup);
	bool accepted = ran && input->isAccepted ();
	if (input)
	{
		input->close (false);
		input->release ();
	}
	// Covers a popup on which no close has begun, such as one left over when the input could not
	// be made.
	if (!popup->hasWindowFlag (UWindow::kClosing))
		popup->closeWindow ();
	popup->release ();
	return accepted;
}

UPopupWindow* UPopupInput::createPopup (UValue* value, const char16* label, int32 width)
{
	UScheme* main = UScheme::getMainScheme ();
	// Views take the current scheme as they are made.
	USchemeScope scope (main ? main : UScheme::getCurrentOverride ());
	UScheme* scheme = UScheme::currentOrDefault ();

	UFont font;
	UColor background;
	if (scheme)
	{
		font = scheme->getFont (1);
		font.setColor (scheme->getStandardColor (13));
		background = scheme->getStandardColor (12);
	}
	font.setSize (20);

	auto* row = new (std::nothrow) URowColumn (URect (0, 0, 1, kRowHeight), 1);
	auto* popup = new (std::nothrow) UPopupWindow ();
	if (!row || !popup)
	{
		if (row)
			row->release ();
		if (popup)
			popup->release ();
		return nullptr;
	}
	row->setMargins (5, 0, 5, 0);
	if (label)
		if (auto* text = new (std::nothrow) ULabel (URect (0, 0, 1, kRowHeight), nullptr, 0, 1))
		{
			text->setFont (font);
			text->setName16 (label);
			text->sizeToSubviews (0, -1);
			row->addView (text);
		}
	if (auto* display = new (std::nothrow) UTextDisplay (URect (0, 0, width, kRowHeight), 10, value, nullptr, -1))
	{
		UFont bold (font);
		bold.setStyle (1);
		display->setFont (bold);
		display->setAlignment (1);
		row->addView (display);
	}
	// From the inside out: the row fits its children, the popup fits the row, and only then is the
	// size known that centring needs.
	row->sizeToSubviews (0, 0);
	popup->setBackgroundColor (UBrush (background));
	popup->addView (row);
	popup->sizeToSubviews (0, 0);
	popup->center ();
	return popup;
}

//------------------------------------------------------------------------------
// NumberInput
//------------------------------------------------------------------------------
UPopupInput::NumberInput::NumberInput (UValue* value, UPopupWindow* popup, int32 flags, int32 firstDelay,
                                       int32 nextDelay)
: keyHandler (*this), value (value), popup (popup), firstDelay (firstDelay), nextDelay (nextDelay), flags (flags)
{
	if (value)
		value->addRef ();
	if (popup)
		popup->addRef ();
	// Without a positive first delay there is no timer at all: restartTimer then does nothing,
	// whatever nextDelay is, and the popup waits for a key.
	if (firstDelay > 0)
		timer = new (std::nothrow) UTimer (this, 0, firstDelay);
	if (gController)
		gController->addKeyHandler (&keyHandler);
	// close accepts only an enabled value, so disabling a 0 here makes Return or a timeout with
	// nothing typed count as a cancel.
	if ((flags & kEmptyUntilTyped) && value && value->getIntValue () == 0)
		value->setEnabled (false);
}

UPopupInput::NumberInput::~NumberInput ()
{
	if (gController)
		gController->removeKeyHandler (&keyHandler);
	if (timer)
		timer->stop ();
	// Null once close has run, so the reference is not given back twice.
	if (popup)
		popup->release ();
	if (value)
		value->release ();
}

tresult UPopupInput::NumberInput::queryInterface (const uint8* iid, void** obj)
{
	// keyHandler is a member that forwards its reference counting to this object, so the reference
	// taken here keeps the whole input alive.
	if (iid && IKeyHandler::iid == iid)
	{
		addRef ();
		*obj = static_cast<IKeyHandler*> (&keyHandler);
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

int32 UPopupInput::NumberInput::handleMessage (FMessage* message)
{
	if (!message || !message->isMessage ("Timer"))
		return 0;
	close (true);
	return 1;
}

bool UPopupInput::NumberInput::onKey (const UKeyCode& key)
{
	if (key.character >= u'0' && key.character <= u'9')
		appendDigit (key.character - u'0');
	else if (key.virtualKey >= kKeyNumPad0 && key.virtualKey <= kKeyNumPad0 + 9)
		appendDigit (key.virtualKey - kKeyNumPad0);
	else if (key.virtualKey == kKeyEnter || key.virtualKey == kKeyReturn)
		close (true);
	else if (key.virtualKey == kKeyEscape)
		close (false);
	else if (key.virtualKey == kKeyBackspace || key.virtualKey == kKeyDelete)
		removeDigit ();
	else
		return false;
	return true;
}

void UPopupInput::NumberInput::close (bool accept)
{
	if (!popup)
		return;
	accepted = accept && value && value->isEnabled ();
	if (timer)
		timer->cancel ();
	// The pointer is cleared before the window closes, so a close that comes back in from there
	// returns at once and cannot change accepted.
	UPopupWindow* closing = popup;
	popup = nullptr;
	closing->close ();
	closing->release ();
}

void UPopupInput::NumberInput::appendDigit (int32 digit)
{
	if (!value)
		return;
	// Worked out in 64 bits: 12 and then 5 gives 125, while 214748365 and then 0 gives 2147483650,
	// which is cut to 2147483647.
	int64 number = value->getIntValue ();
	if (number > 0)
		number *= 10;
	// Saturates instead of overflowing: the value keeps itself in range.
	number = std::min<int64> (number + digit, kMaxNumber);
	value->setIntValue (static_cast<int32> (number));
	// A leading 0 leaves the number at 0, so the value stays disabled until a digit from 1 to 9
	// comes.
	if ((flags & kEmptyUntilTyped) && value->getIntValue () >= 1)
		value->setEnabled (true);
	restartTimer (nextDelay);
}

void UPopupInput::NumberInput::removeDigit ()
{
	if (!value)
		return;
	// Integer division drops the last digit: 125 becomes 12 and 7 becomes 0, which under
	// kEmptyUntilTyped disables the value again.
	int32 number = value->getIntValue ();
	if (number > 0)
		value->setIntValue (number / 10);
	if ((flags & kEmptyUntilTyped) && value->getIntValue () == 0)
		value->setEnabled (false);
	restartTimer (firstDelay);
}

void UPopupInput::NumberInput::restartTimer (int32 delay)
{
	if (timer)
		timer->start (delay);
}
