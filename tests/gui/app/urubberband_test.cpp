// Rubber bands drawn into the shared overlay window over a real window of the
// stand-in: when a band is drawn, how it follows the mouse, who shares and
// closes the overlay, and what a scroll does to the next drawing.

#include "gui/app/urubberband.h"

#include "collect/cmlinkedlist.h"
#include "gui/app/uvalue.h"
#include "gui/dialogs/uoverlaywindow.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/udrawport.h"
#include "gui/views/uscrollview.h"

#include "../nativewindowtesting.h"

#include <memory>

namespace rubberband_test {

// Counts the overlays on the whole desktop. The tests compare with the number taken in SetUp (),
// so overlays that were there before do not matter.
int32 countOverlays ()
{
	int32 count = 0;
	for (int32 i = 0; gDesktop && i < gDesktop->countWindows (); i++)
		if (UWindow* window = gDesktop->getWindow (i))
			count += window->getWindowType () == UWindow::kOverlay;
	return count;
}

class RubberBandTest: public NativeWindowTest
{
protected:
	void SetUp () override
	{
		NativeWindowTest::SetUp ();
		window = new UWindow (URect (100, 100, 500, 400), 0, "banded");
		owner = new UView (URect (20, 30, 320, 230), "owner");
		window->addView (owner);
		ASSERT_TRUE (window->show ());
		overlaysBefore = countOverlays ();
	}
	void TearDown () override
	{
		window->closeWindow ();
		NativeWindowTest::TearDown ();
	}
	// The alpha of the overlay's pixel at a point of the owner view.
	static uint32 alphaAt (URubberBand& band, int x, int y)
	{
		UPoint p (x, y);
		band.getOwnerView ()->localToWindow (p);
		return winposix::testing::windowPixel (band.getOverlay ()->getNativeHandle (), p.point.x, p.point.y) >> 24;
	}

	UWindow* window = nullptr;
	UView* owner = nullptr;
	int32 overlaysBefore = 0;
};

} // namespace rubberband_test

using namespace rubberband_test;

TEST_F (RubberBandTest, ABandWithoutExtentIsNotDrawnAndALineToItsStartNever)
{
	URubberBand band (owner, URect (10, 10, 10, 10), URect (10, 10, 10, 10), 0x8 | 0x20);
	band.draw ();
	EXPECT_FALSE (band.isDrawn ());

	// The band was taken at (10, 10), its own corner, so the moving corner lands exactly on the
	// mouse.
	band.track (UPoint (40, 50));
	URect r;
	band.getRect (r);
	EXPECT_EQ (r.rect, Rect (10, 10, 40, 50));
	EXPECT_TRUE (band.isDrawn ());
	EXPECT_TRUE (band.getOverlay ()->isVisible ());
	EXPECT_NE (alphaAt (band, 10, 10), 0u) << "the outline is on the overlay";
	EXPECT_NE (alphaAt (band, 25, 30), 0u) << "so is the fill";
	EXPECT_EQ (alphaAt (band, 60, 60), 0u);
	band.erase ();
	EXPECT_FALSE (band.isDrawn ());
	EXPECT_EQ (alphaAt (band, 10, 10), 0u) << "erasing repaints the overlay there";

	URubberBand line (owner, URect (5, 5, 5, 5), URect (5, 5, 5, 5), 0x1);
	line.draw ();
	line.track (UPoint (5, 5));
	EXPECT_FALSE (line.isDrawn ());
	// The line has no height, yet it is drawn: only a line whose end equals its start is left out.
	line.track (UPoint (60, 5));
	EXPECT_TRUE (line.isDrawn ());
	EXPECT_NE (alphaAt (line, 30, 5), 0u);
}

