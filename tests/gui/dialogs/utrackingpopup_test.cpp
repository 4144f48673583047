// The tracked pop-up of lists: choosing with Return, cancelling with Escape,
// a click on a row, the listener's messages and one pop-up at a time.

#include "gui/dialogs/utrackingpopup.h"

#include "../controls/nestedsteps.h"
#include "../os/win/isolatedworld.h"

#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "graphed/gtree.h"
#include "graphed/gselection.h"
#include "graphed/gtreeinformer.h"
#include "graphed/gtreeview.h"
#include "graphed/gtreeviewer.h"
#include "gui/app/uctrler.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/views/ustringlist.h"
#include "gui/app/uvalue.h"
#include "winposix/testing.h"

#include <windows.h>

#include <functional>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trackingpopup_test {

using nestedsteps::NestedSteps;

// Notes the messages and the owner it was told of.
class Listener: public CmObject
{
public:
	// Notes the identifier of every message, but the owner from "Before Open" only. For each
	// message it also compares the "Window" attribute with the open pop-up at that moment, so the
	// pop-up must already be registered as open when the messages go out.
	int32 handleMessage (FMessage* message) override
	{
		heard.push_back (message->getMessageID ());
		if (message->isMessage ("Before Open"))
			owner = message->getObject ("Owner");
		UTrackingPopupWindow* open = UTrackingPopupWindow::getOpenPopup ();
		// Testing open first keeps a missing pop-up and a missing attribute, both null, from
		// counting as a match.
		windows.push_back (open && message->getObject ("Window") == static_cast<CmObject*> (open));
		return 1;
	}
	std::vector<std::string> heard;
	std::vector<bool> windows;  // the attribute "Window" named the open pop-up
	CmObject* owner = nullptr;
};

// The rows of a string list, with a listener.
class ListenedClient: public UPopupTrackingClient
{
public:
	// The base carries the listener, while rows does the work on rows and cells. Both are built on
	// the same list and owner, so hits, highlights and selection belong to the view the pop-up
	// shows.
	ListenedClient (UStringList* list, UView* owner, CmObject* listener)
	: UPopupTrackingClient (list, owner, listener), rows (list, owner)
	{}
	bool hitTest (const UPoint& where, int32& row, int32& column) override { return rows.hitTest (where, row, column); }
	void setHighlight (int32 row, int32 column, bool on) override { rows.setHighlight (row, column, on); }
	bool getSelection (int32& row, int32& column) override { return rows.getSelection (row, column); }

private:
	UMatrixPopupTrackingClient rows;
};

// Supplies a list of three rows and an owner view, which each test wraps in a client of its own.
// The list is used again after a pop-up has closed, so the fixture keeps its reference until
// TearDown.
class TrackingPopupTest: public ::testing::Test, public IsolatedWorld
{
protected:
	void SetUp () override
	{
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		list = new UStringList (URect (0, 0, 120, 100), 0x20000012, 0, nullptr);
		for (const char16* text : {u"one", u"two", u"three"})
			list->appendString (text);
		owner = new UView (URect (0, 0, 50, 20), "owner");
	}
	void TearDown () override
	{
		list->release ();
		owner->release ();
	}
	// Hands the key straight to the open pop-up instead of going through the message queue. With
	// no pop-up open it does nothing, so a cancelling step queued as a fallback has no effect once
	// the pop-up is gone. The codes used are 4 for Return, 6 for Escape and 19 for Enter.
	static void press (uint8 virtualKey)
	{
		if (UTrackingPopupWindow* popup = UTrackingPopupWindow::getOpenPopup ())
			popup->onKeyDown (UKeyCode (0, virtualKey, 0));
	}

	UController controller {1};
	NestedSteps steps;
	UStringList* list = nullptr;
	UView* owner = nullptr;
};

