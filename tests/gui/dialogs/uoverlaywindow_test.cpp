// Overlay windows over a real window of the stand-in, and overlay drawing:
// where the feedback goes in each mode, what flush removes, the label box,
// and how the overlay follows, forgets and releases its owner.

#include "gui/dialogs/uoverlaywindow.h"

#include "base/fupdatehandler.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uphysicaldrawdevice.h"
#include "gui/views/uscrollview.h"

#include "dialogtesting.h"
#include "../views/viewtesting.h"
#include "winposix/testing.h"

#include <windows.h>

#include <memory>
#include <vector>

namespace overlaywindow_test {

// Notes what it is asked to invalidate.
class InvalidNotingView: public UView
{
public:
	explicit InvalidNotingView (const URect& frame) : UView (frame, "noting") {}
	// The rectangle is noted before the call goes on to UView, so the view still invalidates as
	// usual. The note is in the view's own coordinates, just as the caller passed it.
	bool invalidRect (const URect& rect) override
	{
		invalidated.push_back (rect.rect);
		return UView::invalidRect (rect);
	}
	// One entry for each call, in call order, so its size tells how often the view was asked and
	// not just where.
	std::vector<Rect> invalidated;
};

// Counts the redraws done at once.
class UpdateCountingWindow: public UWindow
{
public:
	UpdateCountingWindow () : UWindow (URect (0, 0, 300, 200), 0, "counting") {}
	// The base update is not called, so a repaint at once shows up as a higher count and nothing
	// is painted.
	void update () override { updates++; }
	int updates = 0;
};

// Notes the rectangles it is asked to show.
class NotingOverlay: public UOverlayWindow
{
public:
	explicit NotingOverlay (UView* owner) : UOverlayWindow (owner, 0) {}
	// Notes the rectangle as handed over and then lets the base draw, so the overlay under test
	// keeps its normal behaviour.
	void drawOverlay (UDrawPort& port, const URect& rect) override
	{
		drawn.push_back (rect.rect);
		UOverlayWindow::drawOverlay (port, rect);
	}
	std::vector<Rect> drawn;
};

// Measures every text 40 wide and 14 high and notes the boxes drawn.
class LabelDevice: public UPhysicalDrawDevice
{
public:
	// A fixed size makes the label box independent of fonts: the label test can expect 40 + 10 =
	// 50 wide and 14 + 4 = 18 high.
	void getStringBounds (const char16*, URect& bounds) override { bounds = URect (0, 0, 40, 14); }
	void fillRect (const URect& rect) override { filled.push_back (rect.rect); }
	void frameRect (const URect& rect) override { framed.push_back (rect.rect); }
	void drawStringInRect (const char16*, const URect& rect, int32, int32) override { texts.push_back (rect.rect); }
	std::vector<Rect> filled, framed, texts;
};

// Counts the overlay windows on the desktop. The desktop pointer is tested in the loop condition,
// so without a desktop the result is 0; null entries are skipped, and each comparison adds 1 or 0.
// Tests compare against a count taken earlier, so overlays that were already there do not matter.
int32 countOverlays ()
{
	int32 count = 0;
	for (int32 i = 0; gDesktop && i < gDesktop->countWindows (); i++)
		if (UWindow* window = gDesktop->getWindow (i))
			count += window->getWindowType () == UWindow::kOverlay;
	return count;
}

// Works out where an overlay over the view should lie: the visible part in view coordinates,
// shifted by the screen position of the view's origin (0, 0). It is computed afresh at each call,
// so it can be compared again after the owner was moved, sized or scrolled.
Rect screenRectOfVisible (UView* view)
{
	URect visible;
	view->getVisibleRect (visible);
	UPoint origin (0, 0);
	view->localToScreen (origin);
	Rect r = visible.rect;
	return Rect (r.left + origin.point.x, r.top + origin.point.y, r.right + origin.point.x, r.bottom + origin.point.y);
}

class OverlayTest: public DialogTest
{
protected:
	// Builds a shown owner of 400 by 300 with a 200 by 100 view at (20, 30). That position is the
	// offset which the overlay tests expect between view and overlay coordinates.
	void SetUp () override
	{
		DialogTest::SetUp ();
		// Owners tell their overlays through the update handler.
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		owner = new UWindow (URect (100, 120, 500, 420), 0, "owner");
		view = new InvalidNotingView (URect (20, 30, 220, 130));
		owner->addView (view);
		owner->show ();
	}
	// The owner is still null when the assertion in SetUp stopped it early, hence the test before
	// closing. The view was added to the owner and is not released here.
	void TearDown () override
	{
		if (owner)
			owner->closeWindow ();
		DialogTest::TearDown ();
	}

