// Customisable views: items and variants built from templates, the menu and
// its commands, the stored setup, presets and family messages.

#include "gui/views/ucustomview.h"

#include "base/fattributes.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/fupdatehandler.h"
#include "gui/app/fcontroller.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/windowtesting.h"
#include "gui/dialogs/umenu.h"
#include "gui/app/uvalue.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiwizard.h"
#include "gui/views/ucustomviewsettings.h"
#include "gui/views/ucustomviewsetup.h"
#include "storage/fdefaultpool.h"
#include "storage/fpreset.h"
#include "storage/fpresetpool.h"

#include "viewtesting.h"

#include <windows.h>

#include <string>
#include <vector>

namespace customview_test {

// The widths differ from one template to the next, so a frame tells which was built. There is no
// "CustomViewSetup" among them, which the menu test relies on; the test that needs it adds it.
const char8* const kTemplates =
	"<skin><templates>"
	"<template name=\"A\" size=\"0,0,40,20\"/>"
	"<template name=\"B\" size=\"0,0,50,20\"/>"
	"<template name=\"C\" size=\"0,0,60,20\"/>"
	"<template name=\"Wide\" size=\"0,0,300,80\"/>"
	"<template name=\"Narrow\" size=\"0,0,120,30\"/>"
	"</templates></skin>";

// Every test gets a wizard with just these templates and an open window. Views put into that
// window are built at once, so tests can look at subviews right after show.
class CustomViewTest: public WindowWorldTest
{
protected:
	void SetUp () override
	{
		WindowWorldTest::SetUp ();
		saved = UIWizard::instance;
		UIWizard::instance = new UIWizard;
		UIWizard::instance->addDescriptionText (kTemplates);
		window = new OpenedTestWindow;
		// The window counts as attached before any view is added; building a custom view depends
		// on being attached.
		window->setAttached (true);
		gDesktop->addWindow (window);
	}
	void TearDown () override
	{
		gDesktop->removeWindow (window);
		window->release ();
		// Delivers messages that a test posted and left in the queue, while the test's wizard is
		// still in place.
		gMessenger->deliver ();
		UIWizard::instance->release ();
		UIWizard::instance = saved;
		WindowWorldTest::TearDown ();
	}

	// Settings of the name with the items (a trailing "!" marks a fixed one)
	// and variants.
	static UCustomViewSettings* makeSettings (const char16* name, std::vector<std::string> items,
	                                          std::vector<std::string> variants = {})
	{
		// The name is also the key under which the setup and the presets are stored; tests that
		// don't need storage pass null.
		auto* settings = new UCustomViewSettings (name, u"Panels");
		for (std::string item : items)
		{
			// "F!" becomes an item "F" with the fixed flag. The names must not be empty, as the
			// last character is looked at.
			uint16 flags = 0;
			if (item.back () == '!')
			{
				item.pop_back ();
				flags = UCustomSettingsItem::kFixed;
			}
			settings->addItem (new UCustomSettingsItem (item.c_str (), u"Title", nullptr, flags));
		}
		for (const std::string& variant : variants)
			settings->addVariant (new UCustomSettingsItem (variant.c_str (), u"Variant", nullptr,
			                                               UCustomSettingsItem::kVariant));
		// The result carries one reference. Either show passes it on to a view or the test has to
		// release it.
		return settings;
	}
	// A view of the settings, built in the window.
	UCustomView* show (UCustomViewSettings* settings)
	{
		// The view takes over the caller's reference to the settings. A test that wants to use
		// them after drop needs to add one of its own.
		auto* view = new UCustomView (settings, nullptr, URect (0, 0, 400, 100));
		window->addView (view);
		return view;
	}
	void drop (UCustomView* view)
	{
		// Removing the view from the window stores its setup, but leaves the caller's reference,
		// which is released next.
		window->removeView (view);
		view->release ();
	}
	// The names of the shown views, in order.
	static std::vector<std::string> shownNames (UView* view)
	{
		std::vector<std::string> names;
		for (UView* sub : view->getSubviews ())
			names.push_back (sub->getName ().text8 ());
		return names;
	}
	static std::vector<std::string> itemOrder (UCustomViewSettings* settings)
	{
		// Lists all items in their present order, hidden ones included, unlike shownNames, which
		// sees only what has been built.
		std::vector<std::string> names;
		for (int32 i = 0; i < settings->countItems (); i++)
			names.push_back (String (settings->getItem (i)->name).text8 ());
		return names;
	}
	static UMenuItem* entry (UMenu* menu, int32 tag)
	{
		// Items carry their position plus one as tag, so tag 1 is the first item. Null means the
		// menu has no such entry.
		for (int32 i = 0; i < menu->countItems (); i++)
			if (menu->getItem (i)->getTag () == tag)
				return menu->getItem (i);
		return nullptr;
	}

