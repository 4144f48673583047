/*
 * Checks how UToolTipHandler loads a table of extended tips, finds the entry for a view and shows,
 * keeps or hides its popup. Tests that need a table write XML into a temporary folder, choose the
 * interface language and only then load, because the language decides which subfolder is read.
 * They then play the mouse by calling updateTip () with window positions, and play the timer by
 * calling showTipExPopup () themselves. The language and the switch for extended tips are shared
 * by the whole process, so the fixture puts them back after each test.
 */
#include "gui/views/utooltip.h"

#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/fupdatehandler.h"
#include "gui/app/fcontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/upopupwindow.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/views/utextview.h"
#include "gui/app/languagetable.h"
#include "gui/app/ucontrol.h"
#include "gui/app/uvalue.h"
#include "gui/os/win/languagesettings.h"
#include "storage/fnpath.h"
#include "storage/tempfolder.h"

#include "viewtesting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace tooltip_test {

// Notes the load errors and the delays asked for instead of showing and timing.
class QuietHandler: public UToolTipHandler
{
public:
	// Stands in for a running timer, so the handler has one to hold and stop while no time passes.
	class StillTimer: public Timer
	{
	public:
		void stop () override {}
	};
	// The message is copied because makeWide () converts a string in place and this one is const.
	void showLoadError (const String& message) override
	{
		String wide (message);
		wide.makeWide ();
		errors.push_back (wide.text16 ());
	}
	bool getMouseOnScreen (UPoint& where) override
	{
		where = mouse;
		return true;
	}
	// Starts far from the points the tests use, so the rule that a mouse near the popup keeps it
	// applies only where a test moves this on purpose.
	UPoint mouse {3000, 3000};
	Timer* startTimer (int32 milliseconds) override
	{
		delays.push_back (milliseconds);
		return new StillTimer;
	}
	std::vector<std::u16string> errors;
	std::vector<int32> delays;
};

// Answers the value id "volume" and no class id.
class UTrackListController: public FController
{
public:
	DECLARE_FCLASS (UTrackListController, FController)
	int32 notify (FMessage* message) override
	{
		if (message->isMessage ("Get Value ID"))
		{
			message->setString ("String", u"volume");
			return 1;
		}
		// Zero leaves every other question unanswered, the one for a class id included, so the
		// handler has to work from the class name.
		return 0;
	}
};

// Gives each test its own temporary folder and a new handler, and remembers the interface language
// so that a test may change it freely.
class ToolTipTest: public TempFolder
{
protected:
	void SetUp () override
	{
		TempFolder::SetUp ();
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		savedLanguage = LanguageSettings::instance ()->getUILanguageIndex ();
		handler = new QuietHandler;
	}
	void TearDown () override
	{
		// The switch is static and would otherwise stay on for later tests, some of which expect
		// it to start off.
		UToolTipHandler::setTipExEnabled (false);
		handler->release ();
		LanguageSettings::instance ()->setUILanguageIndex (savedLanguage);
		TempFolder::TearDown ();
	}
	// Writes tips/<language>/tipex.xml, the layout loadTipEx () searches. The folder must be
	// created before the file.
	void writeTable (const std::string& language, const std::string& xml)
	{
		std::filesystem::create_directories (host ("tips/" + language));
		writeFile ("tips/" + language + "/tipex.xml", xml);
	}
	// Passes the parent folder; the handler picks the language subfolder itself. The path is built
	// with win () here and with host () where the standard library creates folders.
	bool load () { return handler->loadTipEx (FNPath (win ("tips").c_str (), FPath::kFolder)); }
	// Looks an entry up by its id, with a temporary item as the search key. The result is null
	// when the table has no such entry, and otherwise still belongs to the handler.
	UTipExItem* entry (const char8* id)
	{
		UTipExItem probe (id);
		return static_cast<UTipExItem*> (handler->getItems ().find (&probe));
	}
	static std::u16string wide (const String& text)
	{
		String copy (text);
		copy.makeWide ();
		return copy.text16 ();
	}

	QuietHandler* handler = nullptr;
	int32 savedLanguage = 0;
};

