// The option menu's choices (the menu of states, the list pop-up, keys and
// the wheel), its drawing of hidden states, and the option toggle's steps.

#include "gui/controls/uoptionmenu.h"

#include "texttesting.h"
#include "../os/win/isolatedworld.h"
#include "nestedsteps.h"

#include "base/fmessage.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/dialogs/umenu.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/dialogs/utrackingpopup.h"
#include "gui/views/ustringlist.h"

#include "winposix/testing.h"

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace optionmenu_test {

namespace testing_ = winposix::testing;
using namespace texttest;

// Notes every user setting; the text of one state may be set.
class NotingValue: public UIntValue
{
public:
	NotingValue (int32 min, int32 max) : UIntValue (min, max) {}
	// Records the request before the base class acts on it, so setting the same state again is
	// noted as well. Plain setIntValue does not pass through here, which lets tests prepare a
	// state without leaving a trace.
	void setIntAndEdit (int32 v) override
	{
		userSettings.push_back (v);
		UIntValue::setIntAndEdit (v);
	}
	void toString (String& text) override
	{
		if (getIntValue () == separatorState)
			text.assign (u"~-~");
		else
			UIntValue::toString (text);
	}
	std::vector<int32> userSettings;
	// The default lies outside the range of every value in these tests, so no state reads as a
	// separator until a test picks one.
	int32 separatorState = -1000;
};

// Reaches the list the list pop-up would show.
class ListProbe: public UOptionMenu
{
public:
	using UOptionMenu::UOptionMenu;
	// Builds the list without opening a pop-up; the caller has to release it.
	UStringList* list (std::vector<int32>& ids) { return createPopupList (ids); }
};

// The controller starts the platform, whose frame window owns the menus.
class OptionMenuTest: public TextFixture, public IsolatedWorld
{
protected:
	UController controller {1};

	void TearDown () override
	{
		// The recorded menus and the installed handler do not belong to the fixture, so they are
		// cleared here to keep them out of the next test.
		testing_::clearPopupMenus ();
		TextFixture::TearDown ();
	}
	NotingValue* value (int32 min, int32 max, int32 at)
	{
		// The fixture keeps the value, so tests do not release it. The start state is set without
		// an entry in userSettings.
		auto* v = keep (new NotingValue (min, max));
		v->setIntValue (at);
		return v;
	}
	// Puts the menu into the window; a test that needs several in turn takes each one out with
	// removeView and then releases it.
	UOptionMenu* menuOn (UValue* v, int32 style = 0)
	{
		auto* menu = new UOptionMenu (URect (10, 10, 110, 30), style, v, "", 0);
		window->addView (menu);
		return menu;
	}
	// The shown menu's entry at position p is chosen.
	static void choosePosition (size_t p)
	{
		// The handler runs later, when a menu is shown, so it holds p by value. It answers with
		// the entry's id, or with 0 for no choice when the position is past the end.
		testing_::setPopupMenuHandler ([p] (const testing_::PopupMenuRecord& shown) {
			return p < shown.items.size () ? shown.items[p].id : 0u;
		});
	}
	static UKeyCode key (uint8 virtualKey, uint8 modifiers = 0) { return UKeyCode (0, virtualKey, modifiers); }
	// Returns what the view answers to the message, which is 1 even where the wheel changes
	// nothing.
	static int32 wheel (UView* view, double distance)
	{
		FMessage message ("Wheel");
		message.setFloat ("Distance", distance);
		return view->handleMessage (&message);
	}
};

} // namespace optionmenu_test

using namespace optionmenu_test;