	UWindow* owner = nullptr;
	// Belongs to the owner's view tree once SetUp has added it; the tests use it without holding a
	// reference.
	InvalidNotingView* view = nullptr;
};

// Covers the default mode, in which feedback is drawn straight into the view and flush removes it
// by invalidating the joined dirty area. It uses its own window, whose update just counts, so that
// a repaint at once can be told from a plain invalidation.
TEST_F (OverlayTest, ANewDrawingDrawsIntoTheViewAndFlushRepaintsAtOnce)
{
	auto* window = new UpdateCountingWindow;
	auto* noted = new InvalidNotingView (URect (5, 5, 105, 105));
	window->addView (noted);
	auto* drawing = new UOverlayDrawing;
	EXPECT_EQ (drawing->getMode (), UOverlayDrawing::kInvalidateAndRepaint);

	// The caller owns the returned port, so it is held in a unique_ptr here and in the other
	// tests.
	std::unique_ptr<UDrawPort> port (drawing->getDrawPort (noted));
	ASSERT_NE (port, nullptr);
	EXPECT_EQ (port->getView (), noted);
	EXPECT_EQ (drawing->getDrawPort (nullptr), nullptr);

	// The two rectangles are joined into one: left min(10, 30) = 10, top min(10, 5) = 5, right
	// max(20, 40) = 40, bottom max(20, 15) = 20. The view's own place at (5, 5) in the window
	// plays no part, as dirty rectangles are in view coordinates in this mode.
	drawing->addDirtyRect (*port, URect (10, 10, 20, 20));
	drawing->addDirtyRect (*port, URect (30, 5, 40, 15));
	EXPECT_EQ (drawing->flush (noted, true), 1);
	ASSERT_EQ (noted->invalidated.size (), 1u);
	EXPECT_EQ (noted->invalidated[0], Rect (10, 5, 40, 20));
	EXPECT_EQ (window->updates, 1);

	// Nothing noted since: nothing invalidated or repainted.
	EXPECT_EQ (drawing->flush (noted, true), 1);
	EXPECT_EQ (noted->invalidated.size (), 1u);
	EXPECT_EQ (window->updates, 1);

	// With false as second argument flush still invalidates but leaves the repaint for later, so
	// the update count stays at 1. The dirty rectangle is emptied in either case.
	drawing->addDirtyRect (*port, URect (1, 1, 4, 4));
	drawing->flush (noted, false);
	EXPECT_EQ (noted->invalidated.size (), 2u);
	EXPECT_EQ (window->updates, 1);
	EXPECT_TRUE (drawing->getDirtyRect ().rect.isEmpty ());

	// The port refers to the view, so it goes before the drawing and the window that holds the
	// view.
	port.reset ();
	drawing->release ();
	window->release ();
}

// In overlay mode the first request for a port creates the overlay window, and later requests
// share it. The test follows one fill from view coordinates to the overlay's pixels and then
// checks that the drawing takes its overlay away with it.
TEST_F (OverlayTest, ModeZeroMakesOneOverlayAtFourFifthsOpacityOverTheViewsWindow)
{
	auto* drawing = new UOverlayDrawing;
	drawing->setMode (UOverlayDrawing::kOverlayWindow);
	// Taken before the first port is asked for, because that call is what creates the overlay.
	int32 before = countOverlays ();

	std::unique_ptr<UDrawPort> first (drawing->getDrawPort (view));
	UOverlayWindow* overlay = drawing->getWindow ();
	ASSERT_NE (overlay, nullptr);
	// The port was asked for the child view, yet the overlay is owned by the window around it and
	// covers the whole of that window.
	EXPECT_EQ (overlay->getOwnerView (), owner);
	EXPECT_FLOAT_EQ (overlay->getOpacity (), 0.8f);
	EXPECT_TRUE (overlay->isVisible ());
	EXPECT_EQ (overlay->getFrame ().rect, screenRectOfVisible (owner));
	HWND handle = overlay->getNativeHandle ();
	ASSERT_NE (handle, nullptr);
	// The mask drops the other style bits, so this demands that both bits of 0x80020 are set
	// without fixing the rest of the style.
	EXPECT_EQ (GetWindowLongW (handle, GWL_EXSTYLE) & 0x80020, 0x80020);
	// Drawing in view coordinates lands over the view.
	EXPECT_EQ (first->getView (), overlay);
	EXPECT_EQ (first->getTransform ().getOffsetX (), 20);
	EXPECT_EQ (first->getTransform ().getOffsetY (), 30);

	// Asked for while the first port is still alive: both ports draw on the same overlay, and the
	// desktop gains one window, not two.
	std::unique_ptr<UDrawPort> second (drawing->getDrawPort (view));
	EXPECT_EQ (drawing->getWindow (), overlay);
	EXPECT_EQ (countOverlays (), before + 1);

	// What is drawn shows on the overlay over the view, at 0.8 opacity.
	first.reset ();
	second->setBrush (UBrush (UColor (uint32 (0xFF2080C0))));
	// With the view's offset of (20, 30) this fills (25, 35, 35, 45) on the overlay, so the pixel
	// read below at (30, 40) lies inside it.
	second->fillRect (URect (5, 5, 15, 15));
	// Both ports are gone before the pixel is read back, so no drawing is still under way at that
	// point.
	second.reset ();
	EXPECT_EQ (winposix::testing::windowPixel (handle, 20 + 10, 30 + 10) & 0xFFFFFFu, 0x2080C0u);
	// 0.8 of the full alpha value 255 is 204.
	EXPECT_EQ (winposix::testing::layeredWindowAlpha (handle), 204);

	// No one else holds the overlay that the drawing made, so this release removes it from the
	// desktop too.
	drawing->release ();
	EXPECT_EQ (countOverlays (), before);
}

// Pins the two coordinate systems of overlay mode: dirty rectangles are collected relative to the
// overlay, but drawOverlay receives them relative to the view passed to flush. The overlay is
// supplied through setWindow so that its drawOverlay calls can be noted.
TEST_F (OverlayTest, ModeZeroNotesInOverlayCoordinatesAndFlushesInViewCoordinates)
{
	auto* overlay = new NotingOverlay (owner);
	overlay->show ();
	auto* drawing = new UOverlayDrawing;
	drawing->setMode (UOverlayDrawing::kOverlayWindow);
	drawing->setWindow (overlay);
	// The drawing took its own reference in setWindow, so the test can give up the one from new;
	// the pointer stays good until the drawing is released.
	overlay->release ();

	std::unique_ptr<UDrawPort> port (drawing->getDrawPort (view));
	drawing->addDirtyRect (*port, URect (10, 10, 20, 20));
	// The view's offset is added on the way in: (10 + 20, 10 + 30, 20 + 20, 20 + 30). Flush takes
	// it off again.
	EXPECT_EQ (drawing->getDirtyRect ().rect, Rect (30, 40, 40, 50));
	// Drops whatever was noted while the overlay was shown and the port made, so that the count
	// after flush belongs to flush alone.
	overlay->drawn.clear ();
	EXPECT_EQ (drawing->flush (view, false), 1);
	ASSERT_EQ (overlay->drawn.size (), 1u);
	EXPECT_EQ (overlay->drawn[0], Rect (10, 10, 20, 20));
	// The view itself is left alone in this mode.
	EXPECT_TRUE (view->invalidated.empty ());

	port.reset ();
	drawing->release ();
}

// The test never tells the overlay to follow; each change of the owner or of the scroll view must
// reach it through their own notifications.
TEST_F (OverlayTest, TheOverlayFollowsItsOwnerAndTheOwnersScrollView)
{
	auto* overlay = new UOverlayWindow (owner, 0);
	overlay->show ();
	EXPECT_EQ (overlay->getFrame ().rect, screenRectOfVisible (owner));
	// The new size is smaller than the original 400 by 300, so an overlay that had kept its old
	// frame would fail the width check as well.
	owner->setSize (UPoint (300, 250));
	EXPECT_EQ (overlay->getFrame ().rect, screenRectOfVisible (owner));
	EXPECT_EQ (overlay->getFrame ().rect.getWidth (), 300);
	owner->setPosition (UPoint (140, 160));
	EXPECT_EQ (overlay->getFrame ().rect, screenRectOfVisible (owner));
	overlay->closeWindow ();

	// Over a scrolled view: a change of the scroll view changes what is seen
	// of the view, though the view itself is told nothing.
	auto* target = new UView (URect (0, 0, 600, 600), "target");
	// The scroll view shows at most 200 by 150 of the 600 by 600 target, so the overlay has to
	// cover the visible part and not the target's whole frame.
	auto* scroller = new UScrollView (URect (10, 10, 210, 160), 0, target, 0);
	owner->addView (scroller);
	auto* scrolled = new UOverlayWindow (target, 0);
	scrolled->show ();
	Rect before = scrolled->getFrame ().rect;
	EXPECT_EQ (before, screenRectOfVisible (target));
	// Shrinking the scroll view must shrink what is seen of the target; the check against the
	// earlier frame rules out that both sides of the comparison simply stayed the same.
	scroller->setFrame (URect (10, 10, 110, 90));
	EXPECT_EQ (scrolled->getFrame ().rect, screenRectOfVisible (target));
	EXPECT_NE (scrolled->getFrame ().rect, before);
	// Scrolling moves the view's origin one way and its visible part the other, so the frame on
	// screen may come out unchanged. It is therefore compared with a fresh computation and not
	// with the frame before.
	scroller->setScrollPosition (UPoint (50, 70));
	EXPECT_EQ (scrolled->getFrame ().rect, screenRectOfVisible (target));
	scrolled->closeWindow ();
}

// The overlay must not keep a pointer to an owner that is destroyed before it. Both ways are
// tried: a child view taken out and released, and a window that is closed.
TEST_F (OverlayTest, AnOverlayForgetsAnOwnerThatGoesFirst)
{
	auto* part = new UView (URect (10, 10, 110, 60), "part");
	owner->addView (part);
	auto* overlay = new UOverlayWindow (part, 0);
	overlay->show ();
	ASSERT_EQ (overlay->getOwnerView (), part);

	// Taking the view out leaves the test with its reference, so the release after it destroys the
	// view while the overlay is still shown.
	owner->removeView (part);
	part->release ();
	EXPECT_EQ (overlay->getOwnerView (), nullptr);
	// Without an owner there is nothing to follow, so following, hiding and showing again must all
	// leave the last frame in place.
	Rect kept = overlay->getFrame ().rect;
	overlay->followOwner ();
	overlay->hide ();
	overlay->show ();
	EXPECT_EQ (overlay->getFrame ().rect, kept);
	overlay->closeWindow ();

	// The same when the owner is the window itself, closed first.
	auto* doomed = new UWindow (URect (50, 50, 250, 150), 0, "doomed");
	doomed->show ();
	auto* above = new UOverlayWindow (doomed, 0);
	above->show ();
	doomed->closeWindow ();
	EXPECT_EQ (above->getOwnerView (), nullptr);
	above->release ();
}

// Counterpart to the overlay that the drawing makes itself: here the test still holds a reference,
// so releasing the drawing must neither hide the window nor take its platform window away.
TEST_F (OverlayTest, ADrawingReleasesAWindowHeldElsewhereWithoutClosingIt)
{
	auto* overlay = new UOverlayWindow (owner, 0);
	overlay->show ();
	auto* drawing = new UOverlayDrawing;
	drawing->setMode (UOverlayDrawing::kOverlayWindow);
	drawing->setWindow (overlay);
	// One reference comes from new and one from setWindow.
	EXPECT_EQ (overlay->getRefCount (), 2);
	drawing->release ();
	EXPECT_EQ (overlay->getRefCount (), 1);
	EXPECT_TRUE (overlay->isVisible ());
	EXPECT_NE (overlay->getPlatformWindow (), nullptr);
	overlay->closeWindow ();
}

// Checks the label layout in the default mode, where the port draws through the view's own device
// and so reaches the noting device without any offset.
TEST_F (OverlayTest, ALabelBoxLiesBelowRightOfThePointAndIsNotedWithAMargin)
{
	auto* device = new LabelDevice;
	// Must come before the port is made, as the port draws with the device the view has at that
	// time.
	view->setDrawDevice (device);
	auto* drawing = new UOverlayDrawing;
	{
		std::unique_ptr<UDrawPort> port (drawing->getDrawPort (view));
		drawing->drawLabel (*port, u"label", UPoint (100, 100));
	}
	// The view's own device: view coordinates.
	ASSERT_EQ (device->filled.size (), 1u);
	ASSERT_EQ (device->framed.size (), 1u);
	ASSERT_EQ (device->texts.size (), 1u);
	Rect box = device->filled[0];
	// From the point (100, 100) the box starts 5 to the right and 15 below. Its size is the text's
	// 40 by 14 plus 10 and 4, which gives right 105 + 50 = 155 and bottom 115 + 18 = 133.
	EXPECT_EQ (box, Rect (105, 115, 155, 133));
	EXPECT_EQ (box.getWidth (), 50);
	EXPECT_EQ (box.getHeight (), 18);
	EXPECT_EQ (device->framed[0], box);
	EXPECT_EQ (device->texts[0], box);
	// The dirty area is the box grown by 8 on each side: 105 - 8 = 97, 115 - 8 = 107, 155 + 8 =
	// 163, 133 + 8 = 141.
	EXPECT_EQ (drawing->getDirtyRect ().rect, Rect (97, 107, 163, 141));
	// The view lives on until TearDown, so the device is taken from it before the test lets the
	// device go.
	view->setDrawDevice (nullptr);
	device->release ();
	drawing->release ();
}

} // namespace overlaywindow_test
