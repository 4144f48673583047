/*
 * Tests the Win32 side of framework windows: native styles and classes, geometry, message
 * translation, painting, activation, opacity, tooltips, centring and ownership. A test builds a
 * TestWindow, gets its HWND through realize or show, then drives it with real messages or calls
 * handleFrameworkWindowMessage directly to see whether a message is declined. Results are read
 * back from Windows itself and from what the window and view classes here recorded. The tests
 * share process-wide state (the desktop, the registered window classes, the startup mode and the
 * frame window), so the fixture and PlacementScope save it first and put it back afterwards.
 */
#include "gui/os/win/mswindow.h"

#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"
#include "gui/draw/ugeometry.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/os/win/platformglobals.h"
#include "platformstatekept.h"

#include <windows.h>
#include <commctrl.h>

#ifndef _WIN32
#include "winposix/testing.h"
#else
#include "windows/testcontrols.h"
#include "windows/widecalls.h"
#endif

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef _WIN32
namespace testing_ = winposix::testing;
#else
namespace testing_ = wintesting;
#endif

namespace {

// The arguments of one onMouseEvent call, kept so that a test can compare them after the messages
// were sent.
struct MouseEvent
{
	int32 kind;
	Point where;
	int32 buttons;
	int32 modifiers;
};

// A framework window of a chosen type that records its mouse events.
class TestWindow: public UWindow
{
public:
	// The view's own size starts at 0, 0 with the frame's width and height; setFrame then gives
	// the screen position. The default frame makes a 300 x 200 window at 100, 80.
	TestWindow (int32 windowType, uint32 style, const URect& frame = URect (100, 80, 400, 280))
	: UWindow (URect (0, 0, frame.rect.getWidth (), frame.rect.getHeight ()), static_cast<int32> (style), "Test"),
	  windowType (windowType)
	{
		setFrame (frame, false);
	}
	// This answer is how a test chooses the type from which the native style is derived.
	int32 getWindowType () const override { return windowType; }
	bool onMouseEvent (int32 kind, const UPoint& where, int32 buttons, int32 modifiers) override
	{
		// Events are appended in order of arrival, so an index into the list matches the order of
		// the sent messages.
		events.push_back ({kind, where.point, buttons, modifiers});
		return true;
	}

	int32 windowType;
	std::vector<MouseEvent> events;
};

// A subview that fills its whole size with one colour.
class FilledView: public UView
{
public:
	FilledView (const URect& frame, uint32 color) : UView (frame, "filled"), color (color) {}
	bool draw (const URect& rect) override
	{
		// Fills the full size whatever rect was asked for, and does so before the base class
		// draws, so that anything drawn there lands on top of the colour.
		UDrawPort port (this);
		port.setBrush (UBrush (UColor (color)));
		URect whole;
		getSize (whole);
		port.fillRect (whole);
		return UView::draw (rect);
	}
	uint32 color;
};

// A subview that keeps the rects it was asked to draw.
class DrawnRectsView: public UView
{
public:
	explicit DrawnRectsView (const URect& frame) : UView (frame, "drawn") {}
	bool draw (const URect& rect) override
	{
		// One entry per draw call, so the length of the list also tells how many times the view
		// was painted.
		drawn.push_back (rect.rect);
		return UView::draw (rect);
	}
	std::vector<Rect> drawn;
};

// Surrounds each test with a desktop and puts the class registration back. Windows made in a test
// body are locals and are gone before TearDown runs.
class NativeWindowTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		MsWindow::setMaker (nullptr);
		// Must be read before the test makes its first native window, because that can register
		// the classes and set the flag.
		classesWereRegistered = windowClassesRegistered;
		// An existing desktop is used as it is; the member then stays null and TearDown deletes
		// nothing that the fixture did not make.
		if (!gDesktop)
			desktop = new UDesktop;
	}
	void TearDown () override
	{
		// Comes before the classes are unregistered, since Windows refuses to unregister a class
		// that still has a window.
		delete desktop;
		// The classes are registered once per process; leave it as found.
		if (!classesWereRegistered && windowClassesRegistered)
		{
			// The flag is cleared together with the classes; if it stayed set, later code would
			// take them for registered and window creation would fail.
			for (const char16* name : {kWindowClassName, kMdiWindowClassName, kOdcWindowClassName})
				UnregisterClassW (name, instanceHandle);
			windowClassesRegistered = false;
		}
	}

	// The native window of a framework window made for it (the window keeps it).
	static HWND realize (UWindow& window)
	{
		// The window gets no parent here. A null result is passed on, so callers assert on the
		// handle before they use it.
		IPlatformWindow* native = MsWindow::createNativeWindow (&window, nullptr);
		if (!native)
			return nullptr;
		window.setPlatformWindow (native);
		return native->getNativeHandle ();
	}

	// As a member it is constructed before SetUp and destroyed after TearDown, so it spans
	// everything the fixture changes.
	PlatformStateKept platformState;
	UDesktop* desktop = nullptr;
	bool classesWereRegistered = false;
};

