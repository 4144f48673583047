// Child windows under a host's native window, and a view wrapped into a child
// window in its place, on real native windows of the stand-in.

#include "gui/app/uchildwindow.h"

#include "../nativewindowtesting.h"

#include <climits>

namespace childwindow_test {

// Fixture with two host windows, so that a test can tell a host handle given by hand from one
// taken out of the parent chain. The holder always sits in the second host, and a child added to
// it belongs to it, so tests do not release such children.
class ChildWindowTest: public NativeWindowTest
{
protected:
	void SetUp () override
	{
		NativeWindowTest::SetUp ();
		first = new UWindow (URect (100, 100, 500, 400), 0, "first host");
		second = new UWindow (URect (600, 100, 1000, 400), 0, "second host");
		// Both hosts are shown first because the tests use their native handles as parents of the
		// child windows.
		ASSERT_TRUE (first->show ());
		ASSERT_TRUE (second->show ());
		// The offset of (10, 10) matters: it is what separates a frame inside the holder from the
		// same frame in window coordinates.
		holder = new UView (URect (10, 10, 310, 210), "holder");
		second->addView (holder);
	}
	void TearDown () override
	{
		first->closeWindow ();
		second->closeWindow ();
		NativeWindowTest::TearDown ();
	}

	UWindow* first = nullptr;
	UWindow* second = nullptr;
	UView* holder = nullptr;
};

} // namespace childwindow_test

using namespace childwindow_test;

// Needs no fixture, since nothing here is shown or attached: the host handle is null, and size,
// limits and flags come from the constructors alone.
TEST (UChildWindow, ADefaultChildIsAnUnlimitedHiddenNativeControlView)
{
	auto* child = new UChildWindow;
	EXPECT_EQ (child->getChildSize (), UPoint (800, 600));
	EXPECT_EQ (child->getHostHandle (), nullptr);
	URect limits;
	child->getSizeLimits (limits);
	EXPECT_EQ (limits.rect, Rect (0, 0, INT_MAX, INT_MAX));
	EXPECT_EQ (child->getViewFlags () & 0x1, 0u);
	EXPECT_EQ (child->getViewFlags () & 0xA0000, 0xA0000u);
	EXPECT_EQ (child->getWindowType (), UWindow::kChild);
	EXPECT_FALSE (child->shouldFitToMonitors ());

	// The child size comes from the rectangle's extent, 105 - 5 by 55 - 5, and not from its
	// corner. The clone must carry the size along, because it is kept apart from the frame.
	auto* sized = new UChildWindow (nullptr, URect (5, 5, 105, 55), 0, "sized");
	EXPECT_EQ (sized->getChildSize (), UPoint (100, 50));
	EXPECT_EQ (sized->getViewFlags () & 0xA0000, 0xA0000u);
	auto* copy = static_cast<UChildWindow*> (sized->clone ());
	EXPECT_EQ (copy->getChildSize (), UPoint (100, 50));
	EXPECT_TRUE (copy->isA ("UChildWindow"));
	copy->release ();
	sized->release ();
	child->release ();
}

TEST_F (ChildWindowTest, AHostHandleThatIsSetStaysWhenAttachedElsewhere)
{
	HWND firstHandle = first->getNativeHandle ();
	// The host is named as the first window while the child is added to a view in the second. The
	// handle set by hand must win, so the native parent is the first window although the view's
	// parent chain leads to the second.
	auto* child = new UChildWindow (firstHandle, URect (10, 10, 110, 60), 0, "child");
	holder->addView (child);
	ASSERT_TRUE (child->show ());
	EXPECT_EQ (child->getHostHandle (), firstHandle);
	HWND native = child->getNativeHandle ();
	ASSERT_NE (native, nullptr);
	EXPECT_EQ (GetParent (native), firstHandle);
	EXPECT_NE (GetWindowLongW (native, GWL_STYLE) & WS_CHILD, 0);
	EXPECT_TRUE (gDesktop->hasWindow (child));
}

