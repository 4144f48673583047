/*
 * Checks how text switches size themselves around a caption, what they draw in each state, and how
 * the caption is edited in place. Most tests place a switch in the fixture's window, change its
 * value, name or pointer state, and paint it; the device then holds the texts and fills, the
 * scheme the button elements and bevels. A paint replaces the earlier records, so they must be
 * read before the next one. The editing tests need a real native window instead, and there the end
 * of an edit takes effect only when posted messages are delivered.
 */
#include "gui/controls/utextswitch.h"

#include "gui/app/udesktop.h"
#include "gui/app/utextvalue.h"
#include "gui/controls/utextedit.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/os/win/mswindow.h"
#include "gui/os/win/platformglobals.h"

#include "captiontesting.h"
#include "switchtesting.h"

#include "winposix/testing.h"

#include <windows.h>

#include <gtest/gtest.h>

using namespace captiontest;

namespace textswitch_test {

using ScriptedTextSwitch = Scripted<UTextSwitch>;

class TextSwitchTest: public CaptionFixture
{
};

// Integer division drops a half: edges 100 and 181 give 140. Comparisons of centres therefore
// allow a difference of 1.
int32 centreOf (const Rect& r)
{
	return (r.left + r.right) / 2;
}

} // namespace textswitch_test

using namespace textswitch_test;

TEST_F (TextSwitchTest, AutoWidthFollowsTheCaptionAroundItsCentre)
{
	const char16* longText = u"Upload every track";
	// Guards the test itself: if both captions were about equally wide, a switch that never
	// resized could pass.
	ASSERT_GT (labelWidth (longText), labelWidth (u"A") + 20);
	UTextSwitch* s = place (new UTextSwitch (URect (100, 10, 180, 30), nullptr, "A",
	                                         USwitchBase::kPush | USwitchBase::kAutoWidth));
	// No sizing call comes before this; with autowidth the switch has already left its 80 units
	// for the width of the caption.
	EXPECT_EQ (s->getFrame ().rect.getWidth (), labelWidth (u"A") + UTextSwitch::kAutoWidthExtra);
	EXPECT_TRUE (s->getStyle () & USwitchBase::kRespectWidth) << "autowidth stretches a bitmap for good";

	s->setAttachment (UView::kAttachLeft | UView::kAttachRight);
	// Taken once and used for both renames, so growing and shrinking again may not add up to a
	// drift of more than 1.
	int32 centre = centreOf (s->getFrame ().rect);
	s->setName ("Upload every track");
	EXPECT_EQ (s->getFrame ().rect.getWidth (), labelWidth (longText) + UTextSwitch::kAutoWidthExtra);
	EXPECT_NEAR (centreOf (s->getFrame ().rect), centre, 1);
	s->setName ("A");
	EXPECT_EQ (s->getFrame ().rect.getWidth (), labelWidth (u"A") + UTextSwitch::kAutoWidthExtra);
	EXPECT_NEAR (centreOf (s->getFrame ().rect), centre, 1);

	// Attached to the right only, the right edge stays.
	s->setAttachment (UView::kAttachRight);
	// With this attachment the whole change in width has to come from the left edge.
	int32 right = s->getFrame ().rect.right;
	s->setName ("Upload every track");
	EXPECT_EQ (s->getFrame ().rect.right, right);

	// Without autowidth a bitmap-less switch only grows.
	UTextSwitch* fixed = place (new UTextSwitch (URect (0, 50, 300, 70), nullptr, "Upload", USwitchBase::kPush));
	fixed->sizeToSubviews (0, 0);
	EXPECT_EQ (fixed->getFrame ().rect, Rect (0, 50, 300, 70));
	// Five units are too narrow for the caption, so this time the sizing must widen the frame. The
	// left edge stays at 0.
	fixed->setFrame (URect (0, 50, 5, 70));
	fixed->sizeToSubviews (0, 0);
	EXPECT_EQ (fixed->getFrame ().rect, Rect (0, 50, labelWidth (u"Upload") + UTextSwitch::kAutoWidthExtra, 70));
	fixed->setName ("");
	fixed->sizeToSubviews (0, 0);
	EXPECT_EQ (fixed->getFrame ().rect.getWidth (), labelWidth (u"Upload") + UTextSwitch::kAutoWidthExtra)
	    << "an empty name keeps the size";
}