TEST_F (TrackingPopupTest, ReturnWithoutASelectionStaysOpenAndEscapeCancels)
{
	Listener listener;
	ListenedClient client (list, owner, &listener);
	bool stillOpen = false;
	bool secondRefused = false;
	size_t heardBeforeRun = 0;
	// Steps run inside popupView while its loop is going. They are therefore queued before the
	// call and leave their findings in locals that are checked after it returns.
	steps.add ([&] {
		// Both messages have come by now: "Before Close" goes out ahead of the first event, not
		// when the pop-up ends.
		heardBeforeRun = listener.heard.size ();
		press (4);  // Return, nothing selected
		int32 r = 0;
		int32 c = 0;
		UMatrixPopupTrackingClient other (list, owner);
		// Opening a second pop-up from within the first must return false; r and c only fill the
		// parameters.
		secondRefused = !UPopupWindow::popupView (&other, UPoint (0, 0), r, c, 0);
	});
	// A step of its own, so that a close caused by the Return above would show by now. The closing
	// flag is tested as well, because the close is posted and a pop-up on its way out can still be
	// the open one.
	steps.add ([&] {
		stillOpen = UTrackingPopupWindow::getOpenPopup () != nullptr &&
		            !UTrackingPopupWindow::getOpenPopup ()->hasWindowFlag (UWindow::kClosing);
		press (6);  // Escape
	});
	int32 row = -1;
	int32 column = -1;
	EXPECT_FALSE (UPopupWindow::popupView (&client, UPoint (40, 50), row, column, 0));
	EXPECT_TRUE (stillOpen);
	EXPECT_TRUE (secondRefused) << "one tracked pop-up at a time";
	EXPECT_EQ (UTrackingPopupWindow::getOpenPopup (), nullptr);
	EXPECT_EQ (listener.heard, (std::vector<std::string> {"Before Open", "Before Close"}));
	EXPECT_EQ (heardBeforeRun, 2u) << "both before the events run";
	EXPECT_EQ (listener.windows, (std::vector<bool> {true, true}));
	EXPECT_EQ (listener.owner, owner);
	EXPECT_EQ (list->getFrame ().rect, Rect (0, 0, 120, 100)) << "the content keeps its size";
}

TEST_F (TrackingPopupTest, ReturnChoosesTheSelectedRowAndAClickChoosesTheRowUnderIt)
{
	UMatrixPopupTrackingClient client (list, owner);
	// Selected before the pop-up opens, so Enter finds a choice without any mouse input.
	list->selectRow (1);
	steps.add ([] { press (19); });  // Enter
	int32 row = -1;
	int32 column = -1;
	EXPECT_TRUE (UPopupWindow::popupView (&client, UPoint (40, 50), row, column, 0));
	EXPECT_EQ (row, 1);

	int32 clickedRow = -1;
	steps.add ([&] {
		UTrackingPopupWindow* popup = UTrackingPopupWindow::getOpenPopup ();
		ASSERT_NE (popup, nullptr);
		// The point in the middle of the third row, in the pop-up's terms.
		int32 rowHeight = list->getRowHeight ();
		// Two full rows and a half: with a row height of 16, y would be 40.
		UPoint where (30, 2 * rowHeight + rowHeight / 2);
		list->frameToParent (where);
		int32 r = -1;
		int32 c = -1;
		// frameToParent changed the first point in place, so the hit test, which takes the list's
		// own coordinates, needs the point built again.
		UPoint inList (30, 2 * rowHeight + rowHeight / 2);
		if (client.hitTest (inList, r, c))
			clickedRow = r;
		popup->mouseDown (where);
	});
	// A fallback: if the click chose nothing, this Escape ends the pop-up and the test fails on
	// its checks instead of waiting for ever.
	steps.add ([] { press (6); });
	row = -1;
	bool chosen = UPopupWindow::popupView (&client, UPoint (40, 50), row, column, 0);
	EXPECT_EQ (clickedRow, 2);
	EXPECT_TRUE (chosen);
	EXPECT_EQ (row, 2);
}