std::u16string classOf (HWND handle)
{
	// Zeroed first, so a failed call gives an empty string. Windows cuts longer names to 63
	// characters and a terminator.
	char16 name[64] = {};
	GetClassNameW (handle, name, 64);
	return name;
}

} // namespace

// Checks each row twice: against the computed style, then against the styles and class of a real
// window made from the same type and bits.
TEST_F (NativeWindowTest, TypeAndStyleGiveTheNativeStylesAndClass)
{
	constexpr uint32 kFramed = UWindow::kFrame | UWindow::kTitleBar;
	struct Case
	{
		int32 type;
		uint32 bits;
		DWORD style;
		DWORD exStyle;
		const char16* className;
	};
	// The rows show where type and bits interact. A document without frame or title bar becomes a
	// bare WS_POPUP. A floating window with kFrame alone gets WS_DLGFRAME, and with kMaximizeBox
	// it still gets no WS_MAXIMIZEBOX, unlike the document in the first row.
	const Case cases[] = {
	    {UWindow::kDocument, kFramed | UWindow::kCloseBox | UWindow::kMinimizeBox | UWindow::kResizable | UWindow::kMaximizeBox,
	     WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_MAXIMIZEBOX,
	     WS_EX_WINDOWEDGE | WS_EX_APPWINDOW, u"ZelmorithWindowClass"},
	    {UWindow::kDocument, 0, WS_CLIPCHILDREN | WS_POPUP, WS_EX_APPWINDOW, u"ZelmorithWindowClass"},
	    {UWindow::kFloating, UWindow::kFrame, WS_CLIPCHILDREN | WS_DLGFRAME | WS_POPUP, WS_EX_TOOLWINDOW,
	     u"ZelmorithWindowClass"},
	    {UWindow::kFloating, kFramed | UWindow::kResizable | UWindow::kMaximizeBox,
	     WS_CLIPCHILDREN | WS_CAPTION | WS_THICKFRAME | WS_POPUP, WS_EX_TOOLWINDOW, u"ZelmorithWindowClass"},
	    {UWindow::kPopup, UWindow::kNoActivate | UWindow::kOnTop, WS_CLIPCHILDREN | WS_POPUP,
	     WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TOPMOST, u"ZelmorithWindowClass"},
	    {UWindow::kModal, kFramed | UWindow::kCloseBox, WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_POPUP,
	     WS_EX_WINDOWEDGE, u"ZelmorithWindowClass"},
	    {UWindow::kFullScreen, UWindow::kNoActivate, WS_CLIPCHILDREN | WS_POPUP, WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW,
	     u"ZelmorithWindowClass"},
	    {UWindow::kOverlay, 0, WS_CLIPCHILDREN | WS_POPUP, WS_EX_LAYERED | WS_EX_TRANSPARENT, u"ZelmorithWindowClass"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::Message () << "type " << c.type << " bits 0x" << std::hex << c.bits);
		// The third argument is the startup mode and the last one asks for an MDI child.
		NativeWindowStyle computed = MsWindow::getNativeStyle (c.type, c.bits, 1, false);
		EXPECT_EQ (computed.style, c.style);
		EXPECT_EQ (computed.exStyle, c.exStyle);

		TestWindow window (c.type, c.bits);
		HWND handle = realize (window);
		ASSERT_NE (handle, nullptr);
		// Windows adds WS_CLIPSIBLINGS to top-level windows by itself, so that bit is left out of
		// the comparison.
		EXPECT_EQ (static_cast<DWORD> (GetWindowLongW (handle, GWL_STYLE)) & ~WS_CLIPSIBLINGS, c.style);
		// Only the requested bits are checked, because Windows may add extended bits of its own,
		// such as WS_EX_WINDOWEDGE for a captioned window.
		EXPECT_EQ (static_cast<DWORD> (GetWindowLongW (handle, GWL_EXSTYLE)) & c.exStyle, c.exStyle);
		EXPECT_EQ (classOf (handle), c.className);
		// The lookup by handle and the one by platform window must lead to the same object, as
		// message handling starts from the handle.
		EXPECT_EQ (MsWindow::fromHandle (handle), MsWindow::fromPlatformWindow (window.getPlatformWindow ()));
	}
}