	UIWizard* saved = nullptr;
	OpenedTestWindow* window = nullptr;
};

} // namespace customview_test

using namespace customview_test;

TEST_F (CustomViewTest, AttachmentBuildsTheShownItemsInARow)
{
	UCustomViewSettings* settings = makeSettings (nullptr, {"A", "B", "C"});
	// With B hidden, two views are left, and A's right edge must not pass C's left edge.
	settings->getItem (1)->setHidden (true);
	UCustomView* view = show (settings);
	EXPECT_EQ (view->getCustomFlags () & UCustomView::kBuildPending, 0);
	ASSERT_EQ (view->countSubviews (), 2);
	EXPECT_LE (frameOf (view->getSubviews ()[0]).right, frameOf (view->getSubviews ()[1]).left);
	EXPECT_EQ (settings->getView (), view);
	drop (view);
}

TEST_F (CustomViewTest, HidingTheLastVisibleItemThroughTheMenuLeavesItVisible)
{
	UCustomViewSettings* settings = makeSettings (nullptr, {"A", "B"});
	UCustomView* view = show (settings);
	// Command n switches the item at n - 1. Command 1 hides A; command 2 would then hide B, the
	// last one visible, and is refused.
	settings->runCommand (1);
	EXPECT_TRUE (settings->getItem (0)->isHidden ());
	settings->runCommand (2);
	EXPECT_FALSE (settings->getItem (1)->isHidden ());
	EXPECT_EQ (view->countSubviews (), 1);
	settings->runCommand (UCustomViewSettings::kShowAllCommand);
	EXPECT_EQ (view->countSubviews (), 2);
	drop (view);
}

TEST_F (CustomViewTest, AStoredOrderIsAppliedOnlyWhenItIsWhole)
{
	struct Stored
	{
		const char* name;
		int64 order;  // -1: no tree for the item
		bool hidden;
	};
	// An order counts as whole if the four items take the places 0 to 3 once each and the fixed F
	// stays at 3. In the first case C has 0, B 1 and A 2, which gives C, B, A, F. With A and B
	// both at 1 nobody has place 2, so the order stays as it was.
	const struct
	{
		const char* what;
		std::vector<Stored> stored;
		std::vector<std::string> expected;
	} cases[] = {
	    {"whole", {{"A", 2, false}, {"B", 1, true}, {"C", 0, false}, {"F", 3, false}}, {"C", "B", "A", "F"}},
	    {"duplicate order", {{"A", 1, false}, {"B", 1, true}, {"C", 0, false}, {"F", 3, false}}, {"A", "B", "C", "F"}},
	    {"missing item", {{"A", 1, false}, {"B", 0, true}, {"F", 3, false}}, {"A", "B", "C", "F"}},
	    {"moved fixed item", {{"A", 0, false}, {"B", 1, true}, {"C", 3, false}, {"F", 2, false}}, {"A", "B", "C", "F"}},
	};
	for (const auto& c : cases)
	{
		UCustomViewSettings* settings = makeSettings (nullptr, {"A", "B", "C", "F!"});
		// Set to something other than -1, so the check below shows that restoring items leaves the
		// variant.
		settings->setCurrentVariant (0);
		auto* tree = new FAttributes;
		for (const Stored& s : c.stored)
		{
			auto* item = new FAttributes;
			item->setInt64 ("Order", s.order);
			if (s.hidden)
				item->setInt64 ("Hidden", 1);
			// The tree holds the item's attributes from here on; they are not released separately.
			tree->setObject (s.name, item, true);
		}
		settings->restoreItems (tree);
		EXPECT_EQ (itemOrder (settings), c.expected) << c.what;
		// Looked up by name, since B's position depends on whether the order was applied.
		UCustomSettingsItem* b = settings->findItem ("B");
		ASSERT_NE (b, nullptr);
		EXPECT_TRUE (b->isHidden ()) << c.what << ": the hidden flags apply in any case";
		EXPECT_EQ (settings->getCurrentVariant (), -1);
		tree->release ();
		settings->release ();
	}
}

