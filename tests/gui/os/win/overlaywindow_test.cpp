// Overlay windows and what the framework asks of a native window by name:
// frame, background, capture, colour key, normal rectangle, point conversion.

#include "gui/os/win/mswindow.h"

#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/ugeometry.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/os/win/platformglobals.h"

#ifndef _WIN32
#include "winposix/testing.h"
#else
#include "windows/testcontrols.h"
#include "windows/widecalls.h"
#endif

#include <gtest/gtest.h>

#ifndef _WIN32
namespace testing_ = winposix::testing;
#else
namespace testing_ = wintesting;
#endif

namespace {

// A window whose type and style each test chooses. The view rectangle starts at (0, 0) and takes
// only its size from the frame, while the frame itself is in screen coordinates: the default gives
// a 300 x 200 view at (100, 80).
class TypedWindow: public UWindow
{
public:
	TypedWindow (int32 windowType, uint32 style, const URect& frame = URect (100, 80, 400, 280))
	: UWindow (URect (0, 0, frame.rect.getWidth (), frame.rect.getHeight ()), static_cast<int32> (style), "Test"),
	  windowType (windowType)
	{
		// Done in the body, when windowType is already set, so that a call of getWindowType from
		// here on answers the chosen type. During the base constructor this override is not yet in
		// force.
		setFrame (frame, false);
	}
	int32 getWindowType () const override { return windowType; }

	int32 windowType;
};

class OverlayWindowTest: public ::testing::Test
{
protected:
	// A fatal failure in SetUp keeps the test body from running, so the tests use parentNative
	// without checking it again.
	void SetUp () override
	{
		MsWindow::setMaker (nullptr);
		if (!gDesktop)
			desktop = new UDesktop;
		parentNative = MsWindow::createNativeWindow (&parent, nullptr);
		ASSERT_NE (parentNative, nullptr);
		parent.setPlatformWindow (parentNative);
	}
	// Null when a desktop existed before the test, and then nothing is deleted: the fixture
	// removes only a desktop it made itself.
	void TearDown () override { delete desktop; }

	// The overlay's native window at the screen rectangle (the window keeps it).
	IPlatformWindow* makeOverlay (UWindow& overlay, const URect& screen)
	{
		// The parent's native window becomes the owner of the pop-up. A null result is handed on
		// without touching the overlay, so callers assert on it before they go on.
		IPlatformWindow* native = MsWindow::createOverlayNativeWindow (&overlay, screen, parentNative);
		if (native)
			overlay.setPlatformWindow (native);
		return native;
	}

	// Gives a borrowed pointer: the reference from queryInterface is dropped before returning, so
	// callers must not release it and may use it only as long as the native window lives. It is
	// null when the window does not answer the interface.
	static ILayeredWindow* layeredOf (IPlatformWindow* native)
	{
		ILayeredWindow* layered = nullptr;
		native->queryInterface (ILayeredWindow::iid, reinterpret_cast<void**> (&layered));
		if (layered)
			layered->release ();  // the window keeps it alive
		return layered;
	}

	// FillRect leaves out the right and bottom edges, so {0, 0, 40, 30} covers exactly a 40 x 30
	// bitmap. A COLORREF has red in its lowest byte while the pixels read back have it highest, so
	// RGB (0x10, 0x80, 0x30) is expected as 0x108030.
	static void fill (HDC dc, const RECT& r, COLORREF color)
	{
		HBRUSH brush = CreateSolidBrush (color);
		FillRect (dc, &r, brush);
		DeleteObject (brush);
	}

	UDesktop* desktop = nullptr;
	// A member, so it is built before SetUp makes the desktop and destroyed after TearDown has
	// deleted it.
	TypedWindow parent {UWindow::kDocument, 0};
	IPlatformWindow* parentNative = nullptr;
};

} // namespace