TEST_F (RubberBandTest, EdgesFollowTheMouseStopOrFlipAndStayInTheBounds)
{
	struct Case
	{
		uint16 mode;
		Point mouse;
		Rect expected;
		// The mode after tracking. It changes when an edge flips, so that further moves carry on
		// with the opposite edge.
		uint16 expectedMode;
	};
	// In the first row the mouse at x = 5 passes the left edge at 10: the band becomes 5 to 10 and
	// the mode changes. The second row lacks 0x8000, so the edge stops at 10 and the width is 0.
	// In the last row the edge flips over 50 and is then held by the bounds at 70, not 95.
	const Case cases[] = {
	    {0x8 | 0x8000, {5, 30}, {5, 10, 10, 50}, 0x4 | 0x8000},
	    {0x8, {5, 30}, {10, 10, 10, 50}, 0x8},
	    {0x20 | 0x8000, {30, 2}, {10, 2, 50, 10}, 0x10 | 0x8000},
	    {0x4, {60, 30}, {50, 10, 50, 50}, 0x4},
	    {0x4 | 0x10, {20, 25}, {20, 25, 50, 50}, 0x4 | 0x10},
	    {0x8 | 0x20, {90, 90}, {10, 10, 70, 60}, 0x8 | 0x20},
	    {0x4 | 0x8000, {95, 30}, {50, 10, 70, 50}, 0x8 | 0x8000},
	};
	for (const Case& c : cases)
	{
		// Tracking changes both the rectangle and the mode, so a row needs a fresh band.
		URubberBand band (owner, URect (10, 10, 50, 50), URect (10, 10, 10, 10), c.mode);
		band.setBoundsRect (URect (0, 0, 70, 60));
		band.track (UPoint (c.mouse.x, c.mouse.y));
		URect r;
		band.getRect (r);
		EXPECT_EQ (r.rect, c.expected) << "mode " << c.mode;
		EXPECT_EQ (band.getMode (), c.expectedMode) << "mode " << c.mode;
	}
}

TEST_F (RubberBandTest, AMovedBandKeepsItsSizeAndStopsAtTheBounds)
{
	// Taken 10 right and 10 down of its corner.
	URubberBand band (owner, URect (10, 10, 50, 40), URect (20, 20, 20, 20), 0x2);
	band.setBoundsRect (URect (0, 0, 100, 80));
	URect r;
	// The offset of 10 is kept: 35 - 10 = 25 and 25 - 10 = 15.
	band.track (UPoint (35, 25));
	band.getRect (r);
	EXPECT_EQ (r.rect, Rect (25, 15, 65, 45));
	// The band is 40 by 30, so its corner can go no further than 100 - 40 = 60 and 80 - 30 = 50.
	band.track (UPoint (200, 200));
	band.getRect (r);
	EXPECT_EQ (r.rect, Rect (60, 50, 100, 80));
	// The position comes from the mouse and the first offset, not from the clamped result before,
	// so being stopped at one end does not shift the band.
	band.track (UPoint (-50, -50));
	band.getRect (r);
	EXPECT_EQ (r.rect, Rect (0, 0, 40, 30));
}

TEST_F (RubberBandTest, BandsOverOneWindowShareAnOverlayThatTheLastOneCloses)
{
	auto* other = new UView (URect (0, 0, 50, 50), "other");
	// A second view in the same window: sharing goes by window, not by owner view.
	window->addView (other);
	auto* first = new URubberBand (owner, URect (0, 0, 20, 20), URect (0, 0, 0, 0), 0x8);
	auto* second = new URubberBand (other, URect (0, 0, 20, 20), URect (0, 0, 0, 0), 0x8);
	UOverlayWindow* overlay = first->getOverlay ();
	ASSERT_NE (overlay, nullptr);
	EXPECT_EQ (second->getOverlay (), overlay);
	EXPECT_EQ (overlay->getOwnerView (), window);
	EXPECT_EQ (TransWindowConnection::find (window)->overlay, overlay);
	EXPECT_EQ (TransWindowConnection::list ().getCount (), 1);
	first->track (UPoint (30, 30));
	second->track (UPoint (30, 30));
	EXPECT_EQ (countOverlays (), overlaysBefore + 1);
	// A layered, click-through pop-up over the window.
	HWND handle = overlay->getNativeHandle ();
	ASSERT_NE (handle, nullptr);
	// Both style bits have to be set, hence the comparison with the mask instead of a test for
	// non-zero.
	EXPECT_EQ (GetWindowLongW (handle, GWL_EXSTYLE) & 0x80020, 0x80020);
	EXPECT_EQ (overlay->getFrame ().rect, window->getFrame ().rect);

	auto* copy = static_cast<URubberBand*> (second->clone ());
	EXPECT_EQ (copy->getOverlay (), overlay);
	EXPECT_FALSE (copy->isDrawn ());
	// One reference per band, the clone included. The connection adds none of its own, which is
	// why the count falls to 1 once only the second band is left.
	EXPECT_EQ (overlay->getRefCount (), 3);
	copy->release ();

	first->release ();
	EXPECT_EQ (countOverlays (), overlaysBefore + 1);
	EXPECT_EQ (overlay->getRefCount (), 1);
	EXPECT_NE (TransWindowConnection::find (window), nullptr);

	second->release ();
	EXPECT_EQ (countOverlays (), overlaysBefore);
	EXPECT_EQ (TransWindowConnection::find (window), nullptr);
	EXPECT_EQ (TransWindowConnection::list ().getCount (), 0);
}