TEST_F (TextSwitchTest, TextOffsetWidensTheAutomaticWidthAndAlignsLeft)
{
	// Both start one unit wide, so the sizing has to widen them and the results can be compared.
	UTextSwitch* plain = place (new UTextSwitch (URect (0, 0, 1, 20), nullptr, "Upload", USwitchBase::kPush));
	UTextSwitch* offset = place (new UTextSwitch (URect (0, 40, 1, 60), nullptr, "Upload", USwitchBase::kPush));
	offset->setTextOffset (UPoint (4, 0));
	plain->sizeToSubviews (0, 0);
	offset->sizeToSubviews (0, 0);
	// The offset of 4 is counted on both sides of the caption, 2 * 4 = 8.
	EXPECT_EQ (offset->getWidth (), plain->getWidth () + 8);

	paint (offset);
	ASSERT_EQ (device->texts.size (), 1u);
	EXPECT_EQ (device->texts[0].text, u"Upload");
	EXPECT_EQ (device->texts[0].flags, UTextSwitch::kTextLeft);
	// The frame's left edge 0 plus the offset 4. The vertical offset is 0, so the top stays at the
	// frame's 40.
	EXPECT_EQ (device->texts[0].rect.left, 4);
	EXPECT_EQ (device->texts[0].rect.top, 40);
	paint (plain);
	EXPECT_EQ (device->texts[0].flags, 0) << "centred without an offset";

	// With text flags the extra width is the smaller one.
	offset->setFrame (URect (0, 40, 1, 60));
	offset->sizeToSubviews (0, 0);
	EXPECT_EQ (offset->getWidth (), labelWidth (u"Upload") + UTextSwitch::kAutoWidthExtraFlagged + 8);
}

TEST_F (TextSwitchTest, PushWithoutBitmapShowsThePressedButtonAndShiftsItsCaption)
{
	ScriptedTextSwitch* s = place (new ScriptedTextSwitch (URect (10, 10, 90, 30), nullptr, "Go", USwitchBase::kPush));
	paint (s);
	EXPECT_EQ (scheme->elements, std::vector<int32> {4});
	ASSERT_EQ (device->texts.size (), 1u);
	EXPECT_EQ (device->texts[0].rect, Rect (10, 10, 90, 30));

	std::vector<int32> pressedElements;
	Rect pressedCaption;
	s->held = true;
	// Runs while mouseDown is still busy with the press. Round 1 paints the pressed switch and
	// copies the records out for the checks after the call; from round 2 on the button counts as
	// released, so that the press can end.
	s->step = [&] (int round) {
		if (round == 1)
		{
			paint (s);
			pressedElements = scheme->elements;
			if (!device->texts.empty ())
				pressedCaption = device->texts[0].rect;
		}
		if (round >= 2)
			s->held = false;
	};
	s->mouseDown (UPoint (1, 1));
	EXPECT_EQ (pressedElements, std::vector<int32> {5});
	// The caption moves one unit right and down and keeps its size: 10, 10, 90, 30 becomes 11, 11,
	// 91, 31.
	EXPECT_EQ (pressedCaption, Rect (11, 11, 91, 31));

	// An "onoff" switch shows the on-state button while on; "off" always the plain one.
	struct Case
	{
		int32 style;
		int32 on;
		int32 element;
	} cases[] = {
	    {USwitchBase::kOnOff, 1, 6}, {USwitchBase::kOnOff, 0, 4}, {USwitchBase::kOff, 1, 4}, {USwitchBase::kOn, 1, 5},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.style);
		UTextSwitch* other = place (new UTextSwitch (URect (0, 40, 80, 60), nullptr, "X", c.style));
		other->getValue ()->setIntValue (c.on);
		paint (other);
		EXPECT_EQ (scheme->elements, std::vector<int32> {c.element});
	}
}

