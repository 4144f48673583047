// The window menu of a menu bar: entries that follow the windows, the
// overflow list, owned windows, the check mark, its commands, where the
// window code sends the entries, and the context menus that views fill.

#include "gui/dialogs/uwindowmenu.h"

#include "alertrecorder.h"
#include "dialogtesting.h"

#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "graphed/gwindowsbrowser.h"
#include "gui/app/uapp.h"
#include "gui/dialogs/umenubar.h"
#include "winposix/testing.h"

#include <string>
#include <vector>

namespace windowmenu_test {

// The minimize box matters to the tests: Minimize All passes over a window whose style lacks it.
constexpr int32 kStyle = UWindow::kResizable | UWindow::kMaximizeBox | UWindow::kMinimizeBox;

// A window that can refuse to close and can have its owned windows listed in its own menu bar.
class Window: public UWindow
{
public:
	explicit Window (const char8* name) : UWindow (URect (10, 10, 200, 100), kStyle, name) {}
	bool canClose () override { return !refuse; }
	// Subclasses that list their owned windows in their own bars say so.
	void listOwnedWindows () { setWindowFlag (kListsOwnedWindows, true); }
	// TearDown closes every window that still has an owner, so a test that sets this must clear it
	// before it ends.
	bool refuse = false;
};

// The titles of the window entries (and separators after the fixed items).
std::vector<std::string> entriesOf (UMenuBar* bar)
{
	std::vector<std::string> titles;
	auto* menu = static_cast<UWindowMenu*> (bar->getWindowMenu ());
	// Starts after the fixed commands, so the first title is the separator "~-~" and the windows
	// follow from index 1. With no window open the list is empty, without even the separator.
	for (int32 i = menu->getFixedItemCount (); i < menu->countItems (); i++)
		titles.push_back (String (menu->getItem (i)->getTitle ()).text8 ());
	return titles;
}

// Compares the window itself, not its title, so equal names or an indented title do not matter.
// The result is null for a window that has closed or waits in the overflow list.
UMenuItem* entryOf (UMenuBar* bar, UWindow* window)
{
	UMenu* menu = bar->getWindowMenu ();
	for (int32 i = 0; i < menu->countItems (); i++)
		if (UWindowMenu::entryWindow (menu->getItem (i)) == window)
			return menu->getItem (i);
	return nullptr;
}

class WindowMenuTest: public DialogTest
{
protected:
	void SetUp () override
	{
		DialogTest::SetUp ();
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		// The bar is made the application's own before any window opens, so that the entries of
		// the test's windows go to it.
		application.setMenuBar (bar);
		ASSERT_TRUE (bar->buildWindowMenu ());
		EXPECT_FALSE (bar->buildWindowMenu ()) << "one window menu per bar";
	}
	void TearDown () override
	{
		// The extra reference taken in open keeps each pointer valid, even for a window the test
		// has closed. Having an owner is what tells that it is still open.
		for (Window* w : windows)
		{
			if (w->getOwner ())
				w->closeWindow ();
			w->release ();
		}
		// The application lets go of the bar before the last reference to it is dropped.
		application.setMenuBar (nullptr);
		bar->release ();
		DialogTest::TearDown ();
	}
	// A top-level window, or one owned by the owner given.
	Window* open (const char8* name, UWindow* owner = nullptr)
	{
		auto* w = new Window (name);
		// A second reference for the fixture, next to the one that goes to the owner. It lets
		// tests look at a window after closing it.
		w->addRef ();
		windows.push_back (w);
		(owner ? owner : gDesktop)->addOwnedWindow (w);
		return w;
	}
	// Goes through the bar, which passes the number on to its window menu; without such a menu the
	// answer is -1.
	int32 select (int32 tag)
	{
		auto* message = new FMessage ("MenuSelect");
		message->setInt64 ("Tag", tag);
		int32 answer = bar->handleMessage (message);
		message->release ();
		return answer;
	}

	UMenuBar* bar = new UMenuBar;
	std::vector<Window*> windows;
};

} // namespace windowmenu_test