TEST_F (OverlayWindowTest, OverlayIsAClickThroughLayeredPopupOwnedByItsParent)
{
	TypedWindow overlay (UWindow::kOverlay, 0);
	IPlatformWindow* native = makeOverlay (overlay, URect (300, 200, 420, 260));
	ASSERT_NE (native, nullptr);
	HWND handle = native->getNativeHandle ();
	EXPECT_EQ (GetWindowLongW (handle, GWL_EXSTYLE) & (WS_EX_LAYERED | WS_EX_TRANSPARENT),
	           WS_EX_LAYERED | WS_EX_TRANSPARENT);
	EXPECT_TRUE (GetWindowLongW (handle, GWL_STYLE) & WS_POPUP);
	EXPECT_EQ (GetWindow (handle, GW_OWNER), parentNative->getNativeHandle ());
	RECT r {};
	GetWindowRect (handle, &r);
	EXPECT_EQ (r.left, 300);
	EXPECT_EQ (r.top, 200);
	EXPECT_EQ (r.right, 420);
	EXPECT_EQ (r.bottom, 260);
	EXPECT_EQ (MsWindow::fromHandle (handle)->getTooltip (), nullptr);
	EXPECT_EQ (MsWindow::fromHandle (handle)->getSizeGrip (), nullptr);

	// Without a parent's native window there is nothing to own the pop-up, and creation answers
	// null instead of making an unowned one.
	TypedWindow orphan (UWindow::kOverlay, 0);
	EXPECT_EQ (MsWindow::createOverlayNativeWindow (&orphan, URect (0, 0, 10, 10), nullptr), nullptr);
}