TEST_F (ToolTipTest, AMissingLanguageFolderFallsBackToUs)
{
	writeTable ("us", "<tips><tip ID=\"Mixer/Volume\"><title> Volume </title><brief>Loudness.</brief></tip></tips>");
	LanguageSettings::instance ()->setUILanguageIndex (findLanguageByCode ("de"));
	ASSERT_TRUE (load ());
	std::u16string base = wide (handler->getBaseUrl ());
	// Searching backwards from position 0 can match only at the start, so this tests the prefix.
	EXPECT_EQ (base.rfind (u"file:///", 0), 0u);
	// The closing slash lets a relative link such as index.htm be appended directly.
	EXPECT_EQ (base.substr (base.size () - 4), u"/us/");
	EXPECT_EQ (base.find (u'\\'), std::u16string::npos);
	UTipExItem* volume = entry ("Mixer/Volume");
	ASSERT_NE (volume, nullptr);
	// The blanks around the title in the XML are trimmed.
	EXPECT_EQ (wide (volume->title), u"Volume");
	EXPECT_EQ (wide (volume->brief), u"Loudness.");
	EXPECT_TRUE (handler->errors.empty ());
}

TEST_F (ToolTipTest, WithoutAnyLanguageFolderNothingLoads)
{
	// A folder exists, but neither for the chosen language nor for the fallback "us". Loading
	// fails without reporting an error, just as it does for a folder that is absent altogether.
	std::filesystem::create_directories (host ("tips/fr"));
	LanguageSettings::instance ()->setUILanguageIndex (findLanguageByCode ("de"));
	EXPECT_FALSE (load ());
	EXPECT_FALSE (handler->loadTipEx (FNPath (win ("absent").c_str (), FPath::kFolder)));
	EXPECT_TRUE (handler->errors.empty ());
}

TEST_F (ToolTipTest, ANestedTipFailsTheLoadWithThePathAndTheReadersError)
{
	writeTable ("us", "<tips><tip ID=\"a\"><title>A</title><tip ID=\"b\"/></tip></tips>");
	LanguageSettings::instance ()->setUILanguageIndex (0);
	EXPECT_FALSE (load ());
	// The outer tip "a" is not kept either: a failed load leaves no entries and no base URL.
	EXPECT_EQ (handler->getItems ().getCount (), 0);
	EXPECT_TRUE (handler->getBaseUrl ().isEmpty ());
	ASSERT_EQ (handler->errors.size (), 1u);
	const std::u16string& message = handler->errors[0];
	// The message is the file's path, a colon with a line break, then the reader's text. Looking
	// for both characters together skips the colon of a drive letter.
	size_t split = message.find (u":\n");
	ASSERT_NE (split, std::u16string::npos);
	EXPECT_NE (message.substr (0, split).find (u"tipex.xml"), std::u16string::npos);
	EXPECT_GT (message.size (), split + 2) << "the reader's error follows";
}

TEST_F (ToolTipTest, LinksAndDynamicTitlesMarkTheirEntries)
{
	writeTable ("us", "<tips><link ID=\"Help/Index\">index.htm</link><link ID=\"Help/Empty\"></link>"
	                  "<tip ID=\"Edit/Cut\"><title>Cut</title><dynamic style=\"keyCode\"/><link>cut.htm</link></tip>"
	                  "</tips>");
	LanguageSettings::instance ()->setUILanguageIndex (0);
	ASSERT_TRUE (load ());
	ASSERT_NE (entry ("Help/Index"), nullptr);
	// The flags are compared as a whole, so this also shows that no other flag is set.
	EXPECT_EQ (entry ("Help/Index")->flags, uint32 (UTipExItem::kLinkOnly));
	EXPECT_EQ (wide (entry ("Help/Index")->link), u"index.htm");
	EXPECT_EQ (entry ("Help/Empty"), nullptr) << "a link without text is dropped";
	ASSERT_NE (entry ("Edit/Cut"), nullptr);
	// A link inside a tip does not make the entry link-only; the single flag comes from the
	// keyCode style of the dynamic element.
	EXPECT_EQ (entry ("Edit/Cut")->flags, uint32 (UTipExItem::kKeyCodeTitle));
	EXPECT_EQ (wide (entry ("Edit/Cut")->link), u"cut.htm");
}

TEST_F (ToolTipTest, BracketedHintsGetTheKeyNamesAndAngleBrackets)
{
	struct Case
	{
		const char16* text;
		const char16* expected;
		bool replaced;
	};
	// Only brackets around known key names change, and key names without brackets stay as they
	// are. The last two cases must return false and leave the text untouched.
	for (Case c : {Case {u"Delete [CTRL+CLICK]", u"Delete <Ctrl+Click>", true},
	               Case {u"Move [SHIFT+ALT] now", u"Move <Shift+Alt> now", true},
	               Case {u"Plain [text]", u"Plain [text]", false}, Case {u"No hint CTRL", u"No hint CTRL", false}})
	{
		String text (c.text);
		EXPECT_EQ (UToolTipHandler::formatShortcutText (text), c.replaced);
		EXPECT_EQ (wide (text), c.expected);
	}
}