TEST_F (CustomViewTest, TheSetupIsStoredUnderTheSettingsName)
{
	UCustomViewSettings* settings = makeSettings (u"CustomViewTest.Store", {"A", "B", "C"});
	UCustomView* view = show (settings);
	settings->runCommand (2);
	drop (view);  // stores

	// These settings start with B visible, so a hidden B after show can only come from what the
	// first view stored under the same name.
	UCustomViewSettings* again = makeSettings (u"CustomViewTest.Store", {"A", "B", "C"});
	UCustomView* second = show (again);
	EXPECT_TRUE (again->getItem (1)->isHidden ());
	EXPECT_EQ (shownNames (second).size (), 2u);
	drop (second);
	// The pool outlives the test; without this the next run would start with B hidden.
	FDefaultPool::instance ()->removeDefaults ("CustomViewTest.Store", 0);
}

TEST_F (CustomViewTest, WithoutItemsTheFirstVariantIsShownAtItsSize)
{
	UCustomViewSettings* settings = makeSettings (nullptr, {}, {"Wide", "Narrow"});
	UCustomView* view = show (settings);
	EXPECT_EQ (settings->getCurrentVariant (), 0);
	ASSERT_EQ (view->countSubviews (), 1);
	// The view takes the size of the variant's template instead of the 400 by 100 it was made
	// with, and follows again when the variant changes.
	EXPECT_EQ (frameOf (view), Rect (0, 0, 300, 80));
	settings->runCommand (UCustomViewSettings::kFirstVariantCommand + 1);
	EXPECT_EQ (frameOf (view), Rect (0, 0, 120, 30));
	drop (view);
}

TEST_F (CustomViewTest, ShowAllIsGreyedWhileEverythingIsShown)
{
	UCustomViewSettings* settings = makeSettings (nullptr, {"A", "B", "F!"}, {"Wide"});
	UCustomView* view = show (settings);
	const struct
	{
		const char* what;
		bool hideB;
		int16 variant;
		bool enabled;
	} cases[] = {
	    {"all shown", false, -1, false},
	    {"one hidden", true, -1, true},
	    {"a variant active", false, 0, true},
	};
	for (const auto& c : cases)
	{
		// Both settings are put in place for each case, so nothing carries over from the case
		// before.
		settings->getItem (1)->setHidden (c.hideB);
		settings->setCurrentVariant (c.variant);
		UMenu* menu = settings->buildMenu ();
		UMenuItem* showAll = entry (menu, UCustomViewSettings::kShowAllCommand);
		ASSERT_NE (showAll, nullptr);
		// Show All has something to do if an item is hidden or if a variant stands in place of the
		// items.
		EXPECT_EQ (showAll->isEnabled (), c.enabled) << c.what;
		EXPECT_EQ (showAll->updateState (), c.enabled) << c.what;
		// F is the third item and would have the tag 3.
		EXPECT_EQ (entry (menu, 3), nullptr) << "fixed items are not listed";
		// A is not hidden in any of the cases, yet its tick goes as soon as a variant is active.
		EXPECT_EQ (entry (menu, 1)->isChecked (), c.variant < 0) << c.what;
		ASSERT_NE (entry (menu, UCustomViewSettings::kFirstVariantCommand), nullptr);
		EXPECT_EQ (entry (menu, UCustomViewSettings::kSetupCommand), nullptr) << "no setup template";
		menu->release ();
	}
	drop (view);
}

