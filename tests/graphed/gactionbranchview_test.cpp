// The branch map of the history window in a scroll view of a real window: its
// layout into lanes, what it draws where (through a recording device), its
// clicks and keys, a filter's skipped actions and scrolling to the current
// action.

#include "historytesting.h"

#include "graphed/gactionbranchview.h"
#include "gui/app/ukeyrouting.h"
#include "gui/app/uvalue.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/views/uscrollview.h"

namespace branchview_test {

using namespace history_testing;

class BranchViewTest: public HistoryTest
{
protected:
	// The window goes first, since its view shows a controller that belongs to the base fixture.
	// The recorders are created by draw and released here, so a test can use them until its end.
	void TearDown () override
	{
		if (window)
			window->closeWindow ();
		for (DrawingRecorder* port : recorders)
			port->release ();
		HistoryTest::TearDown ();
	}

	// The view for the controller in a scroll view of 300 x 150.
	void open (GActionProcessorController* shown = nullptr)
	{
		// Without an argument the fixture's own controller is shown. A failed ASSERT leaves this
		// helper but not the test that called it.
		window = new UWindow (URect (100, 100, 500, 400), UWindow::kTitleBar, "branches");
		view = new GActionBranchView (shown ? shown : controller);
		scroller = new UScrollView (URect (0, 0, 300, 150), 0x18013, view, -1);
		window->addView (scroller);
		ASSERT_TRUE (window->show ());
		application.flushAllEvents ();
	}
	DrawingRecorder* draw ()
	{
		// Draws the whole view into a new recorder. The 2000 x 2000 area is larger than the view
		// in these tests, so nothing is left out for lying outside it. The fixture keeps the
		// recorder, and callers must not release it.
		auto* port = new DrawingRecorder;
		EXPECT_TRUE (view->drawBranches (*port, URect (0, 0, 2000, 2000)));
		recorders.push_back (port);
		return port;
	}
	std::vector<Rect> fillsOf (DrawingRecorder* port, uint32 color)
	{
		std::vector<Rect> rects;
		for (const DrawingRecorder::Fill& fill : port->fills)
			if (fill.color == color)
				rects.push_back (fill.rect);
		return rects;
	}
	// Lanes are 40 apart and their entries 20 high. The band reaches 3 beyond the entry above and
	// below and 1 beyond the view at each side, so lane 1 gives 37 to 63.
	Rect band (int32 lane) { return Rect (-1, 40 * lane - 3, view->getWidth () + 1, 40 * lane + 23); }
	// Calls the view's handler directly, so the result tells whether the view itself took the key.
	bool key (uint8 virtualKey, uint8 modifiers = 0) { return view->onKeyDown (UKeyCode (0, virtualKey, modifiers)); }
	// a, b, c; two undone; n executed: lane 0 holds a, b, c, lane 1 holds n.
	void branchAfterUndo ()
	{
		record ("a");
		record ("b");
		record ("c");
		processor->undo ();
		processor->undo ();
		// The two undos left a current, so n opens a second branch there. Flushing lets the
		// controller and view take in the changes before a test looks at them.
		record ("n");
		flushChanges ();
	}


