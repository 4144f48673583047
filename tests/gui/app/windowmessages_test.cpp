// A window at run time: closing by keys and by request, the close protocol
// with owned windows, modal runs (also a real nested loop on the stand-in's
// message queue), the mouse window, hover views, window drags and the
// minimize and maximize messages.

#include "windowtesting.h"
#include "base/fwidechar.h"

#include "base/fmessenger.h"
#include "gui/app/iplatformwindow.h"
#include "gui/app/ueventhandlerregistry.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/os/win/msmodalloop.h"
#include "gui/os/win/mswindow.h"

#include <gtest/gtest.h>

namespace windowmessages_test {

namespace {

// True while a "closeWindow" message for this window still waits in the messenger, which tells a
// close that was only posted from one that has already run.
bool closePosted (UWindow* window)
{
	return gMessenger->hasPosted (window, "closeWindow");
}

// Writes into the same log that records the controllers' messages, so one comparison also checks
// the order between listener calls and messages.
class Listener: public IWindowListener
{
public:
	explicit Listener (MessageLog& log) : log (log) {}
	void windowClosed (IWindow* window) override { log.push_back (std::string ("closed:") + window->getName ()); }
	MessageLog& log;
};

using WindowMessageTest = WindowWorldTest;

} // namespace

TEST_F (WindowMessageTest, EscapeAndReturnCloseAsTheStyleAndTheControllerSay)
{
	struct Case
	{
		const char* what;
		int32 style;
		UKeyCode key;
		int32 answer;  // the controller's answer; -2: no controller
		// The message expected at the controller; null when the controller must not be asked.
		const char* sent;
		bool closes;
	};
	// An answer of 1 stops the close, while 0 and -1 both let it go on. Shift blocks Escape but
	// not Return, and each key works only with its own style.
	const Case cases[] = {
		{"Escape, controller handles it", UWindow::kEscapeCloses, UKeyCode (0, 6, 0), 1, "MsgCloseEscape", false},
		{"Escape, controller answers 0", UWindow::kEscapeCloses, UKeyCode (0, 6, 0), 0, "MsgCloseEscape", true},
		{"Escape, controller answers -1", UWindow::kEscapeCloses, UKeyCode (0, 6, 0), -1, "MsgCloseEscape", true},
		{"Escape without a controller", UWindow::kEscapeCloses, UKeyCode (0, 6, 0), -2, nullptr, true},
		{"Shift+Escape", UWindow::kEscapeCloses, UKeyCode (0, 6, UKeyCode::kShift), 0, nullptr, false},
		{"Escape without the style", UWindow::kReturnCloses, UKeyCode (0, 6, 0), 0, nullptr, false},
		{"Return", UWindow::kReturnCloses, UKeyCode (0, 4, 0), 0, "MsgCloseEnter", true},
		{"Shift+Return", UWindow::kReturnCloses, UKeyCode (0, 4, UKeyCode::kShift), 0, "MsgCloseEnter", true},
		{"keypad Enter, handled", UWindow::kReturnCloses, UKeyCode (0, 19, 0), 1, "MsgCloseEnter", false},
		{"Return without the style", UWindow::kEscapeCloses, UKeyCode (0, 4, 0), 0, nullptr, false},
	};
	for (const Case& c : cases)
	{
		log.clear ();
		Held window (makeWindow ("w", UWindow::kModal, c.style));
		// Taking the controller away is not the same as an answer of 0: nothing can be logged
		// then, yet Escape still closes the window.
		if (c.answer == -2)
			window->setController (nullptr);
		else if (c.sent)
			controllerOf (window.get ())->answers[c.sent] = c.answer;
		bool handled = window->onKeyDown (c.key);
		// A key counts as handled if a message went out, even when nothing closes, or if the
		// window closes without one. "Escape, controller handles it" is true through the message,
		// "Escape without a controller" through the close, and Shift+Escape has neither and gives
		// false.
		EXPECT_EQ (handled, c.sent != nullptr || c.closes) << c.what;
		EXPECT_EQ (log, c.sent ? MessageLog {std::string ("w:") + c.sent} : MessageLog {}) << c.what;
		EXPECT_EQ (closePosted (window.get ()), c.closes) << c.what;
		EXPECT_EQ (window->getWindowFlags () & UWindow::kClosing, 0u) << c.what << ": the close is only posted";
		// The posted close runs; the window was never shown.
		pump ();
		EXPECT_EQ (window->hasWindowFlag (UWindow::kClosing), c.closes) << c.what;
		// Cases that posted no close still have an open window here, so it is closed directly and
		// every pass ends with a closed one.
		if (!c.closes)
			window->closeWindow ();
	}
}

TEST_F (WindowMessageTest, NeverShownWindowTellsListenersAndSendsOnlyWindowCanceled)
{
	Held window (makeWindow ("w"));
	Listener listener (log);
	window->addListener (&listener);
	// A witness on the desktop: closing "w", which never joined the list, has to leave this entry
	// alone.
	gDesktop->addWindow (makeWindow ("other"));

	ASSERT_TRUE (window->requestClose ());
	// The request goes to the controller first, then the listeners hear of the close, and "Window
	// Canceled" takes the place of the "Before Close" that shown windows get.
	EXPECT_EQ (log, (MessageLog {"w:MsgCloseRequest", "closed:w", "w:Window Canceled"}));
	// The listener is declared after the window and so is destroyed before it; an entry left in
	// the list would dangle.
	EXPECT_TRUE (window->getListeners ().empty ());
	EXPECT_EQ (gDesktop->getWindowCount (), 1) << "the desktop list is not touched";

	log.clear ();
	window->closeWindow ();
	EXPECT_TRUE (log.empty ()) << "a second close does nothing";
	gDesktop->getWindow (0)->closeWindow ();
}

TEST_F (WindowMessageTest, OpenedWindowSavesAndLeavesTheDesktopBeforeItsOwnedWindowsClose)
{
	// Logs the desktop side of opening and closing next to the controllers' messages, so that the
	// two can be put in one order.
	struct Opened: public IEventHandler
	{
		explicit Opened (MessageLog& log) : log (log) {}
		void onWindowOpened (UWindow* w, bool opened) override
		{
			log.push_back (std::string (opened ? "opened:" : "gone:") + w->getName ().text8 ());
		}
		MessageLog& log;
	} handler (log);
	UEventHandlerRegistry::addHandler (&handler);

	Held owner (makeWindow ("owner"));
	Held owned (makeWindow ("owned"));
	owner->addOwnedWindow (owned.get ());
	ASSERT_TRUE (owner->show ());
	ASSERT_TRUE (owned->show ());
	EXPECT_EQ (gDesktop->getWindowCount (), 2);
	// Opening logs as well; the comparison below is meant to hold the close alone.
	log.clear ();

	owner->closeWindow ();
	// The owner finishes both steps, the message to its controller and the leaving of the desktop,
	// before the owned window is told anything. The owned window then goes through the same two
	// steps.
	EXPECT_EQ (log, (MessageLog {"owner:Before Close", "gone:owner", "owned:Before Close", "gone:owned"}));
	EXPECT_EQ (gDesktop->getWindowCount (), 0);
	EXPECT_TRUE (owner->getOwnedWindows ().empty ());
	EXPECT_FALSE (owner->hasPlatformWindow ()) << "the native window goes";
	EXPECT_EQ (owned->getOwner (), nullptr);
	UEventHandlerRegistry::removeHandler (&handler);
}

TEST_F (WindowMessageTest, RequestCloseAsksOwnedWindowsFirstAndAnyRefusalKeepsTheOwnerOpen)
{
	Held owner (makeWindow ("owner"));
	Held first (makeWindow ("first"));
	Held second (makeWindow ("second"));
	owner->addOwnedWindow (first.get ());
	owner->addOwnedWindow (second.get ());
	for (UWindow* w : {owner.get (), first.get (), second.get ()})
		ASSERT_TRUE (w->show ());

	// For MsgCloseRequest -1 is a refusal, unlike for the key messages above, where -1 lets the
	// close go on.
	controllerOf (owner.get ())->answers["MsgCloseRequest"] = -1;
	EXPECT_FALSE (owner->requestClose ());
	EXPECT_EQ (log.back (), "owner:MsgCloseRequest") << "the veto comes before any owned window is asked";
	EXPECT_EQ (owner->getOwnedWindows ().size (), 2u);

	controllerOf (owner.get ())->answers.clear ();
	controllerOf (second.get ())->answers["MsgCloseRequest"] = -1;
	log.clear ();
	EXPECT_FALSE (owner->requestClose ());
	// Owned windows are asked in the order they were added, and one that agrees closes before the
	// next is asked. A later refusal therefore does not bring the earlier ones back: "first" is
	// gone although "second" and the owner stay open.
	EXPECT_EQ (log, (MessageLog {"owner:MsgCloseRequest", "first:MsgCloseRequest", "first:Before Close",
	                             "second:MsgCloseRequest"}));
	EXPECT_TRUE (first->hasWindowFlag (UWindow::kClosing));
	EXPECT_FALSE (second->hasWindowFlag (UWindow::kClosing));
	EXPECT_FALSE (owner->hasWindowFlag (UWindow::kClosing));

	controllerOf (second.get ())->answers.clear ();
	log.clear ();
	EXPECT_TRUE (owner->requestClose ());
	// "first" has left the owner's list and is not asked again; the second try goes on with what
	// is still owned.
	EXPECT_EQ (log, (MessageLog {"owner:MsgCloseRequest", "second:MsgCloseRequest", "second:Before Close",
	                             "owner:Before Close"}));
	EXPECT_EQ (gDesktop->getWindowCount (), 0);
}

TEST_F (WindowMessageTest, OwnedWindowWhoseCloseIsDeferredMakesTheOwnerAnswerFalse)
{
	// Accepts the request but only posts its close.
	class DeferringWindow: public TestWindow
	{
	public:
		// close() answers true as soon as the message is posted, so this window agrees to the
		// request while it is still open.
		bool requestClose () override { return close (); }
	};
	Held owner (makeWindow ("owner"));
	auto* owned = new DeferringWindow;
	owner->addOwnedWindow (owned);
	// The owned window agreed but has not closed, so its answer alone is not enough for the owner
	// to go ahead.
	EXPECT_FALSE (owner->requestClose ());
	EXPECT_FALSE (owner->hasWindowFlag (UWindow::kClosing));
	pump ();  // the owned window's posted close asks it again, and it posts again
	// closeWindow does not go through requestClose, which in this class would only post yet
	// another message.
	owned->closeWindow ();
	EXPECT_TRUE (owner->getOwnedWindows ().empty ());
	EXPECT_TRUE (owner->requestClose ());
}

TEST_F (WindowMessageTest, CloseOnlyPostsAndTheMessageClosesTheWindow)
{
	Held window (makeWindow ("w"));
	ASSERT_TRUE (window->show ());
	EXPECT_TRUE (window->close ());
	EXPECT_TRUE (window->close ());
	EXPECT_TRUE (window->isVisible ());
	EXPECT_EQ (gDesktop->getWindowCount (), 1);
	pump ();
	// The posted message goes through the request, hence MsgCloseRequest before "Before Close".
	// Two closes were posted, but each entry appears once.
	EXPECT_EQ (log, (MessageLog {"w:Before Open", "w:MsgCloseRequest", "w:Before Close"}))
		<< "closing drops the second posted close";
	EXPECT_FALSE (window->isVisible ());
	EXPECT_EQ (gDesktop->getWindowCount (), 0);
}

TEST_F (WindowMessageTest, RunModalOnADocumentWindowReturnsAtOnce)
{
	Held document (makeWindow ("document", UWindow::kDocument));
	document->runModal ();
	EXPECT_EQ (maker.attempts, 0) << "not shown";
	EXPECT_TRUE (log.empty ());
	document->closeWindow ();
}

TEST_F (WindowMessageTest, RunModalShowsCentredAndHoldsTheWindowUntilItCloses)
{
	// Both are switched on before the run so that the checks below can see what it does to them:
	// tracking has ended, while the wait cursor is shown again.
	gController->setWaitCursor (true);
	gController->setMouseTracking (true);
	Held dialog (makeWindow ("dialog"));
	// The fake native window runs no loop: the modal state just stays 0.
	dialog->runModal ();
	FakePlatformWindow* native = FakeWindowMaker::of (*dialog.get ());
	ASSERT_NE (native, nullptr);
	EXPECT_EQ (native->centred, 1);
	EXPECT_EQ (log, (MessageLog {"dialog:Before Open", "dialog:Window beginModal"}));
	EXPECT_EQ (controllerOf (dialog.get ())->lastOf ("Window beginModal")->getObject ("UWindow"), dialog.get ());
	// State 0 begins the modal run on the native window; the close further down adds state 2.
	EXPECT_EQ (native->modalStates, (std::vector<int32> {0}));
	EXPECT_TRUE (dialog->isInModalLoop ());
	EXPECT_FALSE (gController->isMouseTracking ());
	EXPECT_TRUE (gController->isWaitCursorShown ()) << "the wait cursor comes back";

	// Closing lets go of the native window, so this reference keeps the fake alive for reading
	// modalStates afterwards.
	native->addRef ();
	// addRef returns the new count, so subtracting one gives the count before the call, and the
	// release restores it. If the count was 3, the second probe after the close must give 2.
	uint32 count = dialog->addRef () - 1;
	dialog->release ();
	dialog->closeWindow ();
	EXPECT_EQ (native->modalStates, (std::vector<int32> {0, 2})) << "closing ends the modal state";
	EXPECT_EQ (dialog->addRef () - 1, count - 1) << "closing released the extra reference of the run";
	dialog->release ();
	native->release ();
	gController->setWaitCursor (false);
	// The run's reference went with the close; the opener's stays its own.
	dialog->release ();
}

namespace {

// A native window of the stand-in whose modal state 0 runs the platform's
// nested loop.
class LoopWindow: public FakePlatformWindow
{
public:
	LoopWindow ()
	{
		// Makes a real window of the class registered in ModalLoopTest::SetUp, because the modal
		// loop needs a handle to work on. The object owns this handle and destroys it in its
		// destructor.
		handle = CreateWindowExW (0, asWCHAR (u"ModalLoopTestWindow"), asWCHAR (u""), WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
		                          nullptr, nullptr, nullptr);
	}
	~LoopWindow () override { DestroyWindow (handle); }
	HWND getNativeHandle () override { return handle; }
	void show (bool state) override { ShowWindow (handle, state ? SW_SHOW : SW_HIDE); }
	void setModalState (int32 state) override
	{
		// The state is recorded before the loop starts. With state 0 the call returns only when
		// the loop has ended, which is what makes runModal block in these tests; other states are
		// just recorded.
		FakePlatformWindow::setModalState (state);
		if (state == 0)
			MsModalLoop::run (handle, this);
	}
	static IPlatformWindow* make (UWindow*, HWND) { return new LoopWindow; }