TEST_F (CustomViewTest, SetupIsOfferedOnlyWithItsTemplate)
{
	UIWizard::instance->addDescriptionText ("<template name=\"CustomViewSetup\" size=\"0,0,200,100\"/>");
	UCustomViewSettings* settings = makeSettings (nullptr, {"A"});
	UMenu* menu = settings->buildMenu ();
	EXPECT_NE (entry (menu, UCustomViewSettings::kSetupCommand), nullptr);
	menu->release ();
	// No view took over these settings, so the test releases them.
	settings->release ();
}

TEST_F (CustomViewTest, AtMost21PresetsAreListedAndTheyApplyTheirSetup)
{
	const String listName (u"CustomViewTest.Presets");
	// The settings find this list by their own name, so both use the same string.
	FPresetList* list = FPresetPool::instance ()->getPresetList (listName, 0, nullptr);
	ASSERT_NE (list, nullptr);
	UCustomViewSettings* settings = makeSettings (listName.text16 (), {"A", "B", "C"});
	UCustomView* view = show (settings);
	for (int32 i = 0; i < 25; i++)
	{
		// Only the preset at index 3 has A hidden, which makes it recognisable when it is applied.
		settings->getItem (0)->setHidden (i == 3);
		list->addPreset (settings->createState (), String (u"P"), true, -1);
	}
	// A is shown again before the menu is used, so its being hidden later is the work of the
	// preset.
	settings->getItem (0)->setHidden (false);

	UMenu* menu = settings->buildMenu ();
	int32 presets = 0;
	for (int32 i = 0; i < menu->countItems (); i++)
	{
		int32 tag = menu->getItem (i)->getTag ();
		// The range runs up to and including the setup command. There is no setup template here,
		// so that entry can't be counted by mistake, while a preset that ran on into its number
		// would be.
		if (tag >= UCustomViewSettings::kFirstPresetCommand && tag <= UCustomViewSettings::kSetupCommand)
			presets++;
	}
	EXPECT_EQ (presets, 21);
	menu->release ();

	settings->runCommand (UCustomViewSettings::kFirstPresetCommand + 3);
	EXPECT_TRUE (settings->getItem (0)->isHidden ());
	EXPECT_EQ (view->countSubviews (), 2);
	drop (view);
	// The list stays in the pool after the test, so it is emptied from the front.
	while (list->countPresets (false) > 0)
		list->removePreset (0);
}

TEST_F (CustomViewTest, FamilyMessagesShowOnlyForTheValueOne)
{
	UCustomViewSettings* settings = makeSettings (nullptr, {"A", "B", "C"});
	settings->getItem (1)->family.assign ("meters");
	settings->getItem (2)->family.assign ("meters");
	UCustomView* view = show (settings);
	const struct
	{
		int64 show;
		bool hidden;
	} cases[] = {{1, false}, {0, true}, {1, false}, {2, true}, {1, false}, {-1, true}};
	for (const auto& c : cases)
	{
		// The name is matched as spelled here; a changed spelling has to be changed on both sides.
		TRefHolder<FMessage> message (new FMessage ("ShowFamliyItems"), false);
		message->setString ("FamilyName", u"meters");
		message->setInt64 ("Show", c.show);
		EXPECT_EQ (view->handleMessage (message), 1);
		EXPECT_EQ (settings->getItem (1)->isHidden (), c.hidden) << c.show;
		EXPECT_EQ (settings->getItem (2)->isHidden (), c.hidden) << c.show;
		EXPECT_FALSE (settings->getItem (0)->isHidden ());
	}
	// The last case left the family hidden, so it is shown again before the message with a text
	// value is tried.
	settings->runCommand (UCustomViewSettings::kShowAllCommand);
	ASSERT_FALSE (settings->getItem (1)->isHidden ());
	TRefHolder<FMessage> text (new FMessage ("ShowFamliyItems"), false);
	text->setString ("FamilyName", u"meters");
	text->setString ("Show", u"1");
	view->handleMessage (text);
	EXPECT_TRUE (settings->getItem (1)->isHidden ()) << "a text is not the value 1";
	drop (view);
}

