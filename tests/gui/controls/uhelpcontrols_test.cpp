/*
 * Checks the button and the switch that open online help: an edit that sets such a control's value
 * to 1 must end as a topic request among the recorded help calls. The fixture starts the help from
 * a small guide text and makes a window whose locator a control may replace when it is attached.
 * The recorded calls pile up within a test, so a test clears them before it claims that nothing
 * was shown.
 */
#include "gui/controls/uhelpbutton.h"
#include "gui/controls/uhelpswitch.h"

#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/uscheme.h"

#include "gui/dialogs/onlinehelptesting.h"

namespace helpcontrols_test {

using namespace onlinehelp_test;

class HelpControls: public HelpWorld
{
protected:
	void SetUp () override
	{
		HelpWorld::SetUp ();
		// The entries tie a locator to its file, so a press on a control with the locator upload
		// has to request upload.htm from Guide.
		ASSERT_TRUE (initializeWith ("<Guide>\nmixer: mixer.htm\nupload: upload.htm\n"));
		window = new UWindow (URect (0, 0, 300, 200), 0, "Mixer");
	}
	void TearDown () override
	{
		window->release ();
		HelpWorld::TearDown ();
	}
	// Into the window, then told that it is attached, as the window does
	// when it is shown.
	void place (UView* view)
	{
		// The window takes over the view here: tests release only the controls that they never
		// placed.
		window->addView (view);
		view->attachedToWindow (window);
	}
	// The file text of the last topic shown; empty when none was.
	static std::u16string lastTopic ()
	{
		// Searched from the newest call back, so that other commands recorded after the topic,
		// such as a close, do not hide it.
		std::vector<HtmlHelpCall> calls = shown ();
		for (auto it = calls.rbegin (); it != calls.rend (); ++it)
			if (it->command == HH_DISPLAY_TOPIC)
				return it->file;
		return u"";
	}
	static void press (UControl* control) { control->getValue ()->setIntAndEdit (1); }
	static void release (UControl* control) { control->getValue ()->setIntAndEdit (0); }

