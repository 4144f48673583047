// The overlay view: a view whose native window is a layered pop-up over the
// visible part of the view.

#include "gui/controls/uoverlayview.h"

#include "gui/app/udesktop.h"
#include "gui/app/iplatformwindow.h"
#include "gui/app/uwindow.h"
#include "gui/os/win/mswindow.h"
#include "gui/skin/uviewclass.h"
#include "platformstatekept.h"

#include <gtest/gtest.h>

namespace overlayview_test {

class DocumentWindow: public UWindow
{
public:
	DocumentWindow () : UWindow (URect (0, 0, 300, 200), 0, "Document") { setFrame (URect (100, 80, 400, 280), false); }
	int32 getWindowType () const override { return kDocument; }
};

// The tests build on three nested pieces: a document window, a container in it and the overlay.
// SetUp leaves the overlay unattached and the window without a native one, so a test picks the
// state it needs with giveWindowNative and then attach, in that order.
class OverlayViewTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		MsWindow::setMaker (nullptr);
		if (!gDesktop)
			desktop = new UDesktop;
		window = new DocumentWindow;
		// A container at (10, 10) of 100 x 100; the overlay sticks out of its
		// top-left corner, so that only (20, 10)-(80, 50) of it shows.
		container = new UView (URect (10, 10, 110, 110), nullptr);
		window->addView (container);
		overlay = new UOverlayView (URect (-20, -10, 60, 40));
	}
	// The views go first, then the native window is detached if a test made one, then the window
	// is released. The desktop goes last; the pointer is null, which delete ignores, when a
	// desktop existed before SetUp.
	void TearDown () override
	{
		window->removeAllViews ();
		if (native)
			window->setPlatformWindow (nullptr);
		window->release ();
		delete desktop;
	}
	void giveWindowNative ()
	{
		native = MsWindow::createNativeWindow (window, nullptr);
		ASSERT_NE (native, nullptr);
		window->setPlatformWindow (native);
	}
	void attach ()
	{
		container->addView (overlay);
		// The window is not shown in these tests, so addView may leave the overlay unattached;
		// attachedToWindow is then called by hand to put the overlay through its attachment all
		// the same.
		if (!overlay->isAttached ())
			overlay->attachedToWindow (container);
	}
	static HWND handleOf (UWindow* w) { return w->getPlatformWindow ()->getNativeHandle (); }

	PlatformStateKept platformState;
	UDesktop* desktop = nullptr;
	DocumentWindow* window = nullptr;
	UView* container = nullptr;
	UOverlayView* overlay = nullptr;
	IPlatformWindow* native = nullptr;
};

TEST_F (OverlayViewTest, AClippedViewGetsANativeWindowOverItsVisiblePartOnly)
{
	giveWindowNative ();
	attach ();
	ASSERT_NE (overlay->getPlatformWindow (), nullptr);
	HWND handle = handleOf (overlay);
	// Comparing with the whole mask demands both bits; a plain truth test would pass with one of
	// them.
	EXPECT_EQ (GetWindowLongW (handle, GWL_EXSTYLE) & 0x80020, 0x80020);
	EXPECT_EQ (GetWindow (handle, GW_OWNER), handleOf (window));
	POINT origin {0, 0};
	ClientToScreen (handleOf (window), &origin);
	RECT r {};
	GetWindowRect (handle, &r);
	// The overlay's left edge -20 is cut to the container's 0, and the container lies at 10, so
	// the window starts at 10 + 0. Its right edge 60 is inside the container's 100, which leaves
	// 60 of the view's 80 in width.
	EXPECT_EQ (r.left, origin.x + 10);
	EXPECT_EQ (r.top, origin.y + 10);
	EXPECT_EQ (r.right - r.left, 60);
	EXPECT_EQ (r.bottom - r.top, 40);
	EXPECT_TRUE (IsWindowVisible (handle));
}

TEST_F (OverlayViewTest, DrawingOffsetsKeepTheContentInTheViewsCoordinates)
{
	giveWindowNative ();
	attach ();
	UPoint offset (0, 0);
	EXPECT_TRUE (overlay->getWindowOffset (offset));
	EXPECT_EQ (offset.point.x, -20);
	EXPECT_EQ (offset.point.y, -10);
	UPoint drawOffset (0, 0);
	CmObject* device = overlay->getDrawDevice (drawOffset);
	EXPECT_EQ (drawOffset.point.x, -20);
	EXPECT_EQ (drawOffset.point.y, -10);
	if (device)
		device->release ();
	// The view's point (20, 10), its first visible one, is the native window's origin.
	UPoint first (20, 10);
	first.point.x += offset.point.x;
	first.point.y += offset.point.y;
	EXPECT_EQ (first.point.x, 0);
	EXPECT_EQ (first.point.y, 0);
}

TEST_F (OverlayViewTest, ShowAndHideLeaveTheNativeWindowAlone)
{
	giveWindowNative ();
	attach ();
	HWND handle = handleOf (overlay);
	EXPECT_TRUE (overlay->hide ());
	EXPECT_TRUE (IsWindowVisible (handle));
	// Hidden by hand so that show has something it could change; on a visible window the last
	// check would prove nothing.
	ShowWindow (handle, SW_HIDE);
	EXPECT_TRUE (overlay->show ());
	EXPECT_FALSE (IsWindowVisible (handle));
}

TEST_F (OverlayViewTest, MovingTheViewMovesTheNativeWindow)
{
	giveWindowNative ();
	attach ();
	overlay->setFrame (URect (30, 20, 80, 60));
	POINT origin {0, 0};
	ClientToScreen (handleOf (window), &origin);
	RECT r {};
	GetWindowRect (handleOf (overlay), &r);
	// The new frame lies wholly inside the container, so nothing is cut: 10 + 30 = 40 across, 10 +
	// 20 = 30 down, and the full size of 50 x 40.
	EXPECT_EQ (r.left, origin.x + 40);
	EXPECT_EQ (r.top, origin.y + 30);
	EXPECT_EQ (r.right - r.left, 50);
	EXPECT_EQ (r.bottom - r.top, 40);
}

TEST_F (OverlayViewTest, WithoutANativeWindowThereIsNoOverlayWindowAndNoInvalidation)
{
	attach ();
	EXPECT_EQ (overlay->getPlatformWindow (), nullptr);
	EXPECT_FALSE (overlay->invalidRect (URect (0, 0, 10, 10)));
}

TEST_F (OverlayViewTest, AnswersAsAViewOfType6MadeByTheViewClass)
{
	EXPECT_TRUE (overlay->isKindOf ("UView"));
	// A UOverlayView converts to UWindow* in handleOf, yet asked by class name it denies being
	// one.
	EXPECT_FALSE (overlay->isKindOf ("UWindow"));
	EXPECT_EQ (overlay->getWindowType (), 6);
	EXPECT_TRUE (UOverlayView::registerViewClass ());
	EXPECT_TRUE (UViewClass::isRegistered ("overlayview"));
	// The overlay was not added to the container here, so the test itself gives up the reference
	// it has from new.
	overlay->release ();
	overlay = nullptr;
}

} // namespace overlayview_test
