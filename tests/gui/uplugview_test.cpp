// Plug-in views of both generations in real native windows of the stand-in:
// the plug-in is the test plug-in, a shared library of its own, so every
// operation crosses a library boundary in the order the host calls it.

#include "nativewindowtesting.h"
#include "plugintesting.h"

#include "base/fmessage.h"
#include "gui/app/fcontroller.h"
#include "gui/app/ubaseview.h"
#include "gui/app/uchildwindow.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/os/win/platformglobals.h"
#include "gui/os/win/plugviewwrapperview.h"
#include "gui/uhostplugview.h"
#include "gui/uplugview.h"
#include "gui/uplugviewobsolete.h"

#include <string>
#include <vector>

namespace plugview_test {

// Shows plug-in views in a real native window and compares what the host sees (frames, focus,
// return values) with the calls the plug-in logged. Each test gets its own window from SetUp, a
// helper or the test itself puts a view in it, and plugIn.takeLog hands out the calls so far and
// empties the log, so a test often clears it just before the step it checks. A test that removes a
// view from the window also releases it. OldPlugViewTest derives from this fixture for the older
// interface, while the UHostPlugView tests turn the roles round and let the host provide the view.
class PlugViewTest: public NativeWindowTest
{
protected:
	void SetUp () override
	{
		NativeWindowTest::SetUp ();
		ASSERT_TRUE (plugIn.isLoaded ());
		// The log is the library's: what earlier tests left goes.
		plugIn.takeLog ();
		// Rectangles are given by their edges, not by position and size: this window is 300 wide
		// and 200 high.
		window = new UWindow (URect (100, 100, 400, 300), 0, "host");
		ASSERT_TRUE (window->show ());
	}
	void TearDown () override
	{
		window->closeWindow ();
		NativeWindowTest::TearDown ();
	}
	// A plug-in view shown by a new host view at (10, 10, 110, 60) in the window.
	UPlugView* showPlugView (INativePlugView*& plug)
	{
		// The plug-in's own size, 100 by 50, equals that of the frame below (110 - 10 by 60 - 10),
		// so both sides agree from the start. The resize tests count on this when they ask for
		// "the current size".
		plug = plugIn.make<INativePlugView> ("view");
		plugIn.set (plug, "width", 100);
		plugIn.set (plug, "height", 50);
		// The view takes over the reference.
		auto* view = new UPlugView (URect (10, 10, 110, 60), "plugged", plug);
		window->addView (view);
		return view;
	}
	// Builds the message by hand and returns the view's answer, 1 for handled and 0 for not. With
	// a null distance the "Distance" attribute is left out altogether, which is a different case
	// from a distance of 0.
	static int32 wheel (UView* view, const char8* distance, int32 axis)
	{
		FMessage* message = new FMessage ("Wheel");
		if (distance)
			message->setFloat ("Distance", std::stod (distance));
		message->setInt64 ("Axis", axis);
		int32 answer = view->handleMessage (message);
		message->release ();
		return answer;
	}
	// GetWindowRect answers in screen coordinates, so the top left corner is converted to the
	// parent's client area and the size added again. A child at (150, 140, 250, 190) on the
	// screen, in a parent whose client area starts at (140, 130), gives (10, 10, 110, 60), which
	// can be compared directly with a view's frame.
	static Rect nativeRect (HWND child)
	{
		RECT r {};
		GetWindowRect (child, &r);
		POINT origin {r.left, r.top};
		ScreenToClient (GetParent (child), &origin);
		return Rect (origin.x, origin.y, origin.x + r.right - r.left, origin.y + r.bottom - r.top);
	}

	TestPlugIn plugIn;
	UWindow* window = nullptr;
};

} // namespace plugview_test

using namespace plugview_test;