TEST_F (OptionMenuTest, TheMenuOfStatesShowsEveryStateWithTheCurrentOneCheckedAndSetsOnlyAChange)
{
	// Position 2 is already the current state, so an ordinary menu must set nothing. The other two
	// styles report the choice all the same.
	struct Case
	{
		int32 style;
		bool setsAgain;
	};
	for (const Case& c : {Case {0, false}, Case {UOptionMenu::kAlwaysNotify, true}, Case {UOptionMenu::kCommandMenu, true}})
	{
		// Without this the count of shown menus would include those of the earlier rounds.
		testing_::clearPopupMenus ();
		NotingValue* v = value (0, 3, 2);
		UOptionMenu* menu = menuOn (v, c.style);
		choosePosition (2);
		EXPECT_TRUE (menu->mouseDown (UPoint (5, 5)));
		auto shown = testing_::popupMenus ();
		ASSERT_EQ (shown.size (), 1u);
		std::vector<std::u16string> texts;
		for (const auto& item : shown[0].items)
			texts.push_back (item.text);
		EXPECT_EQ (texts, (std::vector<std::u16string> {u"0", u"1", u"2", u"3"}));
		// A command menu shows no check mark, as its entries are actions rather than a current
		// state.
		bool commands = c.style == UOptionMenu::kCommandMenu;
		EXPECT_EQ ((shown[0].items[2].state & MFS_CHECKED) != 0, !commands) << "the current state is checked";
		EXPECT_EQ (shown[0].items[1].state & MFS_CHECKED, 0u);
		EXPECT_EQ (v->userSettings, c.setsAgain ? std::vector<int32> {2} : std::vector<int32> {}) << c.style;
		EXPECT_EQ (v->getIntValue (), 2);
		// Setting a value as a user opens and closes an edit bracket; one left open would make the
		// value look as if it were still being edited.
		EXPECT_FALSE (v->isEditing ()) << "the edit bracket was closed";
		EXPECT_FALSE (menu->isPressed ());
		window->removeView (menu);
		menu->release ();
	}
}

TEST_F (OptionMenuTest, StatesUpToTheLargestIntegerAreListedOnce)
{
	// The range ends at the largest int32, where a counter that steps past the maximum would
	// overflow instead of ending the loop. The texts are gathered by giving the value each state
	// in turn, so the old state has to be restored.
	NotingValue* v = value (2147483645, 2147483647, 2147483646);
	std::vector<String> texts;
	UOptionMenu::collectStateTexts (v, texts);
	ASSERT_EQ (texts.size (), 3u);
	EXPECT_EQ (wide (texts[2]), u"2147483647");
	EXPECT_EQ (v->getIntValue (), 2147483646) << "the value was put back";
}

TEST_F (OptionMenuTest, WithAMinimumTheChosenPositionIsAddedToItAndTheListPreselectsTheOffsetRow)
{
	// Position 1 in a range that starts at 5 stands for state 5 + 1 = 6.
	NotingValue* v = value (5, 8, 7);
	UOptionMenu* menu = menuOn (v);
	choosePosition (1);
	menu->mouseDown (UPoint (5, 5));
	EXPECT_EQ (v->userSettings, std::vector<int32> {6});

	// An id of 0 is what a menu closed without a choice returns.
	testing_::setPopupMenuHandler ([] (const testing_::PopupMenuRecord&) { return 0u; });
	menu->mouseDown (UPoint (5, 5));
	EXPECT_EQ (v->userSettings.size (), 1u) << "closing the menu sets nothing";

	// The value stands at 6 by now, so the list with the rows 5, 6, 7 and 8 has to preselect row 6
	// - 5 = 1.
	auto* probe = keep (new ListProbe (URect (0, 0, 100, 20), UOptionMenu::kPopupSelect, v, "", 0));
	std::vector<int32> ids;
	UStringList* list = probe->list (ids);
	ASSERT_NE (list, nullptr);
	EXPECT_EQ (list->getRowCount (), 4);
	EXPECT_EQ (list->getFirstSelectedRow (), 1) << "value 6 minus the minimum";
	EXPECT_TRUE (ids.empty ());
	list->release ();
}