// The values follow 105 less 15 for each full 10 of distance, with 5 as the least. A distance of
// 65 has six full tens, so 105 - 90 gives 15; 70 would give 0 and is raised to 5.
TEST (TrackingPopupScroll, TheStepDelayShrinksWithTheDistanceToAFloorOf5)
{
	struct Case
	{
		int32 distance;
		int32 delay;
	};
	for (Case c : {Case {0, 105}, Case {9, 105}, Case {30, 60}, Case {65, 15}, Case {70, 5}, Case {200, 5}})
		EXPECT_EQ (UTrackingPopupWindow::getScrollDelay (c.distance), c.delay) << c.distance;
}

TEST_F (TrackingPopupTest, MovingOffTheListRemovesTheHighlight)
{
	UMatrixPopupTrackingClient client (list, owner);
	std::vector<int32> highlighted;
	steps.add ([&] {
		UTrackingPopupWindow* popup = UTrackingPopupWindow::getOpenPopup ();
		ASSERT_NE (popup, nullptr);
		int32 rowHeight = list->getRowHeight ();
		popup->onMouseMove (UPoint (30, rowHeight + rowHeight / 2));
		// The highlight is the list's own selection, so the selected row tells what is
		// highlighted.
		highlighted.push_back (list->getFirstSelectedRow ());
		// Above the list's top edge, where no row lies; the selected row then reads -1.
		popup->onMouseMove (UPoint (30, -5));
		highlighted.push_back (list->getFirstSelectedRow ());
		press (6);
	});
	int32 row = -1;
	int32 column = -1;
	EXPECT_FALSE (UPopupWindow::popupView (&client, UPoint (40, 50), row, column, 0));
	EXPECT_EQ (highlighted, (std::vector<int32> {1, -1}));
}

// A tree's row the pointer left is neither highlighted nor chosen by Return.
TEST_F (TrackingPopupTest, ATreeRowThePointerLeftIsNoChoice)
{
	GTree* tree = new GTree (u"root");
	for (const char16* name : {u"one", u"two", u"three"})
		tree->addNamedEntry (tree->getRoot (), name, -1);
	auto* informer = new GTreeInformer (tree, 0);
	auto* view = new GTreeView (URect (0, 0, 120, 100), informer, 0, 0, 16);
	UTreePopupTrackingClient client (view, owner);
	// The results start at the opposite of what is expected, so a step that did not run fails the
	// checks.
	int32 hovered = -1;
	bool onSelected = false;
	bool offSelected = true;
	bool offHighlighted = true;
	bool stillOpen = false;
	steps.add ([&] {
		UTrackingPopupWindow* popup = UTrackingPopupWindow::getOpenPopup ();
		ASSERT_NE (popup, nullptr);
		// The first point of the second row, found through the client.
		int32 y = 0;
		int32 r = -1;
		int32 c = -1;
		// Tries one y after another until the client reports row 1, which spares the test from
		// knowing the tree's row height. r is read only after a hit. If the row is not found, y
		// ends at 100, the height of the view, and the checks below fail.
		for (; y < 100 && !(client.hitTest (UPoint (30, y), r, c) && r == 1); y++)
			;
		popup->onMouseMove (UPoint (30, y));
		// The selection follows the pointer: no key or click has been given, yet the client
		// already reports the hovered row.
		onSelected = client.getSelection (hovered, c);
		popup->onMouseMove (UPoint (30, -5));
		offSelected = client.getSelection (r, c);
		offHighlighted = !view->getViewer ()->getSelection ()->isEmpty ();
		press (4);  // Return
	});
	steps.add ([&] {
		stillOpen = UTrackingPopupWindow::getOpenPopup () &&
		            !UTrackingPopupWindow::getOpenPopup ()->hasWindowFlag (UWindow::kClosing);
		press (6);
	});
	int32 row = -1;
	int32 column = -1;
	EXPECT_FALSE (UPopupWindow::popupView (&client, UPoint (40, 50), row, column, 0));
	EXPECT_TRUE (onSelected);
	EXPECT_EQ (hovered, 1);
	EXPECT_FALSE (offSelected);
	EXPECT_FALSE (offHighlighted);
	EXPECT_TRUE (stillOpen) << "Return with nothing chosen";
	// Released in the reverse order of making: the view was built on the informer and the informer
	// on the tree.
	view->release ();
	informer->release ();
	tree->release ();
}

