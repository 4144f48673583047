// The shell's message loop: key translation and routing, the wheel, the
// double-click wait and the flush that keeps input waiting.

#include "gui/os/win/mseventhandler.h"

#include "gui/app/uapp.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ukeycode.h"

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

#include <vector>

#ifndef _WIN32
namespace testing_ = winposix::testing;
#else
namespace testing_ = wintesting;
#endif

namespace {

// Takes the keys it is told to and records every key offered.
class KeyController: public UController
{
public:
	KeyController () : UController (1) {}

	// The key is recorded before the answer is given, so a test can tell a key that was offered
	// and refused from one that was never offered.
	bool dispatchKeyDown (const UKeyCode& key) override
	{
		downs.push_back (key);
		return takeKeys;
	}
	bool dispatchKeyUp (const UKeyCode& key) override
	{
		ups.push_back (key);
		return takeKeys;
	}

	std::vector<UKeyCode> downs;
	std::vector<UKeyCode> ups;
	bool takeKeys = false;
};

// Takes every wheel call and keeps the vertical steps in the order they came. Only the last point
// is kept, and a horizontal part other than 0 fails the test.
class WheelWindow: public UWindow
{
public:
	WheelWindow () : UWindow (kDocument) {}
	bool onWheel (double horizontal, double vertical, const Point& where) override
	{
		steps.push_back (vertical);
		last = where;
		EXPECT_EQ (horizontal, 0.0);
		return true;
	}
	std::vector<double> steps;
	Point last;
};

MSG makeMessage (HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
	MSG message {};
	message.hwnd = window;
	message.message = id;
	message.wParam = wParam;
	message.lParam = lParam;
	return message;
}

// Builds the lParam of a key message: a repeat count of 1 in the low word, the scan code from bit
// 16 and the extended flag in bit 24. Scan code 0x38 with the flag gives 0x01380001. The
// previous-state and transition bits stay clear, also for the key-up messages built here.
LPARAM keyParam (UINT scanCode, bool extended)
{
	return static_cast<LPARAM> (1 | (scanCode << 16) | (extended ? (1u << 24) : 0u));
}

// Empties the thread's queue and returns as soon as nothing is waiting. The thread's key state
// follows the key messages as they are removed, so a simulated key press counts only after a call
// of this.
void pump ()
{
	MSG message;
	while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
		DispatchMessageW (&message);
}

// Joins a native window to a framework window and offers keys to a recording controller.
// IsolatedWorld is a base class, so it is built before the controller and the window and outlives
// both.
class EventLoopTest: public ::testing::Test, public IsolatedWorld
{
protected:
	void SetUp () override
	{
		WNDCLASSW windowClass {};
		windowClass.lpfnWndProc = &DefWindowProcW;
		windowClass.lpszClassName = asWCHAR (u"TestFrameworkWindow");
		RegisterClassW (&windowClass);
		native = CreateWindowExW (0, u"TestFrameworkWindow", u"Window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
		                          400, 300, nullptr, nullptr, nullptr, nullptr);
		ASSERT_NE (native, nullptr);
		window.setNativeHandle (native);
		// The tests drive the loop themselves.
		KillTimer (frameWindow, kFrameTimerID);
		setStartupMode (1);
	}
	void TearDown () override
	{
		// Released while the window still takes the key-ups: the thread's key
		// state only changes as they are read. Dispatched, not dropped: a
		// window that needs painting has WM_PAINT waiting until it is painted.
		for (UINT key : {VK_CONTROL, VK_MENU, VK_SHIFT})
			testing_::releaseKey (key);
		MSG message;
		while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
			DispatchMessageW (&message);
		// The window goes before its class, since Windows refuses to unregister a class that still
		// has windows.
		DestroyWindow (native);
		UnregisterClassW (u"TestFrameworkWindow", nullptr);
		while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
			;
		// This flag outlives the fixture. Left set, it would make handleKeyMessage in the next
		// test pass a key by without offering it to the controller.
		keyAlreadyOffered = false;
	}