TEST_F (NativeWindowTest, ChildAndMdiWindowsTakeTheirOwnClasses)
{
	NativeWindowStyle child = MsWindow::getNativeStyle (UWindow::kChild, 0, 1, false);
	// WS_CHILD (0x40000000) plus WS_VISIBLE (0x10000000): a child is visible from creation on.
	EXPECT_EQ (child.style, 0x50000000u);
	EXPECT_EQ (std::u16string (child.className), u"ZelmorithWindowClass");
	NativeWindowStyle ownDC = MsWindow::getNativeStyle (UWindow::kChild, UWindow::kClipChildren, 1, false);
	// kClipChildren adds WS_CLIPSIBLINGS (0x04000000) and WS_CLIPCHILDREN (0x02000000) to the
	// child style, and it also switches to another window class.
	EXPECT_EQ (ownDC.style, 0x56000000u);
	EXPECT_EQ (ownDC.exStyle, 0u);
	EXPECT_EQ (std::u16string (ownDC.className), u"ZelmorithWindowClassODC");

	NativeWindowStyle mdi = MsWindow::getNativeStyle (UWindow::kDocument, UWindow::kFrame | UWindow::kTitleBar, 0, true);
	EXPECT_EQ (mdi.exStyle, static_cast<DWORD> (WS_EX_WINDOWEDGE | WS_EX_MDICHILD));
	EXPECT_EQ (std::u16string (mdi.className), u"ZelmorithMDIWindowClass");
	// The same type and bits in mode 1 give WS_EX_APPWINDOW, as the table in the previous test
	// shows.
	EXPECT_EQ (MsWindow::getNativeStyle (UWindow::kDocument, 0, 3, false).exStyle, 0u) << "no taskbar button in mode 3";
}

TEST_F (NativeWindowTest, FrameGivesThePositionAndTheClientSize)
{
	// Left and top place the outer window, while width and height apply to the client area: 420 -
	// 120 = 300 and 290 - 90 = 200. The borders come on top of that.
	TestWindow window (UWindow::kDocument, UWindow::kFrame | UWindow::kTitleBar | UWindow::kResizable,
	                   URect (120, 90, 420, 290));
	HWND handle = realize (window);
	ASSERT_NE (handle, nullptr);
	RECT outer {}, client {};
	GetWindowRect (handle, &outer);
	// A client rect starts at 0, 0, so its right and bottom are the width and height.
	GetClientRect (handle, &client);
	EXPECT_EQ (outer.left, 120);
	EXPECT_EQ (outer.top, 90);
	EXPECT_EQ (client.right, 300);
	EXPECT_EQ (client.bottom, 200);

	// The framework window learns the frame with its borders and the client area inside it.
	POINT origin {0, 0};
	ClientToScreen (handle, &origin);
	EXPECT_EQ (window.getFrame ().rect, Rect (outer.left, outer.top, outer.right, outer.bottom));
	const URect& size = window.getSizeRect ();
	EXPECT_EQ (size.rect.getWidth (), 300);
	EXPECT_EQ (size.rect.getHeight (), 200);
	// The size rect is relative to the outer window's corner: its left is the border width and its
	// top is the border plus the caption.
	EXPECT_EQ (size.rect.left, origin.x - outer.left);
	EXPECT_EQ (size.rect.top, origin.y - outer.top);
}

