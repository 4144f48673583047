/*
 * Drives the frame window's procedure with real window messages and checks what reaches the
 * framework. The fixture makes a window of that procedure with the frame timer on it: a tick,
 * given a controller, hands the messages posted to gMessenger to their targets on the window's
 * thread. Menu items carry an object pointer in their item data, through which the procedure
 * measures and draws them, and the pointer over the client area takes the desktop's cursor. The
 * messenger, the MDI client handle and the thread's message queue are shared with other tests, so
 * TearDown has to leave nothing behind in them.
 */
#include "gui/os/win/mseventhandler.h"

#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "gui/app/uctrler.h"
#include "gui/app/ucursor.h"
#include "gui/app/udesktop.h"
#include "gui/draw/ubitmap.h"
#include "gui/os/win/platformcursor.h"

#include "base/fonetimesaved.h"
#include "isolatedworld.h"
#ifndef _WIN32
#include "winposix/testing.h"
#else
#include "windows/testcontrols.h"
#include "windows/widecalls.h"
#endif
#include "base/fwidechar.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
namespace testing_ = winposix::testing;
#else
namespace testing_ = wintesting;
#endif

namespace {

// Keeps the ids in order of delivery. onGuiThread never turns true again once a message came on a
// thread other than the one that built the recorder.
class Recorder: public CmObject
{
public:
	int32 handleMessage (FMessage* message) override
	{
		ids.push_back (message->getMessageID ());
		onGuiThread = onGuiThread && std::this_thread::get_id () == guiThread;
		return 1;
	}