// With no host given, the handle is filled in from the parent's window on attaching and cleared on
// detaching. If it were not cleared, the second attachment would still point at the old host, as a
// handle set by hand does.
TEST_F (ChildWindowTest, DetachingAndAttachingAgainMakesANewNativeChildAndRegistersAgain)
{
	auto* child = new UChildWindow (nullptr, URect (10, 10, 110, 60), 0, "child");
	holder->addView (child);
	ASSERT_TRUE (child->show ());
	EXPECT_EQ (child->getHostHandle (), second->getNativeHandle ()) << "taken from the parent's window";
	HWND old = child->getNativeHandle ();
	ASSERT_NE (old, nullptr);
	EXPECT_EQ (GetParent (old), second->getNativeHandle ());
	EXPECT_TRUE (gDesktop->hasWindow (child));

	holder->removeView (child);  // hands the holder's reference back
	EXPECT_FALSE (gDesktop->hasWindow (child));
	EXPECT_EQ (child->getNativeHandle (), nullptr);
	EXPECT_EQ (child->getHostHandle (), nullptr);
	// The native window is destroyed on detaching, not hidden or kept for reuse, so a handle
	// stored earlier is dead from here on.
	EXPECT_FALSE (IsWindow (old));

	// Attached under the other host this time.
	auto* other = new UView (URect (0, 0, 200, 200), "other");
	first->addView (other);
	other->addView (child);
	// There is no second call of show (): a child that was shown before gets its new native window
	// from attaching alone.
	HWND renewed = child->getNativeHandle ();
	ASSERT_NE (renewed, nullptr);
	EXPECT_TRUE (IsWindow (renewed));
	EXPECT_EQ (GetParent (renewed), first->getNativeHandle ());
	EXPECT_EQ (child->getHostHandle (), first->getNativeHandle ());
	EXPECT_TRUE (gDesktop->hasWindow (child));
}

TEST_F (ChildWindowTest, SetChildSizeGrowsFromTheTopLeftAndIgnoresTheStoredSize)
{
	auto* child = new UChildWindow (nullptr, URect (10, 20, 110, 70), 0, "child");
	holder->addView (child);
	child->show ();
	ASSERT_EQ (child->getFrame ().rect, Rect (10, 20, 110, 70));

	// Moved by hand: the stored size alone leaves the frame as it is.
	child->setFrame (URect (10, 20, 150, 90));
	// Compared with the stored size, 100 by 50 is no change: the call succeeds and does not pull
	// the frame back.
	EXPECT_TRUE (child->setChildSize (100, 50));
	EXPECT_EQ (child->getFrame ().rect, Rect (10, 20, 150, 90));

	// A new size is applied from the frame's top left corner: 10 + 200 gives the right edge 210
	// and 20 + 80 the bottom edge 100. The native client area must follow to the same 200 by 80.
	EXPECT_TRUE (child->setChildSize (200, 80));
	EXPECT_EQ (child->getFrame ().rect, Rect (10, 20, 210, 100));
	EXPECT_EQ (child->getChildSize (), UPoint (200, 80));
	RECT client {};
	GetClientRect (child->getNativeHandle (), &client);
	EXPECT_EQ (client.right - client.left, 200);
	EXPECT_EQ (client.bottom - client.top, 80);
}

// Wrapping needs a parent in which the placeholder can take the view's place. The loose view has
// none, so wrap () answers false and must leave parent, frame and wrapper untouched.
TEST_F (ChildWindowTest, WrapAndUnwrapRefuseWhatTheyCannotDo)
{
	auto* loose = new UView (URect (5, 5, 55, 35), "loose");
	auto* wrapper = new UWrapViewIntoChildWindow (loose);
	EXPECT_FALSE (wrapper->wrap ()) << "no home parent";
	EXPECT_EQ (wrapper->getPlaceholder (), nullptr);
	EXPECT_EQ (loose->getParent (), nullptr);
	EXPECT_EQ (loose->getFrame ().rect, Rect (5, 5, 55, 35));
	EXPECT_FALSE (wrapper->unwrap ()) << "never wrapped";
	EXPECT_EQ (wrapper->countSubviews (), 0);
	wrapper->release ();
	// The wrapper holds a reference to the view even when wrapping failed, and gives it back when
	// it goes.
	EXPECT_EQ (loose->getRefCount (), 1);
	loose->release ();
}