TEST_F (TextSwitchTest, AutoTextColorShowsALightCaptionWhileOn)
{
	const uint32 darkRed = 0xFF500000;
	UTextSwitch* s = place (new UTextSwitch (URect (0, 0, 80, 20), nullptr, "Rec",
	                                         USwitchBase::kOnOff | USwitchBase::kAutoTextColor));
	// This is a copy, so the new colour reaches the switch only through setFont.
	UFont font = s->getFont ();
	font.setColor (UColor (darkRed));
	s->setFont (font);
	paint (s);
	ASSERT_EQ (device->texts.size (), 1u);
	EXPECT_EQ (device->texts[0].color, darkRed) << "off: the font colour";

	s->getValue ()->setIntValue (1);
	paint (s);
	ASSERT_EQ (device->texts.size (), 1u);
	// The exact shade is left open. It has to be lighter than the font colour, with red still the
	// strongest part.
	UColor shown (device->texts[0].color);
	int32 h, sat, l;
	shown.getHSL (h, sat, l);
	UColor dark (darkRed);
	int32 dh, ds, dl;
	dark.getHSL (dh, ds, dl);
	EXPECT_GT (l, 128) << "light";
	EXPECT_GT (l, dl);
	EXPECT_GT (shown.red, shown.green) << "still red";
	EXPECT_GT (shown.red, shown.blue);

	// The value is still 1 here, so the inactive colour has to win over the light one.
	s->getValue ()->setEnabled (false);
	paint (s);
	EXPECT_EQ (device->texts[0].color, kLabelInactive);
}

TEST_F (TextSwitchTest, RolloverWithoutBitmapShowsBackgroundOnlyUnderThePointerOrOn)
{
	UTextSwitch* s = place (new UTextSwitch (URect (0, 0, 80, 20), nullptr, "Mix",
	                                         USwitchBase::kOnOff | USwitchBase::kRollover));
	paint (s);
	EXPECT_TRUE (device->fills.empty ());
	EXPECT_TRUE (scheme->bevels.empty ());
	ASSERT_EQ (device->texts.size (), 1u);
	EXPECT_EQ (device->texts[0].color, kLabel);
	EXPECT_EQ (device->texts[0].rect.left, 3) << "the caption is indented";

	s->onMouseEnter (UPoint (1, 1));
	paint (s);
	ASSERT_EQ (device->fills.size (), 1u);
	// The mask drops the face colour's own alpha and puts 0x7F in its place, 127 of 255.
	EXPECT_EQ (device->fills[0].color, (kButtonFace & 0x00FFFFFF) | 0x7F000000) << "the face at half opacity";
	EXPECT_EQ (scheme->bevels, std::vector<bool> {false});
	// The pointer leaves before the value is set, so the background in the next paint can come
	// only from the on state.
	s->onMouseLeave (UPoint (1, 1));
	s->getValue ()->setIntValue (1);
	paint (s);
	EXPECT_EQ (scheme->bevels, std::vector<bool> {true}) << "on: sunken";
}