TEST_F (ToolTipTest, AControllersClassAndValueIdMakeTheIdentifier)
{
	// Must come first, since assignTipExId () gives up while extended tips are off.
	UToolTipHandler::setTipExEnabled (true);
	auto* controller = new UTrackListController;
	auto* value = new UIntValue (0, 10);
	// The owner is the way from the control to the controller: control, value, owner.
	value->setOwner (controller->asController (), 0, false);
	auto* control = new UControl (URect (0, 0, 20, 20), "knob", value, 0);
	EXPECT_TRUE (UToolTipHandler::assignTipExId (control));
	ASSERT_NE (control->getTooltipId (), nullptr);
	// "TrackList" is the class name UTrackListController without its first letter and the ending
	// "Controller"; "Volume" is the answered value id with a capital.
	EXPECT_STREQ (control->getTooltipId (), "TrackList/Volume");
	control->release ();
	value->release ();
	controller->release ();
}

TEST_F (ToolTipTest, AViewWithoutControllerOrCommandIsMarkedOnce)
{
	UView view (URect (0, 0, 10, 10), nullptr);
	EXPECT_FALSE (UToolTipHandler::assignTipExId (&view)) << "off while extended tooltips are off";
	UToolTipHandler::setTipExEnabled (true);
	EXPECT_FALSE (UToolTipHandler::assignTipExId (&view));
	ASSERT_NE (view.getAttributes (), nullptr);
	// The failed attempt leaves this attribute on the view. The call made while tips were off
	// cannot be told apart here, as the attribute is read only after the second one.
	EXPECT_NE (view.getAttributes ()->find ("NoTipExAutoAssign"), nullptr);
	// The mark is still set at this point, so an identifier of the view's own is accepted in spite
	// of it.
	view.setTooltipId ("Own/Id");
	EXPECT_TRUE (UToolTipHandler::assignTipExId (&view)) << "an own identifier wins";
}

TEST_F (ToolTipTest, AnExtendedEntryWaitsTheShowDelayAndAPlainTipIsFormatted)
{
	writeTable ("us", "<tips><tip ID=\"A/One\"><title>One</title></tip></tips>");
	LanguageSettings::instance ()->setUILanguageIndex (0);
	ASSERT_TRUE (load ());
	OpenedTestWindow* window = new OpenedTestWindow;
	UView* extended = plainView (Rect (0, 0, 50, 50));
	extended->setTooltipId ("A/One");
	UView* plain = plainView (Rect (100, 0, 150, 50));
	plain->setTooltip ("Erase [CTRL+CLICK]");
	window->addView (extended);
	window->addView (plain);

	// x = 10 falls in the first view, 0 to 50, and x = 110 below in the second, 100 to 150.
	handler->updateTip (window, UPoint (10, 10));
	EXPECT_EQ (handler->getCurrentView (), extended);
	ASSERT_NE (handler->getCurrentItem (), nullptr);
	// Exactly one timer was asked for, with 500 milliseconds.
	ASSERT_EQ (handler->delays, std::vector<int32> ({500}));
	EXPECT_NE (handler->getTimer (), nullptr);

	handler->updateTip (window, UPoint (110, 10));
	EXPECT_EQ (handler->getCurrentView (), plain);
	// Moving to a view without an entry drops both the previous entry and its waiting timer, so
	// the old popup cannot appear late.
	EXPECT_EQ (handler->getCurrentItem (), nullptr);
	EXPECT_EQ (wide (handler->getCurrentText ()), u"Erase <Ctrl+Click>");
	EXPECT_EQ (handler->getTimer (), nullptr);

	// A view that goes is forgotten.
	handler->viewHidden (plain);
	EXPECT_EQ (handler->getCurrentView (), nullptr);
	window->removeAllViews ();
	window->release ();
}

} // namespace tooltip_test