TEST_F (NativeWindowTest, MouseMessagesBecomeFrameworkMouseEvents)
{
	TestWindow window (UWindow::kDocument, 0);
	HWND handle = realize (window);
	ASSERT_NE (handle, nullptr);
	// Packs a position as Windows does, 16 bits each. The casts keep a negative value in its own
	// half: -5 becomes 0xFFFB and must be read back as signed.
	auto at = [] (int x, int y) { return static_cast<LPARAM> (MAKELONG (static_cast<WORD> (x), static_cast<WORD> (y))); };
	EXPECT_EQ (SendMessageW (handle, WM_LBUTTONDOWN, MK_LBUTTON, at (10, -5)), 0);
	// wParam lists the buttons still down, so it is 0 on this release; the expected button value 4
	// has to come from the message itself.
	SendMessageW (handle, WM_RBUTTONUP, 0, at (11, 12));
	SendMessageW (handle, WM_MBUTTONDOWN, MK_MBUTTON, at (1, 2));
	// Left is 1, middle 2 and right 4, so the left and right buttons together are expected as 5.
	SendMessageW (handle, WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL, at (30, 40));
	SendMessageW (handle, WM_MOUSEMOVE, MK_MBUTTON, at (31, 41));
	// Carries no position or buttons, hence the zeros in the last expected entry.
	SendMessageW (handle, WM_MOUSELEAVE, 0, 0);

	struct Expected
	{
		int32 kind;
		Point where;
		int32 buttons;
	};
	const Expected expected[] = {
	    {UWindow::kMouseDown, Point (10, -5), 1}, {UWindow::kMouseUp, Point (11, 12), 4},
	    {UWindow::kMouseDown, Point (1, 2), 2},   {UWindow::kMouseMoved, Point (30, 40), 5},
	    {UWindow::kMouseMoved, Point (31, 41), 2}, {UWindow::kMouseLeft, Point (0, 0), 0},
	};
	// Stops the test on a wrong count, as the loop below would otherwise index past the recorded
	// events.
	ASSERT_EQ (window.events.size (), std::size (expected));
	for (size_t i = 0; i < std::size (expected); i++)
	{
		SCOPED_TRACE (i);
		EXPECT_EQ (window.events[i].kind, expected[i].kind);
		EXPECT_EQ (window.events[i].where, expected[i].where);
		EXPECT_EQ (window.events[i].buttons, expected[i].buttons);
	}
	EXPECT_EQ (window.events[3].modifiers, 0) << "moves carry no modifiers, even with Shift and Ctrl in wParam";
}

// Calls the handler directly because SendMessageW would return the default procedure's result and
// hide kNotHandled.
TEST_F (NativeWindowTest, ClickWithAWindowsKeyHeldGoesToTheDefaultProcedure)
{
	TestWindow window (UWindow::kDocument, 0);
	HWND handle = realize (window);
	ASSERT_NE (handle, nullptr);
	ShowWindow (handle, SW_SHOW);
	SetFocus (handle);
	// The focus may move a moment later (Wine then takes the keys' state from
	// the display's keyboard): the key goes down after that.
	MSG message;
	// Waits at least 200 ms in ten steps and empties the queue after each, so that late focus
	// messages are dealt with before the key goes down.
	for (int i = 0; i < 10; i++)
	{
		Sleep (20);
		while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
			DispatchMessageW (&message);
	}
	testing_::pressKey (VK_LWIN);
	// GetKeyState follows the messages this thread has taken from its queue, so the key press must
	// be pumped before the state shows it.
	while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
		DispatchMessageW (&message);
	ASSERT_TRUE (GetKeyState (VK_LWIN) & 0x8000);
	EXPECT_EQ (handleFrameworkWindowMessage (handle, WM_LBUTTONDOWN, MK_LBUTTON, 0), kNotHandled);
	// Released and pumped again so that the key does not count as held in later tests.
	testing_::releaseKey (VK_LWIN);
	while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
		DispatchMessageW (&message);
	EXPECT_TRUE (window.events.empty ());
}

TEST_F (NativeWindowTest, PaintDrawsTheBackgroundAndTheViewsThroughTheEngine)
{
	TestWindow window (UWindow::kDocument, 0, URect (50, 50, 250, 150));
	window.setBackgroundColor (UBrush (UColor (0xFF2040A0u)));
	// Covers x from 20 to 59 and y from 10 to 39; right and bottom are exclusive. That is why
	// pixel 59, 39 is expected in the view's colour and 60, 40 in the background's.
	window.addView (new FilledView (URect (20, 10, 60, 40), 0xFFE01010u));
	ASSERT_TRUE (window.show ());
	HWND handle = window.getNativeHandle ();
	ASSERT_NE (handle, nullptr);
	InvalidateRect (handle, nullptr, FALSE);
	// Sends WM_PAINT at once instead of waiting for the message loop, so the pixels can be read on
	// the next line.
	UpdateWindow (handle);

	// The mask drops the top byte, leaving 0xRRGGBB to compare with the colour without its alpha.
	EXPECT_EQ (testing_::windowPixel (handle, 5, 5) & 0xFFFFFFu, 0x2040A0u);
	EXPECT_EQ (testing_::windowPixel (handle, 190, 90) & 0xFFFFFFu, 0x2040A0u);
	EXPECT_EQ (testing_::windowPixel (handle, 20, 10) & 0xFFFFFFu, 0xE01010u);
	EXPECT_EQ (testing_::windowPixel (handle, 59, 39) & 0xFFFFFFu, 0xE01010u);
	EXPECT_EQ (testing_::windowPixel (handle, 60, 40) & 0xFFFFFFu, 0x2040A0u);
	// A nonzero answer tells Windows that the background needs no erasing.
	EXPECT_EQ (SendMessageW (handle, WM_ERASEBKGND, 0, 0), 1) << "never erased by the system";
	window.hide ();
}