TEST_F (ChildWindowTest, AWrappedViewFollowsItsPlaceholderAndGoesBackHome)
{
	auto* view = new UView (URect (50, 40, 150, 100), "wrapped");
	// Attached to the right only, so that widening the holder later moves the view without
	// resizing it.
	view->setAttachment (UView::kAttachRight);
	holder->addView (view);
	auto* wrapper = new UWrapViewIntoChildWindow (view);
	Kept<UWrapViewIntoChildWindow> kept (wrapper);
	ASSERT_TRUE (wrapper->wrap ());
	EXPECT_FALSE (wrapper->wrap ()) << "wrapped already";

	// The placeholder takes over the view's frame and attachment and so keeps its place in the
	// layout. The view itself moves to the wrapper's origin with no attachment.
	UChildWindowPlaceholder* placeholder = wrapper->getPlaceholder ();
	ASSERT_NE (placeholder, nullptr);
	EXPECT_EQ (placeholder->getParent (), holder);
	EXPECT_EQ (placeholder->getFrame ().rect, Rect (50, 40, 150, 100));
	EXPECT_EQ (placeholder->getAttachment (), static_cast<uint32> (UView::kAttachRight));
	EXPECT_EQ (view->getParent (), wrapper);
	EXPECT_EQ (view->getFrame ().rect, Rect (0, 0, 100, 60));
	EXPECT_EQ (view->getAttachment (), 0u);
	// The holder lies at (10, 10) in its window.
	EXPECT_EQ (wrapper->getFrame ().rect, Rect (60, 50, 160, 110));
	EXPECT_EQ (wrapper->getHostHandle (), second->getNativeHandle ());
	ASSERT_NE (wrapper->getNativeHandle (), nullptr) << "shown with the placeholder";
	EXPECT_EQ (GetParent (wrapper->getNativeHandle ()), second->getNativeHandle ());

	// The holder grows: the placeholder keeps its right distance, and the
	// child window moves with it.
	holder->setFrame (URect (10, 10, 360, 210));
	// The holder grows by 50, from 300 to 350 wide, so the left edge goes from 50 to 100 and the
	// width stays 100. Adding the holder's offset of 10 puts the child window at 110.
	EXPECT_EQ (placeholder->getFrame ().rect, Rect (100, 40, 200, 100));
	EXPECT_EQ (wrapper->getFrame ().rect, Rect (110, 50, 210, 110));
	RECT placed {};
	GetWindowRect (wrapper->getNativeHandle (), &placed);
	// GetWindowRect answers in screen coordinates; they are turned into the host's client
	// coordinates before comparing with the frame.
	POINT corner {placed.left, placed.top};
	ScreenToClient (second->getNativeHandle (), &corner);
	EXPECT_EQ (corner.x, 110);
	EXPECT_EQ (corner.y, 50);

	ASSERT_TRUE (wrapper->unwrap ());
	EXPECT_EQ (view->getParent (), holder);
	// The view returns to where the placeholder is now, 100 from the left, not to the 50 it was
	// wrapped at, and gets its attachment back.
	EXPECT_EQ (view->getFrame ().rect, Rect (100, 40, 200, 100));
	EXPECT_EQ (view->getAttachment (), static_cast<uint32> (UView::kAttachRight));
	EXPECT_FALSE (holder->containsView (placeholder));
	EXPECT_TRUE (wrapper->hasWindowFlag (UWindow::kClosing));
	EXPECT_EQ (view->getRefCount (), 2) << "the holder's and the wrapper's";
}