	UWindow* window = nullptr;
	GActionBranchView* view = nullptr;
	UScrollView* scroller = nullptr;
	std::vector<DrawingRecorder*> recorders;
};

TEST_F (BranchViewTest, ALinearHistoryIsOneLaneOfExecutedBlobs)
{
	record ("a");
	record ("b");
	record ("c");
	open ();
	ASSERT_EQ (view->countLanes (), 1);
	EXPECT_EQ (view->branchOfLane (0), 0);
	DrawingRecorder* port = draw ();
	ASSERT_EQ (port->bitmaps.size (), 3u);
	for (int32 i = 0; i < 3; i++)
	{
		EXPECT_EQ (port->bitmaps[i].pixels, pixelsOf ("bmExecutedActionBlob"));
		// Each step is 33 wide: 11 for the connection, then a blob of 22. Step 1 therefore covers
		// 44 to 66.
		EXPECT_EQ (port->bitmaps[i].destination, Rect (33 * i + 11, 1, 33 * i + 33, 19));
	}
	ASSERT_EQ (port->texts.size (), 3u);
	const char16* numbers[] = {u"1", u"2", u"3"};
	for (int32 i = 0; i < 3; i++)
	{
		EXPECT_EQ (port->texts[i].text, numbers[i]);
		EXPECT_EQ (port->texts[i].color, kExecutedText);
		EXPECT_EQ (port->texts[i].rect, port->bitmaps[i].destination);
		EXPECT_EQ (port->texts[i].alignment, 0);
	}
	// The branch shown is the active one, so there is an active band and no separate selected
	// band.
	EXPECT_EQ (fillsOf (port, kActiveBand), std::vector<Rect> {band (0)});
	EXPECT_TRUE (fillsOf (port, kSelectedBand).empty ());
	// The connection runs at y 10, half the height of a lane's entry, and ends just before the
	// first blob at x 11.
	EXPECT_TRUE (port->hasLine ({0, 10, 10, 10}));
	EXPECT_EQ (port->lineColors.front (), kConnection);
	EXPECT_EQ (port->lineWidths.front (), 2);
}

TEST_F (BranchViewTest, ANewActionAfterUndoingOpensALaneWithAConnector)
{
	// Opened while the history is still empty, so the lanes have to come from the change messages
	// and not from the first layout.
	open ();
	branchAfterUndo ();
	ASSERT_EQ (view->countLanes (), 2);
	EXPECT_EQ (view->branchOfLane (0), 0);
	EXPECT_EQ (view->branchOfLane (1), 1);
	// A lane outside 0 to 1 has no branch, and a branch that does not exist has lane -1.
	EXPECT_EQ (view->branchOfLane (2), GActionBranchView::kNoBranch);
	EXPECT_EQ (view->branchOfLane (-1), GActionBranchView::kNoBranch);
	EXPECT_EQ (view->laneOfBranch (1), 1);
	EXPECT_EQ (view->laneOfBranch (7), -1);
	ASSERT_NE (view->getSelectedEntry (), nullptr);
	// The selected entry is the current action n. Steps count from 0 along the path: a is 0, and b
	// and n are both 1, in different lanes.
	EXPECT_EQ (view->getSelectedEntry ()->getLane (), 1);
	EXPECT_EQ (view->getSelectedEntry ()->getStep (), 1);

	DrawingRecorder* port = draw ();
	// The connector starts under the middle of a's blob, x 22 and y 19, and goes down to y 50, the
	// middle of lane 1 (40 + 10). From there it runs right to x 33, where step 1 begins.
	EXPECT_TRUE (port->hasLine ({22, 19, 22, 50}));
	EXPECT_TRUE (port->hasLine ({22, 50, 33, 50}));
	// n: blob 2 at step 1 of lane 1, executed; b and c undone.
	std::vector<std::u16string> texts = port->textsOnly ();
	// The number is the step plus one, so b and n both show 2. Drawing goes step by step across
	// the lanes: a, b, n, c. That is why index 1 below is b and index 2 is n.
	EXPECT_EQ (texts, (std::vector<std::u16string> {u"1", u"2", u"2", u"3"}));
	EXPECT_EQ (port->bitmaps[2].destination, Rect (44, 41, 66, 59));
	EXPECT_EQ (port->bitmaps[2].pixels, pixelsOf ("bmExecutedActionBlob"));
	EXPECT_EQ (port->bitmaps[1].pixels, pixelsOf ("bmUndoneActionBlob"));
	EXPECT_EQ (port->texts[1].color, kUndoneText);
	EXPECT_EQ (fillsOf (port, kActiveBand), std::vector<Rect> {band (1)});
	EXPECT_TRUE (fillsOf (port, kSelectedBand).empty ());
}

TEST_F (BranchViewTest, ClickingALaneShowsItsBranchAndADoubleClickActivatesIt)
{
	open ();
	branchAfterUndo ();
	// A single click on y 5, in lane 0, changes just the branch the controller shows. The
	// processor stays on branch 1, so the two bands are on different lanes.
	EXPECT_TRUE (view->mouseDown (UPoint (5, 5)));
	EXPECT_EQ (controller->getBranch (), 0);
	DrawingRecorder* port = draw ();
	EXPECT_EQ (fillsOf (port, kSelectedBand), std::vector<Rect> {band (0)});
	EXPECT_EQ (fillsOf (port, kActiveBand), std::vector<Rect> {band (1)});

	// A real double click on lane 0.
	UPoint p (5, 5);
	// Changes p in place from view to screen coordinates, which the simulated clicks need.
	view->localToScreen (p);
	winposix::testing::clickAt (p.point.x, p.point.y);
	winposix::testing::clickAt (p.point.x, p.point.y);
	application.flushAllEvents ();
	flushChanges ();
	EXPECT_EQ (processor->getActiveBranch (), 0);
	// Activating branch 0 undoes n and redoes b and c, so c ends up current.
	EXPECT_EQ (current (), "c");
}

TEST_F (BranchViewTest, ClicksBelowTheLanesTakeTheLastAndTheActiveLaneShowsTheActivePath)
{
	open ();
	branchAfterUndo ();
	// Makes lane 0 the active one. A click on it then gives -1, the active path, instead of its
	// number 0.
	ASSERT_TRUE (processor->setActiveBranch (0));
	flushChanges ();
	struct Case
	{
		int32 y;
		int32 branch;
	};
	// y 300 is below both lanes and takes the last one. y 25 is under the blobs but still within
	// the 40 of lane 0, and 45 is in lane 1.
	Case cases[] = {{300, 1}, {5, -1}, {45, 1}, {25, -1}};
	for (const Case& c : cases)
	{
		EXPECT_TRUE (view->mouseDown (UPoint (5, c.y))) << c.y;
		EXPECT_EQ (controller->getBranch (), c.branch) << c.y;
	}
}

TEST_F (BranchViewTest, ArrowKeysMoveBetweenLanesAndCtrlReturnActivates)
{
	open ();
	branchAfterUndo ();
	// The active path is lane 1, the last.
	EXPECT_TRUE (key (kKeyDown));
	// There is no lane below, so the selection stays. The key still counts as handled, and the
	// active lane is reported as -1.
	EXPECT_EQ (controller->getBranch (), -1);
	EXPECT_TRUE (key (kKeyUp));
	EXPECT_EQ (controller->getBranch (), 0);
	EXPECT_TRUE (key (kKeyUp));
	// At the first lane a further step up is also handled and changes nothing.
	EXPECT_EQ (controller->getBranch (), 0);
	// An arrow with Shift and a Return without Ctrl are left to others, and the active branch
	// stays as it was.
	EXPECT_FALSE (key (kKeyUp, UKeyCode::kShift));
	EXPECT_FALSE (key (kKeyReturn));
	EXPECT_EQ (processor->getActiveBranch (), 1);
	EXPECT_TRUE (key (kKeyReturn, UKeyCode::kControl));
	EXPECT_EQ (processor->getActiveBranch (), 0);
	EXPECT_FALSE (key (kKeyLeft));
}

TEST_F (BranchViewTest, AHiddenActionLeavesASkippedMarkerInItsState)
{
	GActionFilterItem::addFilter (new NameFilter ({"a", "c"}), true, u"a and c");
	auto* filtered = new GActionProcessorController (processor, nullptr);
	// Picks the filter added above, which lets a and c through and hides b.
	static_cast<IValue*> (filtered->getValue ("filterList"))->setIntAndEdit (1);
	record ("a");
	record ("b");
	record ("c");
	open (filtered);
	DrawingRecorder* port = draw ();
	ASSERT_EQ (port->bitmaps.size (), 3u);
	// Hidden actions are not counted, so c shows 2 although it is the third step of the history.
	EXPECT_EQ (port->texts[1].text, u"2");
	EXPECT_EQ (port->bitmaps[1].pixels, pixelsOf ("bmExecutedSkippedActionBlob"));
	// The 7 x 7 marker sits in the gap between a, which ends at 33, and c, which starts at 44. It
	// takes no step of its own, so c moves up to step 1.
	EXPECT_EQ (port->bitmaps[1].destination, Rect (35, 7, 42, 14));
	EXPECT_EQ (port->bitmaps[2].destination, Rect (44, 1, 66, 19));
	// The connection is drawn in two pieces that leave the marker free, not as one line from 33 to
	// 43.
	EXPECT_TRUE (port->hasLine ({33, 10, 34, 10}));
	EXPECT_TRUE (port->hasLine ({42, 10, 43, 10}));
	EXPECT_FALSE (port->hasLine ({33, 10, 43, 10}));

	// With b undone the marker is the undone one.
	processor->undo ();
	// The first undo takes back c, the second the hidden b, which the marker stands for.
	processor->undo ();
	flushChanges ();
	port = draw ();
	EXPECT_EQ (port->bitmaps[1].pixels, pixelsOf ("bmUndoneSkippedActionBlob"));
	filtered->release ();
}

TEST_F (BranchViewTest, ALargeTreeSizesTheViewAndKeepsTheCurrentActionInSight)
{
	record ("a");
	// Each x is undone at once, so all four become children of a. The first y is the fifth child,
	// which gives five lanes.
	for (int32 i = 0; i < 4; i++)
	{
		record ("x");
		processor->undo ();
	}
	for (int32 i = 0; i < 20; i++)
		record ("y");
	open ();
	ASSERT_EQ (view->countLanes (), 5);
	// The longest path has 21 steps, a and twenty y, and is 693 wide. The height is four lane
	// distances and one entry, 180. Both exceed the 300 x 150 scroller, so the view has to scroll.
	EXPECT_EQ (view->getWidth (), 33 * 21);
	EXPECT_EQ (view->getHeight (), 40 * 4 + 20);
	// The whole entry must be visible, not just a part of it. Without a selected entry the answer
	// is false.
	auto inSight = [this] {
		GActionBranchEntry* entry = view->getSelectedEntry ();
		if (!entry)
			return false;
		URect visible;
		view->getVisibleRect (visible);
		Rect e = view->entryRect (entry->getLane (), entry->getStep ()).rect;
		const Rect& v = visible.rect;
		return e.left >= v.left && e.top >= v.top && e.right <= v.right && e.bottom <= v.bottom;
	};
	EXPECT_TRUE (inSight ());
	// The current action was at step 20, so 15 undos lead to step 5. They are flushed together,
	// and the view scrolls back to the left for the result.
	for (int32 i = 0; i < 15; i++)
		processor->undo ();
	flushChanges ();
	EXPECT_EQ (view->getSelectedEntry ()->getStep (), 5);
	EXPECT_TRUE (inSight ());
	processor->redo ();
	flushChanges ();
	EXPECT_EQ (view->getSelectedEntry ()->getStep (), 6);
	EXPECT_TRUE (inSight ());
}

} // namespace branchview_test