using namespace windowmenu_test;

// Eleven windows give the separator and ten entries, and w11 waits. Closing w3 frees an entry,
// which w11 takes at the end, so there are again eleven titles.
TEST_F (WindowMenuTest, TenEntriesAreShownAndAClosedOneMakesRoomForTheEleventh)
{
	EXPECT_TRUE (entriesOf (bar).empty ());
	std::vector<Window*> opened;
	for (int i = 1; i <= 11; i++)
		opened.push_back (open (("w" + std::to_string (i)).c_str ()));
	std::vector<std::string> titles = entriesOf (bar);
	ASSERT_EQ (titles.size (), 11u) << "a separator and ten entries";
	EXPECT_EQ (titles.front (), "~-~");
	EXPECT_EQ (titles.back (), "w10");
	EXPECT_EQ (static_cast<UWindowMenu*> (bar->getWindowMenu ())->getOverflowWindows ().getCount (), 1);

	opened[2]->closeWindow ();
	titles = entriesOf (bar);
	ASSERT_EQ (titles.size (), 11u);
	EXPECT_EQ (titles.back (), "w11") << "the waiting window got the free entry";
	EXPECT_EQ (entryOf (bar, opened[2]), nullptr);

	// The window closed above has no owner any more and must be passed over.
	for (Window* w : opened)
		if (w->getOwner ())
			w->closeWindow ();
	EXPECT_TRUE (entriesOf (bar).empty ()) << "the separator goes with the last entry";
}

// Each level adds two spaces: C under A gets two, D under C four. E was opened after D and goes in
// behind the whole branch of C, but still before B.
TEST_F (WindowMenuTest, OwnedWindowsFollowTheirOwnerIndentedByLevel)
{
	Window* a = open ("A");
	Window* b = open ("B");
	Window* c = open ("C", a);
	open ("D", c);
	open ("E", a);
	EXPECT_EQ (entriesOf (bar), (std::vector<std::string> {"~-~", "A", "  C", "    D", "  E", "B"}));
	// A new name replaces only the name; the indentation of the entry's level stays.
	c->setName ("Mixer");
	EXPECT_EQ (String (entryOf (bar, c)->getTitle ()), ConstString ("  Mixer"));
	(void)b;
}

TEST_F (WindowMenuTest, TheActiveWindowsEntryCarriesTheCheckMark)
{
	Window* a = open ("A");
	Window* b = open ("B");
	gDesktop->setActiveWindow (a);
	EXPECT_TRUE (entryOf (bar, a)->isChecked ());
	EXPECT_FALSE (entryOf (bar, b)->isChecked ());
	gDesktop->setActiveWindow (b);
	EXPECT_FALSE (entryOf (bar, a)->isChecked ());
	EXPECT_TRUE (entryOf (bar, b)->isChecked ());
}

TEST_F (WindowMenuTest, ChoosingAnEntryBringsItsWindowForward)
{
	Window* a = open ("A");
	auto* message = new FMessage ("MenuSelect");
	// False leaves the entry with the menu. The message only points to it and stays in use for
	// both windows.
	message->setObject ("MenuItem", entryOf (bar, a), false);
	EXPECT_EQ (a->handleMessage (message), 1);
	Window* b = open ("B");
	// Every window may be offered the same message, and -1 lets the search go on to the one the
	// entry belongs to.
	EXPECT_EQ (b->handleMessage (message), -1) << "another window's entry";
	message->release ();
}

// The refusal of B does not stop the command: C, which comes after it, is still closed, and the
// command is answered 1.
TEST_F (WindowMenuTest, CloseAllLeavesAWindowThatRefusesAndItsEntry)
{
	open ("A");
	Window* b = open ("B");
	open ("C");
	b->refuse = true;
	EXPECT_EQ (select (UWindowMenu::kCloseAll), 1);
	EXPECT_EQ (entriesOf (bar), (std::vector<std::string> {"~-~", "B"}));
	EXPECT_NE (b->getOwner (), nullptr);
	// Without this TearDown could not close the window.
	b->refuse = false;
}