TEST_F (PlugViewTest, AttachingPlacesTheNativeChildAndRemovingTakesItAway)
{
	INativePlugView* plug = nullptr;
	UPlugView* view = showPlugView (plug);
	// The order counts: the plug-in has its host frame before it is attached, so it can already
	// call the host from inside attachToParent. Removal runs the other way round, detach first and
	// the frame taken away last.
	EXPECT_EQ (plugIn.takeLog (), "setHostFrame frame; attachToParent window HWND");
	IPlatformPlugView* holder = view->getNativeHolder ();
	ASSERT_NE (holder, nullptr);
	// Kept in a local because the holder is gone once the view is removed, while IsWindow still
	// has to be asked about this handle.
	HWND child = holder->getNativeHandle ();
	EXPECT_EQ (plugIn.attachedWindow (plug), child);
	EXPECT_EQ (GetParent (child), window->getNativeHandle ());
	EXPECT_EQ (nativeRect (child), Rect (10, 10, 110, 60));
	EXPECT_EQ (window->getFocusView (), view) << "the window had no focus view";
	wchar_t title[32] = {};
	// The buffer is passed as LPWSTR and read back as char16, so the test doesn't depend on
	// wchar_t having 16 bits. Where it is wider, the buffer is merely larger than the 32 units
	// asked for.
	GetWindowTextW (child, reinterpret_cast<LPWSTR> (title), 32);
	EXPECT_EQ (std::u16string (reinterpret_cast<char16*> (title)), u"Plugin View");

	// The plug-in is told its size relative to its own native child, not its place in the window:
	// (20, 30, 140, 90) reaches it as 0,0,120,60. The move itself shows only in the child's
	// position.
	view->setFrame (URect (20, 30, 140, 90), true);
	EXPECT_EQ (nativeRect (child), Rect (20, 30, 140, 90));
	EXPECT_EQ (plugIn.takeLog (), "setExtent 0,0,120,60");

	// The view outlives its removal, so it can still be asked for its holder; the test then drops
	// the reference.
	window->removeView (view);
	EXPECT_EQ (plugIn.takeLog (), "detach; setHostFrame null");
	EXPECT_EQ (view->getNativeHolder (), nullptr);
	EXPECT_FALSE (IsWindow (child));
	view->release ();
}

TEST_F (PlugViewTest, TheNativeChildFollowsItsSizeAndAClickInsideTakesTheFocus)
{
	auto* other = new UView (URect (150, 10, 190, 30), "other");
	other->setFocusable (true);
	window->addView (other);
	// Has to come before showPlugView: a plug view attached to a window without a focus view
	// becomes the focus view itself, as the test above shows.
	other->takeFocus ();
	INativePlugView* plug = nullptr;
	UPlugView* view = showPlugView (plug);
	EXPECT_EQ (window->getFocusView (), other) << "a window with a focus view keeps it";
	HWND child = view->getNativeHolder ()->getNativeHandle ();
	// One class under one name, which the exit procedure unregisters.
	EXPECT_TRUE (pluginWrapperClassRegistered);
	WNDCLASSW info {};
	EXPECT_TRUE (GetClassInfoW (instanceHandle, kPluginWrapperClassName, &info));

	// Stands for a plug-in that resizes the native child by itself. The view keeps its top left
	// corner and takes the new size: 10 + 70 = 80 and 10 + 35 = 45.
	SendMessageW (child, WM_SIZE, 0, MAKELPARAM (70, 35));
	EXPECT_EQ (view->getFrame ().rect, Rect (10, 10, 80, 45));
	// A click in a window inside the child goes to that window; its parents hear of it only
	// through WM_PARENTNOTIFY, with the button message in the low word. This is the one hint from
	// which the view can take the focus away from "other".
	EXPECT_EQ (SendMessageW (child, WM_PARENTNOTIFY, MAKEWPARAM (WM_RBUTTONDOWN, 0), 0), 0);
	EXPECT_TRUE (view->isFocused ());

	// The keyboard focus inside the native child is dropped on request.
	SetFocus (child);
	ASSERT_EQ (GetFocus (), child);
	view->getNativeHolder ()->releaseFocus ();
	EXPECT_EQ (GetFocus (), nullptr);
	// Attached again, the plug view finds the child back in its place.
	plugIn.takeLog ();
	// Only attachToParent is repeated. The log shows no second setHostFrame, and the same native
	// child is used again.
	view->getNativeHolder ()->reattach ();
	EXPECT_EQ (plugIn.takeLog (), "attachToParent window HWND");
	EXPECT_EQ (GetParent (child), window->getNativeHandle ());
}