	std::vector<std::string> ids;
	std::thread::id guiThread = std::this_thread::get_id ();
	bool onGuiThread = true;
};

using Ids = std::vector<std::string>;

// A frame window of the shell's procedure with its 10 ms timer, on the driven
// clock of the stand-in; Windows's clock runs.
class FrameWindowTest: public ::testing::Test, public IsolatedWorld
{
protected:
	void SetUp () override
	{
#ifndef _WIN32
		// The clock starts at a fixed time and moves only when tick () advances it.
		testing_::useTestClock (5000);
#endif
		WNDCLASSW windowClass {};
		windowClass.lpfnWndProc = &frameWindowProc;
		windowClass.lpszClassName = asWCHAR (u"TestFrameWindow");
		RegisterClassW (&windowClass);
		frame = CreateWindowExW (0, u"TestFrameWindow", u"Frame", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
		                         nullptr, nullptr, nullptr);
		ASSERT_NE (frame, nullptr);
		ASSERT_NE (SetTimer (frame, kFrameTimerID, kFrameTimerPeriod, nullptr), 0u);
	}
	void TearDown () override
	{
		// Messages may still be waiting, as after the test without a controller; the target is a
		// member and must not be reached after its end.
		gMessenger->removePosted (&target);
		KillTimer (frame, kFrameTimerID);
		// Comes before the class is unregistered, since Windows refuses that while a window of the
		// class exists.
		DestroyWindow (frame);
		UnregisterClassW (u"TestFrameWindow", nullptr);
		// The frame's procedure kept its MDI client, now destroyed, and its
		// destruction asked the thread's loop to end: neither is the next test's.
		mdiClientWindow = savedMdiClient;
		MSG quit;
		PeekMessageW (&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
		testing_::useRealClock ();
	}

	static void pump ()
	{
		MSG message;
		while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
			DispatchMessageW (&message);
	}

	// Dispatches what is waiting up to and with the frame timer's next tick;
	// false when none came.
	bool tick ()
	{
#ifndef _WIN32
		// One period is enough to make the timer due, so this branch cannot fail.
		testing_::advanceTestClock (kFrameTimerPeriod);
		pump ();
		return true;
#else
		// Real ticks may come late on a loaded machine, so up to 10 seconds are allowed before
		// giving up.
		const DWORD bound = 10000, start = GetTickCount ();
		for (;;)
		{
			MSG message;
			while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
			{
				DispatchMessageW (&message);
				// Checked after the dispatch, so the tick has been handled on return. The window
				// is compared too, because another frame may use the same timer id.
				if (message.message == WM_TIMER && message.hwnd == frame && message.wParam == kFrameTimerID)
					return true;
			}
			// Unsigned subtraction stays right even when the tick count wraps round to 0 in
			// between.
			DWORD spent = GetTickCount () - start;
			if (spent >= bound)
				return false;
			// Sleeps until a message arrives or the rest of the time is over, instead of spinning.
			MsgWaitForMultipleObjects (0, nullptr, FALSE, bound - spent, QS_ALLINPUT);
		}
#endif
	}

	// A controller's end runs the exit list; the lists come back for the tests after.
	OneTimeListsSaved oneTimeLists;
	// Read when the fixture is built, before SetUp creates the frame that may change it.
	HWND savedMdiClient = mdiClientWindow;
	HWND frame = nullptr;
	Recorder target;
};

} // namespace

TEST_F (FrameWindowTest, TimerTickDeliversWhatOtherThreadsPosted)
{
	UController controller (1);
	// No tick while they are posted and the queue is emptied: neither this
	// frame's nor that of the frame the controller's start made, whose
	// procedure runs the same pass (on a busy machine its first tick came
	// before the queue was emptied).
	ASSERT_NE (frameWindow, nullptr);
	for (HWND window : {frame, frameWindow})
		KillTimer (window, kFrameTimerID);
	MSG late;
	while (PeekMessageW (&late, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
		;
	std::thread poster ([this] {
		gMessenger->post (&target, new FMessage ("upload progress"));
		gMessenger->post (&target, new FMessage ("upload done"));
	});
	// Both messages are posted for certain before the queue is looked at.
	poster.join ();

	pump ();
	EXPECT_TRUE (target.ids.empty ()) << "posting wakes nobody; only the timer does";

	ASSERT_NE (SetTimer (frame, kFrameTimerID, kFrameTimerPeriod, nullptr), 0u);
	ASSERT_TRUE (tick ());
	EXPECT_EQ (target.ids, (Ids {"upload progress", "upload done"}));
	EXPECT_TRUE (target.onGuiThread);
}

TEST_F (FrameWindowTest, OnlyTheFrameTimerRunsTheIdlePass)
{
	UController controller (1);
	gMessenger->post (&target, new FMessage ("m"));
	// Sent directly, so no clock is involved; a timer id one off must not start the pass.
	SendMessageW (frame, WM_TIMER, kFrameTimerID + 1, 0);
	EXPECT_TRUE (target.ids.empty ());
	SendMessageW (frame, WM_TIMER, kFrameTimerID, 0);
	EXPECT_EQ (target.ids, (Ids {"m"}));
}

TEST_F (FrameWindowTest, TickWithoutControllerDoesNothing)
{
	ASSERT_EQ (gController, nullptr);
	gMessenger->post (&target, new FMessage ("m"));
	ASSERT_TRUE (tick ());
	EXPECT_TRUE (target.ids.empty ());
	// The message is not lost: it still waits for a pass that has a controller.
	EXPECT_TRUE (gMessenger->hasPosted (&target));
}

namespace {

// Records where the frame asked it to draw itself.
class DrawnBitmap: public UBitmap
{
public:
	int32 getWidth () override { return 16; }
	int32 getHeight () override { return 10; }
	// Notes the call and draws nothing; true reports success to the frame.
	bool draw (UPhysicalDrawDevice*, const URect& source, const URect& dest, uint16 mode) override
	{
		draws.push_back ({source.rect, dest.rect, mode});
		return true;
	}

	struct Draw
	{
		Rect source;
		Rect dest;
		uint16 mode;
	};
	std::vector<Draw> draws;
};

} // namespace

TEST_F (FrameWindowTest, OwnerDrawnMenuItemsAreMeasuredAndDrawnFromTheirBitmap)
{
	DrawnBitmap bitmap;
	// Cast to CmObject first, as the item data is an untyped number and the pointer read back must
	// be that of the base class.
	MEASUREITEMSTRUCT measure {ODT_MENU, 0, 7, 0, 0, reinterpret_cast<ULONG_PTR> (static_cast<CmObject*> (&bitmap))};
	EXPECT_EQ (SendMessageW (frame, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM> (&measure)), 1);
	EXPECT_EQ (measure.itemWidth, 16u);
	EXPECT_EQ (measure.itemHeight, 10u);

	// Centred in the item; grey items draw in the disabled mode.
	HDC dc = CreateCompatibleDC (nullptr);
	struct Case
	{
		UINT state;
		uint16 mode;
	} cases[] = {{0, 0}, {ODS_GRAYED, 5}, {ODS_DISABLED, 5}, {ODS_SELECTED, 0}};
	for (const Case& c : cases)
	{
		bitmap.draws.clear ();
		DRAWITEMSTRUCT draw {ODT_MENU, 0, 7, ODA_DRAWENTIRE, c.state, nullptr, dc, RECT {10, 20, 50, 41},
		                     reinterpret_cast<ULONG_PTR> (static_cast<CmObject*> (&bitmap))};
		SendMessageW (frame, WM_DRAWITEM, 0, reinterpret_cast<LPARAM> (&draw));
		ASSERT_EQ (bitmap.draws.size (), 1u) << c.state;
		EXPECT_EQ (bitmap.draws[0].source, Rect (0, 0, 16, 10));
		// The item is 40 by 21 and the bitmap 16 by 10: left is 10 + 24 / 2 = 22, top is 20 + 11 /
		// 2 = 25 with the half dropped.
		EXPECT_EQ (bitmap.draws[0].dest, Rect (22, 25, 38, 35));
		EXPECT_EQ (bitmap.draws[0].mode, c.mode) << c.state;
	}
	DeleteDC (dc);
}

// Three ways not to qualify: an object that is no bitmap, a bitmap on an item that is no menu
// item, and no object at all. The sizes filled in beforehand must stay.
TEST_F (FrameWindowTest, ItemsThatAreNoBitmapsGoToTheDefaultProcedure)
{
	UCursor* notABitmap = UCursor::getCursor ("arrow");
	MEASUREITEMSTRUCT measure {ODT_MENU, 0, 7, 3, 4, reinterpret_cast<ULONG_PTR> (static_cast<CmObject*> (notABitmap))};
	SendMessageW (frame, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM> (&measure));
	EXPECT_EQ (measure.itemWidth, 3u);
	EXPECT_EQ (measure.itemHeight, 4u);

	DrawnBitmap bitmap;
	MEASUREITEMSTRUCT button {ODT_BUTTON, 0, 7, 3, 4, reinterpret_cast<ULONG_PTR> (static_cast<CmObject*> (&bitmap))};
	SendMessageW (frame, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM> (&button));
	EXPECT_EQ (button.itemWidth, 3u);
	MEASUREITEMSTRUCT empty {ODT_MENU, 0, 7, 3, 4, 0};
	SendMessageW (frame, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM> (&empty));
	EXPECT_EQ (empty.itemWidth, 3u);
}

TEST_F (FrameWindowTest, ThePointerOverTheClientAreaTakesTheDesktopsCursor)
{
	auto handleOf = [] (UCursor* cursor) {
		return static_cast<PlatformCursor*> (cursor->getPlatformCursor ())->getHandle ();
	};
	UDesktop* desktop = new UDesktop;
	URect owner;
	desktop->setCursor (UCursor::getCursor ("cross"), &owner);

	// Cleared first, so a cursor left from earlier cannot pass for the one being checked.
	SetCursor (nullptr);
	EXPECT_NE (SendMessageW (frame, WM_SETCURSOR, reinterpret_cast<WPARAM> (frame), MAKELPARAM (HTCAPTION, WM_MOUSEMOVE)),
	           1);
	EXPECT_NE (GetCursor (), handleOf (UCursor::getCursor ("cross"))) << "only the client area takes the cursor";

	// The low word tells which part of the window was hit. For the client area the answer 1 tells
	// the system that the cursor is already set.
	EXPECT_EQ (SendMessageW (frame, WM_SETCURSOR, reinterpret_cast<WPARAM> (frame), MAKELPARAM (HTCLIENT, WM_MOUSEMOVE)),
	           1);
	EXPECT_EQ (GetCursor (), handleOf (UCursor::getCursor ("cross")));
	// The desktop gives up the cursor before it is released.
	desktop->setCursor (nullptr, nullptr);
	desktop->release ();
}