	MsEventHandler& shell () { return *MsEventHandler::object (); }

	// A controller's end runs the exit list; the lists come back for the tests after.
	OneTimeListsSaved oneTimeLists;
	KeyController controller;
	UDesktop& desktop {*gDesktop};
	WheelWindow window;
	HWND native = nullptr;
};

} // namespace

// The extended bit is what parts keys that share a Windows code, and it works in both directions:
// VK_RETURN gives 4 without it and 19 with it on the keypad, while VK_LEFT gives 28 without it on
// the keypad and 11 with it.
TEST_F (EventLoopTest, KeyTablesTellKeypadKeysFromMainKeys)
{
	struct Case
	{
		const char* name;
		WPARAM windowsKey;
		bool extended;
		uint8 frameworkKey;
		char16 character;
	};
	const Case cases[] = {
		{"keypad 5 with NumLock off", VK_CLEAR, false, 29, 0},
		{"keypad Enter", VK_RETURN, true, 19, u'\r'},
		{"main Enter", VK_RETURN, false, 4, u'\r'},
		{"keypad 7", VK_NUMPAD0 + 7, false, 31, u'7'},
		{"arrow left, dedicated", VK_LEFT, true, 11, 0},
		{"arrow left, keypad", VK_LEFT, false, 28, 0},
		{"right Alt", VK_MENU, true, 56, 0},
		{"F13", VK_F13, false, 65, 0},
		{"digit 0", '0', false, 128, u'0'},
		{"letter Z", 'Z', false, 170, u'z'},
		{"blank", VK_SPACE, false, 7, u' '},
	};
	for (const Case& c : cases)
	{
		UKeyCode key;
		// The scan code comes from the thread's current keyboard layout, so it belongs to the same
		// key as the Windows code in the row.
		UINT scan = MapVirtualKeyExW (static_cast<UINT> (c.windowsKey), MAPVK_VK_TO_VSC, GetKeyboardLayout (0));
		ASSERT_TRUE (translateKeyMessage (keyParam (scan, c.extended), c.windowsKey, key)) << c.name;
		EXPECT_EQ (key.virtualKey, c.frameworkKey) << c.name;
		EXPECT_EQ (key.character, c.character) << c.name;
		// Nothing is really pressed here, so even the row for right Alt reports no modifiers: they
		// come from the key state, not from the key in the message.
		EXPECT_EQ (key.modifiers, 0) << c.name;
	}
	UKeyCode key;
	EXPECT_FALSE (translateKeyMessage (keyParam (0x3A, false), VK_CAPITAL, key)) << "Caps Lock is never a key";
}

TEST_F (EventLoopTest, ControlLetterGivesTheLetterWithTheControlModifier)
{
	// The window's activation may finish a moment later (Wine then takes the
	// keys' state from the display's keyboard): the key goes down after that.
	for (int i = 0; i < 10; i++)
	{
		Sleep (20);
		pump ();
	}
	testing_::pressKey (VK_CONTROL);
	// Reading the key-down from the queue is what makes Control count as held for the translation
	// below.
	pump ();
	UKeyCode key;
	UINT scan = MapVirtualKeyExW ('A', MAPVK_VK_TO_VSC, GetKeyboardLayout (0));
	ASSERT_TRUE (translateKeyMessage (keyParam (scan, false), 'A', key));
	// Letters are numbered in order: A is 145 and Z, 25 letters on, is 170 in the table test.
	EXPECT_EQ (key.virtualKey, 145);
	EXPECT_EQ (key.character, u'a') << "control character 1 is rejected; the key without modifiers gives the letter";
	EXPECT_EQ (key.modifiers, UKeyCode::kControl);
	EXPECT_EQ (controller.getModifiers (), UKeyCode::kControl);
}