namespace plugview_test {

// A base view's controller that takes the plug view's requests it is told to.
class RequestController: public FController, public IPlugViewRequestHandler
{
public:
	explicit RequestController (int32 takes) : takes (takes) {}
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		// The handler interface is a second base class and may lie at another address than the
		// object. As obj is untyped, the cast has to pick that part, or the caller would use a
		// wrong pointer. The reference added here belongs to the caller.
		if (isPlugId (iid, IPlugViewRequestHandler::iid))
		{
			addRef ();
			*obj = static_cast<IPlugViewRequestHandler*> (this);
			return kResultOk;
		}
		return FController::queryInterface (iid, obj);
	}
	// Both bases bring these two methods in. Passing them on to FController keeps a single count,
	// whichever interface the caller holds.
	uint32 addRef () override { return FController::addRef (); }
	uint32 release () override { return FController::release (); }
	// Notes the request before deciding, so "asked" also holds the requests it turned down and
	// shows how far each one travelled.
	bool handleRequest (INativePlugView*, int32 request, int32, void*, void*) override
	{
		asked.push_back (request);
		return request == takes;
	}
	int32 takes;
	std::vector<int32> asked;
};

} // namespace plugview_test

TEST_F (PlugViewTest, RequestsGoUpToTheFirstControllerThatHandlesThem)
{
	auto* inner = new RequestController (1);
	auto* outer = new RequestController (2);
	auto* outerView = new UBaseView (URect (0, 0, 200, 100), "outer");
	auto* innerView = new UBaseView (URect (0, 0, 150, 80), "inner");
	outerView->setController (outer->asController ());
	innerView->setController (inner->asController ());
	outerView->addView (innerView);
	auto* plug = plugIn.make<INativePlugView> ("view");
	auto* view = new UPlugView (URect (0, 0, 50, 50), "plugged", plug);
	innerView->addView (view);
	window->addView (outerView);

	// Request 1 stops at the inner controller. Request 2 is refused there and taken by the outer
	// one. Request 3 is refused by both, so the view reports false. That is why inner has seen 1,
	// 2, 3 and outer only 2, 3.
	EXPECT_TRUE (view->forwardRequest (1, 0, nullptr, nullptr));
	EXPECT_TRUE (view->forwardRequest (2, 0, nullptr, nullptr));
	EXPECT_FALSE (view->forwardRequest (3, 0, nullptr, nullptr));
	EXPECT_EQ (inner->asked, std::vector<int32> ({1, 2, 3}));
	EXPECT_EQ (outer->asked, std::vector<int32> ({2, 3}));
	window->removeView (outerView);
	outerView->release ();
	// The test's own references to the controllers go last, after the views that were given them.
	inner->release ();
	outer->release ();
}

TEST_F (PlugViewTest, KeysReachThePlugViewUnchanged)
{
	INativePlugView* plug = nullptr;
	UPlugView* view = showPlugView (plug);
	plugIn.takeLog ();
	struct Case
	{
		// The character, the key and the modifiers, logged by the plug-in in this order. 0x263A is
		// logged as 9786, so the character isn't cut to a byte as it is for the old views further
		// down.
		UKeyCode key;
		tresult answer;
		const char* asked;
	};
	const Case cases[] = {
	    {UKeyCode (u'a', 0, 0), kResultOk, "keyDown 97 0 0; keyUp 97 0 0"},
	    {UKeyCode (0x263A, 200, 0xFF), kResultOk, "keyDown 9786 200 255; keyUp 9786 200 255"},
	    {UKeyCode (u'b', 30, 2), kResultFalse, "keyDown 98 30 2; keyUp 98 30 2"},
	};
	for (const Case& c : cases)
	{
		// One setting serves both calls, so key down and key up are expected to give the same
		// result in each case.
		plugIn.set (plug, "keyAnswer", c.answer);
		// Any answer but 0 lets the host's own key handling go on.
		EXPECT_EQ (view->onKeyDown (c.key), c.answer == kResultOk);
		EXPECT_EQ (view->onKeyUp (c.key), c.answer == kResultOk);
		EXPECT_EQ (plugIn.takeLog (), c.asked);
	}
}