TEST_F (WindowMenuTest, MinimizeAndRestoreAllTouchOnlyWindowsThatCanMinimize)
{
	Window* a = open ("A");
	Window* fixed = open ("Fixed");
	// Takes the minimize box away, so the command has to skip this window.
	fixed->setStyle (UWindow::kResizable);
	EXPECT_EQ (select (UWindowMenu::kMinimizeAll), 1);
	EXPECT_TRUE (a->isMinimized ());
	EXPECT_FALSE (fixed->isMinimized ());
	EXPECT_EQ (select (UWindowMenu::kRestoreAll), 1);
	EXPECT_FALSE (a->isMinimized ());
}

// The bar must cope with having no window menu: the command is answered -1 and no window list is
// given out.
TEST_F (WindowMenuTest, WithoutAWindowMenuTheBarAnswersNothing)
{
	UMenuBar* plain = new UMenuBar;
	auto* message = new FMessage ("MenuSelect");
	message->setInt64 ("Tag", UWindowMenu::kCloseAll);
	EXPECT_EQ (plain->handleMessage (message), -1);
	message->release ();
	CmLinkedList list;
	EXPECT_FALSE (plain->getWindowList (list));
	plain->release ();
}

// Entries of kind 1 (the upload tool's) go to the own menu bars of the owner
// and of the owners above it that list their owned windows.
class WindowMenuRoutingTest: public ::testing::Test, public IsolatedWorld
{
protected:
	void SetUp () override { ASSERT_NE (UpdateHandler::instance (), nullptr); }
	static UMenuBar* barWithMenu ()
	{
		// The caller owns the bar and must release it. No application needs to exist for this.
		auto* bar = new UMenuBar;
		bar->buildWindowMenu ();
		return bar;
	}
	// Counts windows, not menu items, so the separator does not add to the number.
	static int32 entries (UMenuBar* bar)
	{
		CmLinkedList list;
		bar->getWindowList (list);
		return list.getCount ();
	}
};

// The kind given here is what decides to which bars the windows' entries are sent.
class KindApplication: public UApplication
{
public:
	explicit KindApplication (int32 kind) : UApplication (kind, "Routing") {}
};

TEST_F (WindowMenuRoutingTest, KindOneUsesTheOwnersOwnBarsOtherKindsTheMainBar)
{
	// Both kinds run in one test, so each pass has to take down everything it built before the
	// next application is made.
	for (int32 kind : {1, 0})
	{
		auto* app = new KindApplication (kind);
		UMenuBar* mainBar = barWithMenu ();
		gController->setMenuBar (mainBar);
		auto* top = new Window ("top");
		auto* middle = new Window ("middle");
		auto* child = new Window ("child");
		UMenuBar* topBar = barWithMenu ();
		UMenuBar* middleBar = barWithMenu ();
		top->setMenuBar (topBar);
		middle->setMenuBar (middleBar);
		// Set before the owned windows are added, as the entries are sent when a window gets its
		// owner. The middle window is not marked, yet its bar lists the child, because a direct
		// owner's own bar needs no mark.
		top->listOwnedWindows ();
		gDesktop->addOwnedWindow (top);
		top->addOwnedWindow (middle);
		middle->addOwnedWindow (child);
		// For kind 1 the middle bar lists only the child, at its first level and so without
		// spaces. The top bar lists middle and child, the child one level down with two spaces.
		// For kind 0 the main bar lists all three, the child with four spaces.
		if (kind == 1)
		{
			EXPECT_EQ (entries (middleBar), 1) << "the owner's own bar";
			EXPECT_EQ (entries (topBar), 2) << "and the bar of an owner above with flag 8";
			EXPECT_EQ (entries (mainBar), 0);
			EXPECT_EQ (String (entryOf (topBar, child)->getTitle ()), ConstString ("  child"));
			child->setName ("renamed");
			EXPECT_EQ (String (entryOf (middleBar, child)->getTitle ()), ConstString ("renamed"));
		}
		else
		{
			EXPECT_EQ (entries (mainBar), 3);
			EXPECT_EQ (entries (middleBar), 0);
			child->setName ("renamed");
			EXPECT_EQ (String (entryOf (mainBar, child)->getTitle ()), ConstString ("    renamed"));
		}
		middle->removeOwnedWindow (child);
		// For kind 0 both checks look at the main bar, which is the only one that had the entry.
		EXPECT_EQ (entryOf (kind == 1 ? middleBar : mainBar, child), nullptr) << kind;
		EXPECT_EQ (entryOf (kind == 1 ? topBar : mainBar, child), nullptr) << kind;
		// Goes from the innermost window outwards. The child has been taken from its owner
		// already, so only its reference is dropped. These windows have no second reference, and
		// removing one from its owner leaves the release to this loop.
		for (UWindow* w : {child, middle, top})
		{
			if (w->getOwner ())
				w->getOwner ()->removeOwnedWindow (w);
			w->release ();
		}
		topBar->release ();
		middleBar->release ();
		gController->setMenuBar (nullptr);
		mainBar->release ();
		app->release ();
	}
}