TEST_F (TrackingPopupTest, APopupCrossingTheMonitorsEdgeMovesInsideIt)
{
	UMatrixPopupTrackingClient client (list, owner);
	URect shown;
	steps.add ([&] {
		if (UTrackingPopupWindow* popup = UTrackingPopupWindow::getOpenPopup ())
		{
			UPoint corner (0, 0);
			// The conversion changes the corner in place. The bounds are taken here because the
			// pop-up is gone once popupView returns.
			popup->localToScreen (corner);
			shown = URect (corner.point.x, corner.point.y, corner.point.x + popup->getWidth (),
			               corner.point.y + popup->getHeight ());
		}
		press (6);
	});
	int32 row = -1;
	int32 column = -1;
	// The default monitor is 1920 by 1080.
	UPopupWindow::popupView (&client, UPoint (1900, 500), row, column, 0);
	// Opened at 1900 with a width of 120, the pop-up would reach 2020. It moves left until its
	// right edge is at 1912, 8 short of the monitor's edge. Its height fits below 500, so the top
	// stays where it was asked for.
	EXPECT_EQ (shown.rect.right, 1920 - 8);
	EXPECT_EQ (shown.rect.top, 500);
	EXPECT_EQ (shown.rect.getWidth (), 120);
}

using winposix::testing::ScriptedInput;

// Notes the tick of every new position of the scroll value it watches.
class TickRecorder: public CmObject
{
public:
	void objectChanged (CmObject* object, int32 message) override
	{
		auto* value = dynamic_cast<UValue*> (object);
		// Repeated notices of the same position are dropped, so each tick stands for one real
		// scroll step. The first comparison is with 0, which is why the test scrolls the list to 0
		// beforehand.
		if (stopped || message != UValue::kChanged || !value || value->getIntValue () == last)
			return;
		last = value->getIntValue ();
		ticks.push_back (GetTickCount ());
	}
	std::vector<DWORD> ticks;
	int32 last = 0;
	bool stopped = false;  // once the gesture is over
};

class TrackingDragTest: public TrackingPopupTest
{
protected:
	void SetUp () override
	{
		TrackingPopupTest::SetUp ();
		// Starts at 3 because the base fixture has added three rows; 40 rows in a view 100 high
		// leave plenty to scroll.
		for (int32 i = 3; i < 40; i++)
			list->appendString (u"more");
	}
	void TearDown () override
	{
		// The script and the test clock are cleared before the base lets go of the list, so
		// neither reaches the next test.
		winposix::testing::clearInputScript ();
		winposix::testing::useRealClock ();
		TrackingPopupTest::TearDown ();
	}
	// A press in the middle of the first row, moves to the points (in the
	// list's terms), one a pump pass, and the release. The pop-up's own loop
	// waits for messages, so the press is handed to it; the tracking loop
	// it starts polls the rest. Then the step looks.
	void drag (std::vector<UPoint> moves, std::function<void ()> after)
	{
		// The moves and the callback are captured by copy, as drag returns before the step runs.
		steps.add ([this, moves, after] {
			UTrackingPopupWindow* popup = UTrackingPopupWindow::getOpenPopup ();
			ASSERT_NE (popup, nullptr);
			// Takes the point by value, since localToScreen changes its argument and pressAt is
			// needed in the list's terms later.
			auto screen = [this] (UPoint p) {
				list->localToScreen (p);
				return p;
			};
			UPoint pressAt (30, list->getRowHeight () / 2);
			UPoint start = screen (pressAt);
			winposix::testing::moveMouseTo (start.point.x, start.point.y);
			std::vector<ScriptedInput> gesture {ScriptedInput::down ()};
			for (const UPoint& p : moves)
			{
				UPoint at = screen (p);
				gesture.push_back (ScriptedInput::moveTo (at.point.x, at.point.y));
			}
			gesture.push_back (ScriptedInput::up ());
			winposix::testing::scriptInput (gesture);
			MSG message;
			// Pumps until the scripted press shows: the bit 0x8000 means the button is down now.
			// The mouse messages are removed on the way, so the pop-up's loop does not get the
			// same press a second time. Ten passes are the limit if the press does not come.
			for (int32 pass = 0; pass < 10 && !(GetAsyncKeyState (VK_LBUTTON) & 0x8000); pass++)
				PeekMessageW (&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE);
			list->frameToParent (pressAt);
			popup->mouseDown (pressAt);
			after ();
			// The close is posted; posted messages wait for the clock.
			winposix::testing::useRealClock ();
			// A release off the list leaves the pop-up open; without this Escape popupView would
			// go on waiting.
			if (UTrackingPopupWindow::getOpenPopup () && !UTrackingPopupWindow::getOpenPopup ()->hasWindowFlag (UWindow::kClosing))
				press (6);
		});
	}
};