TEST_F (PlugViewTest, TheWheelPassesItsDistanceAndNeverItsAxis)
{
	INativePlugView* plug = nullptr;
	UPlugView* view = showPlugView (plug);
	plugIn.takeLog ();
	EXPECT_EQ (wheel (view, nullptr, 0), 1);
	EXPECT_EQ (wheel (view, "2.5", 1), 1) << "a horizontal turn is a wheel turn too";
	plugIn.set (plug, "wheelAnswer", kResultFalse);
	EXPECT_EQ (wheel (view, "-1", 0), 0);
	// The missing distance arrived as 0.0, the horizontal turn as a plain 2.5 with no trace of its
	// axis, and the turn the plug-in refused was still passed to it.
	EXPECT_EQ (plugIn.takeLog (), "wheel 0.0; wheel 2.5; wheel -1.0");
	FMessage* other = new FMessage ("Other");
	EXPECT_EQ (view->handleMessage (other), 0);
	other->release ();
}

TEST_F (PlugViewTest, ASizeRequestGrowsTheViewAndTheWindowByTheDifference)
{
	INativePlugView* plug = nullptr;
	UPlugView* view = showPlugView (plug);
	// A copy, because the window's frame changes during the test and the old size is needed for
	// the comparison.
	const Rect windowBefore = window->getFrame ().rect;
	EXPECT_EQ (plugIn.requestResize (plug, 0, 0, 130, 70, true), kResultFalse) << "from another plug view";
	EXPECT_EQ (plugIn.requestResizeNull (plug), kResultFalse);
	EXPECT_EQ (plugIn.requestResize (plug, 0, 0, 100, 50), kResultOk) << "the current size";
	EXPECT_EQ (view->getFrame ().rect, Rect (10, 10, 110, 60));
	EXPECT_EQ (window->getFrame ().rect, windowBefore);
	plugIn.takeLog ();

	// The request is 30 wider and 20 higher than the current 100 by 50. The view keeps its corner
	// and ends at (140, 80), the window grows by the same 30 and 20, and the native child follows
	// the view.
	EXPECT_EQ (plugIn.requestResize (plug, 0, 0, 130, 70), kResultOk);
	EXPECT_EQ (view->getFrame ().rect, Rect (10, 10, 140, 80));
	const Rect& grown = window->getFrame ().rect;
	EXPECT_EQ (grown.getWidth (), windowBefore.getWidth () + 30);
	EXPECT_EQ (grown.getHeight (), windowBefore.getHeight () + 20);
	EXPECT_EQ (nativeRect (view->getNativeHolder ()->getNativeHandle ()), Rect (10, 10, 140, 80));
}

TEST_F (PlugViewTest, DraggingTheWindowEdgeAsksThePlugViewForItsSize)
{
	INativePlugView* plug = nullptr;
	UPlugView* view = showPlugView (plug);
	// Resizable: the plug view constrains the width to tens.
	URect proposed (0, 0, 155, 90);
	// constrainSize corrects the rectangle in place and returns true only if nothing had to
	// change. Here 155 becomes 150 and the result is false; the corrected rectangle, offered
	// again, passes with true.
	EXPECT_FALSE (view->constrainSize (proposed));
	EXPECT_EQ (proposed.rect, Rect (0, 0, 150, 90));
	EXPECT_TRUE (view->constrainSize (proposed));

	// Not resizable: it keeps its own size.
	plugIn.set (plug, "fixed", 1);
	// The proposal is replaced as a whole by the plug-in's 100 by 50, so dragging has no effect on
	// either side.
	URect dragged (0, 0, 160, 90);
	EXPECT_FALSE (view->constrainSize (dragged));
	EXPECT_EQ (dragged.rect, Rect (0, 0, 100, 50));
	EXPECT_TRUE (view->constrainSize (dragged));
}

