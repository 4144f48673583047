/*
 * Checks how push buttons, native check boxes and radio buttons fit their frames to a title, which
 * keys press them, and what a clone keeps. The key tests give a control a value owned by the
 * fixture's log, send one key and compare the exact list of edits that reached the log. The loops
 * reuse that one log, so a round clears it before it acts. Expected widths are built from the
 * measured label width, so they follow the fixture's font.
 */
#include "gui/controls/uplatformcheckbox.h"
#include "gui/controls/utextbutton.h"

#include "base/fmessage.h"
#include "gui/dialogs/ukeycode.h"

#include "checkboxtesting.h"

#include <gtest/gtest.h>

#include <string>

namespace utextbutton_test {

using namespace checktest;

namespace {

// A window that answers as a modal dialog by class.
class DialogWindow: public TypedWindow
{
public:
	// Has the same window kind as the plain window in the tests, so only the answer to the class
	// question tells the two apart.
	DialogWindow () : TypedWindow (UWindow::kModal) {}
	bool isKindOf (FClassName cid, bool askBaseClass = true) const override
	{
		return FObject::isEqualClassName (cid, "UModalDialog") || TypedWindow::isKindOf (cid, askBaseClass);
	}
};

class ButtonTest: public SchemeFixture
{
protected:
	// Hands the value to keep, so the tests don't release it, and reports its edits to the log
	// under tag 0.
	UIntValue* makeValue (int32 max)
	{
		UIntValue* value = keep (new UIntValue (0, max));
		value->setOwner (&log, 0, false);
		return value;
	}
	EditLog log;
};

constexpr int32 kButtonWidth = 60;
constexpr int32 kButtonHeight = 22;

} // namespace

TEST_F (ButtonTest, AnEmptyFrameIsFittedToTheTitleAndTheSchemeSize)
{
	const int32 ok = labelWidth (u"OK");
	ASSERT_GT (ok, 0);
	// The 25 pixels are what a button adds to its title. OK must stay below the floor with them,
	// or the check for 60 would measure the title instead.
	ASSERT_LT (ok + 25, kButtonWidth) << "the fixture's button width is the floor";
	// Left equals right and top equals bottom, so the frame is empty and the constructor picks the
	// size.
	UTextButton small (URect (10, 20, 10, 20), nullptr, "OK", 0);
	EXPECT_EQ (small.getFrame ().rect.getWidth (), kButtonWidth);
	EXPECT_EQ (small.getFrame ().rect.getHeight (), kButtonHeight);
	EXPECT_EQ (small.getFrame ().rect.top, 20);

	const char16* longTitle = u"Upload all the tracks now";
	ASSERT_GT (labelWidth (longTitle) + 25, kButtonWidth);
	UTextButton wide (URect (), nullptr, "Upload all the tracks now", 0);
	EXPECT_EQ (wide.getFrame ().rect.getWidth (), labelWidth (longTitle) + 25);

	// A given frame stays; an empty title keeps the frame when asked to fit.
	UTextButton given (URect (0, 0, 200, 40), nullptr, "OK", 0);
	EXPECT_EQ (given.getFrame ().rect, Rect (0, 0, 200, 40));
	UTextButton untitled (URect (0, 0, 5, 5), nullptr, "", 0);
	untitled.sizeToSubviews (0, 0);
	EXPECT_EQ (untitled.getFrame ().rect, Rect (0, 0, 5, 5));
}

TEST_F (ButtonTest, ANewWidthIsPlacedByTheAttachment)
{
	struct Case
	{
		const char* name;
		uint32 attachment;
		Rect expected;
	};
	// From (100, 10, 301, 40) to 60 wide; the height of 30 is above the floor.
	const Case cases[] = {
	    {"left only keeps the left edge", UView::kAttachLeft, Rect (100, 10, 160, 40)},
	    {"right only keeps the right edge", UView::kAttachRight, Rect (241, 10, 301, 40)},
	    {"both keep the centre", UView::kAttachLeft | UView::kAttachRight | UView::kAttachTop, Rect (170, 10, 230, 40)},
	    {"none keeps the centre", 0, Rect (170, 10, 230, 40)},
	};
	// The frame is 201 wide, so 141 pixels go. Keeping the left edge gives 100 + 60 = 160, keeping
	// the right gives 301 - 60 = 241, and centring moves the left edge by 141 / 2 = 70, rounded
	// down, to 170.
	for (const Case& c : cases)
	{
		UView parent (URect (0, 0, 400, 100), "parent");
		UTextButton* button = new UTextButton (URect (100, 10, 301, 40), nullptr, "OK", 0);
		button->setAttachment (c.attachment);
		parent.addView (button);
		button->sizeToSubviews (0, 0);
		EXPECT_EQ (button->getFrame ().rect, c.expected) << c.name;
	}
}

TEST_F (ButtonTest, ReturnAndEnterPressTheButtonOnce)
{
	UTextButton button (URect (0, 0, 80, 22), makeValue (1), "OK", 0);
	struct Case
	{
		UKeyCode key;
		bool used;
	};
	const Case cases[] = {
	    {UKeyCode (0, 4, 0), true},                 // Return
	    {UKeyCode (0, 19, UKeyCode::kShift), true}, // Enter, any modifiers
	    {UKeyCode (0, 7, 0), false},                // Space
	    {UKeyCode (u'a', 0, 0), false},
	};
	for (const Case& c : cases)
	{
		log.edits.clear ();
		// Puts the button back to 0 after the last press. The lists below expect the press alone,
		// as one edit of 1, so a second report or a return to 0 would fail.
		button.getValue ()->setIntValue (0);
		EXPECT_EQ (button.handleScrollKey (c.key), c.used) << int (c.key.virtualKey);
		EXPECT_EQ (log.edits, c.used ? std::vector<int32> {1} : std::vector<int32> {}) << int (c.key.virtualKey);
	}
}

TEST_F (ButtonTest, TheWheelNeverMovesAButton)
{
	UTextButton button (URect (0, 0, 80, 22), makeValue (100), "OK", 0);
	FMessage wheel ("Wheel");
	wheel.setFloat ("Distance", 3.0);
	EXPECT_EQ (button.handleMessage (&wheel), 0);
	EXPECT_EQ (button.getValue ()->getIntValue (), 0);
	EXPECT_TRUE (log.edits.empty ());
}

TEST_F (ButtonTest, KeyCodeAndDefaultFlagTravelWithCopies)
{
	UTextButton button (URect (0, 0, 80, 22), nullptr, "OK", 0);
	UKeyCode out (u'x', 1, 1);
	EXPECT_FALSE (button.getShortcutKey (out)) << "never set";
	EXPECT_TRUE (button.setShortcutKey (UKeyCode ()));
	EXPECT_FALSE (button.getShortcutKey (out)) << "all zeros is none";
	EXPECT_EQ (out.character, u'x') << "left alone";
	EXPECT_TRUE (button.setShortcutKey (UKeyCode (u'S', 0, UKeyCode::kAlt)));
	button.setDefault (true);
	EXPECT_TRUE (button.canBeDefaultControl ());

	// The clone comes with a reference that the test must release.
	UTextButton* copy = static_cast<UTextButton*> (button.clone ());
	ASSERT_TRUE (copy->getShortcutKey (out));
	EXPECT_TRUE (out.isEqual (UKeyCode (u'S', 0, UKeyCode::kAlt)));
	EXPECT_TRUE (copy->hasDefaultLook ());
	EXPECT_STREQ (copy->className (), "UTextButton");
	copy->release ();

	UPlatformCheckBox box (URect (0, 0, 80, 22), nullptr, "Box");
	EXPECT_FALSE (box.canBeDefaultControl ());
	EXPECT_FALSE (box.getShortcutKey (out));
}

TEST_F (ButtonTest, SpaceTogglesANativeCheckBoxOnlyInAModalDialog)
{
	const UKeyCode space (0, 7, 0);
	struct Case
	{
		const char* name;
		bool radio;
		bool dialog;
		int32 start;
		bool used;
		std::vector<int32> edits;
	};
	const Case cases[] = {
	    {"check box in a dialog: on", false, true, 0, true, {1}},
	    {"check box in a dialog: off", false, true, 1, true, {0}},
	    {"check box in a document window", false, false, 0, false, {}},
	    {"radio button in a document window", true, false, 0, true, {1}},
	    {"radio button that is on stays on", true, true, 1, true, {1}},
	};
	// A radio button that is already on still reports an edit of 1, while a check box goes from 1
	// to 0. The start value is set after the log is cleared and doesn't appear in the lists.
	for (const Case& c : cases)
	{
		log.edits.clear ();
		UIntValue* value = makeValue (1);
		value->setIntValue (c.start);
		TypedWindow* window = c.dialog ? new DialogWindow : new TypedWindow (UWindow::kModal);
		UPlatformControl* control = c.radio ? static_cast<UPlatformControl*> (new UPlatformRadioButton (URect (0, 0, 80, 20), value, "R"))
		                                    : new UPlatformCheckBox (URect (0, 0, 80, 20), value, "C");
		window->addView (control);
		EXPECT_EQ (control->onKeyDown (space), c.used) << c.name;
		EXPECT_EQ (log.edits, c.edits) << c.name;
		window->release ();
	}
	UPlatformCheckBox loose (URect (0, 0, 80, 20), makeValue (1), "C");
	EXPECT_FALSE (loose.handleScrollKey (space)) << "no window";
}

TEST_F (ButtonTest, NativeBoxesFitTheirWidthToTheTitle)
{
	const int32 width = labelWidth (u"Remember me") + 20;
	UPlatformCheckBox box (URect (10, 10, 300, 30), nullptr, "Remember me");
	EXPECT_EQ (box.getFrame ().rect, Rect (10, 10, 10 + width, 30));
	EXPECT_EQ (box.getValue ()->getMaxValue (), 1) << "a 0/1 value of its own";

	struct Case
	{
		int32 style;
		Rect expected;
	};
	const Case cases[] = {
	    {0x100, Rect (10, 10, 10 + width, 30)},
	    {0x400, Rect (300 - width, 10, 300, 30)},
	    {0, Rect ((300 - width + 10) / 2, 10, (300 - width + 10) / 2 + width, 30)},
	};
	for (const Case& c : cases)
	{
		// Made without a title, so the frame is still 290 wide when the style is chosen.
		// sizeToSubviews then places the new width: 0x100 keeps the left edge, 0x400 the right
		// one, and neither centres it. A width of 100 would run from (300 - 100 + 10) / 2 = 105 to
		// 205.
		UPlatformRadioButton radio (URect (10, 10, 300, 30), nullptr, "");
		radio.setStyle (c.style);
		radio.setName ("Remember me");
		radio.sizeToSubviews (0, 0);
		EXPECT_EQ (radio.getFrame ().rect, c.expected) << c.style;
	}
	UPlatformRadioButton untitled (URect (10, 10, 300, 30), nullptr, "");
	EXPECT_EQ (untitled.getFrame ().rect, Rect (10, 10, 300, 30));
}

} // namespace utextbutton_test