TEST_F (NativeWindowTest, APaintOfTheWholeClientAreaReachesTheViewsUnderTheCaption)
{
	// With a caption and a border the client area lies inside the window
	// rectangle; paints come in client coordinates all the same.
	TestWindow window (UWindow::kDocument, UWindow::kFrame | UWindow::kTitleBar, URect (50, 50, 250, 150));
	auto* view = new DrawnRectsView (URect (0, 0, 200, 100));
	window.addView (view);
	ASSERT_TRUE (window.show ());
	HWND handle = window.getNativeHandle ();
	ASSERT_NE (handle, nullptr);
	// Without an offset, window and client coordinates would be the same and the test could not
	// tell them apart.
	ASSERT_GT (window.getSizeRect ().rect.top, 0) << "the test needs a caption";
	// Completes any paint left over from show, so that clearing the list leaves just the paints
	// requested below.
	UpdateWindow (handle);
	view->drawn.clear ();

	InvalidateRect (handle, nullptr, FALSE);
	UpdateWindow (handle);
	ASSERT_EQ (view->drawn.size (), 1u);
	EXPECT_EQ (view->drawn[0], Rect (0, 0, 200, 100));

	view->drawn.clear ();
	// Touches the top five rows, right under the caption. The view sits at 0, 0 in the client
	// area, so the rect must arrive unchanged.
	RECT top {10, 0, 40, 5};
	InvalidateRect (handle, &top, FALSE);
	UpdateWindow (handle);
	ASSERT_EQ (view->drawn.size (), 1u);
	EXPECT_EQ (view->drawn[0], Rect (10, 0, 40, 5));
	window.hide ();
}

TEST_F (NativeWindowTest, MouseActivationAnswersForModalAndNoActivateWindows)
{
	TestWindow quiet (UWindow::kFloating, UWindow::kNoActivate);
	HWND quietHandle = realize (quiet);
	ASSERT_NE (quietHandle, nullptr);
	// The click still reaches the window, but does not activate it.
	EXPECT_EQ (SendMessageW (quietHandle, WM_MOUSEACTIVATE, 0, MAKELONG (HTCLIENT, WM_LBUTTONDOWN)), MA_NOACTIVATE);

	TestWindow document (UWindow::kDocument, 0);
	HWND documentHandle = realize (document);
	TestWindow dialog (UWindow::kModal, UWindow::kFrame | UWindow::kTitleBar);
	HWND dialogHandle = realize (dialog);
	TestWindow popup (UWindow::kPopup, 0);
	HWND popupHandle = realize (popup);
	ASSERT_TRUE (documentHandle && dialogHandle && popupHandle);
	// The modal window already exists natively at this point, but it counts as open only once the
	// desktop knows it.
	EXPECT_EQ (handleFrameworkWindowMessage (documentHandle, WM_MOUSEACTIVATE, 0, 0), kNotHandled)
	    << "no modal window open";

	gDesktop->addWindow (&document);
	gDesktop->addWindow (&dialog);
	// With a modal window open, the click is swallowed as well as the activation refused.
	EXPECT_EQ (SendMessageW (documentHandle, WM_MOUSEACTIVATE, 0, MAKELONG (HTCLIENT, WM_LBUTTONDOWN)),
	           MA_NOACTIVATEANDEAT);
	EXPECT_EQ (handleFrameworkWindowMessage (dialogHandle, WM_MOUSEACTIVATE, 0, 0), kNotHandled)
	    << "the modal window itself activates";
	EXPECT_EQ (handleFrameworkWindowMessage (popupHandle, WM_MOUSEACTIVATE, 0, 0), kNotHandled)
	    << "pop-ups stay usable";
	// Both are locals, so they are taken off the desktop while they still exist.
	gDesktop->removeWindow (&dialog);
	gDesktop->removeWindow (&document);
}

TEST_F (NativeWindowTest, OpacityMakesTheWindowLayeredUntilItIsOpaque)
{
	TestWindow window (UWindow::kDocument, 0);
	HWND handle = realize (window);
	ASSERT_NE (handle, nullptr);
	IPlatformWindow* native = window.getPlatformWindow ();
	native->setOpacity (0.5f);
	BYTE alpha = 0;
	DWORD flags = 0;
	EXPECT_TRUE (GetWindowLongW (handle, GWL_EXSTYLE) & WS_EX_LAYERED);
	ASSERT_TRUE (GetLayeredWindowAttributes (handle, nullptr, &alpha, &flags));
	// 0.5 * 255 is 127.5, and the fraction is cut off.
	EXPECT_EQ (alpha, 127);
	EXPECT_EQ (flags, static_cast<DWORD> (LWA_ALPHA));
	// Full opacity has to take WS_EX_LAYERED off again, not merely set alpha to 255.
	native->setOpacity (1.0f);
	EXPECT_FALSE (GetWindowLongW (handle, GWL_EXSTYLE) & WS_EX_LAYERED);
}