TEST_F (PlugViewTest, APlugInThatThrowsLeavesTheViewUsable)
{
	auto* plug = plugIn.make<INativePlugView> ("view");
	// Set before the view enters the window, so that the calls made while attaching throw as well.
	plugIn.set (plug, "throw", 1);
	auto* view = new UPlugView (URect (10, 10, 110, 60), "throwing", plug);
	window->addView (view);
	EXPECT_TRUE (view->isAttached ()) << "attaching goes on with the view's own";
	ASSERT_NE (view->getNativeHolder (), nullptr);
	// An exception must not leave the view; it turns into the answer of a plug-in that does
	// nothing. Keys and wheel count as not handled, the view as not resizable.
	EXPECT_FALSE (view->onKeyDown (UKeyCode (u'a', 0, 0)));
	EXPECT_FALSE (view->onKeyUp (UKeyCode (u'a', 0, 0)));
	EXPECT_EQ (wheel (view, "1", 0), 0);
	view->focusGained ();
	URect proposed (0, 0, 155, 90);
	// Without an answer from the plug-in the proposal stands: 155 is accepted here, where a
	// working one would cut it to 150.
	EXPECT_TRUE (view->constrainSize (proposed));
	EXPECT_FALSE (view->canResize ());
	EXPECT_TRUE (view->setFrame (URect (10, 10, 150, 80), true));
	EXPECT_EQ (view->getFrame ().rect, Rect (10, 10, 150, 80));
	window->removeView (view);
	EXPECT_EQ (view->getNativeHolder (), nullptr);
	EXPECT_EQ (plugIn.takeLog (), "");
	view->release ();
}

TEST_F (PlugViewTest, AHostMadePlugViewComesBackAsTheHostsOwnView)
{
	auto* content = new UView (URect (0, 0, 50, 40), "content");
	// A second reference for the test, so that the count can be read at the end. The first travels
	// through the host plug view to "shown" and is dropped by shown->release; if the host plug
	// view had kept one too, the last release would not return 0.
	content->addRef ();
	auto* host = new UHostPlugView (content);
	host->setResizable (true);
	// The plug-in hands the host's plug view back as its view.
	UView* shown = UPlugView::createViewForPlugView (host);
	EXPECT_EQ (shown, content);
	ASSERT_NE (shown->getAttributes (), nullptr);
	EXPECT_EQ (shown->getAttributes ()->getInt64 ("CanResize"), 1);
	window->addView (shown);
	EXPECT_EQ (GetWindow (window->getNativeHandle (), GW_CHILD), nullptr) << "no native child window";
	window->removeView (shown);
	shown->release ();
	EXPECT_EQ (content->release (), 0u) << "the host plug view gave up its view";
}

TEST_F (PlugViewTest, APlugInsOwnViewGetsAHostViewOnlyWithNativeWindows)
{
	auto* plug = plugIn.make<INativePlugView> ("view");
	plugIn.set (plug, "width", 120);
	plugIn.set (plug, "height", 40);
	// On success the new view takes over the plug-in's reference, so releasing the view is enough.
	// If null comes back, as for "foreign" below, the reference stays with the caller, who has to
	// release it.
	UView* shown = UPlugView::createViewForPlugView (plug);
	ASSERT_NE (shown, nullptr);
	EXPECT_TRUE (shown->isA ("UPlugView"));
	EXPECT_EQ (shown->getFrame ().rect, Rect (0, 0, 120, 40));
	EXPECT_EQ (shown->getAttributes ()->getInt64 ("CanResize"), 1);
	shown->release ();

	auto* foreign = plugIn.make<INativePlugView> ("view");
	plugIn.set (foreign, "noHwnd", 1);
	EXPECT_EQ (UPlugView::createViewForPlugView (foreign), nullptr);
	EXPECT_EQ (foreign->release (), 0u) << "the caller keeps its reference";
}