// Listing the states and reading the minimum switch notifications off for a
// moment; they come back as they were.
TEST_F (OptionMenuTest, OpeningTheMenuKeepsTheValuesNotificationState)
{
	// Both starting states are tried, because code that simply switched notifications on at the
	// end would pass with the first alone.
	for (bool off : {false, true})
	{
		SCOPED_TRACE (off);
		testing_::clearPopupMenus ();
		NotingValue* v = value (5, 8, 7);
		v->enableNotification (!off);
		UOptionMenu* menu = menuOn (v);
		choosePosition (1);
		menu->mouseDown (UPoint (5, 5));
		EXPECT_EQ (v->userSettings, std::vector<int32> {6});
		EXPECT_EQ (v->hasOptionBits (UValue::kNotificationOff), off);
		// Collecting the texts is checked by itself as well, since it is also a public entry point
		// that callers use without a menu.
		std::vector<String> texts;
		UOptionMenu::collectStateTexts (v, texts);
		EXPECT_EQ (v->hasOptionBits (UValue::kNotificationOff), off);
		window->removeView (menu);
		menu->release ();
	}
}

TEST_F (OptionMenuTest, TheWheelStepsOverASeparatorAndIgnoresTinyDistances)
{
	NotingValue* v = value (0, 3, 0);
	v->separatorState = 1;
	UOptionMenu* menu = menuOn (v);
	// The limit itself still counts as too small, in both directions.
	EXPECT_EQ (wheel (menu, 0.0001), 1);
	EXPECT_EQ (wheel (menu, -0.0001), 1);
	EXPECT_EQ (v->getIntValue (), 0) << "|d| <= 0.0001 does nothing";
	// A negative distance moves to the next higher state. From 0 that would be 1, but its text
	// marks a separator, so the step goes on to 2.
	EXPECT_EQ (wheel (menu, -1.0), 1);
	EXPECT_EQ (v->getIntValue (), 2) << "down skips the separator state";
	EXPECT_EQ (wheel (menu, 1.0), 1);
	EXPECT_EQ (v->getIntValue (), 0) << "and so does up";

	UOptionMenu* still = menuOn (value (0, 3, 0), UOptionMenu::kNoWheel);
	// The message still counts as handled with this style, although the value stays.
	EXPECT_EQ (wheel (still, -1.0), 1);
	EXPECT_EQ (still->getValue ()->getIntValue (), 0);
}

TEST_F (OptionMenuTest, TheListPopupPreselectsTheCurrentRowAndSetsTheChosenRowPlusTheMinimum)
{
	NotingValue* v = value (5, 9, 7);
	UOptionMenu* menu = menuOn (v, UOptionMenu::kPopupSelect);
	// mouseDown returns only once the pop-up has closed, so everything done inside it is queued
	// beforehand and runs from the pop-up's own loop.
	nestedsteps::NestedSteps steps;
	int32 preselected = -1;
	bool wasTracked = false;
	// A failed ASSERT leaves only this lambda and not the test, so the pop-up could stay open; the
	// next step exists for that case. The locals captured by reference outlive the loop because
	// mouseDown runs it to its end.
	steps.add ([&] {
		UWindow* popup = UTrackingPopupWindow::getOpenPopup ();
		ASSERT_NE (popup, nullptr);
		wasTracked = popup->isA ("UPopupWindow");
		auto* list = dynamic_cast<UStringList*> (popup->getFirstSubview ());
		ASSERT_NE (list, nullptr);
		preselected = list->getFirstSelectedRow ();
		// The preselected row is cleared first, so that row 3 is the only one selected. Return
		// then sets 3 + 5 = 8.
		list->selectNone ();
		list->selectRow (3);
		popup->onKeyDown (key (4));  // Return
	});
	// A pop-up left open by a failed step is closed without a choice.
	steps.add ([] {
		if (UWindow* popup = UTrackingPopupWindow::getOpenPopup ())
			popup->onKeyDown (key (6));
	});
	menu->mouseDown (UPoint (5, 5));
	EXPECT_TRUE (wasTracked);
	EXPECT_EQ (preselected, 2) << "value 7 minus the minimum";
	EXPECT_EQ (v->userSettings, std::vector<int32> {8});
	EXPECT_FALSE (v->isEditing ());

	steps.add ([&] {
		if (UWindow* popup = UTrackingPopupWindow::getOpenPopup ())
			popup->onKeyDown (key (6));  // Escape
	});
	menu->mouseDown (UPoint (5, 5));
	EXPECT_EQ (v->userSettings.size (), 1u) << "Escape chooses nothing";
}