#ifndef _WIN32
// Stand-in only: missing exports.
TEST_F (NativeWindowTest, OpacityDoesNothingWithoutTheLayeredWindowCalls)
{
	TestWindow window (UWindow::kDocument, 0);
	HWND handle = realize (window);
	ASSERT_NE (handle, nullptr);
	IPlatformWindow* native = window.getPlatformWindow ();
	testing_::setExportAvailable ("user32.dll", "UpdateLayeredWindow", false);
	// The exports are looked up by this call, so it has to run again after availability changes.
	loadLayeredWindowFunctions ();
	native->setOpacity (0.5f);
	EXPECT_FALSE (GetWindowLongW (handle, GWL_EXSTYLE) & WS_EX_LAYERED) << "old systems: nothing happens";
	// Makes the export available and loads it again, so that later tests find the layered window
	// calls.
	testing_::setExportAvailable ("user32.dll", "UpdateLayeredWindow", true);
	loadLayeredWindowFunctions ();
}
#endif

TEST_F (NativeWindowTest, SizingCorrectionMovesTheDraggedEdgesOnly)
{
	TestWindow window (UWindow::kDocument, UWindow::kFrame | UWindow::kTitleBar | UWindow::kResizable,
	                   URect (100, 100, 400, 300));
	// The limits apply to the client area: at least 200 x 150, at most 1000 x 1000.
	window.setSizeLimits (URect (200, 150, 1000, 1000));
	HWND handle = realize (window);
	ASSERT_NE (handle, nullptr);
	RECT outer {};
	GetWindowRect (handle, &outer);

	struct Case
	{
		WPARAM edge;
		RECT proposed;  // shrunk to a 100 x 100 client area from the dragged side
		RECT expected;  // 200 x 150 again, the other side where it was
	};
	// WM_SIZING works with the outer rectangle, so the borders are measured here and added to both
	// the proposed and the minimum sizes.
	const int32 borderWidth = (outer.right - outer.left) - 300, borderHeight = (outer.bottom - outer.top) - 200;
	const int32 w = 100 + borderWidth, h = 100 + borderHeight;
	const int32 minW = 200 + borderWidth, minH = 150 + borderHeight;
	// Each correction grows the rect by 100 in width and 50 in height. With WMSZ_TOPLEFT, left
	// moves 100 to the left and top 50 up while right and bottom stay; the other rows move the
	// sides that their corner drags.
	const Case cases[] = {
	    {WMSZ_TOPLEFT, {outer.right - w, outer.bottom - h, outer.right, outer.bottom},
	     {outer.right - minW, outer.bottom - minH, outer.right, outer.bottom}},
	    {WMSZ_BOTTOMRIGHT, {outer.left, outer.top, outer.left + w, outer.top + h},
	     {outer.left, outer.top, outer.left + minW, outer.top + minH}},
	    {WMSZ_TOPRIGHT, {outer.left, outer.bottom - h, outer.left + w, outer.bottom},
	     {outer.left, outer.bottom - minH, outer.left + minW, outer.bottom}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.edge);
		// A copy, because the handler corrects the rect in place through lParam.
		RECT r = c.proposed;
		EXPECT_EQ (handleFrameworkWindowMessage (handle, WM_SIZING, c.edge, reinterpret_cast<LPARAM> (&r)), 1);
		EXPECT_EQ (r.left, c.expected.left);
		EXPECT_EQ (r.top, c.expected.top);
		EXPECT_EQ (r.right, c.expected.right);
		EXPECT_EQ (r.bottom, c.expected.bottom);
	}
	// The current 300 x 200 client area is within the limits, so there is nothing to correct and
	// Windows keeps its own rectangle.
	RECT accepted = outer;
	EXPECT_EQ (handleFrameworkWindowMessage (handle, WM_SIZING, WMSZ_BOTTOM, reinterpret_cast<LPARAM> (&accepted)),
	           kNotHandled);
}