	HWND handle;
};

// Runs the inner dialog modally when its message arrives inside the outer loop.
class InnerRun: public CmObject
{
public:
	// Runs inside the outer dialog's loop, takes its readings, and drives the inner dialog through
	// a complete modal run before it returns.
	int32 handleMessage (FMessage*) override
	{
		levels.push_back (gDesktop->getModalLevel ());
		outerInLoop = outer->isInModalLoop ();
		otherEnabledInside = IsWindowEnabled (other) != FALSE;
		// Posted before the run on purpose: runModal blocks, so the message has to be waiting
		// already for the inner loop to deliver it and end.
		inner->close ();
		inner->runModal ();
		levels.push_back (gDesktop->getModalLevel ());
		innerClosed = inner->hasWindowFlag (UWindow::kClosing);
		// Again only posted, so this handler can return to the outer loop, which then delivers the
		// close and ends.
		outer->close ();
		return 1;
	}
	UWindow* outer = nullptr;
	UWindow* inner = nullptr;
	HWND other = nullptr;
	std::vector<int32> levels;
	// The three flags start at the opposite of what the test expects, so a handler that never ran
	// cannot pass.
	bool outerInLoop = false;
	bool otherEnabledInside = true;
	bool innerClosed = false;
};

class ModalLoopTest: public WindowWorldTest
{
protected:
	void SetUp () override
	{
		WindowWorldTest::SetUp ();
		WNDCLASSW windowClass {};
		windowClass.lpfnWndProc = &DefWindowProcW;
		windowClass.lpszClassName = asWCHAR (u"ModalLoopTestWindow");
		RegisterClassW (&windowClass);
		// The class is registered before this maker can be used, since LoopWindow's constructor
		// creates a window of it and CreateWindowExW fails for an unknown class.
		MsWindow::setMaker (&LoopWindow::make);
	}
	void TearDown () override
	{
		// The base class cleans up first, because UnregisterClassW fails while a window of the
		// class still exists.
		WindowWorldTest::TearDown ();
		UnregisterClassW (asWCHAR (u"ModalLoopTestWindow"), nullptr);
	}
};

} // namespace

TEST_F (ModalLoopTest, NestedModalLoopsRunOnTheMessageQueueUntilTheirWindowsClose)
{
	// A visible window that belongs to neither dialog, used to see whether the loop disables and
	// later enables the rest.
	HWND other = CreateWindowExW (0, asWCHAR (u"ModalLoopTestWindow"), asWCHAR (u"other"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100,
	                              100, nullptr, nullptr, nullptr, nullptr);
	Held outer (makeWindow ("outer"));
	Held inner (makeWindow ("inner"));
	InnerRun run;
	run.outer = outer.get ();
	run.inner = inner.get ();
	run.other = other;
	// Has to be posted before runModal, which does not return until the outer dialog closes.
	gMessenger->post (&run, new FMessage ("run inner"));

	// Posted messages reach their targets through the frame's timer, inside
	// the loops.
	outer->runModal ();

	// Read before and after the inner run. Both are 1, so the inner dialog's level has been taken
	// back while the outer one still counts.
	EXPECT_EQ (run.levels, (std::vector<int32> {1, 1}));
	EXPECT_TRUE (run.outerInLoop);
	EXPECT_FALSE (run.otherEnabledInside) << "the other windows are disabled while the loop runs";
	EXPECT_TRUE (run.innerClosed);
	EXPECT_TRUE (outer->hasWindowFlag (UWindow::kClosing));
	EXPECT_EQ (gDesktop->getModalLevel (), 0);
	EXPECT_TRUE (IsWindowEnabled (other)) << "and enabled again afterwards";
	EXPECT_EQ (gDesktop->getWindowCount (), 0);
	// The inner dialog's whole life, from "Before Open" to "Before Close", lies between the
	// outer's "Window beginModal" and its close request.
	EXPECT_EQ (log, (MessageLog {"outer:Before Open", "outer:Window beginModal", "inner:Before Open",
	                             "inner:Window beginModal", "inner:MsgCloseRequest", "inner:Before Close",
	                             "outer:MsgCloseRequest", "outer:Before Close"}));
	// The target is a local object, so nothing may stay queued for it once the test ends.
	gMessenger->removePosted (&run);
	DestroyWindow (other);
	// The openers' references outlive the modal runs.
	outer->release ();
	inner->release ();
}

//------------------------------------------------------------------------------
// Mouse
//------------------------------------------------------------------------------
namespace {

// Takes the mouse when it enters and logs enter and leave.
class HoverView: public UView
{
public:
	HoverView (const URect& frame, const char* name, MessageLog& log) : UView (frame, name), log (log) {}
	bool onMouseEnter (const UPoint& p) override
	{
		log.push_back (std::string ("enter:") + name.text8 () + " " + std::to_string (p.point.x));
		return true;
	}
	bool onMouseLeave (const UPoint&) override
	{
		log.push_back (std::string ("leave:") + name.text8 ());
		return true;
	}
	// Accepts moves without logging them, which keeps the log to enters and leaves.
	bool onMouseMove (const UPoint&) override { return true; }
	MessageLog& log;
};

} // namespace

TEST_F (WindowMessageTest, MouseWindowChangesWithALeaveToTheOldOneAndRenderWindowsStayOut)
{
	Held first (makeWindow ("first"));
	Held second (makeWindow ("second"));
	Held render (makeWindow ("render", UWindow::kRender));
	auto* view = new HoverView (URect (10, 10, 60, 60), "v", log);
	first->addView (view);
	for (UWindow* w : {first.get (), second.get (), render.get ()})
		ASSERT_TRUE (w->show ());
	log.clear ();

	EXPECT_TRUE (first->onMouseEvent (UWindow::kMouseMoved, UPoint (20, 20), 0, 0));
	EXPECT_EQ (gDesktop->getMouseWindow (), first.get ());
	EXPECT_EQ (first->getHoverView (), view);
	// The view starts at x 10 in the window, so the window point 20 arrives as 20 - 10 = 10.
	EXPECT_EQ (log, (MessageLog {"enter:v 10"})) << "the point comes in the view's coordinates";
	UPoint where;
	EXPECT_TRUE (first->getMousePosition (where));
	EXPECT_EQ (where.point, Point (20, 20));

	second->onMouseEvent (UWindow::kMouseMoved, UPoint (5, 5), 0, 0);
	EXPECT_EQ (gDesktop->getMouseWindow (), second.get ());
	EXPECT_EQ (first->getHoverView (), nullptr);
	EXPECT_EQ (log.back (), "leave:v");
	EXPECT_TRUE (first->getMousePosition (where));
	// No event at (5, 5) ever went to "first"; the point was last given to "second", which is the
	// mouse window now.
	EXPECT_EQ (where.point, Point (5, 5)) << "the mouse window's point through the screen";

	render->onMouseEvent (UWindow::kMouseMoved, UPoint (5, 5), 0, 0);
	EXPECT_EQ (gDesktop->getMouseWindow (), second.get ()) << "a render window is never the mouse window";
	// A render window is refused as the capture window too, which leaves none set.
	gDesktop->setCaptureWindow (render.get ());
	EXPECT_EQ (gDesktop->getCaptureWindow (), nullptr);

	// A leave from a window that does not have the mouse is answered false; the one from "second"
	// that follows is what clears the mouse window.
	EXPECT_FALSE (first->onMouseEvent (UWindow::kMouseLeft, UPoint (), 0, 0)) << "not the mouse window";
	EXPECT_TRUE (second->onMouseEvent (UWindow::kMouseLeft, UPoint (), 0, 0));
	EXPECT_EQ (gDesktop->getMouseWindow (), nullptr);
}

TEST_F (WindowMessageTest, BackgroundDragMovesTheWindowAndEndsAtTheButtonUp)
{
	Held window (makeWindow ("w", UWindow::kFloating, UWindow::kBackgroundDrag));
	ASSERT_TRUE (window->show ());
	// Placed as the platform reports it.
	window->setRects (URect (100, 100, 300, 200), URect (0, 0, 200, 100));
	FakePlatformWindow* native = FakeWindowMaker::of (*window.get ());

	EXPECT_TRUE (window->onMouseEvent (UWindow::kMouseDown, UPoint (10, 10), 1, 0));
	EXPECT_TRUE (window->hasWindowFlag (UWindow::kDragging));
	EXPECT_EQ (gDesktop->getCaptureWindow (), window.get ());
	EXPECT_EQ (native->captures, (std::vector<bool> {true}));

	// The fake maps nothing to the screen: the position follows the point.
	EXPECT_TRUE (window->onMouseEvent (UWindow::kMouseMoved, UPoint (25, 40), 1, 0));
	// From the button press at (10, 10) to (25, 40) the point moves by (15, 30). Added to the
	// window's origin (100, 100), that gives (115, 130).
	EXPECT_EQ (native->lastPosition.point, Point (115, 130));

	EXPECT_TRUE (window->onMouseEvent (UWindow::kMouseUp, UPoint (25, 40), 0, 0));
	EXPECT_FALSE (window->hasWindowFlag (UWindow::kDragging));
	EXPECT_EQ (gDesktop->getCaptureWindow (), nullptr);
	EXPECT_EQ (native->captures, (std::vector<bool> {true, false}));
}

TEST_F (WindowMessageTest, TwoMouseMovePostsDeliverOneMove)
{
	Held window (makeWindow ("w"));
	auto* view = new HoverView (URect (0, 0, 50, 50), "v", log);
	window->addView (view);
	ASSERT_TRUE (window->show ());
	// A first real move makes the view the hover view before anything is posted for it.
	window->onMouseEvent (UWindow::kMouseMoved, UPoint (5, 5), 0, 0);
	ASSERT_EQ (window->getHoverView (), view);

	window->postMouseMove (view);
	window->postMouseMove (view);
	window->postMouseMove (nullptr);
	int32 moves = 0;
	// Counts the moves that reach the handler registry. It is registered only around pump(), so
	// the direct move above is not counted.
	struct Counter: public IEventHandler
	{
		int32& n;
		explicit Counter (int32& n) : n (n) {}
		bool onMouseMove (UWindow*) override
		{
			n++;
			return false;
		}
	} counter (moves);
	UEventHandlerRegistry::addHandler (&counter);
	pump ();
	UEventHandlerRegistry::removeHandler (&counter);
	// Three posts went out, two for the hover view and one with null, and they come to a single
	// move.
	EXPECT_EQ (moves, 1);
}

TEST_F (WindowMessageTest, ShowStateChangesReportMinimizedAndMaximizedInOrder)
{
	Held window (makeWindow ("w"));
	window->setMinimized (true);
	window->setMaximized (true);
	window->setShowState (0);
	window->setShowState (0);
	// Minimizing sends the first entry. Maximizing first reports the end of the minimized state,
	// then the maximized one. Going to state 0 reports the end of that, and the repeated call
	// sends nothing, which makes four entries. The last message of either kind therefore carries
	// state 0.
	EXPECT_EQ (log, (MessageLog {"w:MsgWindowMinimized", "w:MsgWindowMinimized", "w:MsgWindowMaximized",
	                             "w:MsgWindowMaximized"}));
	EXPECT_EQ (window->getShowState (), 0);
	EXPECT_EQ (controllerOf (window.get ())->lastOf ("MsgWindowMaximized")->getInt64 ("state"), 0);
	EXPECT_EQ (controllerOf (window.get ())->lastOf ("MsgWindowMinimized")->getInt64 ("state"), 0);
	window->closeWindow ();
}

} // namespace windowmessages_test