TEST_F (CustomViewTest, ShowingAnItemOfAFamilyReachesTheOtherViewsLater)
{
	UCustomViewSettings* first = makeSettings (nullptr, {"A", "B"});
	UCustomViewSettings* second = makeSettings (nullptr, {"C", "B"});
	first->getItem (1)->family.assign ("meters");
	second->getItem (1)->family.assign ("meters");
	UCustomView* one = show (first);
	UCustomView* two = show (second);
	// Hides B in the first view. The second view learns of it through a message about the family
	// "meters", which waits in the queue until deliver is called.
	first->runCommand (2);
	EXPECT_TRUE (first->getItem (1)->isHidden ());
	EXPECT_FALSE (second->getItem (1)->isHidden ()) << "posted, not sent";
	gMessenger->deliver ();
	EXPECT_TRUE (second->getItem (1)->isHidden ());
	drop (two);
	drop (one);
}

TEST_F (CustomViewTest, TheSetupListsShowAndMoveTheSelectedItems)
{
	UCustomViewSettings* settings = makeSettings (nullptr, {"A", "B", "C", "F!"});
	settings->getItem (2)->setHidden (true);
	UCustomView* view = show (settings);
	auto* setup = new UCustomViewSetupController ("CustomViewSetup", settings);
	UView* visible = nullptr;
	UView* hidden = nullptr;
	{
		// The element's name decides which of the two tables is made. The elements are needed only
		// during createView and may go right after it.
		UIViewElement visibleElement;
		visibleElement.setName ("visibleItems");
		UIViewElement hiddenElement;
		hiddenElement.setName ("hiddenItems");
		visible = setup->createView (&visibleElement, nullptr);
		hidden = setup->createView (&hiddenElement, nullptr);
	}
	ASSERT_NE (visible, nullptr);
	ASSERT_NE (hidden, nullptr);
	auto* visibleTable = static_cast<UMatrixView*> (visible);
	auto* hiddenTable = static_cast<UMatrixView*> (hidden);
	EXPECT_EQ (visibleTable->getRowCount (), 2) << "A and B; the fixed item is not listed";
	EXPECT_EQ (hiddenTable->getRowCount (), 1);

	hiddenTable->selectRow (0);
	// Setting the value to 1 acts as the press of the button and shows the rows selected in the
	// hidden table.
	setup->getValue ("showItems")->setIntValue (1);
	// The tables follow the settings through deferred changes, so their row counts are right only
	// after this flush.
	UpdateHandler::instance ()->flushDeferredChanges (nullptr);
	EXPECT_FALSE (settings->getItem (2)->isHidden ());
	EXPECT_EQ (visibleTable->getRowCount (), 3);
	EXPECT_EQ (hiddenTable->getRowCount (), 0);

	visibleTable->selectNone ();
	// The visible rows are now A, B and C, so row 2 is C. One move up swaps it with B and gives A,
	// C, B, F.
	visibleTable->selectRow (2);  // C
	EXPECT_TRUE (setup->moveSelected (true));
	EXPECT_EQ (itemOrder (settings), (std::vector<std::string> {"A", "C", "B", "F"}));
	EXPECT_TRUE (visibleTable->isRowSelected (1)) << "the moved row stays selected";
	// C stands at row 1: the first call takes it to row 0, and the second has nowhere to go and
	// returns false.
	EXPECT_FALSE (setup->moveSelected (true) && setup->moveSelected (true)) << "nothing above the first row";

	visible->release ();
	hidden->release ();
	setup->release ();
	drop (view);
}

