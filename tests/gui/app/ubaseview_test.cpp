// The base view: opening itself in windows of each kind, the stored kind, the
// context menu's window entries, going full screen and back, and which
// messages reach its controller.

#include "windowtesting.h"

#include "gui/app/ubaseview.h"
#include "gui/uplugview.h"
#include "gui/app/udocwindow.h"
#include "gui/dialogs/umenu.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"
#include "winposix/testing.h"

#include <string>

namespace {

using winposix::testing::MonitorSetup;

// Lays the monitors side by side, each 1000 wide: index 1 covers 1000 to 2000. The second
// rectangle ends 40 units higher than the first, and the last field is true for index 0 alone.
MonitorSetup monitorAt (int32 index)
{
	LONG left = index * 1000;
	return {{left, 0, left + 1000, 800}, {left, 0, left + 1000, 760}, index == 0};
}

// Fixture around one view that moves from window to window. The test keeps its own reference
// throughout, so a reference count of 1 means no window holds the view and 2 means exactly one
// other holder.
class BaseViewTest: public WindowWorldTest
{
protected:
	void SetUp () override
	{
		WindowWorldTest::SetUp ();
		// The counter survives from test to test, so each gets its own settings key,
		// BaseViewTest1, BaseViewTest2 and so on. With a shared key, a kind stored by one test
		// would decide which window the next one opens.
		static int serial = 0;
		key = "BaseViewTest" + std::to_string (++serial);
		// 300 by 200 at (100, 50). Later checks rely on both halves: inside a window the frame
		// becomes (0, 0, 300, 200), and the document window opens at (100, 50).
		view = new UBaseView (URect (100, 50, 400, 250), 0, "content");
		view->setSettingsKey (key.c_str ());
	}
	void TearDown () override
	{
		// The window is closed while the test's reference still keeps the view alive; only then is
		// that reference dropped.
		if (UWindow* window = view->getWindow ())
			window->closeWindow ();
		view->release ();
		// Drops the monitor layout a test may have set, so that it does not carry over into the
		// next test.
		winposix::testing::setMonitors ({});
		WindowWorldTest::TearDown ();
	}
	FDefaults* settings () { return FDefaultPool::instance ()->getDefaults (key.c_str (), 0, true); }
	void setMonitorCount (int32 count)
	{
		std::vector<MonitorSetup> list;
		for (int32 i = 0; i < count; i++)
			list.push_back (monitorAt (i));
		// A failed ASSERT returns from this helper only, and the calling test carries on after it.
		ASSERT_TRUE (winposix::testing::setMonitors (list));
	}
	// The context menu the view fills for its window.
	std::vector<std::pair<std::string, int32>> contextMenu (std::vector<bool>* checks = nullptr)
	{
		// The message carries the menu, and nothing here releases the menu on its own. That is why
		// titles, tags and check marks are copied out before the message is released.
		auto* menu = new UMenu (u"", 0, nullptr);
		auto* message = new FMessage ("ContextMenu");
		message->setObject ("Menu", menu, true);
		// The answer 2 marks a menu the view has filled; when it adds nothing it answers 0, as
		// ContextMenuNeedsTheRememberFlagAndAWindow checks.
		EXPECT_EQ (view->handleMessage (message), 2);
		std::vector<std::pair<std::string, int32>> items;
		for (int32 i = 0; i < menu->countItems (); i++)
		{
			UMenuItem* item = menu->getItem (i);
			String title (item->getTitle ());
			items.emplace_back (title.text8 (), item->getTag ());
			if (checks)
				checks->push_back (item->isChecked ());
			// A chosen entry has to come back to the view as a MenuSelect message, the one select
			// () sends by hand.
			EXPECT_EQ (static_cast<UCommandMenuItem*> (item)->getHandler (), view) << "chosen through the view";
		}
		message->release ();
		return items;
	}
	// Plays the choice of a menu entry without a menu: the view identifies the entry by the Tag
	// attribute alone. The view's answer is passed on, 1 for an entry it acted on.
	int32 select (int32 tag)
	{
		auto* message = new FMessage ("MenuSelect");
		message->setInt64 ("Tag", tag);
		int32 answer = view->handleMessage (message);
		message->release ();
		return answer;
	}