//------------------------------------------------------------------------------
// Context menus
//------------------------------------------------------------------------------
namespace windowmenu_test {

// Adds its items to "ContextMenu" and answers as told.
class MenuView: public UView
{
public:
	// The titles are kept as pointers, so they must outlive the view, as literals do.
	MenuView (std::vector<const char16*> items, int32 answer)
	: UView (URect (0, 0, 100, 100), "menuView"), items (std::move (items)), answer (answer)
	{
	}
	// The tests below rely on what the answer does: 0 lets the walk go on to the parent, 1 counts
	// as taken even with an empty menu, and -1 drops the menu.
	int32 handleMessage (FMessage* message) override
	{
		if (!message->isMessage ("ContextMenu"))
			return UView::handleMessage (message);
		asked++;
		auto* menu = static_cast<UMenu*> (message->getObject ("Menu"));
		for (const char16* item : items)
			menu->appendCommandItem (item, 1, nullptr);
		// The point is missing when the menu is built without a position; the view then keeps its
		// default point.
		if (auto* where = dynamic_cast<UPoint*> (message->getObject ("Where")))
			seen = *where;
		return answer;
	}
	std::vector<const char16*> items;
	int32 answer;
	int asked = 0;
	UPoint seen;
};

// Hidden items are left out because a trailing separator stays in the menu and is only hidden;
// titlesOf-style counting would still find it.
std::vector<std::string> visibleTitles (UMenu* menu)
{
	std::vector<std::string> titles;
	for (int32 i = 0; i < menu->countItems (); i++)
		if (!menu->getItem (i)->isHidden ())
			titles.push_back (String (menu->getItem (i)->getTitle ()).text8 ());
	return titles;
}

} // namespace windowmenu_test

// The walk starts at the innermost view and goes up to its parents, so Rename and Delete come
// before Cut and Copy. The view that adds nothing gets no separator. All three views sit at (0,
// 0), so the point is the same in each.
TEST_F (WindowMenuTest, TwoViewsContributionsAreSeparatedAndTheTrailingSeparatorHidden)
{
	auto* outer = new MenuView ({u"Cut", u"Copy"}, 0);
	auto* inner = new MenuView ({u"Rename", u"Delete"}, 0);
	auto* empty = new MenuView ({}, 0);
	outer->addView (inner);
	inner->addView (empty);
	bool handled = true;
	UPoint where (50, 60);
	UMenu* menu = buildContextMenu (empty, &where, &handled);
	ASSERT_NE (menu, nullptr);
	EXPECT_EQ (visibleTitles (menu), (std::vector<std::string> {"Rename", "Delete", "~-~", "Cut", "Copy"}));
	EXPECT_FALSE (handled);
	EXPECT_EQ (outer->asked, 1);
	EXPECT_EQ (inner->seen.point, Point (50, 60)) << "the point in each view's coordinates";
	menu->release ();
	// Releasing the outer view lets the two views inside it go as well.
	outer->release ();
}