TEST_F (RubberBandTest, AWindowThatWentHasNoConnectionLeft)
{
	auto* doomed = new UWindow (URect (50, 50, 250, 150), 0, "doomed");
	auto* part = new UView (URect (0, 0, 100, 50), "part");
	doomed->addView (part);
	doomed->show ();
	auto* band = new URubberBand (part, URect (0, 0, 10, 10), URect (0, 0, 0, 0), 0x8);
	band->track (UPoint (30, 30));
	ASSERT_NE (TransWindowConnection::find (doomed), nullptr);
	// The window goes before its band. Closing must drop the connection at once, and the later
	// release of the band has to manage without it.
	doomed->closeWindow ();
	// Only the address is compared: the window is gone.
	EXPECT_EQ (TransWindowConnection::find (doomed), nullptr);
	band->release ();
	EXPECT_EQ (TransWindowConnection::list ().getCount (), 0);
	EXPECT_EQ (countOverlays (), overlaysBefore);
}

TEST_F (RubberBandTest, ScrollingTheOwnersScrollViewRefreshesTheWholeOverlayNextTime)
{
	// Larger than the scroll view's 200 by 150, so that there is something to scroll.
	auto* target = new UView (URect (0, 0, 600, 600), "target");
	auto* scroller = new UScrollView (URect (10, 10, 210, 160), 0, target, 0);
	window->addView (scroller);
	URubberBand band (target, URect (10, 10, 10, 10), URect (10, 10, 10, 10), 0x8 | 0x20);
	band.track (UPoint (40, 40));
	EXPECT_FALSE (band.willRefreshAll ()) << "the first drawing refreshed everything";

	// A mark elsewhere on the overlay: only a refresh of the whole overlay
	// takes it away.
	UOverlayWindow* overlay = band.getOverlay ();
	HWND handle = overlay->getNativeHandle ();
	// Paints straight into the overlay, bypassing the band, at a place its rectangles do not
	// reach.
	auto mark = [&] {
		UDrawPort port (overlay);
		port.setBrush (UBrush (UColor (uint32 (0xFF2080C0))));
		port.fillRect (URect (350, 250, 360, 260));
	};
	mark ();
	// Masks out the alpha byte and compares the colour alone.
	auto marked = [&] { return (winposix::testing::windowPixel (handle, 355, 255) & 0xFFFFFFu) == 0x2080C0u; };
	ASSERT_TRUE (marked ());
	band.track (UPoint (50, 50));
	EXPECT_TRUE (marked ()) << "only the band's area was redrawn";

	scroller->setVScrollPosition (3);
	// Makes sure the view really moved; otherwise the checks below would prove nothing about
	// scrolling.
	ASSERT_NE (scroller->getVValue ()->getIntValue (), 0);
	// The band learns of the scroll through a deferred change message, so it has to be delivered
	// before the flag is checked.
	flushChanges ();
	EXPECT_TRUE (band.willRefreshAll ());
	// This drawing refreshes the whole overlay and uses up the request, so the one after it is
	// partial again.
	band.track (UPoint (60, 60));
	EXPECT_FALSE (band.willRefreshAll ());
	EXPECT_FALSE (marked ());
	EXPECT_TRUE (band.isDrawn ());
}

TEST_F (RubberBandTest, AScreenBandHasAnOverlayOfItsOwn)
{
	{
		// The inner block destroys the band, and its overlay with it, before the final counts.
		// With no window to share, the overlay is not listed under a null window either.
		URubberBand band (URect (200, 200, 260, 240), UPoint (210, 210), 0x2);
		EXPECT_EQ (TransWindowConnection::find (nullptr), nullptr);
		ASSERT_NE (band.getOverlay (), nullptr);
		band.track (UPoint (230, 220));
		URect r;
		band.getRect (r);
		// The mouse went from (210, 210) to (230, 220), so the band moves by 20 and 10 in screen
		// coordinates.
		EXPECT_EQ (r.rect, Rect (220, 210, 280, 250));
		EXPECT_TRUE (band.isDrawn ());
		EXPECT_EQ (countOverlays (), overlaysBefore + 1);
	}
	EXPECT_EQ (countOverlays (), overlaysBefore);
	EXPECT_EQ (TransWindowConnection::list ().getCount (), 0);
}