	std::string key;
	UBaseView* view = nullptr;
};

TEST_F (BaseViewTest, StoredKindOpensCentredDocumentWindowWhenNothingIsStored)
{
	// Kind 4 asks for the stored kind. The key is new and holds none, so the view falls back to
	// kind 1, a document window, and writes that 1 under State.
	UWindow* window = view->openWindow (4, false, false);
	ASSERT_NE (window, nullptr);
	EXPECT_EQ (window->getWindowType (), UWindow::kDocument);
	EXPECT_TRUE (window->isKindOf ("UDocWindow"));
	EXPECT_EQ (window->getIntAttribute ("centerOnCreate"), 1);
	EXPECT_EQ (view->getWindowKind (), 1);
	EXPECT_EQ (view->getHostWindow (), window);
	EXPECT_EQ (view->getFrame ().rect, Rect (0, 0, 300, 200));
	EXPECT_EQ (view->getAttachment (), uint32 (UView::kAttachAll));
	// The kind is remembered.
	EXPECT_EQ (settings ()->getInt ("State"), 1);
}

// Each row writes a kind to the settings and opens kind 4 to have it read back. A stored 6 gives
// full screen only with the flag set; without it the same 6 ends in a document window.
TEST_F (BaseViewTest, StoredKindPicksTheWindowAndFullScreenOnlyWhenAllowed)
{
	struct Case
	{
		int32 stored;
		bool fullScreenAllowed;
		int32 type;
	} cases[] = {{2, false, UWindow::kFloating}, {5, false, UWindow::kModal}, {6, false, UWindow::kDocument},
	             {6, true, UWindow::kFullScreen}};
	for (const Case& c : cases)
	{
		settings ()->setInt ("State", c.stored);
		view->setBaseFlag (UBaseView::kFullScreenAllowed, c.fullScreenAllowed);
		UWindow* window = view->openWindow (4, false, false);
		ASSERT_NE (window, nullptr) << c.stored;
		EXPECT_EQ (window->getWindowType (), c.type) << c.stored;
		// Kind 0 takes the view out of its window and still answers with a non-null pointer. The
		// view must be free again here, since the next row opens it afresh.
		ASSERT_NE (view->openWindow (0, false, false), nullptr);
		EXPECT_EQ (view->getParent (), nullptr);
		// Only the test's own reference is left.
		EXPECT_EQ (view->getRefCount (), 1);
		EXPECT_EQ (view->getWindowKind (), 0);
	}
	// Full screen is never stored.
	EXPECT_EQ (settings ()->getInt ("State"), 6);
	settings ()->setInt ("State", 2);
	// The full-screen flag is still set from the last row, so kind 6 is permitted here, and the
	// stored 2 must survive it.
	view->openWindow (6, false, false);
	EXPECT_EQ (settings ()->getInt ("State"), 2);
}

// Without force a kind is written only when none is stored: 2 goes in, 5 is refused with false and
// 2 stays. With force 5 replaces it.
TEST_F (BaseViewTest, SaveWindowKindKeepsAStoredKindUnlessForced)
{
	EXPECT_TRUE (view->saveWindowKind (2, false));
	EXPECT_FALSE (view->saveWindowKind (5, false));
	EXPECT_EQ (settings ()->getInt ("State"), 2);
	EXPECT_TRUE (view->saveWindowKind (5, true));
	EXPECT_EQ (settings ()->getInt ("State"), 5);
}

TEST_F (BaseViewTest, ViewInAWindowMovesOnlyToDocumentPanelOrFullScreen)
{
	UWindow* first = view->openWindow (1, false, false);
	ASSERT_NE (first, nullptr);
	// Once the view sits in a window, kinds 3 and 5 are refused with null. The refusal must leave
	// everything as it was, so the host window and the kind are checked after each attempt.
	for (int32 kind : {3, 5})
	{
		EXPECT_EQ (view->openWindow (kind, false, false), nullptr) << kind;
		EXPECT_EQ (view->getHostWindow (), first);
		EXPECT_EQ (view->getWindowKind (), 1);
	}
	UWindow* panel = view->openWindow (2, false, false);
	ASSERT_NE (panel, nullptr);
	EXPECT_EQ (panel->getWindowType (), UWindow::kFloating);
	EXPECT_EQ (view->getHostWindow (), panel);
	// One reference is the test's, the other the panel's. A count of 3 would mean the move had
	// left the first window's reference behind.
	EXPECT_EQ (view->getRefCount (), 2);
}

TEST_F (BaseViewTest, ControllerHearsOfTheMoveAndTheNewWindow)
{
	auto* controller = new LogController ("c", log);
	controllers.emplace_back (controller);
	view->setController (controller);
	UWindow* first = view->openWindow (1, false, false);
	UWindow* second = view->openWindow (2, false, false);
	// The first opening sends only MsgWindowized, as there is no earlier window to change from.
	// The move announces the new type first, then Window Canceled arrives, and MsgWindowized
	// follows last, so a controller must expect a cancel in the middle of a move.
	EXPECT_EQ (log, (MessageLog {"c:MsgWindowized", "c:MsgWindowTypeChange", "c:Window Canceled", "c:MsgWindowized"}));
	FMessage* change = controller->lastOf ("MsgWindowTypeChange");
	ASSERT_NE (change, nullptr);
	// NewType is compared with a window type constant, not with the kind number 2 that was passed
	// to openWindow.
	EXPECT_EQ (change->getInt64 ("NewType"), UWindow::kFloating);
	EXPECT_EQ (second->getController (), controller);
	(void)first;
}

// A single monitor gets no full-screen entry at all, three get one each, and twelve are cut to
// ten, so the full-screen tags run from 111001 to 111010 at most.
TEST_F (BaseViewTest, ContextMenuOffersOneFullScreenEntryPerMonitorUpToTen)
{
	view->setBaseFlag (UBaseView::kRemembersKind, true);
	view->setBaseFlag (UBaseView::kFullScreenAllowed, true);
	ASSERT_NE (view->openWindow (2, false, false), nullptr);
	struct Case
	{
		int32 monitors;
		int32 entries;
	} cases[] = {{1, 0}, {3, 3}, {12, 10}};
	for (const Case& c : cases)
	{
		setMonitorCount (c.monitors);
		std::vector<bool> checks;
		auto items = contextMenu (&checks);
		ASSERT_EQ (int32 (items.size ()), 1 + c.entries) << c.monitors;
		EXPECT_EQ (items[0], std::make_pair (std::string ("Always on Top"), 111000));
		// Checked because the view was opened as kind 2, a floating panel.
		EXPECT_TRUE (checks[0]);
		for (int32 i = 0; i < c.entries; i++)
			EXPECT_EQ (items[1 + i], std::make_pair ("Full Screen - Monitor " + std::to_string (i + 1), 111001 + i));
	}
}

// The same message goes out before and after the window opens. The remember flag stays off both
// times, so neither the full-screen flag nor an open window is enough to get entries.
TEST_F (BaseViewTest, ContextMenuNeedsTheRememberFlagAndAWindow)
{
	view->setBaseFlag (UBaseView::kFullScreenAllowed, true);
	auto* menu = new UMenu (u"", 0, nullptr);
	auto* message = new FMessage ("ContextMenu");
	message->setObject ("Menu", menu, true);
	EXPECT_EQ (view->handleMessage (message), 0);
	view->openWindow (1, false, false);
	EXPECT_EQ (view->handleMessage (message), 0);
	EXPECT_EQ (menu->countItems (), 0);
	message->release ();
}

// Goes from a document window to full screen and back through the menu's tags. Each switch puts
// the view into another window, so the host is asked for again after every step, and the old
// position and size are copied beforehand.
TEST_F (BaseViewTest, FullScreenRoundTripRestoresSizeAndPosition)
{
	setMonitorCount (2);
	view->setBaseFlag (UBaseView::kRemembersKind, true);
	view->setBaseFlag (UBaseView::kFullScreenAllowed, true);
	UWindow* document = view->openWindow (1, false, false);
	ASSERT_NE (document, nullptr);
	UPoint position, size;
	document->getPosition (position);
	document->getSize (size);
	EXPECT_EQ (position.point, Point (100, 50));

	// Full screen on the second monitor, through the menu.
	EXPECT_EQ (select (111002), 1);
	UWindow* full = view->getHostWindow ();
	ASSERT_NE (full, nullptr);
	EXPECT_EQ (full->getWindowType (), UWindow::kFullScreen);
	EXPECT_EQ (full->getMonitorIndex (), 1);
	EXPECT_EQ (view->getWindowKind (), 6);
	std::vector<bool> checks;
	contextMenu (&checks);
	// In menu order: Always on Top is off, monitor 1 is off, and monitor 2, which the view now
	// fills, is on.
	EXPECT_EQ (checks, (std::vector<bool> {false, false, true}));

	// The checked entry again: back to a document window where it was.
	EXPECT_EQ (select (111002), 1);
	UWindow* back = view->getHostWindow ();
	ASSERT_NE (back, nullptr);
	EXPECT_EQ (back->getWindowType (), UWindow::kDocument);
	UPoint backPosition, backSize;
	back->getPosition (backPosition);
	back->getSize (backSize);
	EXPECT_EQ (backPosition.point, position.point);
	EXPECT_EQ (backSize.point, size.point);
	EXPECT_EQ (view->getWindowKind (), 1);
}

// The tag works as a toggle: a document window becomes a panel and a panel becomes a document
// window. No base flag is set here, so the choice is carried out even where the context menu would
// not offer it.
TEST_F (BaseViewTest, AlwaysOnTopSwitchesBetweenPanelAndDocumentWindow)
{
	view->openWindow (1, false, false);
	select (111000);
	EXPECT_EQ (view->getHostWindow ()->getWindowType (), UWindow::kFloating);
	select (111000);
	EXPECT_EQ (view->getHostWindow ()->getWindowType (), UWindow::kDocument);
}

TEST_F (BaseViewTest, NestedViewForwardsMessagesButNeverWheel)
{
	auto* controller = new LogController ("c", log);
	controllers.emplace_back (controller);
	view->setController (controller);
	TestWindow* window = makeWindow ("w");
	window->addView (view);
	// The window takes over the reference passed to addView, so the test adds a new one of its
	// own. Further down removeView hands the window's reference back and release drops it, which
	// leaves exactly the one TearDown expects.
	view->addRef ();
	// The sibling makes the view one of several in the window instead of its whole content.
	window->addView (new UView (URect (0, 0, 10, 10), "other"));
	for (const char* id : {"Wheel", "Something"})
	{
		auto* message = new FMessage (id);
		view->handleMessage (message);
		message->release ();
	}
	EXPECT_EQ (log, (MessageLog {"c:Something"}));
	window->removeView (view);
	view->release ();
	window->closeWindow ();
}

TEST_F (BaseViewTest, SizeLimitsClampAViewWithoutItsOwnWindow)
{
	// The rectangle holds limits, not a place: least width 50, least height 40, greatest width
	// 200, and -1 for no greatest height.
	view->setSizeLimits (URect (50, 40, 200, -1));
	URect wide (0, 0, 500, 10);
	// The 500 by 10 rectangle is cut to 200 wide and raised to 40 high, and false reports that it
	// had to change. The height of 5000 below passes untouched because that side is unlimited.
	EXPECT_FALSE (view->constrainSize (wide));
	EXPECT_EQ (wide.rect, Rect (0, 0, 200, 40));
	URect fine (0, 0, 100, 5000);
	view->constrainSize (fine);
	EXPECT_EQ (fine.rect, Rect (0, 0, 100, 5000));
}

} // namespace