namespace tooltip_test {

TEST_F (ToolTipTest, ThePopupIsBuiltFromTheInlineDescription)
{
	// A desktop is made only if none exists. Otherwise the pointer stays null and the delete at
	// the end does nothing.
	UDesktop* desktop = gDesktop ? nullptr : new UDesktop;
	writeTable ("us", "<tips><tip ID=\"A/One\"><title>One</title><brief>More of it.</brief></tip>"
	                  "<tip ID=\"A/Two\"><title>Two</title></tip></tips>");
	LanguageSettings::instance ()->setUILanguageIndex (0);
	ASSERT_TRUE (load ());
	OpenedTestWindow* window = new OpenedTestWindow;
	UView* one = plainView (Rect (0, 0, 50, 50));
	one->setTooltipId ("A/One");
	UView* two = plainView (Rect (100, 0, 150, 50));
	two->setTooltipId ("A/Two");
	window->addView (one);
	window->addView (two);

	handler->updateTip (window, UPoint (10, 10));
	// Does what the elapsed delay would do, since the quiet timer leaves that to the test.
	handler->showTipExPopup (UPoint (10, 10));
	ASSERT_NE (handler->getPopup (), nullptr);
	// With the popup open the next entry shows at once, without a delay.
	handler->delays.clear ();
	handler->updateTip (window, UPoint (110, 10));
	EXPECT_EQ (handler->getCurrentView (), two);
	EXPECT_TRUE (handler->delays.empty ());
	ASSERT_NE (handler->getPopup (), nullptr);

	// The mouse on the popup, or within 20 pixels of it, keeps it.
	const Rect popupFrame = handler->getPopup ()->getFrame ().rect;
	// The right edge is exclusive. With right = 200 the last column is 199: a mouse at 219 is 20
	// pixels away and keeps the popup, one at 220 is 21 away and loses it.
	const int32 lastColumn = popupFrame.right - 1;
	handler->mouse = UPoint (lastColumn + 20, popupFrame.top);
	// This point lies over the first view, yet the second stays current, because the mouse on the
	// screen is still close to the popup.
	handler->updateTip (window, UPoint (10, 10));
	EXPECT_EQ (handler->getCurrentView (), two);
	handler->mouse = UPoint (lastColumn + 21, popupFrame.top);
	// No view lies at this point and the mouse is now too far away, so view and popup are both
	// given up.
	handler->updateTip (window, UPoint (300, 300));
	EXPECT_EQ (handler->getCurrentView (), nullptr);
	EXPECT_EQ (handler->getPopup (), nullptr);
	window->removeAllViews ();
	window->release ();
	delete desktop;
}

} // namespace tooltip_test

namespace tooltip_test {

TEST_F (ToolTipTest, ALinkOnlyEntryHidesWhenTheMouseMovesOverItsPopup)
{
	UDesktop* desktop = gDesktop ? nullptr : new UDesktop;
	writeTable ("us", "<tips><link ID=\"Help/Index\">index.htm</link></tips>");
	LanguageSettings::instance ()->setUILanguageIndex (0);
	ASSERT_TRUE (load ());
	// Built directly on the loaded entry, to check which conditions a table entry with nothing but
	// a link yields.
	UTipExController controller (entry ("Help/Index"));
	ASSERT_TRUE (controller.setupValues (nullptr));
	EXPECT_EQ (controller.getFlags (), uint32 (UTipExController::kHasLink));
	EXPECT_FALSE (controller.testCondition ("hasTitle"));
	EXPECT_TRUE (controller.testCondition ("hasLink"));

	OpenedTestWindow* window = new OpenedTestWindow;
	UView* help = plainView (Rect (0, 0, 50, 50));
	help->setTooltipId ("Help/Index");
	window->addView (help);
	handler->updateTip (window, UPoint (10, 10));
	handler->showTipExPopup (UPoint (10, 10));
	ASSERT_NE (handler->getPopup (), nullptr);
	ASSERT_EQ (handler->getPopup ()->getSubviews ().size (), 1u);
	UView* tip = handler->getPopup ()->getSubviews ().front ();
	// The extra reference keeps the view alive after the popup closes, so that its count can still
	// be read.
	tip->addRef ();
	handler->onMouseMove (handler->getPopup ());
	// The handler forgets the popup at once, while the window itself closes later through a posted
	// message. That message has to be delivered before the count is checked.
	EXPECT_EQ (handler->getPopup (), nullptr);
	EXPECT_EQ (handler->getCurrentView (), nullptr);
	ASSERT_NE (gMessenger, nullptr);
	gMessenger->deliver ();  // the posted close
	EXPECT_EQ (tip->getRefCount (), 1) << "the closed popup let its view go";
	tip->release ();
	window->removeAllViews ();
	window->release ();
	delete desktop;
}

} // namespace tooltip_test