// The key is still offered to the controller, and the false result lets Windows handle it. Left
// Alt gives 56, the same number as right Alt in the table test.
TEST_F (EventLoopTest, AltAloneIsLeftAloneWithoutAnApplication)
{
	LPARAM param = keyParam (0x38, false);
	EXPECT_FALSE (handleKeyMessage (native, WM_SYSKEYDOWN, VK_MENU, param));
	ASSERT_EQ (controller.downs.size (), 1u);
	EXPECT_EQ (controller.downs[0].virtualKey, 56);
}

TEST (EventLoopApplication, AltAloneIsSwallowedOutsideEmbeddedMode)
{
	// Declared before the application so that it is destroyed after it.
	IsolatedWorld world;
	UApplication application (1, "Keys");
	ASSERT_FALSE (application.isQuitRequested ());
	LPARAM param = keyParam (0x38, false);
	EXPECT_TRUE (handleKeyMessage (frameWindow, WM_SYSKEYDOWN, VK_MENU, param)) << "Windows would open the system menu";
	EXPECT_TRUE (handleKeyMessage (frameWindow, WM_SYSKEYUP, VK_MENU, param));
	EXPECT_FALSE (handleKeyMessage (frameWindow, WM_KEYDOWN, VK_F1, keyParam (0x3B, false))) << "other keys go on";
	EXPECT_FALSE (handleKeyMessage (frameWindow, WM_CHAR, 'a', 0));
	MSG message;
	while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
		;
	keyAlreadyOffered = false;
}

TEST_F (EventLoopTest, KeysForANativeEditSkipTheFrameworkButSystemKeysDoNot)
{
	HWND edit = CreateWindowExW (0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, native, nullptr, nullptr, nullptr);
	ASSERT_NE (edit, nullptr);
	MSG message = makeMessage (edit, WM_KEYDOWN, 'A', keyParam (0x1E, false));
	shell ().dispatchMessage (message, false);
	EXPECT_TRUE (controller.downs.empty ()) << "typing in the edit field goes to the field";

	// Only the window changes; the same key message that passed the controller by for the edit
	// field now reaches it.
	message.hwnd = native;
	controller.takeKeys = true;
	EXPECT_EQ (shell ().dispatchMessage (message, false), 1) << "a framework window offers it to the controller first";
	ASSERT_EQ (controller.downs.size (), 1u);
	EXPECT_EQ (controller.downs[0].virtualKey, 145);

	HWND button =
		CreateWindowExW (0, u"BUTTON", u"OK", WS_CHILD | WS_VISIBLE, 0, 30, 100, 20, native, nullptr, nullptr, nullptr);
	// Bit 29 is the context code, set while Alt is held, as in a real Alt+F4.
	MSG system = makeMessage (button, WM_SYSKEYDOWN, VK_F4, keyParam (0x3E, false) | (1 << 29));
	shell ().dispatchMessage (system, false);
	EXPECT_EQ (controller.downs.size (), 2u) << "the class test covers plain key messages only";

	controller.takeKeys = false;
	MSG untaken = makeMessage (native, WM_KEYUP, 'B', keyParam (0x30, false));
	shell ().dispatchMessage (untaken, false);
	EXPECT_EQ (controller.ups.size (), 1u);
	EXPECT_TRUE (keyAlreadyOffered) << "the window procedures do not offer it again";
	// The refused key from dispatchMessage set the flag, so this second pass returns false and the
	// count of key-ups stays at 1.
	EXPECT_FALSE (handleKeyMessage (native, WM_KEYUP, 'B', keyParam (0x30, false)));
	EXPECT_EQ (controller.ups.size (), 1u);
}

// One notch is 120. Parts of a notch round away from zero: 40 gives 1 step, -40 gives -1, and -121
// gives -2 because it is just over one notch.
TEST_F (EventLoopTest, WheelDeltasCountPartialNotchesAsSteps)
{
	desktop.setMouseWindow (&window);
	// The cast keeps the low 16 bits, so -40 travels as 0xFFD8 in the high word and has to be read
	// back as a signed value.
	for (int delta : {40, -40, 240, 120, -121})
		EXPECT_TRUE (dispatchMouseWheel (native, MAKEWPARAM (0, static_cast<WORD> (delta)), MAKELPARAM (150, 130)));
	EXPECT_EQ (window.steps, (std::vector<double> {1, -1, 2, 1, -2}));
	POINT local {150, 130};
	ScreenToClient (native, &local);
	EXPECT_EQ (window.last, Point (local.x, local.y)) << "the point in window coordinates";

	desktop.setMouseWindow (nullptr);
	EXPECT_FALSE (dispatchMouseWheel (native, MAKEWPARAM (0, 120), 0)) << "no framework window under the pointer";
}