namespace {

// A plug-in's view answering the resize query as told.
class ResizeAnsweringPlugView: public FObject, public INativePlugView
{
public:
	explicit ResizeAnsweringPlugView (tresult answer) : answer (answer) {}
	// Both base classes declare these three methods. Sending them all to FObject gives the object
	// a single reference count, whichever base pointer is used.
	tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }
	// The remaining answers are fixed so that attaching succeeds and wheel and key events count as
	// not handled; only isResizable varies between tests.
	tresult supportsWindowType (const char8*) override { return kResultOk; }
	tresult attachToParent (void*, const char8*) override { return kResultOk; }
	tresult detach () override { return kResultOk; }
	tresult wheel (float) override { return kResultFalse; }
	tresult keyDown (char16, int32, int32) override { return kResultFalse; }
	tresult keyUp (char16, int32, int32) override { return kResultFalse; }
	tresult getExtent (int32*) override { return kResultOk; }
	tresult setExtent (int32*) override { return kResultOk; }
	tresult setFocused (bool) override { return kResultOk; }
	tresult setHostFrame (INativePlugFrame*) override { return kResultOk; }
	tresult isResizable () override { return answer; }
	tresult constrainExtent (int32*) override { return kResultOk; }

	tresult answer;
};

} // namespace

// The plug-in view lies two levels down, inside a holder, so the window must find it by looking
// through nested views. Both bits of 0x05 must be set for a yes and neither for a no.
TEST_F (BaseViewTest, AResizablePlugInViewInsideMakesTheWindowResizable)
{
	for (tresult answer : {kResultOk, kResultFalse})
	{
		auto* plug = new ResizeAnsweringPlugView (answer);
		auto* holder = new UView (URect (0, 0, 100, 100), "holder");
		// The view takes over the reference to the plug view.
		holder->addView (new UPlugView (URect (0, 0, 50, 50), "Plugin View", plug));
		view->addView (holder);
		UWindow* window = view->openWindow (1, false, false);
		ASSERT_NE (window, nullptr);
		EXPECT_EQ (window->getStyle () & 0x05, answer == kResultOk ? 0x05u : 0u) << answer;
		// The view leaves its window and gives up the holder before the next round; otherwise the
		// first plug-in view would still be inside when the second answer is tried. The release
		// drops the reference that removeView handed back.
		view->openWindow (0, false, false);
		view->removeView (holder);
		holder->release ();
	}
}