TEST_F (OverlayWindowTest, OffscreenDCExistsForOverlaysAndFollowsTheClientSize)
{
	EXPECT_EQ (parentNative->getOffscreenDC (), nullptr) << "only overlays draw off screen";

	TypedWindow overlay (UWindow::kOverlay, 0);
	IPlatformWindow* native = makeOverlay (overlay, URect (300, 200, 340, 230));
	ASSERT_NE (native, nullptr);
	HWND handle = native->getNativeHandle ();
	HDC dc = native->getOffscreenDC ();
	ASSERT_NE (dc, nullptr);
	EXPECT_EQ (native->getOffscreenDC (), dc) << "kept while the size stays";

	// Grown: a pixel beyond the old size can be drawn and shown.
	SetWindowPos (handle, nullptr, 0, 0, 80, 60, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
	// The DC has to be asked for again after a size change; the one fetched before is not used
	// from here on. The pixel (75, 55) checked below lies inside 80 x 60 but outside the old 40 x
	// 30, so it can only come from a grown bitmap.
	HDC grown = native->getOffscreenDC ();
	ASSERT_NE (grown, nullptr);
	fill (grown, RECT {0, 0, 80, 60}, RGB (0x10, 0x80, 0x30));
	layeredOf (native)->updateLayered (grown);
#ifndef _WIN32
	// Stand-in only: a layered window's picture read back, which Windows has no call for.
	EXPECT_EQ (testing_::windowPixel (handle, 75, 55) & 0xFFFFFFu, 0x108030u);
#endif

	SetWindowPos (handle, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
	EXPECT_EQ (native->getOffscreenDC (), nullptr) << "an empty client area gives none";
}

TEST_F (OverlayWindowTest, UpdateLayeredShowsOnlyTheOwnPictureWithTheWindowOpacity)
{
	TypedWindow overlay (UWindow::kOverlay, 0);
	IPlatformWindow* native = makeOverlay (overlay, URect (300, 200, 340, 230));
	ASSERT_NE (native, nullptr);
	HWND handle = native->getNativeHandle ();
	// Set before updateLayered, which presents the picture with the opacity of that moment. The
	// picture itself is still expected in its full colour below, because the opacity travels
	// separately as the window's alpha.
	overlay.setOpacity (0.5f);
	HDC own = native->getOffscreenDC ();
	ASSERT_NE (own, nullptr);
	fill (own, RECT {0, 0, 40, 30}, RGB (0xC0, 0x20, 0x20));
	ILayeredWindow* layered = layeredOf (native);
	ASSERT_NE (layered, nullptr);
	layered->updateLayered (own);
	EXPECT_EQ (testing_::windowPixel (handle, 20, 15) & 0xFFFFFFu, 0xC02020u);
	// A window set up through UpdateLayeredWindow has no attributes to read
	// back (GetLayeredWindowAttributes fails): the stand-in tells its alpha.
	BYTE alpha = 0;
	EXPECT_FALSE (GetLayeredWindowAttributes (handle, nullptr, &alpha, nullptr));
#ifndef _WIN32
	// Half of 255 is 127.5, and the fraction is cut off rather than rounded up.
	EXPECT_EQ (testing_::layeredWindowAlpha (handle), 127);
#endif
	EXPECT_TRUE (GetWindowLongW (handle, GWL_EXSTYLE) & WS_EX_LAYERED) << "opacity leaves overlays layered";

	// Another DC while the window has its own: nothing changes.
	HDC screen = GetDC (nullptr);
	// As large as the overlay and filled with another colour, so that the DC's identity is the one
	// reason for the call to be ignored.
	HDC other = CreateCompatibleDC (screen);
	// Made from the screen DC, since a new memory DC holds a monochrome bitmap and a bitmap
	// compatible with that would have no colours.
	HBITMAP bitmap = CreateCompatibleBitmap (screen, 40, 30);
	ReleaseDC (nullptr, screen);
	HGDIOBJ old = SelectObject (other, bitmap);
	fill (other, RECT {0, 0, 40, 30}, RGB (0x00, 0x00, 0xF0));
	layered->updateLayered (other);
	EXPECT_EQ (testing_::windowPixel (handle, 20, 15) & 0xFFFFFFu, 0xC02020u);
	// GDI does not delete a bitmap properly while it is selected into a DC, so the old one goes
	// back in first.
	SelectObject (other, old);
	DeleteObject (bitmap);
	DeleteDC (other);

	// A window that is no overlay is never updated this way.
	HWND parentHandle = parentNative->getNativeHandle ();
	// The parent answers ILayeredWindow too, so the call reaches it; it has to refuse by its own
	// window type. The layered style must stay off, as it would change how the window is drawn.
	layeredOf (parentNative)->updateLayered (own);
	EXPECT_FALSE (GetWindowLongW (parentHandle, GWL_EXSTYLE) & WS_EX_LAYERED);
}

TEST_F (OverlayWindowTest, TransferPresentsAFinishedOffscreen)
{
	TypedWindow overlay (UWindow::kOverlay, 0);
	IPlatformWindow* native = makeOverlay (overlay, URect (300, 200, 340, 230));
	ASSERT_NE (native, nullptr);
	IDCTransfer* transfer = getPermanentDeviceTransfer (&overlay);
	ASSERT_NE (transfer, nullptr);
	// This null does not mean that the parent lacks the interface: queryInterface further down
	// does answer IDCTransfer for it. The function gives a transfer just where drawing has to go
	// through an offscreen.
	EXPECT_EQ (getPermanentDeviceTransfer (&parent), nullptr) << "other windows are drawn directly";

	HDC screen = GetDC (nullptr);
	HDC offscreen = CreateCompatibleDC (screen);
	HBITMAP bitmap = CreateCompatibleBitmap (screen, 40, 30);
	ReleaseDC (nullptr, screen);
	HGDIOBJ old = SelectObject (offscreen, bitmap);
	fill (offscreen, RECT {0, 0, 40, 30}, RGB (0x10, 0x80, 0x30));
	// Not the overlay's own offscreen, which updateLayered alone insists on.
	transfer->transfer (offscreen);
#ifndef _WIN32
	// Stand-in only: a layered window's picture read back, which Windows has no call for.
	EXPECT_EQ (testing_::windowPixel (native->getNativeHandle (), 20, 15) & 0xFFFFFFu, 0x108030u);
#endif

	IDCTransfer* parentTransfer = nullptr;
	ASSERT_EQ (parentNative->queryInterface (IDCTransfer::iid, reinterpret_cast<void**> (&parentTransfer)), kResultOk);
	// Released at once but used below: parentNative, which answered the interface, outlives this
	// test's use of it.
	parentTransfer->release ();
	// Shown: what is drawn on a hidden window shows nowhere.
	ShowWindow (parentNative->getNativeHandle (), SW_SHOWNOACTIVATE);
	// The same call takes another path here: the picture is drawn straight onto the window, which
	// becomes no layered one by it.
	parentTransfer->transfer (offscreen);
	EXPECT_EQ (testing_::windowPixel (parentNative->getNativeHandle (), 20, 15) & 0xFFFFFFu, 0x108030u);
	EXPECT_FALSE (GetWindowLongW (parentNative->getNativeHandle (), GWL_EXSTYLE) & WS_EX_LAYERED);
	SelectObject (offscreen, old);
	DeleteObject (bitmap);
	DeleteDC (offscreen);
}

TEST_F (OverlayWindowTest, SetFrameGivesPositionAndClientSizeAndNormalRectReportsIt)
{
	// Frame and title bar make the outer rectangle larger than the client area. On a bare window
	// the two would be equal, and the test could not tell which of them setFrame and getNormalRect
	// deal in.
	TypedWindow framed (UWindow::kDocument, UWindow::kFrame | UWindow::kTitleBar | UWindow::kResizable);
	IPlatformWindow* native = MsWindow::createNativeWindow (&framed, nullptr);
	ASSERT_NE (native, nullptr);
	framed.setPlatformWindow (native);
	HWND handle = native->getNativeHandle ();
	// The two points are measured differently: the first is the outer top-left corner on the
	// screen, the second the size of the client area, with the frame added around it.
	native->setFrame (UPoint (50, 60), UPoint (320, 200));
	RECT outer {}, client {};
	GetWindowRect (handle, &outer);
	GetClientRect (handle, &client);
	EXPECT_EQ (outer.left, 50);
	EXPECT_EQ (outer.top, 60);
	EXPECT_EQ (client.right, 320);
	EXPECT_EQ (client.bottom, 200);
	URect normal;
	ASSERT_TRUE (native->getNormalRect (normal));
	// The normal rectangle is the outer one, so it is larger than the 320 x 200 given to setFrame.
	EXPECT_EQ (normal.rect, Rect (outer.left, outer.top, outer.right, outer.bottom));
}

TEST_F (OverlayWindowTest, MouseCaptureAndColourKeyFollowTheRequests)
{
	HWND handle = parentNative->getNativeHandle ();
	parentNative->setMouseCapture (true);
	EXPECT_EQ (GetCapture (), handle);
	parentNative->setMouseCapture (false);
	EXPECT_EQ (GetCapture (), nullptr);

	parentNative->setTransparentColor (UColor (0xFF00FF00u));
	COLORREF key = 0;
	DWORD flags = 0;
	// Unlike for an overlay, the attributes can be read back here, because a colour key is set as
	// a layered window attribute and not through UpdateLayeredWindow. The flags are compared as a
	// whole, so an alpha set along with the key would fail.
	ASSERT_TRUE (GetLayeredWindowAttributes (handle, &key, nullptr, &flags));
	EXPECT_EQ (key, RGB (0, 0xFF, 0));
	EXPECT_EQ (flags, static_cast<DWORD> (LWA_COLORKEY));
	parentNative->setTransparentColor (UColor (UColor::getPredefinedARGB (1)));
	EXPECT_FALSE (GetWindowLongW (handle, GWL_EXSTYLE) & WS_EX_LAYERED) << "predefined colour 1 takes the key away";
}

TEST_F (OverlayWindowTest, EraseBackgroundFillsTheAreaAndKeepsTheSizeGripCornerInButtonFace)
{
	TypedWindow window (UWindow::kDocument, UWindow::kResizable | UWindow::kSizeGrip, URect (40, 40, 240, 160));
	window.setBackgroundColor (UBrush (UColor (0xFF3060C0u)));
	// Here show provides the native window, so the test asks the window for it instead of creating
	// and setting one.
	ASSERT_TRUE (window.show ());
	IPlatformWindow* native = window.getPlatformWindow ();
	HWND handle = native->getNativeHandle ();
	ASSERT_NE (MsWindow::fromHandle (handle)->getSizeGrip (), nullptr);
	RECT client {};
	GetClientRect (handle, &client);
	// Hidden so that the pixels read are the window's own, not the grip's.
	ShowWindow (MsWindow::fromHandle (handle)->getSizeGrip (), SW_HIDE);
	native->eraseBackground (URect (0, 0, client.right, client.bottom));
	// The client rectangle's right and bottom lie just outside, so the last pixel is one less in
	// both directions. It belongs to the grip's corner.
	EXPECT_EQ (testing_::windowPixel (handle, client.right - 1, client.bottom - 1) & 0xFFFFFFu, 0x3060C0u)
	    << "a hidden grip leaves its corner alone";

#ifndef _WIN32
	// Stand-in only: a window's own pixels under a shown child; on Windows the
	// grip clips them away and its own drawing is what the screen has there.
	ShowWindow (MsWindow::fromHandle (handle)->getSizeGrip (), SW_SHOW);
	// The grip needs to be visible only during the erase, which is when the corner's colour is
	// decided; it is hidden again before the pixels are read.
	native->eraseBackground (URect (0, 0, client.right, client.bottom));
	ShowWindow (MsWindow::fromHandle (handle)->getSizeGrip (), SW_HIDE);
	COLORREF face = GetSysColor (COLOR_BTNFACE);
	// Turns the COLORREF, which has red in its lowest byte, into the order of the pixels read
	// back, red highest.
	uint32 faceRGB = (GetRValue (face) << 16) | (GetGValue (face) << 8) | GetBValue (face);
	EXPECT_EQ (testing_::windowPixel (handle, 5, 5) & 0xFFFFFFu, 0x3060C0u);
	EXPECT_EQ (testing_::windowPixel (handle, client.right - 1, client.bottom - 1) & 0xFFFFFFu, faceRGB);
#endif
	window.hide ();
}

TEST_F (OverlayWindowTest, ConvertPointMapsBetweenTheMdiClientAndTheScreen)
{
	// A borderless pop-up plays the MDI client. The expected values still go by its client origin
	// from ClientToScreen and not by the 200 and 100 given here.
	HWND host = CreateWindowExW (0, kWindowClassName, u"", WS_POPUP | WS_VISIBLE, 200, 100, 500, 400, nullptr, nullptr,
	                             nullptr, nullptr);
	ASSERT_NE (host, nullptr);
	// The start-up mode and the MDI client are global and outlast the test, so both are kept for
	// the end. The checks made after they change are non-fatal ones, so the lines that restore
	// them are reached.
	int32 oldMode = getStartupMode ();
	HWND oldClient = mdiClientWindow;
	POINT origin {0, 0};
	ClientToScreen (host, &origin);

	TypedWindow floating (UWindow::kFloating, 0);
	IPlatformWindow* floatingNative = MsWindow::createNativeWindow (&floating, nullptr);
	ASSERT_NE (floatingNative, nullptr);
	floating.setPlatformWindow (floatingNative);
	UPoint untouched (10, 20);
	floatingNative->convertPoint (UWindow::kDocument, untouched);
	EXPECT_EQ (untouched.point, Point (10, 20)) << "nothing without an MDI client";

	setStartupMode (0);
	mdiClientWindow = host;
	UPoint fromDocument (10, 20);
	// The window asked gives the source type and the argument the target: from a document to a
	// floating window means client to screen. With the client origin at (200, 100), the point (10,
	// 20) becomes (210, 120).
	parentNative->convertPoint (UWindow::kFloating, fromDocument);
	EXPECT_EQ (fromDocument.point, Point (origin.x + 10, origin.y + 20));
	UPoint toDocument (origin.x + 30, origin.y - 5);
	floatingNative->convertPoint (UWindow::kDocument, toDocument);
	// The way back subtracts the origin: (origin.x + 30, origin.y - 5) gives (30, -5), and the -5
	// is raised to 0.
	EXPECT_EQ (toDocument.point, Point (30, 0)) << "negative client coordinates become 0";
	UPoint same (7, 8);
	// Source and target are both documents, so the point stays as it is even with an MDI client
	// set.
	parentNative->convertPoint (UWindow::kDocument, same);
	EXPECT_EQ (same.point, Point (7, 8));

	// Restored before the host is destroyed, so that the global does not name a dead window in
	// between.
	mdiClientWindow = oldClient;
	setStartupMode (oldMode);
	floating.setPlatformWindow (nullptr);
	DestroyWindow (host);
}