TEST_F (WindowMenuTest, AViewThatRemovesItselfWhileAskedLeavesTheWalkToItsFormerParent)
{
	// Takes itself out of its parent and drops the parent's reference to it.
	class Leaving: public MenuView
	{
	public:
		Leaving () : MenuView ({u"Rename"}, 0) {}
		int32 handleMessage (FMessage* message) override
		{
			// The answer is kept in a local variable because the view may be gone after the
			// release below; nothing of the object may be touched from there on.
			int32 answer = MenuView::handleMessage (message);
			if (message->isMessage ("ContextMenu") && getParent ())
			{
				getParent ()->removeView (this);
				release ();
			}
			return answer;
		}
	};
	// The walk has to know the parent before it asks a view, since afterwards the view has none.
	// That outer is asked once shows that it was still reached.
	auto* outer = new MenuView ({u"Cut"}, 0);
	auto* leaving = new Leaving;
	outer->addView (leaving);
	UPoint where (5, 5);
	UMenu* menu = buildContextMenu (leaving, &where, nullptr);
	ASSERT_NE (menu, nullptr);
	EXPECT_EQ (visibleTitles (menu), (std::vector<std::string> {"Rename", "~-~", "Cut"}));
	EXPECT_EQ (outer->asked, 1);
	EXPECT_EQ (outer->countSubviews (), 0);
	menu->release ();
	outer->release ();
}

TEST_F (WindowMenuTest, AnEmptyContextMenuIsNotShownAndTheAnswerDecides)
{
	struct Case
	{
		int32 answer;
		bool shown;
	};
	// All three views add nothing, so no menu may pop up. Only the answer 1 makes the call return
	// true.
	for (Case c : {Case {0, false}, Case {1, true}, Case {-1, false}})
	{
		auto* view = new MenuView ({}, c.answer);
		winposix::testing::clearPopupMenus ();
		EXPECT_EQ (showContextMenu (view, false), c.shown) << c.answer;
		EXPECT_TRUE (winposix::testing::popupMenus ().empty ()) << "nothing popped up";
		view->release ();
	}
	auto* cancelling = new MenuView ({u"Item"}, -1);
	bool handled = true;
	// The view did add an item here, but -1 drops the whole menu, so there is nothing to release.
	EXPECT_EQ (buildContextMenu (cancelling, nullptr, &handled), nullptr);
	cancelling->release ();
}

TEST_F (WindowMenuTest, AFilledContextMenuPopsUpAndTheChosenItemIsPerformed)
{
	auto* view = new MenuView ({u"First", u"Second"}, 0);
	winposix::testing::clearPopupMenus ();
	// Chooses the first item in advance, so the popup returns at once and does not wait for input.
	winposix::testing::answerPopupMenus ({0});
	EXPECT_TRUE (showContextMenu (view, false));
	ASSERT_EQ (winposix::testing::popupMenus ().size (), 1u);
	// Two items, not three: the separator after the view's items does not reach the popup.
	EXPECT_EQ (winposix::testing::popupMenus ()[0].items.size (), 2u);
	view->release ();
}

TEST_F (WindowMenuTest, AChildOfAFullMenuDisplacesTheLastEntryOrWaitsAtTheEndOfTheList)
{
	std::vector<Window*> top;
	for (int i = 1; i <= 10; i++)
		top.push_back (open (("w" + std::to_string (i)).c_str ()));
	// A reference to the menu's own list, so it shows every later change without being fetched
	// again.
	CmLinkedList& waiting = static_cast<UWindowMenu*> (bar->getWindowMenu ())->getOverflowWindows ();

	// Owner w9: the child's place is the tenth entry, past what is shown.
	Window* late = open ("late", top[8]);
	EXPECT_EQ (entryOf (bar, late), nullptr);
	ASSERT_EQ (waiting.getCount (), 1);
	EXPECT_EQ (waiting.at (0), late) << "at the end of the short list, not past it";

	// Owner w2: the child goes in after it and w10 waits at the front.
	open ("early", top[1]);
	std::vector<std::string> titles = entriesOf (bar);
	// Index 0 is the separator, w1 and w2 follow, and the child of w2 is at 3. The ten places now
	// end at w9; w10 was shown before and so waits ahead of the late window.
	EXPECT_EQ (titles[3], "  early");
	EXPECT_EQ (titles.back (), "w9");
	ASSERT_EQ (waiting.getCount (), 2);
	EXPECT_EQ (waiting.at (0), top[9]);
}