TEST_F (TrackingDragTest, DraggingBelowTheListScrollsItOnTheClockAndAReleaseThereKeepsItOpen)
{
	struct Case
	{
		int32 below;
		DWORD delay;
	};
	// The delays are those of getScrollDelay for the same distances: 30 gives 60 and 70 gives the
	// floor of 5.
	for (Case c : {Case {30, 60}, Case {70, 5}})
	{
		SCOPED_TRACE (c.below);
		winposix::testing::useTestClock (10000);
		// The first case leaves the list scrolled. Going back to 0 before the recorder is added
		// makes both cases start from the position the recorder assumes.
		list->setVScrollPosition (0);
		TickRecorder recorder;
		list->getVValue ()->addDependent (&recorder);
		UMatrixPopupTrackingClient client (list, owner);
		bool open = false;
		int32 highlighted = 0;
		// Pixels below the list's frame.
		drag (std::vector<UPoint> (12, UPoint (30, list->getFrame ().rect.getHeight () + c.below)), [&] {
			UTrackingPopupWindow* popup = UTrackingPopupWindow::getOpenPopup ();
			open = popup && !popup->hasWindowFlag (UWindow::kClosing);
			highlighted = list->getFirstSelectedRow ();
			// Set before drag returns to the real clock, whose ticks would spoil the differences.
			recorder.stopped = true;
		});
		int32 row = -1;
		int32 column = -1;
		EXPECT_FALSE (UPopupWindow::popupView (&client, UPoint (40, 50), row, column, 0));
		// The recorder lives on the stack of this pass, so it must be taken off the value before
		// the pass ends.
		list->getVValue ()->removeDependent (&recorder);
		EXPECT_TRUE (open) << "a release outside the list leaves the pop-up open";
		EXPECT_EQ (highlighted, -1) << "no cell stays highlighted off the list";
		// One interval needs two ticks; with fewer, the loop below would compare nothing and the
		// test would pass.
		ASSERT_GE (recorder.ticks.size (), 2u);
		for (size_t i = 1; i < recorder.ticks.size (); i++)
			EXPECT_EQ (recorder.ticks[i] - recorder.ticks[i - 1], c.delay) << "at step " << i;
	}
}

TEST_F (TrackingDragTest, ReleasingOverACellAfterADragChoosesIt)
{
	UMatrixPopupTrackingClient client (list, owner);
	int32 rowHeight = list->getRowHeight ();
	// Pressed on row 0 and dragged over row 1 to row 2: the row under the release counts, not the
	// one under the press.
	drag ({UPoint (30, rowHeight + rowHeight / 2), UPoint (30, 2 * rowHeight + rowHeight / 2)}, [] {});
	int32 row = -1;
	int32 column = -1;
	EXPECT_TRUE (UPopupWindow::popupView (&client, UPoint (40, 50), row, column, 0));
	EXPECT_EQ (row, 2);
}

} // namespace trackingpopup_test