TEST_F (NativeWindowTest, DestroyingTheNativeWindowLeavesLateMessagesToTheDefault)
{
	TestWindow window (UWindow::kDocument, 0);
	HWND handle = realize (window);
	ASSERT_NE (handle, nullptr);
	// Destroys the window through Windows rather than the framework, so both sides must drop their
	// link: the handle no longer finds an MsWindow and the window no longer has a handle.
	DestroyWindow (handle);
	EXPECT_EQ (MsWindow::fromHandle (handle), nullptr);
	EXPECT_EQ (window.getNativeHandle (), nullptr);
	window.setPlatformWindow (nullptr);  // nothing left to destroy twice
}

TEST_F (NativeWindowTest, TooltipsComeAndGoPerViewInTheSchemeColours)
{
	TestWindow window (UWindow::kDocument, 0);
	UView* view = new UView (URect (10, 10, 50, 30), "tipped");
	window.addView (view);
	HWND handle = realize (window);
	ASSERT_NE (handle, nullptr);
	MsWindow* native = MsWindow::fromHandle (handle);
	// The tooltip control is there before any view has a tip.
	ASSERT_NE (native->getTooltip (), nullptr);
	// 32767 is the largest signed 16-bit value, so a tip stays up for about 33 seconds.
	EXPECT_EQ (SendMessageW (native->getTooltip (), TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 32767);

	EXPECT_TRUE (native->addTooltip (view, u"Upload"));
	EXPECT_EQ (SendMessageW (native->getTooltip (), TTM_GETTOOLCOUNT, 0, 0), 1);
	if (UScheme* scheme = window.getScheme ())
	{
		// The scheme's colour is 0xAARRGGBB, while a COLORREF holds red in the lowest byte, so the
		// channels are taken apart and put together again with RGB.
		uint32 argb = scheme->getBrush (32).getColor ().getARGB ();
		EXPECT_EQ (static_cast<COLORREF> (SendMessageW (native->getTooltip (), TTM_GETTIPBKCOLOR, 0, 0)),
		           RGB ((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
	}
	TOOLINFOW info {};
	info.cbSize = sizeof info;
	info.hwnd = handle;
	// A tool is found by window and id together; the view's address is the id, which gives each
	// view a tool of its own.
	info.uId = reinterpret_cast<UINT_PTR> (view);
	ASSERT_TRUE (SendMessageW (native->getTooltip (), TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM> (&info)));
	// The tool covers the view's frame: 50 - 10 = 40 wide and 30 - 10 = 20 high.
	EXPECT_EQ (info.rect.right - info.rect.left, 40);
	EXPECT_EQ (info.rect.bottom - info.rect.top, 20);
	EXPECT_TRUE (native->removeTooltip (view));
	EXPECT_EQ (SendMessageW (native->getTooltip (), TTM_GETTOOLCOUNT, 0, 0), 0);
}

TEST_F (NativeWindowTest, CommandsWithoutAMenuAreAnsweredAndSystemCommandsLeftToWindows)
{
	TestWindow document (UWindow::kDocument, 0);
	TestWindow desktopLike (UWindow::kDesktop, 0);
	HWND documentHandle = realize (document);
	HWND desktopHandle = realize (desktopLike);
	ASSERT_TRUE (documentHandle && desktopHandle);
	EXPECT_EQ (handleFrameworkWindowMessage (documentHandle, WM_COMMAND, 100, 0), 1) << "no menu to take it";
	// The id 5 is in the low word; the 1 in the high word is what Windows sends for an
	// accelerator.
	EXPECT_EQ (handleFrameworkWindowMessage (documentHandle, WM_COMMAND, MAKELONG (5, 1), 0), 1);
	// 0xF060 is SC_CLOSE. The desktop type leaves it to Windows, while 0xF200 on the next line is
	// answered like an ordinary command.
	EXPECT_EQ (handleFrameworkWindowMessage (desktopHandle, WM_COMMAND, 0xF060, 0), kNotHandled);
	EXPECT_EQ (handleFrameworkWindowMessage (desktopHandle, WM_COMMAND, 0xF200, 0), 1);
	// The low word of lParam is the hit-test code. Over the caption Windows chooses the cursor; in
	// the client area the window does.
	EXPECT_EQ (handleFrameworkWindowMessage (documentHandle, WM_SETCURSOR, 0, HTCAPTION), kNotHandled);
	EXPECT_EQ (handleFrameworkWindowMessage (documentHandle, WM_SETCURSOR, 0, HTCLIENT), 1);
}

namespace {

// Startup mode and frame window as the test needs them, restored afterwards.
class PlacementScope
{
public:
	// The members take the old values before the body changes anything. In the body, mode means
	// the parameter, the new mode, which hides the member of that name.
	explicit PlacementScope (int32 mode) : mode (getStartupMode ()), frame (frameWindow)
	{
		setStartupMode (mode);
		frameWindow = nullptr;
	}
	~PlacementScope ()
	{
		// Here mode is the member, so this puts back the mode found at construction.
		setStartupMode (mode);
		frameWindow = frame;
#ifndef _WIN32
		testing_::setMonitors ({});
#endif
	}

private:
	int32 mode;
	HWND frame;
};

#ifndef _WIN32
// Outer top left corner in screen coordinates, which is what centring moves.
Point topLeftOf (HWND handle)
{
	RECT r {};
	GetWindowRect (handle, &r);
	return Point (r.left, r.top);
}
#endif

} // namespace

#ifndef _WIN32
// Stand-in only: monitors.
TEST_F (NativeWindowTest, CentringTakesThePrimaryMonitorTheMouseMonitorOrTheApplicationArea)
{
	// Declared first and therefore destroyed last, after the windows whose handle frameWindow may
	// still hold.
	PlacementScope scope (0);
	// The second monitor lies to the right of the primary one. Both work areas are 40 shorter than
	// the monitor, so the expected positions show which of the two rectangles is used.
	RECT primary {0, 0, 1920, 1080}, second {1920, 0, 3200, 1024};
	ASSERT_TRUE (testing_::setMonitors ({{primary, {0, 0, 1920, 1040}, true}, {second, {1920, 0, 3200, 984}, false}}));
	// On the second monitor from the start, so the first check also proves that the mouse is
	// ignored while no frame window is visible.
	testing_::moveMouseTo (2500, 500);

	// A 300 x 200 window without borders.
	TestWindow window (UWindow::kModal, 0, URect (10, 10, 310, 210));
	HWND handle = realize (window);
	ASSERT_NE (handle, nullptr);
	window.getPlatformWindow ()->center ();
	// (1920 - 300) / 2 = 810 and (1080 - 200) / 2 = 440, from the full monitor; the work area
	// would give 420.
	EXPECT_EQ (topLeftOf (handle), Point (810, 440)) << "no frame on screen: the primary monitor";

	TestWindow frame (UWindow::kDocument, 0);
	frameWindow = realize (frame);
	ShowWindow (frameWindow, SW_SHOWNA);
	window.getPlatformWindow ()->center ();
	// The second monitor's centre is (1920 + 3200) / 2 = 2560 and 1024 / 2 = 512; half the
	// window's size is then taken off.
	EXPECT_EQ (topLeftOf (handle), Point (2560 - 150, 512 - 100)) << "the monitor under the mouse";

	setStartupMode (1);
	// In mode 0 a hidden frame would lead back to the primary monitor, so an unchanged position
	// shows that mode 1 takes another path.
	ShowWindow (frameWindow, SW_HIDE);
	window.getPlatformWindow ()->center ();
	EXPECT_EQ (topLeftOf (handle), Point (2560 - 150, 512 - 100)) << "outside mode 0 the desktop places it";

	testing_::setMonitors ({});
	UPoint centre;
	// The expected centre comes from the desktop itself, as the size of the remaining monitor is
	// not fixed by the test.
	gDesktop->getApplicationArea ().getCenter (centre);
	window.getPlatformWindow ()->center ();
	EXPECT_EQ (topLeftOf (handle), Point (centre.point.x - 150, centre.point.y - 100)) << "one monitor";
}
#endif

TEST_F (NativeWindowTest, InModeThreeTheFirstVisibleToolWindowOwnsNewWindows)
{
	PlacementScope scope (3);
	// Created first but never shown, so it must be passed over although it comes before the tool
	// window that is picked.
	TestWindow hiddenTool (UWindow::kFloating, 0);
	ASSERT_NE (realize (hiddenTool), nullptr);
	TestWindow tool (UWindow::kFloating, 0);
	HWND toolHandle = realize (tool);
	ASSERT_NE (toolHandle, nullptr);
	TestWindow early (UWindow::kDocument, 0);
	HWND earlyHandle = realize (early);
	EXPECT_EQ (GetWindow (earlyHandle, GW_OWNER), nullptr) << "no tool window on screen yet";

	// Shown without activation. Visibility is what makes it eligible as owner for the windows
	// created from here on.
	ShowWindow (toolHandle, SW_SHOWNA);
	// Declared after its owner and so destroyed before it; Windows destroys owned windows along
	// with their owner.
	TestWindow document (UWindow::kDocument, 0);
	HWND handle = realize (document);
	ASSERT_NE (handle, nullptr);
	EXPECT_EQ (GetWindow (handle, GW_OWNER), toolHandle);
}