	UWindow* window = nullptr;
};

TEST_F (HelpControls, PressingAsksForTheOwnTopicOnlyAsAnEdit)
{
	UHelpButton* button = new UHelpButton (URect (0, 0, 80, 22), nullptr, "upload");
	UHelpSwitch* helpSwitch = new UHelpSwitch (URect (0, 0, 80, 22), nullptr, "mixer", nullptr);
	// Neither control was given a value, so each must have made one that names the control as its
	// owner.
	for (UControl* control : {static_cast<UControl*> (button), static_cast<UControl*> (helpSwitch)})
		EXPECT_EQ (control->getValue ()->getOwner (), static_cast<FUnknown*> (control)) << control->className ();

	press (button);
	EXPECT_EQ (lastTopic (), topic ("Guide", u"upload.htm"));
	press (helpSwitch);
	EXPECT_EQ (lastTopic (), topic ("Guide", u"mixer.htm"));

	// Without this the two topics from the presses would still be in the list and the check after
	// the release would fail.
	htmlHelpCalls ().clear ();
	release (button);
	release (helpSwitch);
	EXPECT_TRUE (shown ().empty ()) << "the release shows nothing";
	button->getValue ()->setIntValue (1);
	helpSwitch->getValue ()->setIntValue (1);
	EXPECT_TRUE (shown ().empty ()) << "only edits reach the controls";

	// Without the online help instance neither does anything.
	button->getValue ()->setIntValue (0);
	// Both values go back to 0, so that the presses below are again changes from 0 to 1.
	helpSwitch->getValue ()->setIntValue (0);
	UOnlineHelp::terminate ();
	// Cleared after the terminate, so that calls made while shutting down are not counted against
	// the presses.
	htmlHelpCalls ().clear ();
	press (button);
	press (helpSwitch);
	EXPECT_TRUE (htmlHelpCalls ().empty ());
	EXPECT_TRUE (alertsShown ().empty ());
	button->release ();
	helpSwitch->release ();
}

TEST_F (HelpControls, AButtonWithoutLocatorShowsWhatFOneShowsInItsWindow)
{
	window->setHelpLocator ("mixer");
	UHelpButton* button = new UHelpButton (URect (0, 0, 80, 22), nullptr, nullptr);
	place (button);
	EXPECT_STREQ (window->getHelpLocator (), "mixer") << "a button without locator leaves the window's";

	press (button);
	std::u16string byButton = lastTopic ();
	EXPECT_EQ (byButton, topic ("Guide", u"mixer.htm"));
	htmlHelpCalls ().clear ();
	// The F1 key comes as a virtual key without a character or a modifier; the window answers it
	// from its own locator.
	EXPECT_TRUE (window->onKeyDown (UKeyCode (0, 40, 0)));
	EXPECT_EQ (lastTopic (), byButton);

	// With a locator of its own the button gives it to the window.
	button->setHelpLocator ("upload");
	EXPECT_STREQ (window->getHelpLocator (), "upload");
	UHelpButton* second = new UHelpButton (URect (0, 0, 80, 22), nullptr, "mixer");
	// The control attached last wins: the window goes from upload to mixer.
	place (second);
	EXPECT_STREQ (window->getHelpLocator (), "mixer");

	// Nowhere to look: nothing happens.
	UHelpButton* loose = new UHelpButton (URect (0, 0, 80, 22), nullptr, nullptr);
	htmlHelpCalls ().clear ();
	press (loose);
	EXPECT_TRUE (shown ().empty ());
	EXPECT_TRUE (alertsShown ().empty ());
	// It never entered a window, so the test has to give up the reference itself.
	loose->release ();
}

TEST_F (HelpControls, ASwitchWithoutLocatorClearsTheWindowsAndAsksForTheEmptyOne)
{
	window->setHelpLocator ("mixer");
	UHelpSwitch* helpSwitch = new UHelpSwitch (URect (0, 0, 80, 22), u"Topic", nullptr, nullptr);
	place (helpSwitch);
	EXPECT_STREQ (window->getHelpLocator (), "") << "the switch gives the window even an empty locator";

	htmlHelpCalls ().clear ();
	press (helpSwitch);
	// No call at all passes as well as closing calls do; only a topic request would fail here.
	for (const HtmlHelpCall& call : shown ())
		EXPECT_EQ (call.command, static_cast<UINT> (HH_CLOSE_ALL)) << "the empty locator shows nothing";
	EXPECT_TRUE (alertsShown ().empty ());

	// With no manual known, the empty locator gets the online help's alert.
	std::filesystem::remove (root + "/program/Help/help map.txt");
	// The restart has to meet the missing map. After a terminate alone a press stays silent, as
	// the first test shows; it is the failed initialize that turns the press into an alert.
	UOnlineHelp::terminate ();
	EXPECT_FALSE (UOnlineHelp::initialize ());
	// The switch is still at 1 from the press above and must go back before it can be pressed
	// again.
	release (helpSwitch);
	press (helpSwitch);
	EXPECT_EQ (alertsShown (), std::vector<std::u16string> {u"Could not find the manual !\n"});
}

TEST_F (HelpControls, TitlesClonesAndTheSchemesHelpButton)
{
	UHelpButton button (URect (0, 0, 80, 22), nullptr, "upload.settings");
	EXPECT_EQ (button.getName (), ConstString ("Help"));
	EXPECT_STREQ (button.className (), "UHelpButton");
	EXPECT_TRUE (button.isKindOf ("UTextButton"));
	UHelpSwitch helpSwitch (URect (0, 0, 80, 22), u"Manual", "mixer", nullptr);
	EXPECT_EQ (helpSwitch.getName (), ConstString ("Manual"));
	EXPECT_STREQ (helpSwitch.className (), "UHelpSwitch");
	EXPECT_TRUE (helpSwitch.isKindOf ("UTextSwitch"));
	EXPECT_TRUE (helpSwitch.isKindOf ("USwitch"));
	// No mode was passed to the constructor, so this is the one that the switch picks itself.
	EXPECT_EQ (helpSwitch.getMode (), USwitchBase::kButton);

	UHelpSwitch* switchCopy = static_cast<UHelpSwitch*> (helpSwitch.clone ());
	EXPECT_STREQ (switchCopy->getHelpLocator (), "mixer");
	EXPECT_EQ (switchCopy->getName (), ConstString ("Manual"));
	switchCopy->release ();

	// The scheme's help button takes its text as the locator.
	UControl* made = UScheme::getMainScheme ()->createStandardControl (UScheme::kHelpButton, URect (), 0, nullptr,
	                                                                   u"dialog.topic");
	ASSERT_NE (made, nullptr);
	EXPECT_STREQ (static_cast<UHelpButton*> (made)->getHelpLocator (), "dialog.topic");
	// The text passed to the scheme went to the locator alone; the title stays the button's usual
	// one.
	EXPECT_EQ (made->getName (), ConstString ("Help"));
	UHelpButton* copy = static_cast<UHelpButton*> (made->clone ());
	EXPECT_STREQ (copy->getHelpLocator (), "dialog.topic");
	copy->release ();
	made->release ();
}

} // namespace helpcontrols_test
