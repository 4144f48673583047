// The drop feedback over a viewer: where the feedback lands, where the label
// sits, and which area a drawing leaves to be erased.

#include "graphed/gviewerdraghandler.h"

#include "collect/cmstring.h"
#include "graphed/ucrosshaircursor.h"
#include "gui/app/udragpack.h"

#include "viewertesting.h"

#include <memory>

namespace draghandler_test {

using namespace viewer_testing;

// Gives every test a selection of one object with the rectangle (20, 30, 60, 50), from which the
// grab offsets and the 40 x 20 feedback follow. One pack is held at a time.
class DragHandlerTest: public ViewerWindowTest
{
protected:
	void SetUp () override
	{
		ViewerWindowTest::SetUp ();
		viewer->getSelection ()->add (&object);
		viewer->selectionRect = URect (20, 30, 60, 50);
	}
	void TearDown () override
	{
		// Releases the pack of tests that keep it to the end; a test that releases it earlier
		// clears the pointer.
		if (pack)
			pack->release ();
		viewer->getSelection ()->setNotify (false);
		ViewerWindowTest::TearDown ();
	}
	// A drag of the viewer's selection that starts at the viewer point.
	UDragPack* startDrag (int32 x, int32 y)
	{
		// The start of the drag is read from the mouse event, so the event is set before the pack
		// is made. An earlier pack is overwritten, not released.
		UPoint s = screenOf (x, y);
		application.setMouseEvent (s.point, 1);
		pack = new UDragPack (viewer->getSelection (), viewer, 0);
		return pack;
	}

	CmString object {"o"};
	UDragPack* pack = nullptr;
};

} // namespace draghandler_test

using namespace draghandler_test;

TEST_F (DragHandlerTest, WithoutVerticalPlacementTheFeedbackSitsAtTheSnappedMouse)
{
	viewer->snapY = 10;
	struct Case
	{
		const char* what;
		uint32 flags;
		int32 y;
	};
	// Start (30, 43): grab (10, 3) without, (10, 13) with vertical placement.
	for (const Case& c : {Case {"snapped mouse", 0, 80}, Case {"grab offset kept", GViewer::kVerticalPlacement, 70}})
	{
		SCOPED_TRACE (c.what);
		viewer->setViewerFlags (c.flags);
		GViewerDragHandler handler (viewer, startDrag (30, 43));
		EXPECT_EQ (handler.getGrabOffset ().point.x, 10);
		UPoint landing;
		EXPECT_TRUE (handler.computePosition (pack, screenOf (75, 87), landing));
		// In both cases x is 75 - 10 = 65. With vertical placement y is 87 - 13 = 74, which the
		// grid of 10 brings to 70; without it the mouse at 87 gives 80.
		EXPECT_EQ (landing, UPoint (65, c.y));
		pack->release ();
		pack = nullptr;
	}
}

TEST_F (DragHandlerTest, KeepXHoldsTheFeedbackAtTheStartColumn)
{
	GViewerDragHandler handler (viewer, startDrag (30, 40));
	// The lock is set after the handler exists, since it is read from the pack each time a
	// position is computed.
	pack->setLockedVertical (true);
	for (int32 x : {0, 75, 280})
	{
		UPoint landing;
		handler.computePosition (pack, screenOf (x, 90), landing);
		// The column is the start less the grab offset, 30 - 10 = 20, wherever the mouse goes; y
		// still follows the mouse.
		EXPECT_EQ (landing.point.x, 20);
		EXPECT_EQ (landing.point.y, 90);
	}
}

TEST_F (DragHandlerTest, TheLabelSitsAboveAndRightOfTheMouse)
{
	viewer->dropText = "Drop here";
	GViewerDragHandler handler (viewer, startDrag (30, 40));
	handler.enter (pack, viewer);
	URect label;
	ASSERT_TRUE (handler.getLabelRect (label));
	// The mouse is at (30, 40), so the label begins 5 to its right and ends 3 above it.
	EXPECT_EQ (label.rect.left, 35);
	EXPECT_EQ (label.rect.bottom, 37);

	viewer->dropText.clear ();
	// A second handler over the same pack: with an empty drop text there is no label, and
	// getLabelRect answers false.
	GViewerDragHandler silent (viewer, pack);
	silent.enter (pack, viewer);
	EXPECT_FALSE (silent.getLabelRect (label));
}

TEST_F (DragHandlerTest, TheRememberedAreaIsTheGrownFeedbackWithItsLabelInsideTheViewer)
{
	viewer->dropText = "Move";
	// The selection's corner at (20, 30) and the start at its corner: the
	// feedback (40 x 20) lands at the mouse, near the viewer's bottom edge.
	GViewerDragHandler handler (viewer, startDrag (20, 30));
	// The real mouse is moved and its events are flushed, so that the application's mouse position
	// agrees with the one given to move.
	winposix::testing::moveMouseTo (screenOf (270, 190).point.x, screenOf (270, 190).point.y);
	application.flushAllEvents ();
	handler.move (pack, viewer, screenOf (270, 190));
	URect label;
	ASSERT_TRUE (handler.getLabelRect (label));
	// The feedback (270, 190, 310, 210) grown by 2 on each side. Joined with the label it is cut
	// to the 300 x 200 viewer, so its right edge goes from 312 to 300.
	Rect expected (268, 188, 312, 212);
	expected.join (label.rect);
	expected.bound (Rect (0, 0, 300, 200));
	EXPECT_EQ (handler.getFeedbackRect ().rect, expected);
	EXPECT_EQ (handler.getFeedbackRect ().rect.right, 300);

	// Drawn again where nothing moved, the area stays.
	handler.move (pack, viewer, screenOf (270, 190));
	EXPECT_EQ (handler.getFeedbackRect ().rect, expected);
	handler.leave (pack, viewer);
}

TEST_F (DragHandlerTest, ACrossHairFollowsTheLandingPointUntilHidden)
{
	GViewerDragHandler handler (viewer, startDrag (20, 30));
	handler.setShowsCrossHair (true);
	handler.enter (pack, viewer);
	ASSERT_NE (viewer->getCrossHair (), nullptr);
	// The drag starts at the selection's corner, so the grab offset is zero and the landing point
	// equals the mouse.
	EXPECT_EQ (viewer->getCrossHair ()->getPosition (), UPoint (20, 30));
	winposix::testing::moveMouseTo (screenOf (100, 120).point.x, screenOf (100, 120).point.y);
	application.flushAllEvents ();
	handler.move (pack, viewer, screenOf (100, 120));
	EXPECT_EQ (viewer->getCrossHair ()->getPosition (), UPoint (100, 120));
	handler.leave (pack, viewer);
	EXPECT_EQ (viewer->getCrossHair (), nullptr);
}
