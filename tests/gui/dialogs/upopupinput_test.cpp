// The number popup: digits, Backspace, Return, Escape and the pauses that
// accept on their own, typed into a real popup on the stand-in's clock.

#include "gui/dialogs/upopupinput.h"

#include "dialogtesting.h"

#include "gui/app/ukeyrouting.h"
#include "gui/app/upopupwindow.h"
#include "gui/app/uvalue.h"
#include "winposix/testing.h"

#include <climits>

namespace popupinput_test {

namespace testing_ = winposix::testing;

// A key as the key routing hands it on: a digit by its character, other
// keys by their virtual key.
UKeyCode digit (char16 c)
{
	// The virtual key stays 0, so the input has to recognise the digit by its character.
	return UKeyCode (c, 0, 0);
}
// The reverse of digit: the character is 0, so the keypad and the editing keys are told by the
// virtual key alone.
UKeyCode virtualKey (uint8 key)
{
	return UKeyCode (0, key, 0);
}

class PopupInputTest: public DialogTest
{
protected:
	// From here on time moves when a test advances the clock, so a slow run cannot set off an
	// accepting pause.
	void SetUp () override
	{
		DialogTest::SetUp ();
		testing_::useTestClock (10000);
	}
	// Pending messages are delivered first, so a popup that is about to close does so while it is
	// still held. Popups not yet closing are closed here, then the test's extra reference to each
	// is given up. The value goes after the popups.
	void TearDown () override
	{
		pump ();
		for (UPopupWindow* shown : popups)
		{
			if (!shown->hasWindowFlag (UWindow::kClosing))
				shown->closeWindow ();
			shown->release ();
		}
		value->release ();
		testing_::useRealClock ();
		DialogTest::TearDown ();
	}
	// A shown popup that the test holds until its end.
	UPopupWindow* makePopup ()
	{
		auto* shown = new UPopupWindow ();
		// The extra reference keeps the popup object valid after it has closed, so its flags can
		// still be read; TearDown gives it back.
		shown->addRef ();
		shown->show ();
		popups.push_back (shown);
		return shown;
	}
	// Dispatches what is waiting, then lets the messenger deliver its own messages. The limit of
	// 1000 keeps a queue that refills itself from hanging the test.
	static void pump ()
	{
		MSG message;
		for (int i = 0; i < 1000 && PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE); i++)
			DispatchMessageW (&message);
		if (gMessenger)
			gMessenger->deliver ();
	}
	std::vector<UPopupWindow*> popups;
	// The range ends at INT_MAX, so in the saturation test the limit of the value and that of the
	// integer type are the same.
	UIntValue* value = new UIntValue (0, INT_MAX);
};

// Each key changes the value at once. In the first case it goes 1, 12, back to 1, then 1 * 10 + 5
// = 15; Delete works like Backspace, and a leading 0 leaves nothing behind.
TEST_F (PopupInputTest, DigitsBackspaceAndKeypadBuildTheNumber)
{
	struct Case
	{
		const char* what;
		std::vector<UKeyCode> keys;
		int32 number;
	};
	const Case cases[] = {
	    {"1 2 Backspace 5", {digit (u'1'), digit (u'2'), virtualKey (kKeyBackspace), digit (u'5')}, 15},
	    {"keypad 1 2 Del keypad 5",
	     {virtualKey (kKeyNumPad0 + 1), virtualKey (kKeyNumPad0 + 2), virtualKey (kKeyDelete),
	      virtualKey (kKeyNumPad0 + 5)},
	     15},
	    {"0 7 (no leading zero)", {digit (u'0'), digit (u'7')}, 7},
	    {"Backspace on nothing", {virtualKey (kKeyBackspace)}, 0},
	};
	for (const Case& c : cases)
	{
		// The value is shared by all cases, and the input builds on it, so each case starts again
		// from 0.
		value->setIntValue (0);
		auto* input = new UPopupInput::NumberInput (value, makePopup (), 0, 2500, 700);
		for (const UKeyCode& key : c.keys)
			EXPECT_TRUE (input->onKey (key)) << c.what;
		EXPECT_EQ (value->getIntValue (), c.number) << c.what;
		EXPECT_FALSE (input->onKey (UKeyCode (u'a', 0, 0))) << "other keys are not taken";
		input->release ();
	}
}

TEST_F (PopupInputTest, AppendingSaturatesAtTheLargestNumber)
{
	auto* input = new UPopupInput::NumberInput (value, makePopup (), 0, 0, 0);
	// Nine nines still fit; the tenth would give 9999999999, above the largest 2147483647, so the
	// number stops at the top and further digits keep it there.
	for (int i = 0; i < 12; i++)
		input->onKey (digit (u'9'));
	EXPECT_EQ (value->getIntValue (), INT_MAX);
	input->onKey (digit (u'3'));
	EXPECT_EQ (value->getIntValue (), INT_MAX) << "no overflow past the top";
	input->onKey (virtualKey (kKeyBackspace));
	// Backspace divides the saturated number by ten, 214748364, and does not bring back the digits
	// typed before.
	EXPECT_EQ (value->getIntValue (), INT_MAX / 10);
	input->release ();
}