#ifndef _WIN32
// Stand-in only: test clock.
TEST_F (EventLoopTest, SecondClickCountsOnlyInsideTheBoxWithTheSameFlags)
{
	testing_::useTestClock (5000);
	PostMessageW (native, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM (10, 10));
	MSG first;
	ASSERT_TRUE (GetMessageW (&first, nullptr, 0, 0));
	// Gives the wait its first click to compare against; the controller's mouse event supplies the
	// point, (200, 200), around which the box lies.
	shell ().setCurrentMessage (first);
	controller.setMouseEvent (Point (200, 200), 1);

	SetCursorPos (200, 200);
	PostMessageW (native, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM (10, 10));
	EXPECT_TRUE (shell ().waitForDoubleClick ());

	SetCursorPos (204, 200);
	PostMessageW (native, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM (14, 10));
	EXPECT_FALSE (shell ().waitForDoubleClick ()) << "4 pixels away";
	// Nothing new is posted after the refusal. Only the cursor has moved, and the answer changes
	// with it, though the last posted click still carries (14, 10).
	SetCursorPos (197, 202);
	EXPECT_TRUE (shell ().waitForDoubleClick ()) << "3 pixels to the left lies inside";

	// Moving the clock by the full double-click time is already enough for a refusal, although
	// position and flags match again.
	testing_::advanceTestClock (GetDoubleClickTime ());
	PostMessageW (native, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM (10, 10));
	EXPECT_FALSE (shell ().waitForDoubleClick ()) << "too late";
	testing_::useRealClock ();
}
#endif

TEST_F (EventLoopTest, FlushPostsKeysAndButtonReleasesBackBehindTheRest)
{
	// What the window's showing left in the queue goes first.
	MSG pending;
	while (PeekMessageW (&pending, nullptr, 0, 0, PM_REMOVE))
		DispatchMessageW (&pending);
	// The release is posted first and has to come out second: the flush takes it off the queue and
	// posts it again behind the user message.
	PostMessageW (native, WM_LBUTTONUP, 0, MAKELPARAM (5, 5));
	PostMessageW (native, WM_USER + 5, 0, 0);
	shell ().flushEvents ();
	MSG message;
	ASSERT_TRUE (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE));
	EXPECT_EQ (message.message, static_cast<UINT> (WM_USER + 5));
	ASSERT_TRUE (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE));
	EXPECT_EQ (message.message, static_cast<UINT> (WM_LBUTTONUP)) << "delivered after the flush";
	EXPECT_TRUE (controller.downs.empty ());
}

TEST_F (EventLoopTest, LoopRunsUntilQuit)
{
	struct Quitter
	{
		static LRESULT CALLBACK proc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
		{
			if (message == WM_USER + 9)
			{
				// Called while the loop is still dispatching this message, so the loop ends after
				// it and keeps it as the current message, which the last check reads.
				MsEventHandler::object ()->quit ();
				return 0;
			}
			return DefWindowProcW (window, message, wParam, lParam);
		}
	};
	SetWindowLongPtrW (native, GWLP_WNDPROC, reinterpret_cast<LONG_PTR> (&Quitter::proc));
	PostQuitMessage (0);
	PostMessageW (native, WM_USER + 9, 0, 0);
	shell ().run ();
	EXPECT_FALSE (shell ().isRunning ()) << "WM_QUIT alone did not end it";
	EXPECT_EQ (shell ().getCurrentMessage ().message, static_cast<UINT> (WM_USER + 9));
}