TEST_F (OptionMenuTest, RolloverDrawsItsTextLikeALabelUntilTheMouseIsOver)
{
	NotingValue* v = value (0, 3, 1);
	UOptionMenu* menu = menuOn (v, UOptionMenu::kRollover);
	// Each paint starts with an empty record, which is why one text is expected every time rather
	// than a growing number.
	paint (menu);
	ASSERT_EQ (device->texts.size (), 1u);
	EXPECT_EQ (device->texts[0].color, kLabel);
	EXPECT_TRUE (menu->onMouseEnter (UPoint (1, 1)));
	paint (menu);
	ASSERT_EQ (device->texts.size (), 1u);
	EXPECT_EQ (device->texts[0].color, kFieldFore);
	EXPECT_TRUE (menu->onMouseLeave (UPoint (1, 1)));
	// The mouse has left by now, so the colour is the label's inactive one and not the field's.
	v->setEnabled (false);
	paint (menu);
	ASSERT_EQ (device->texts.size (), 1u);
	EXPECT_EQ (device->texts[0].color, kLabelInactive);
}

TEST_F (OptionMenuTest, KeysStepWithinTheRangeAndJumpToTheEnds)
{
	NotingValue* v = value (2, 6, 2);
	UOptionMenu* menu = menuOn (v);
	struct Step
	{
		uint8 key;
		bool used;
		int32 after;
	};
	// Each row starts from the state the row before left. Keys 12 and 37 find the value at its
	// minimum of 2 and are still used, 14 and 35 step to 3 and 4, 9 jumps to 6 and 10 back to 2.
	// Key 50 is not a scroll key and is left for others.
	for (const Step& s : {Step {12, true, 2}, Step {37, true, 2}, Step {14, true, 3}, Step {35, true, 4},
	                      Step {9, true, 6}, Step {16, true, 6}, Step {10, true, 2}, Step {15, true, 2},
	                      Step {50, false, 2}})
	{
		EXPECT_EQ (menu->handleScrollKey (key (s.key)), s.used) << int (s.key);
		EXPECT_EQ (v->getIntValue (), s.after) << int (s.key);
	}
	// Nine keys produce four settings: a key that finds the value already at the end is used but
	// sets nothing.
	EXPECT_EQ (v->userSettings, (std::vector<int32> {3, 4, 6, 2})) << "only changes are set";
	EXPECT_FALSE (menu->handleScrollKey (key (14, UKeyCode::kShift))) << "not with a modifier";
	v->setEnabled (false);
	EXPECT_FALSE (menu->handleScrollKey (key (14)));
}

TEST_F (OptionMenuTest, HideFirstShowsAnEmptyFieldAtTheMinimumAndInvisibleDrawsNothingButStillOpens)
{
	NotingValue* v = value (0, 3, 0);
	// With this style the minimum is drawn without text, but the field's background still appears;
	// any higher state shows its text as usual.
	UOptionMenu* hidden = menuOn (v, UOptionMenu::kHideFirst);
	paint (hidden);
	EXPECT_TRUE (device->texts.empty ());
	ASSERT_EQ (device->fills.size (), 1u);
	EXPECT_EQ (device->fills[0].color, kFieldBack);
	v->setIntValue (1);
	paint (hidden);
	EXPECT_EQ (device->strings (), std::vector<std::u16string> {u"1"});

	UOptionMenu* invisible = menuOn (value (0, 3, 1), UOptionMenu::kInvisible);
	paint (invisible);
	EXPECT_TRUE (device->texts.empty ());
	EXPECT_TRUE (device->fills.empty ());
	EXPECT_TRUE (device->frames.empty ());
	// Closes the menu without a choice, so only the fact that it opened is tested.
	testing_::setPopupMenuHandler ([] (const testing_::PopupMenuRecord&) { return 0u; });
	invisible->mouseDown (UPoint (1, 1));
	EXPECT_EQ (testing_::popupMenus ().size (), 1u) << "the click still opens the menu";
}