TEST_F (PlugViewTest, AHostPlugViewAnswersItsPlugInsCalls)
{
	auto* content = new UBaseView (URect (0, 0, 60, 30), "content");
	auto* host = new UHostPlugView (content);
	// From here the host's view is called through the interface a plug-in view has, as if another
	// host were showing it.
	INativePlugView* plug = host;
	int32 rect[4] = {0, 0, 0, 0};
	EXPECT_EQ (plug->isResizable (), kResultFalse) << "a template without a size limit";
	EXPECT_EQ (plug->constrainExtent (rect), kResultFalse);
	host->setResizable (true);
	EXPECT_EQ (plug->isResizable (), kResultOk);
	EXPECT_EQ (plug->constrainExtent (rect), kResultOk);

	EXPECT_EQ (plug->detach (), kResultFailed) << "not attached";
	EXPECT_EQ (plug->setExtent (rect), kResultFailed);
	EXPECT_EQ (plug->setFocused (true), kResultFailed);
	EXPECT_EQ (plug->getExtent (rect), kResultOk) << "the view's size when not attached";
	EXPECT_EQ (Rect (rect[0], rect[1], rect[2], rect[3]), Rect (0, 0, 60, 30));
	EXPECT_EQ (host->requestResize (rect), kResultFalse) << "without a host frame";

	EXPECT_EQ (plug->attachToParent (window->getNativeHandle (), "HWND"), kResultOk);
	// A second attach is refused while the first one holds; the child window made by the first
	// stays in use.
	EXPECT_EQ (plug->attachToParent (window->getNativeHandle (), "HWND"), kResultFailed);
	UChildWindow* child = host->getChildWindow ();
	ASSERT_NE (child, nullptr);
	EXPECT_EQ (child->getHostHandle (), window->getNativeHandle ());
	EXPECT_EQ (content->getWindow (), child);
	// Attached to all edges, the content follows the child window when setExtent resizes it below.
	EXPECT_EQ (content->getAttachment (), UView::kAttachAll);
	EXPECT_EQ (plug->setFocused (true), kResultOk);
	EXPECT_EQ (plug->keyDown (u'q', 0, 0), kResultFalse) << "nothing in the window takes the key";
	EXPECT_EQ (plug->setExtent (nullptr), kInvalidArgument);
	int32 size[4] = {0, 0, 90, 45};
	EXPECT_EQ (plug->setExtent (size), kResultOk);
	EXPECT_EQ (plug->getExtent (rect), kResultOk);
	EXPECT_EQ (Rect (rect[0], rect[1], rect[2], rect[3]), Rect (0, 0, 90, 45));
	EXPECT_EQ (plug->detach (), kResultOk);
	EXPECT_EQ (host->getChildWindow (), nullptr);
	// A count of 0 shows that neither the closed child window nor the attaching left a reference
	// behind.
	EXPECT_EQ (plug->release (), 0u);
}

//------------------------------------------------------------------------------
// Old plug-in views

class OldPlugViewTest: public PlugViewTest
{
protected:
	// With "extended" false the plug-in offers only the first generation of the old interface.
	// This has to be set before the view is added, because attaching already differs: such a
	// plug-in gets no setHostFrame.
	UPlugViewObsolete* showOldView (INativePlugViewOld*& plug, bool extended = true)
	{
		plug = plugIn.make<INativePlugViewOld> ("oldview");
		plugIn.set (plug, "old1", !extended);
		auto* view = new UPlugViewObsolete (URect (10, 10, 110, 60), "old", plug);
		window->addView (view);
		return view;
	}
};

TEST_F (OldPlugViewTest, AttachingMakesTheChildWindowOfItsOwnClass)
{
	INativePlugViewOld* plug = nullptr;
	UPlugViewObsolete* view = showOldView (plug);
	EXPECT_EQ (plugIn.takeLog (), "setHostFrame frame; attachToParent window");
	HWND native = view->getNativeWindow ();
	ASSERT_NE (native, nullptr);
	EXPECT_EQ (plugIn.attachedWindow (plug), native);
	wchar_t name[64] = {};
	GetClassNameW (native, reinterpret_cast<LPWSTR> (name), 64);
	EXPECT_EQ (std::u16string (reinterpret_cast<char16*> (name)), u"UPlugViewWindowClassOld");
	EXPECT_EQ (nativeRect (native), Rect (10, 10, 110, 60));

	window->removeView (view);
	EXPECT_EQ (plugIn.takeLog (), "detach; setHostFrame null");
	EXPECT_FALSE (IsWindow (native));
	view->release ();
}

TEST_F (OldPlugViewTest, IdleReachesTheOldViewOnlyWhileAttached)
{
	INativePlugViewOld* plug = nullptr;
	UPlugViewObsolete* view = showOldView (plug);
	plugIn.takeLog ();
	// Idle time is triggered by hand through the global controller, so the test doesn't have to
	// wait for a timer.
	gController->onIdle (false);
	EXPECT_EQ (plugIn.takeLog (), "idle");
	window->removeView (view);
	// Drops the detach calls, so that an empty log afterwards means that no idle call came.
	plugIn.takeLog ();
	gController->onIdle (false);
	EXPECT_EQ (plugIn.takeLog (), "");
	view->release ();
}