namespace customview_test {

// Notes each menu it builds through the icon question of every listed item.
class CountingSettings: public UCustomViewSettings
{
public:
	CountingSettings () : UCustomViewSettings (nullptr, u"Counting")
	{
		// With a single item the icon is asked for once per menu, so the counter equals the number
		// of menus built. A second item would count each menu twice.
		addItem (new UCustomSettingsItem ("A", u"A"));
	}
	bool getItemIcon (UCustomSettingsItem* item, CmObject*& icon) override
	{
		menus++;
		return UCustomViewSettings::getItemIcon (item, icon);
	}
	int32 menus = 0;
};

// Windows' TrackPopupMenu runs its own loop until the menu ends; a thread
// timer, which that loop dispatches, cancels the menu as the application's
// cancelMode does. (The stand-in's headless menus return at once.)
class MenuCanceller
{
public:
	// The timer keeps firing every 10 milliseconds until the destructor ends it, so a menu that
	// opens after the first tick is cancelled too.
	MenuCanceller () : timer (SetTimer (nullptr, 0, 10, &cancel)) {}
	~MenuCanceller () { KillTimer (nullptr, timer); }
	// A copy would end the same timer a second time in its destructor.
	MenuCanceller (const MenuCanceller&) = delete;
	MenuCanceller& operator= (const MenuCanceller&) = delete;

private:
	static void CALLBACK cancel (HWND, UINT, UINT_PTR, DWORD)
	{
		if (gController)
			gController->cancelMode ();
	}
	UINT_PTR timer;
};

} // namespace customview_test

TEST_F (CustomViewTest, RightClickPopsUpTheMenuOfTheCustomViewUnderIt)
{
	auto* outerSettings = new CountingSettings;
	auto* innerSettings = new CountingSettings;
	// The views take over one reference each; the added ones let the test read the counters and
	// release the settings after the views are gone.
	innerSettings->addRef ();
	outerSettings->addRef ();
	UCustomView* outer = show (outerSettings);
	auto* inner = new UCustomView (innerSettings, nullptr, URect (200, 0, 300, 50));
	outer->addView (inner);
	// The outer engine places the inner view after the item.
	const Point onInner (frameOf (inner).left + 5, frameOf (inner).top + 5);
	// The clicks meant for the item land at x = 10, so the inner view has to begin to the right of
	// that.
	ASSERT_GT (frameOf (inner).left, 10);

	const struct
	{
		const char* what;
		uint16 buttons;
		uint32 modifiers;
		Point where;
		int32 outerMenus, innerMenus;
	} cases[] = {
	    {"right click on the inner view", 4, 0, onInner, 0, 1},
	    {"right click on an item", 4, 0, {10, 10}, 1, 0},
	    {"with both modifiers", 4, 0x6, {10, 10}, 0, 0},
	    {"left click", 1, 0, {10, 10}, 0, 0},
	};
	for (const auto& c : cases)
	{
		outerSettings->menus = 0;
		innerSettings->menus = 0;
		// mouseDown receives only the point; the buttons and modifiers are taken from the
		// controller and must be set before it.
		gController->setMouseEvent (c.where, c.buttons);
		gController->setModifiers (c.modifiers);
		{
			// Lives just as long as the click, since mouseDown returns only when the menu has
			// ended.
			MenuCanceller canceller;
			// Every click goes to the outer view, even the one on the inner view, so finding the
			// right custom view is up to the code under test.
			outer->mouseDown (UPoint (c.where.x, c.where.y));
		}
		EXPECT_EQ (outerSettings->menus, c.outerMenus) << c.what;
		EXPECT_EQ (innerSettings->menus, c.innerMenus) << c.what;
	}
	// The controller is shared, so its mouse and key state is put back to neutral.
	gController->setModifiers (0);
	gController->setMouseEvent (Point (0, 0), 0);
	EXPECT_TRUE (outer->getViewFlags () & UView::kTakesRightClicks);
	// The inner view goes along with the outer one it was added to.
	drop (outer);
	outerSettings->release ();
	innerSettings->release ();
}