TEST_F (OptionMenuTest, ADisabledValueOpensNothing)
{
	NotingValue* v = value (0, 3, 1);
	v->setEnabled (false);
	UOptionMenu* menu = menuOn (v);
	// The click counts as used even though no menu opens, so it does not go on to another view.
	EXPECT_TRUE (menu->mouseDown (UPoint (1, 1)));
	EXPECT_TRUE (testing_::popupMenus ().empty ());
	EXPECT_EQ (wheel (menu, -1.0), 1);
	EXPECT_EQ (v->getIntValue (), 1);
}

TEST_F (OptionMenuTest, TheServiceSetsTheChosenPositionPlusTheMinimum)
{
	NotingValue* v = value (3, 6, 3);
	choosePosition (2);
	// Position 2 plus the minimum of 3 gives 5, which is both returned and set as a user setting.
	EXPECT_EQ (UOptionMenu::popupValueMenu (UPoint (0, 0), v, 0, false), 5);
	EXPECT_EQ (v->userSettings, std::vector<int32> {5});
	testing_::setPopupMenuHandler ([] (const testing_::PopupMenuRecord&) { return 0u; });
	// A negative result tells the caller that nothing was chosen; a missing value gives -1 without
	// opening anything.
	EXPECT_LT (UOptionMenu::popupValueMenu (UPoint (0, 0), v, 0, false), 0);
	EXPECT_EQ (UOptionMenu::popupValueMenu (UPoint (0, 0), nullptr, 0, false), -1);
}

TEST (OptionToggle, StepsForwardAndBackwardWrappingAtTheEnds)
{
	// These tests run without the fixture, so the update handler is checked before the first value
	// is made.
	ASSERT_NE (UpdateHandler::instance (), nullptr);
	struct Case
	{
		int32 style;
		int32 from;
		int32 to;
	};
	// In a range of 0 to 3 a click at 3 wraps to 0, and with kDecrement a click at 0 wraps to 3.
	for (const Case& c : {Case {0, 3, 0}, Case {0, 1, 2}, Case {UOptionToggle::kDecrement, 0, 3},
	                      Case {UOptionToggle::kDecrement, 2, 1}})
	{
		auto* v = new UIntValue (0, 3);
		v->setIntValue (c.from);
		auto* toggle = new UOptionToggle (URect (0, 0, 80, 20), c.style, v, "", 0);
		EXPECT_TRUE (toggle->mouseDown (UPoint (1, 1)));
		EXPECT_EQ (v->getIntValue (), c.to) << c.style << " from " << c.from;
		// The toggle goes first and the test's own reference to the value last, so the value
		// outlives the control that uses it.
		toggle->release ();
		v->release ();
	}
}

TEST (OptionToggle, WithoutAValueFlipsAPrivateZeroOneValue)
{
	ASSERT_NE (UpdateHandler::instance (), nullptr);
	auto* toggle = new UOptionToggle (URect (0, 0, 80, 20), 0, nullptr, "", 0);
	// This value belongs to the toggle, so the test only looks at it and does not release it.
	UValue* own = toggle->getValue ();
	ASSERT_NE (own, nullptr);
	EXPECT_EQ (own->getMinValue (), 0);
	EXPECT_EQ (own->getMaxValue (), 1);
	EXPECT_EQ (own->getIntValue (), 0);
	toggle->mouseDown (UPoint (1, 1));
	EXPECT_EQ (own->getIntValue (), 1);
	toggle->mouseDown (UPoint (1, 1));
	EXPECT_EQ (own->getIntValue (), 0);
	// Cloning also has to work with the private value; the copy comes with a reference of its own
	// that the test gives back.
	UView* copy = static_cast<UView*> (toggle->clone ());
	EXPECT_TRUE (copy->isA ("UOptionToggle"));
	copy->release ();
	toggle->release ();
}