namespace tooltip_test {

TEST_F (ToolTipTest, TheSpyIsInstalledOnceAndTakesOnlyCtrlAltF1)
{
	const int32 before = UEventHandlerRegistry::instance ? UEventHandlerRegistry::instance->countHandlers () : 0;
	UToolTipHandler::installTipExSpy ();
	UToolTipHandler::installTipExSpy ();
	ASSERT_NE (UEventHandlerRegistry::instance, nullptr);
	// An upper bound and not an exact count: if the spy was already installed before this test,
	// the number stays at its old value, and otherwise it grows by one despite two calls.
	EXPECT_LE (UEventHandlerRegistry::instance->countHandlers (), before + 1);
	// A false result means the key was not consumed and goes on to others.
	EXPECT_FALSE (UEventHandlerRegistry::dispatcher->onKeyDown (UKeyCode (0, 40, 4)));
	EXPECT_FALSE (UEventHandlerRegistry::dispatcher->onKeyDown (UKeyCode (u'a', 0, 0)));
}

} // namespace tooltip_test

namespace tooltip_test {

// A view whose tooltip is wide text, as links and plug-in views set it.
class WideTipView: public UView
{
public:
	// Stores the wide text directly in the inherited member, without passing through setTooltip
	// ().
	WideTipView (const Rect& r, const char16* tip) : UView (URect (r), nullptr) { tooltip.assign (tip); }
};

TEST_F (ToolTipTest, GermanAndJapaneseTipsReachTheScreenWhole)
{
	UDesktop* desktop = gDesktop ? nullptr : new UDesktop;
	// The table is UTF-8: "Lautstärke" and "音量".
	writeTable ("us", "<tips><tip ID=\"A/De\"><title>Lautst\xC3\xA4rke</title></tip>"
	                  "<tip ID=\"A/Ja\"><title>\xE9\x9F\xB3\xE9\x87\x8F</title></tip></tips>");
	LanguageSettings::instance ()->setUILanguageIndex (0);
	ASSERT_TRUE (load ());
	OpenedTestWindow* window = new OpenedTestWindow;
	UView* german = plainView (Rect (0, 0, 50, 50));
	german->setTooltipId ("A/De");
	UView* japanese = plainView (Rect (100, 0, 150, 50));
	japanese->setTooltipId ("A/Ja");
	window->addView (german);
	window->addView (japanese);
	window->addView (new WideTipView (Rect (200, 0, 250, 50), u"\u97F3\u91CF\u3092\u4E0A\u3052\u308B"));

	const struct
	{
		// Horizontal position inside the view that carries the tip with this text.
		int32 x;
		const char16* text;
	} tips[] = {{10, u"Lautst\u00E4rke"}, {110, u"\u97F3\u91CF"}};
	for (const auto& tip : tips)
	{
		SCOPED_TRACE (tip.x);
		handler->updateTip (window, UPoint (tip.x, 10));
		handler->showTipExPopup (UPoint (tip.x, 10));
		UPopupWindow* popup = handler->getPopup ();
		ASSERT_NE (popup, nullptr);
		// The text views of the popup show the texts whole.
		std::vector<std::u16string> shown;
		// Walks the popup's view tree depth first. It is a std::function because a lambda held in
		// auto could not call itself by name.
		std::function<void (UView*)> collect = [&] (UView* view) {
			if (auto* text = dynamic_cast<UTextView*> (view))
				shown.push_back (text->getText ().text16 ());
			for (UView* sub : view->getSubviews ())
				collect (sub);
		};
		collect (popup);
		// Each entry has only a title, so exactly one text view may turn up.
		EXPECT_EQ (shown, std::vector<std::u16string> ({tip.text}));
		// Closes the popup before the next round, so each tip is shown from a fresh start and not
		// as a switch from an open one.
		handler->hideTip (true);
	}

	// A plain tooltip goes to the platform's tip as it is.
	handler->updateTip (window, UPoint (210, 10));
	EXPECT_EQ (handler->getCurrentItem (), nullptr);
	// The text has no bracketed key names, so formatting leaves it unchanged.
	EXPECT_EQ (wide (handler->getCurrentText ()), u"\u97F3\u91CF\u3092\u4E0A\u3052\u308B");
	// Hides the tip while its view and window still exist; they are taken down next.
	handler->hideTip (true);
	window->removeAllViews ();
	window->release ();
	delete desktop;
}

} // namespace tooltip_test