TEST_F (CustomViewTest, StateAccessTakesOnlyAttributeTrees)
{
	UCustomViewSettings* settings = makeSettings (nullptr, {"A", "B"});
	settings->getItem (0)->setHidden (true);
	FAttributes* state = settings->createState ();
	ASSERT_NE (state, nullptr);
	// A is shown again after the state was taken. The value that is no attribute tree must leave
	// it so, and the real state must hide it again.
	settings->getItem (0)->setHidden (false);
	UIntValue other (0, 1);
	EXPECT_FALSE (settings->applyState (&other));
	EXPECT_FALSE (settings->getItem (0)->isHidden ());
	EXPECT_TRUE (settings->applyState (state));
	EXPECT_TRUE (settings->getItem (0)->isHidden ());
	state->release ();
	settings->release ();
}

namespace customview_test {

// Notes the messages the settings send to their enclosing controller.
class NotedController: public FController
{
public:
	// Notes every message ID, but the item names only from a reset, where they replace those of
	// the reset before.
	int32 notify (FMessage* message) override
	{
		ids.push_back (message->getMessageID ());
		if (message->isMessage ("Reset State"))
		{
			names.clear ();
			auto* list = static_cast<FAttributes*> (message->getObject ("Current Custom Item Names"));
			String name;
			// Each call gives the next name and returns false at the end of the list. A message
			// without a list leaves names empty.
			while (list && list->getNextFromStringList ("Names", name))
				names.push_back (String (name).text8 ());
			parentIsView = message->getObject ("Parent") != nullptr;
		}
		return 1;
	}
	std::vector<std::string> ids;
	std::vector<std::string> names;
	bool parentIsView = false;
};

} // namespace customview_test

TEST_F (CustomViewTest, TheEnclosingControllerHearsOfResetsAndTheClose)
{
	auto* controller = new NotedController;
	UCustomViewSettings* settings = makeSettings (nullptr, {"A", "B"}, {"Wide"});
	settings->getItem (0)->setHidden (true);
	// Made by hand instead of through show, because the view needs the controller from the start:
	// the first reset is sent while it is added to the window.
	auto* view = new UCustomView (settings, controller->asController (), URect (0, 0, 400, 100));
	window->addView (view);
	ASSERT_FALSE (controller->ids.empty ());
	EXPECT_EQ (controller->ids.back (), "Reset State");
	EXPECT_EQ (controller->names, (std::vector<std::string> {"B"}));
	EXPECT_TRUE (controller->parentIsView);
	settings->runCommand (UCustomViewSettings::kFirstVariantCommand);
	// With a variant active the message names the variant alone and none of the items.
	EXPECT_EQ (controller->names, (std::vector<std::string> {"Wide"}));
	// Removing the view sends the close message, so it is checked before the view is released. The
	// controller is released last, as it is still being notified until then.
	window->removeView (view);
	EXPECT_EQ (controller->ids.back (), "Close State");
	view->release ();
	controller->release ();
}

TEST_F (CustomViewTest, DefaultRestoresTheDescriptionsSetup)
{
	UIWizard::instance->addDescriptionText ("<skin><resources><customsettings name=\"CustomViewTest.Defaults\">"
	                                        "<customitem name=\"A\"/><customitem name=\"B\" style=\"hidden\"/>"
	                                        "<customitem name=\"C\"/></customsettings></resources></skin>");
	// The items are given in another order than in the description, with B visible. The default
	// command finds the description by the name of the settings and brings back A, B, C with B
	// hidden, so two views remain.
	UCustomViewSettings* settings = makeSettings (u"CustomViewTest.Defaults", {"C", "A", "B"});
	UCustomView* view = show (settings);
	settings->runCommand (UCustomViewSettings::kDefaultCommand);
	EXPECT_EQ (itemOrder (settings), (std::vector<std::string> {"A", "B", "C"}));
	EXPECT_TRUE (settings->findItem ("B")->isHidden ());
	EXPECT_EQ (shownNames (view).size (), 2u);
	drop (view);
	// Dropping the view stored a setup under this name, which must not reach a later run.
	FDefaultPool::instance ()->removeDefaults ("CustomViewTest.Defaults", 0);
}