TEST_F (WindowMenuTest, TheContextMenuKeyAndAnUntakenRightClickShowTheViewsMenu)
{
	auto* window = new UWindow (URect (100, 100, 300, 300), 0, "context");
	window->addRef ();
	auto* view = new MenuView ({u"Edit"}, 0);
	window->addView (view);
	window->show ();
	window->activate ();
	// The key goes to the view with the focus, and that is where the walk for its menu begins.
	window->setFocusView (view);

	winposix::testing::clearPopupMenus ();
	// Two answers, one for the popup of the key and one for that of the click.
	winposix::testing::answerPopupMenus ({0, 0});
	EXPECT_TRUE (window->onKeyDown (UKeyCode (0, 58, 0)));
	EXPECT_EQ (winposix::testing::popupMenus ().size (), 1u);

	UPoint where (20, 20);
	view->localToScreen (where);
	winposix::testing::clickAt (where.point.x, where.point.y, winposix::testing::MouseButton::right);
	// The click arrives through the message queue, so messages are dispatched until the view has
	// been asked a second time. The limit of 50 rounds keeps a lost click from hanging the test.
	for (int i = 0; i < 50 && view->asked < 2; i++)
	{
		MSG message;
		while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
			DispatchMessageW (&message);
	}
	EXPECT_EQ (view->asked, 2);
	EXPECT_EQ (winposix::testing::popupMenus ().size (), 2u);
	window->closeWindow ();
	window->release ();
}

TEST_F (WindowMenuTest, WindowsOpensABrowserOfTheOpenWindows)
{
	open ("A")->show ();
	open ("B")->show ();
	// From here on the name stands for the number and hides the helper that opens windows, so both
	// windows have to be opened before it.
	int32 open = gDesktop->countWindows ();
	ASSERT_GE (open, 2);
	int32 listed = -1;
	// Set up before the command, because the browser runs modally and the command returns only
	// after it has closed. The -1 above would remain if this never ran.
	then ([&listed] {
		auto* browser = dynamic_cast<GWindowsBrowserDialog*> (gDesktop->findWindowByType (UWindow::kModal));
		ASSERT_NE (browser, nullptr);
		listed = browser->getBrowserView ()->getInformer ()->countWindows ();
		browser->close ();
	});
	EXPECT_EQ (select (UWindowMenu::kWindowBrowser), 1);
	EXPECT_EQ (listed, open + 1) << "ran modally, listing every window open, itself included";
}

// A copy of a bar keeps the shared window menu's check mark current on its
// own once the source is gone, and leaves the desktop when it goes.
TEST_F (WindowMenuTest, ACopiedBarFollowsTheActiveWindowOnItsOwn)
{
	Window* a = open ("A");
	Window* b = open ("B");
	auto* copy = static_cast<UMenuBar*> (bar->clone ());
	ASSERT_NE (copy, nullptr);
	// The application lets go of the first bar before its release, so the copy alone has to keep
	// the menu current.
	application.setMenuBar (nullptr);
	bar->release ();
	// TearDown releases whatever this member holds, so the copy takes the place of the bar already
	// released here.
	bar = copy;
	gDesktop->setActiveWindow (a);
	// Delivers the changes that are still held back, so the check mark is read in its final state.
	UpdateHandler::instance ()->flushDeferredChanges (nullptr);
	ASSERT_NE (entryOf (copy, a), nullptr);
	EXPECT_TRUE (entryOf (copy, a)->isChecked ());
	gDesktop->setActiveWindow (b);
	UpdateHandler::instance ()->flushDeferredChanges (nullptr);
	EXPECT_FALSE (entryOf (copy, a)->isChecked ());
	EXPECT_TRUE (entryOf (copy, b)->isChecked ());
}