// With this flag a value of 0 counts as nothing typed, and the disabled state shows that. It comes
// back when Backspace removes the last digit, and then Return does not accept.
TEST_F (PopupInputTest, EmptyUntilTypedKeepsTheValueDisabledWhileItIsZero)
{
	auto* input = new UPopupInput::NumberInput (value, makePopup (), UPopupInput::kEmptyUntilTyped, 0, 0);
	EXPECT_FALSE (value->isEnabled ());
	input->onKey (digit (u'4'));
	EXPECT_TRUE (value->isEnabled ());
	input->onKey (virtualKey (kKeyBackspace));
	EXPECT_FALSE (value->isEnabled ());
	input->onKey (virtualKey (kKeyReturn));
	EXPECT_FALSE (input->isAccepted ()) << "an empty entry cannot be accepted";
	input->close (true);
	EXPECT_FALSE (input->isAccepted ()) << "a second close changes nothing";
	input->release ();
}

// The pauses on the stand-in's clock: the input's timer closes the popup.
struct PauseCase
{
	const char* what;
	int32 flags;
	std::vector<char16> digits;
	// Milliseconds that pass after the last key, or after the input was made when no key is typed.
	DWORD pause;
	bool closed;
	// Closed without being accepted means the popup gave up with nothing typed.
	bool accepted;
};

// Tries each delay at its exact length and one millisecond short of it: 2500 while nothing is
// typed, 700 once a digit was. When the time runs out with nothing typed, flag 1 closes without
// accepting, while without the flag the 0 is accepted.
TEST_F (PopupInputTest, APauseAcceptsWhatWasTypedOnceItsDelayHasPassed)
{
	const PauseCase cases[] = {
	    {"flag 1, no key for 2.5 s", 1, {}, 2500, true, false},
	    {"flag 1, no key for 2.499 s", 1, {}, 2499, false, false},
	    {"flag 1, 3 then 0.7 s", 1, {u'3'}, 700, true, true},
	    {"flag 1, 3 then 0.699 s", 1, {u'3'}, 699, false, false},
	    {"no flag, no key for 2.5 s", 0, {}, 2500, true, true},
	};
	for (const PauseCase& c : cases)
	{
		UPopupWindow* shown = makePopup ();
		value->setIntValue (0);
		// An earlier case with flag 1 may have left the shared value disabled.
		value->setEnabled (true);
		auto* input = new UPopupInput::NumberInput (value, shown, c.flags, 2500, 700);
		for (char16 d : c.digits)
			input->onKey (digit (d));
		// Moving the clock makes the timer due; the pump after it dispatches the timer's message,
		// which closes the popup.
		testing_::advanceTestClock (c.pause);
		pump ();
		EXPECT_EQ (shown->hasWindowFlag (UWindow::kClosing), c.closed) << c.what;
		EXPECT_EQ (input->isAccepted (), c.accepted) << c.what;
		input->release ();
	}
}

// askNumber runs the popup; the keys are typed on the keyboard before it
// opens and reach the input through the controller's key routing.
struct AskCase
{
	const char* what;
	int32 flags;
	// Virtual keys, for which the top-row digits have the same codes as their characters, so '4'
	// can stand in the list as it is.
	std::vector<UINT> keys;
	bool accepted;
	// -5 is what the test puts in beforehand, so it means that askNumber left the result alone.
	int32 result;
};

TEST_F (PopupInputTest, AskNumberAcceptsOnReturnAndCancelsOnEscape)
{
	const AskCase cases[] = {
	    {"no flag, Return with nothing typed", 0, {VK_RETURN}, true, 0},
	    {"4 2 Return", 0, {'4', '2', VK_RETURN}, true, 42},
	    {"keypad 4, top-row 2, Return", 1, {VK_NUMPAD4, '2', VK_RETURN}, true, 42},
	    {"flag 1, Return with nothing typed", 1, {VK_RETURN}, false, -5},
	    {"Escape after digits", 0, {'8', '1', VK_ESCAPE}, false, -5},
	};
	// The popup closes through a posted message, which idle passes deliver.
	testing_::useRealClock ();
	auto* owner = new UWindow (URect (100, 100, 300, 200), 0, "typing");
	owner->show ();
	owner->activate ();
	// The typed keys go to the window with the focus, so the owner needs it before the first key.
	SetFocus (owner->getNativeHandle ());
	for (const AskCase& c : cases)
	{
		int32 result = -5;
		// askNumber does not return until the popup is done, so the keys have to be waiting in the
		// queue before the call.
		for (UINT key : c.keys)
			testing_::typeKey (key);
		EXPECT_EQ (UPopupInput::askNumber (result, u"Activate Workspace:", c.flags, 2500, 700), c.accepted) << c.what;
		EXPECT_EQ (result, c.result) << c.what;
		EXPECT_EQ (UPopupWindow::getCurrentPopup (), nullptr) << c.what;
		// Clears what a case may have left in the queue, so that the next one starts with its own
		// keys.
		pump ();
	}
	owner->closeWindow ();
}

} // namespace popupinput_test