TEST_F (TextSwitchTest, StateTextShowsTheTextOfTheStateForPlainStylesOnly)
{
	struct Case
	{
		const char* what;
		int32 style;
		int32 value;
		bool pressed;
		std::vector<std::u16string> texts;
	} cases[] = {
	    {"onoff off", USwitchBase::kOnOff, 0, false, {u"Off"}},
	    {"onoff on", USwitchBase::kOnOff, 1, false, {u"On"}},
	    {"push released", USwitchBase::kPush, 0, false, {u"Off"}},
	    {"push pressed", USwitchBase::kPush, 0, true, {u"On"}},
	    {"onoff rollover shows none", USwitchBase::kOnOff | USwitchBase::kRollover, 1, false, {}},
	    {"increment shows none", USwitchBase::kIncrement, 1, false, {}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		UStateTextSwitch* s = place (new UStateTextSwitch (URect (0, 0, 50, 20), nullptr, "Off", "On", c.style));
		s->getValue ()->setIntValue (c.value);
		// The press is imitated by the highlight alone. The value stays 0, so a push switch must
		// take its text from the highlight.
		if (c.pressed)
			s->setHighlighted (true);
		paint (s);
		std::vector<std::u16string> texts;
		// Collecting the texts lets a style that draws none compare equal to an empty list,
		// without touching a first element that isn't there.
		for (const NotingDevice::Text& t : device->texts)
			texts.push_back (t.text);
		EXPECT_EQ (texts, c.texts);
		if (!device->texts.empty ())
		{
			EXPECT_EQ (device->texts[0].rect, Rect (0, 0, 50, 20));
			EXPECT_EQ (device->texts[0].color, 0xFF000000u);
		}
	}
}

TEST_F (TextSwitchTest, ThirdConstructorTakesTheCaptionFromTheStringValue)
{
	UStringValue* text = keep (new UStringValue (u"Publish"));
	UTextSwitch* s = place (new UTextSwitch (URect (0, 0, 80, 20), nullptr, USwitchBase::kPush, nullptr, text));
	EXPECT_EQ (s->getName (), ConstString ("Publish"));
	EXPECT_EQ (s->getEditValue (), text);
	// The holder takes over the clone's reference and releases it at the end of the test.
	TRefHolder<CmObject> copy (s->clone (), false);
	ASSERT_TRUE (copy->isA ("UTextSwitch"));
	// The clone refers to the same string value object, not to a copy of it.
	EXPECT_EQ (static_cast<UTextSwitch*> (copy.get ())->getEditValue (), text);
}

namespace textswitch_test {

// A text switch whose clicks are double clicks when the test says so.
class DoubleClickSwitch: public UTextSwitch
{
public:
	using UTextSwitch::UTextSwitch;
	// Answers for the real click timing, so one mouseDown call is enough to take either path.
	bool isDoubleClick () override { return doubleClick; }
	bool doubleClick = true;
};

// Text switches in a window with a native window, so that the in-place
// editor opens a native field that keys reach.
class EditingTextSwitchTest: public CaptionFixture
{
protected:
	void SetUp () override
	{
		// Has to be noted before a native window is made, since making one may register the
		// classes and TearDown must undo only that.
		classesWereRegistered = windowClassesRegistered;
		// An existing desktop is used as it is. The member then stays null, and deleting it in
		// TearDown does nothing.
		if (!gDesktop)
			desktop = new UDesktop;
		CaptionFixture::SetUp ();
	}
	// The order matters: focus is cleared while the window still exists, the base class then takes
	// its part down, and the pump handles messages left in the queue before the desktop goes. The
	// classes come last, because Windows refuses to unregister a class that still has a window.
	void TearDown () override
	{
		if (gDesktop)
			gDesktop->clearFocus ();
		CaptionFixture::TearDown ();
		pump ();
		delete desktop;
		if (!classesWereRegistered && windowClassesRegistered)
		{
			for (const char16* name : {kWindowClassName, kMdiWindowClassName, kOdcWindowClassName})
				UnregisterClassW (name, instanceHandle);
			// Cleared so that the flag agrees with Windows again and a later test can register the
			// classes anew.
			windowClassesRegistered = false;
		}
	}
	UWindow* makeWindow () override
	{
		UWindow* made = new UWindow (URect (0, 0, 400, 200), 0, "switches");
		// If no native window can be made, the plain one is returned, and the editing test stops
		// at its check of the handle.
		if (IPlatformWindow* native = MsWindow::createNativeWindow (made, nullptr))
		{
			made->setPlatformWindow (native);
			ShowWindow (native->getNativeHandle (), SW_SHOW);
			SetForegroundWindow (native->getNativeHandle ());
		}
		return made;
	}
	// Handles what is queued and returns without waiting for more. TranslateMessage posts
	// character messages for key presses, and the same loop picks them up.
	static void pump ()
	{
		MSG message;
		while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
		{
			TranslateMessage (&message);
			DispatchMessageW (&message);
		}
	}

	UDesktop* desktop = nullptr;
	bool classesWereRegistered = false;
};

} // namespace textswitch_test

TEST_F (EditingTextSwitchTest, DoubleClickEditsTheCaptionInPlace)
{
	ASSERT_NE (window->getNativeHandle (), nullptr);
	DoubleClickSwitch* s = place (new DoubleClickSwitch (URect (10, 10, 150, 30), nullptr, "Take 1",
	                                                     USwitchBase::kPush | USwitchBase::kClickThrough));
	s->doubleClick = false;
	EXPECT_FALSE (s->mouseDown (UPoint (5, 5))) << "a single click acts on the press and goes on to the parent";
	EXPECT_EQ (s->getEditor (), nullptr);

	s->doubleClick = true;
	EXPECT_TRUE (s->mouseDown (UPoint (5, 5)));
	UTextEdit* editor = s->getEditor ();
	ASSERT_NE (editor, nullptr);
	EXPECT_EQ (editor->getParent (), s);
	// The editor is a child of the switch, so its frame starts at 0, 0 and covers the switch: 150
	// - 10 = 140 by 30 - 10 = 20.
	EXPECT_EQ (editor->getFrame ().rect, Rect (0, 0, 140, 20));
	EXPECT_EQ (editor->getValue (), s->getEditValue ());
	EXPECT_TRUE (editor->isFocused ());
	ASSERT_TRUE (editor->isEditing ());

	winposix::testing::typeText (u"Take 2");
	// The typed characters are handled before Return is sent, so the edit ends with the full text.
	pump ();
	winposix::testing::typeKey (VK_RETURN, false);
	pump ();
	flush ();
	EXPECT_EQ (s->getName (), ConstString ("Take 1")) << "the caption changes with the posted removal";
	EXPECT_TRUE (gMessenger->hasPosted (nullptr, "Remove EditControl"));
	// Until this call the editor is still in place. Delivery removes it and gives the switch its
	// new name.
	deliverPosted ();
	EXPECT_EQ (s->getEditor (), nullptr);
	EXPECT_EQ (s->countSubviews (), 0);
	EXPECT_EQ (s->getName (), ConstString ("Take 2"));
}

TEST_F (EditingTextSwitchTest, ASwitchThatGoesTakesItsPostedRemovalWithIt)
{
	// Created without place, because the test itself has to give up the last reference further
	// down.
	DoubleClickSwitch* s = new DoubleClickSwitch (URect (10, 10, 150, 30), nullptr, "Take 1",
	                                              USwitchBase::kPush | USwitchBase::kClickThrough);
	window->addView (s);
	ASSERT_TRUE (s->mouseDown (UPoint (5, 5)));
	ASSERT_NE (s->getEditor (), nullptr);
	// Losing the focus ends the edit just as Return does, and leaves the removal posted but not
	// delivered.
	gDesktop->clearFocus ();
	pump ();
	flush ();
	ASSERT_TRUE (gMessenger->hasPosted (nullptr, "Remove EditControl"));
	window->removeView (s);
	s->release ();
	EXPECT_FALSE (gMessenger->hasPosted (nullptr, "Remove EditControl"));
	// A message that had outlived the switch would be delivered here, to an object already
	// destroyed.
	deliverPosted ();
}