TEST_F (OldPlugViewTest, ThePlugInsResizeGrowsTheWindowOnceAndIsRefusedMeanwhile)
{
	INativePlugViewOld* plug = nullptr;
	UPlugViewObsolete* view = showOldView (plug);
	// The view follows every edge, so the growing window sizes it too; that
	// size request comes while the window grows and is refused.
	view->setAttachment (UView::kAttachAll);
	const Rect before = window->getFrame ().rect;
	EXPECT_EQ (plugIn.requestResize (plug, 0, 0, 130, 70, true), kResultFalse);
	EXPECT_EQ (plugIn.requestResizeNull (plug), kResultFalse);
	// The window grows by 130 - 100 = 30 and 70 - 50 = 20, and its growth already brings the view
	// to (140, 80). If the nested request were served as well, the difference would be added a
	// second time.
	EXPECT_EQ (plugIn.requestResize (plug, 0, 0, 130, 70), kResultOk);
	EXPECT_EQ (view->getFrame ().rect, Rect (10, 10, 140, 80));
	EXPECT_EQ (window->getFrame ().rect.getWidth (), before.getWidth () + 30);
	EXPECT_EQ (window->getFrame ().rect.getHeight (), before.getHeight () + 20);
	EXPECT_EQ (nativeRect (view->getNativeWindow ()), Rect (10, 10, 140, 80));
}

TEST_F (OldPlugViewTest, MovesOfTheNativeChildChangeNothing)
{
	INativePlugViewOld* plug = nullptr;
	UPlugViewObsolete* view = showOldView (plug);
	plugIn.takeLog ();
	const Rect windowBefore = window->getFrame ().rect;
	// Unlike WM_SIZE for the newer view, a move reported by the native child is not taken over:
	// view, window and plug-in stay as they were.
	EXPECT_EQ (SendMessageW (view->getNativeWindow (), WM_MOVE, 0, MAKELPARAM (40, 40)), 0);
	EXPECT_EQ (view->getFrame ().rect, Rect (10, 10, 110, 60));
	EXPECT_EQ (window->getFrame ().rect, windowBefore);
	EXPECT_EQ (plugIn.takeLog (), "");
}

TEST_F (OldPlugViewTest, KeysPassTheLowByteAndTheFirstGenerationGetsNoLaterCalls)
{
	INativePlugViewOld* plug = nullptr;
	UPlugViewObsolete* view = showOldView (plug);
	plugIn.takeLog ();
	// The old interface receives only the low byte of the character: 0x01E9 becomes 0xE9, which is
	// 233. Key and modifiers pass unchanged.
	EXPECT_TRUE (view->onKeyDown (UKeyCode (0x01E9, 30, 2)));
	EXPECT_TRUE (view->onKeyUp (UKeyCode (0x01E9, 30, 2)));
	view->focusGained ();
	EXPECT_EQ (plugIn.takeLog (), "keyDown 233 30 2; keyUp 233 30 2; setFocused true");

	INativePlugViewOld* first = nullptr;
	UPlugViewObsolete* plain = showOldView (first, false);
	EXPECT_EQ (plugIn.takeLog (), "attachToParent window");
	// A plug-in of the first generation isn't asked at all, so the key counts as not handled and
	// the focus changes leave the log empty.
	EXPECT_FALSE (plain->onKeyUp (UKeyCode (u'a', 0, 0)));
	plain->focusGained ();
	plain->focusLost ();
	EXPECT_EQ (plugIn.takeLog (), "");
}

TEST_F (OldPlugViewTest, AHostMadeOldViewComesBackAsTheHostsOwnView)
{
	auto* content = new UView (URect (0, 0, 50, 40), "content");
	content->addRef ();
	auto* host = new UHostPlugViewObsolete (content);
	EXPECT_EQ (UPlugViewObsolete::createViewForOldPlugView (host), content);
	// Two references to give back: the one that came with the returned view and the one the test
	// added above.
	content->release ();
	EXPECT_EQ (content->release (), 0u);

	auto* plug = plugIn.make<INativePlugViewOld> ("oldview");
	plugIn.set (plug, "width", 70);
	plugIn.set (plug, "height", 20);
	UView* shown = UPlugViewObsolete::createViewForOldPlugView (plug);
	ASSERT_NE (shown, nullptr);
	EXPECT_EQ (shown->getFrame ().rect, Rect (0, 0, 70, 20));
	shown->release ();
}
