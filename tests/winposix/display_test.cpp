// Windows on an X display: an Xvfb server of the tests' own shows them; the
// tests read the server's pixels back, give input through XTEST and act as a
// window manager would (moving, closing, taking the focus).

#include "window_fixture.h"
#include "xvfbserver.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <unistd.h>
#include <atomic>
#include <memory>

namespace display_test {

using namespace wintest;

namespace {

// One message as a handler saw it. Being comparable and printable, whole sequences can be checked
// with one EXPECT_EQ.
struct Key
{
	UINT message;
	WPARAM wParam;
	bool operator== (const Key& other) const { return message == other.message && wParam == other.wParam; }
};

// The test framework finds this by the argument's type, so a failed comparison prints message
// names with their wParam instead of raw bytes.
std::ostream& operator<< (std::ostream& out, const Key& k)
{
	return out << messageName (k.message) << "(" << k.wParam << ")";
}

// The suite shares one X server and one connection to it, viewer, which plays the outside world:
// it reads pixels, sends input and acts as other clients. The windows under test use a connection
// of their own, so the two sides must be synchronised with settle() before results are compared.
class DisplayTest : public WindowTest
{
protected:
	static void SetUpTestSuite ()
	{
		server = new XvfbServer;
		// A failed start leaves viewer null, which is what SetUp tests for. The server object is
		// kept even then, because SetUp takes the reason for the skip from it.
		if (!server->start ())
			return;
		viewer = XOpenDisplay (server->name ().c_str ());
	}

	// The connection is closed while its server still runs. Both pointers go back to null because
	// derived fixtures use the same statics: if a later suite's server does not start, its SetUp
	// must find a null viewer and not the closed one.
	static void TearDownTestSuite ()
	{
		if (viewer)
			XCloseDisplay (viewer);
		viewer = nullptr;
		delete server;
		server = nullptr;
	}

	void SetUp () override
	{
		// The skip returns from this function alone. A derived SetUp that calls this one carries
		// on afterwards and has to test viewer itself.
		if (!viewer)
			GTEST_SKIP () << "no X server for the display tests: " << server->error ();
		WindowTest::SetUp ();
		ASSERT_TRUE (testing_::useDisplay (server->name ().c_str ()));
	}

	void TearDown () override
	{
		// TearDown also runs after a skipped SetUp, when neither the base fixture nor the display
		// was set up.
		if (!viewer)
			return;
		// Reverse order of SetUp: the base fixture is taken down while the display is still in
		// use, and the display is given up afterwards.
		WindowTest::TearDown ();
		testing_::useDisplay (nullptr);
	}

	// Lets the display and the window system catch up with each other: the
	// display's input becomes messages, painting is shown.
	static void settle ()
	{
		// One round is not enough: a message handled in pump() can send requests to the server,
		// whose events come back as messages in the next round. The flush after the loop covers
		// what the last pump() painted.
		for (int i = 0; i < 3; i++)
		{
			testing_::flushDisplay ();
			// A round trip: when it returns, the server has processed what viewer sent. False
			// keeps viewer's queued events.
			XSync (viewer, False);
			pump ();
		}
		testing_::flushDisplay ();
	}

	// A shown window with a caption whose client area is painted in three colours.
	HWND paintedWindow (RECT rect, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE)
	{
		// The handler answers WM_PAINT alone and returns nullopt for the rest. It captures
		// nothing, so it may outlive this call, and a test can put its own in place with
		// setHandler.
		HWND w = createWindow ("main", style, rect, nullptr, 0, [] (HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
			if (m != WM_PAINT)
				return std::nullopt;
			PAINTSTRUCT ps;
			HDC dc = BeginPaint (h, &ps);
			RECT client;
			// The halves follow the client size at the time of painting, so the border between red
			// and blue moves when the window is resized.
			GetClientRect (h, &client);
			HBRUSH red = CreateSolidBrush (RGB (200, 20, 30));
			HBRUSH blue = CreateSolidBrush (RGB (10, 40, 220));
			HBRUSH green = CreateSolidBrush (RGB (20, 180, 60));
			RECT left {0, 0, client.right / 2, client.bottom};
			RECT right {client.right / 2, 0, client.right, client.bottom};
			// Filled last, so it lies on top of the red half. Right and bottom edges are excluded:
			// the spot covers x 10 to 29 and y 10 to 24.
			RECT spot {10, 10, 30, 25};
			FillRect (dc, &left, red);
			FillRect (dc, &right, blue);
			FillRect (dc, &spot, green);
			DeleteObject (red);
			DeleteObject (blue);
			DeleteObject (green);
			EndPaint (h, &ps);
			return 0;
		});
		// Callers read the X window straight after this returns, so it has to be mapped and
		// painted by then.
		settle ();
		return w;
	}

	// The server's pixels of an X window (0x00RRGGBB).
	static std::vector<uint32_t> serverPixels (unsigned long xid, int width, int height)
	{
		std::vector<uint32_t> out;
		// The area asked for must lie inside the window, and the window must be viewable, or the
		// server refuses the request. An empty vector tells the caller that there is no image.
		XImage* image = XGetImage (viewer, xid, 0, 0, static_cast<unsigned> (width), static_cast<unsigned> (height),
		                           AllPlanes, ZPixmap);
		if (!image)
			return out;
		// Row by row, so the pixel at (x, y) is found at y * width + x. The mask drops the top
		// byte, which carries no colour.
		for (int y = 0; y < height; y++)
			for (int x = 0; x < width; x++)
				out.push_back (static_cast<uint32_t> (XGetPixel (image, x, y)) & 0xFFFFFF);
		XDestroyImage (image);
		return out;
	}

	// Reads the window system's own copy of the client area, the counterpart of serverPixels. The
	// size comes back through width and height, so call this first and pass the values on to
	// serverPixels.
	static std::vector<uint32_t> surfacePixels (HWND window, int& width, int& height)
	{
		std::vector<uint32_t> pixels;
		testing_::readWindowPixels (window, pixels, width, height);
		// The top byte is cleared as in serverPixels, so the two vectors can be compared directly.
		for (uint32_t& p : pixels)
			p &= 0xFFFFFF;
		return pixels;
	}

	// Gives the place of the X window on the screen, with right and bottom excluded as in a Win32
	// RECT. A window that cannot be queried gives an empty rectangle.
	static RECT serverPlace (unsigned long xid)
	{
		XWindowAttributes a {};
		if (!XGetWindowAttributes (viewer, xid, &a))
			return {0, 0, 0, 0};
		int x = 0, y = 0;
		::Window child;
		// The position in the attributes is relative to the parent. Translating the window's own
		// corner (0, 0) to the root gives screen coordinates whatever the parent is.
		XTranslateCoordinates (viewer, xid, DefaultRootWindow (viewer), 0, 0, &x, &y, &child);
		return {x, y, x + a.width, y + a.height};
	}

	// Answers the X map state, or -1 if the window cannot be queried. Tests use -1 to see that the
	// X window went away with its Win32 window.
	static int mapState (unsigned long xid)
	{
		XWindowAttributes a {};
		if (!XGetWindowAttributes (viewer, xid, &a))
			return -1;
		return a.map_state;
	}

	// Takes screen coordinates and X button numbers: 1 is left, 3 is right. The pointer moves
	// first because a button event carries no position of its own. With delays of 0, two calls in
	// a row are quick enough for a double click.
	static void click (int x, int y, unsigned button = 1)
	{
		XTestFakeMotionEvent (viewer, DefaultScreen (viewer), x, y, 0);
		XTestFakeButtonEvent (viewer, button, True, 0);
		XTestFakeButtonEvent (viewer, button, False, 0);
		XSync (viewer, False);
	}

	// Presses or releases the physical key that carries the symbol, without modifiers. XK_a and
	// XK_A therefore mean the same key, and Shift or Alt must be sent as keys of their own around
	// it.
	static void key (KeySym sym, bool press)
	{
		XTestFakeKeyEvent (viewer, XKeysymToKeycode (viewer, sym), press ? True : False, 0);
		XSync (viewer, False);
	}

	// Owned by the suite: created in SetUpTestSuite, deleted in TearDownTestSuite.
	static XvfbServer* server;
	// Null when there is no server to talk to; the fixtures take that as the sign to skip.
	static Display* viewer;
};

XvfbServer* DisplayTest::server = nullptr;
Display* DisplayTest::viewer = nullptr;

// A rectangle as text, so that a mismatch shows both.
std::string str (const RECT& r)
{
	return std::to_string (r.left) + "," + std::to_string (r.top) + "," + std::to_string (r.right) + "," +
	       std::to_string (r.bottom);
}

} // namespace

TEST_F (DisplayTest, AShownWindowIsAnXWindowOfItsClientAreaWithItsTitleAndPixels)
{
	HWND w = paintedWindow ({100, 80, 420, 300});
	SetWindowTextW (w, u"Caf\u00e9 \u65e5\u672c");
	// The title was changed after paintedWindow had settled, so it needs a round of its own to
	// reach the server.
	settle ();
	unsigned long xid = testing_::displayWindowOf (w);
	ASSERT_NE (xid, 0u);
	EXPECT_EQ (mapState (xid), IsViewable);

	RECT client;
	GetClientRect (w, &client);
	POINT origin {0, 0};
	ClientToScreen (w, &origin);
	// The X window covers the client area without the Win32 frame, so the expected corner is the
	// client origin on the screen and not (100, 80).
	EXPECT_EQ (str (serverPlace (xid)), str (RECT {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom}));

	// The title, in UTF-8 for the window manager.
	Atom name = XInternAtom (viewer, "_NET_WM_NAME", False);
	Atom type;
	int format;
	unsigned long count, after;
	unsigned char* data = nullptr;
	// The length of 64 counts 32-bit units, so up to 256 bytes are read; the title takes 12. The
	// call also succeeds for a property that does not exist, and then leaves data null, hence the
	// separate check below.
	ASSERT_EQ (XGetWindowProperty (viewer, xid, name, 0, 64, False, AnyPropertyType, &type, &format, &count, &after, &data),
	           Success);
	ASSERT_NE (data, nullptr);
	EXPECT_EQ (std::string (reinterpret_cast<char*> (data), count), "Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac");
	XFree (data);

	int width = 0, height = 0;
	// surfacePixels has to run before serverPixels, as it fills in the width and height that the
	// server is asked for.
	std::vector<uint32_t> surface = surfacePixels (w, width, height);
	ASSERT_EQ (width, client.right);
	std::vector<uint32_t> shown = serverPixels (xid, width, height);
	ASSERT_EQ (shown.size (), surface.size ());
	EXPECT_TRUE (shown == surface);
	// Row 15, column 15 lies inside the spot of x 10 to 29 and y 10 to 24. RGB (20, 180, 60) is
	// 0x14, 0xB4, 0x3C, in the server's order 0x14B43C.
	EXPECT_EQ (shown[static_cast<size_t> (15) * width + 15], 0x14B43Cu);  // the green spot
}

TEST_F (DisplayTest, WithoutSharedMemoryThePixelsGoInRequests)
{
	// SetUp already chose this display; choosing it again with false turns shared memory off. This
	// must come before the window is made, so that its first painting already goes the other way.
	ASSERT_TRUE (testing_::useDisplay (server->name ().c_str (), false));
	HWND w = paintedWindow ({100, 80, 420, 300});
	unsigned long xid = testing_::displayWindowOf (w);
	ASSERT_NE (xid, 0u);
	int width = 0, height = 0;
	std::vector<uint32_t> surface = surfacePixels (w, width, height);
	EXPECT_TRUE (serverPixels (xid, width, height) == surface);
}

TEST_F (DisplayTest, AnAreaPaintedAgainIsShownWithoutTheRest)
{
	HWND w = paintedWindow ({100, 80, 420, 300});
	unsigned long xid = testing_::displayWindowOf (w);
	ASSERT_NE (xid, 0u);
	// Paint a yellow square straight into the server's window: only what the
	// program paints again may replace it.
	GC gc = XCreateGC (viewer, xid, 0, nullptr);
	// The yellow goes over viewer's connection, past the program's own surface. Server and surface
	// now differ on purpose, so anything sent again without need would show up as lost yellow.
	XSetForeground (viewer, gc, 0xFFFF00);
	XFillRectangle (viewer, xid, gc, 0, 0, 300, 150);
	XFreeGC (viewer, gc);
	XSync (viewer, False);

	// Fills just the update rectangle with white, so the painted area is exactly what was
	// invalidated.
	setHandler (w, [] (HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
		if (m != WM_PAINT)
			return std::nullopt;
		PAINTSTRUCT ps;
		HDC dc = BeginPaint (h, &ps);
		HBRUSH white = CreateSolidBrush (RGB (255, 255, 255));
		FillRect (dc, &ps.rcPaint, white);
		DeleteObject (white);
		EndPaint (h, &ps);
		return 0;
	});
	RECT area {40, 30, 90, 60};
	InvalidateRect (w, &area, FALSE);
	UpdateWindow (w);
	settle ();
	int width = 0, height = 0;
	// Called for the width and height; the surface's pixels are not compared here, since they do
	// not contain the yellow.
	surfacePixels (w, width, height);
	std::vector<uint32_t> shown = serverPixels (xid, width, height);
	// Column 60, row 45 lies inside the invalidated area of x 40 to 89 and y 30 to 59. The two
	// points below, (5, 5) and (200, 100), lie outside it but inside the 300 by 150 yellow square.
	EXPECT_EQ (shown[static_cast<size_t> (45) * width + 60], 0xFFFFFFu);  // painted and shown
	EXPECT_EQ (shown[static_cast<size_t> (5) * width + 5], 0xFFFF00u);    // never painted again
	EXPECT_EQ (shown[static_cast<size_t> (100) * width + 200], 0xFFFF00u);
}

TEST_F (DisplayTest, ExposedPartsAreInvalidatedAndShownAgain)
{
	HWND w = paintedWindow ({100, 80, 420, 300});
	unsigned long xid = testing_::displayWindowOf (w);
	ASSERT_NE (xid, 0u);
	// Drops the messages of the first painting, so a WM_PAINT found below can come from the
	// exposure alone.
	log ().clear ();
	// Another program's window covers ours for a moment.
	::Window cover = XCreateSimpleWindow (viewer, DefaultRootWindow (viewer), 50, 50, 500, 400, 0, 0, 0xFFFFFF);
	XSetWindowAttributes a {};
	// Set before mapping, so that a window manager would neither move nor frame the cover. It
	// reaches from (50, 50) to (550, 450) and so hides the whole window.
	a.override_redirect = True;
	XChangeWindowAttributes (viewer, cover, CWOverrideRedirect, &a);
	XMapRaised (viewer, cover);
	XSync (viewer, False);
	// Removing the cover makes the server report the uncovered area as exposed, which has to come
	// out as WM_PAINT.
	XDestroyWindow (viewer, cover);
	XSync (viewer, False);
	settle ();
	EXPECT_FALSE (log ().takeOnly ({WM_PAINT}).empty ());
	int width = 0, height = 0;
	std::vector<uint32_t> surface = surfacePixels (w, width, height);
	EXPECT_TRUE (serverPixels (xid, width, height) == surface);
}

TEST_F (DisplayTest, ShowHideMinimizeAndDestroyFollowTheWindow)
{
	HWND w = paintedWindow ({100, 80, 420, 300});
	unsigned long xid = testing_::displayWindowOf (w);
	ASSERT_NE (xid, 0u);
	ShowWindow (w, SW_HIDE);
	settle ();
	EXPECT_EQ (mapState (xid), IsUnmapped);
	ShowWindow (w, SW_SHOW);
	settle ();
	EXPECT_EQ (mapState (xid), IsViewable);
	ShowWindow (w, SW_MINIMIZE);
	settle ();
	// Just not being viewable is required: the test leaves open whether a minimised window is
	// itself unmapped or sits under an unmapped parent.
	EXPECT_NE (mapState (xid), IsViewable);
	ShowWindow (w, SW_RESTORE);
	settle ();
	EXPECT_EQ (mapState (xid), IsViewable);
	// The size given is that of the whole window with its frame, while the X window has the
	// client's size, so the expected place is worked out again from the client area.
	MoveWindow (w, 200, 150, 300, 200, TRUE);
	settle ();
	POINT origin {0, 0};
	ClientToScreen (w, &origin);
	RECT client;
	GetClientRect (w, &client);
	EXPECT_EQ (str (serverPlace (xid)), str (RECT {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom}));
	DestroyWindow (w);
	settle ();
	// The id is forgotten on the Win32 side and the X window itself is gone, which is why xid had
	// to be saved beforehand.
	EXPECT_EQ (testing_::displayWindowOf (w), 0u);
	EXPECT_EQ (mapState (xid), -1);
}

TEST_F (DisplayTest, PopupsWithoutCaptionAreWholeWindowsTheWindowManagerLeavesAlone)
{
	HWND owner = paintedWindow ({100, 80, 420, 300});
	HWND tip = createWindow ("tip", WS_POPUP | WS_BORDER, {150, 120, 250, 150}, owner, WS_EX_TOOLWINDOW);
	// Shows the popup without activating it; the last check needs the owner to stay the active
	// window.
	ShowWindow (tip, SW_SHOWNOACTIVATE);
	settle ();
	unsigned long xid = testing_::displayWindowOf (tip);
	ASSERT_NE (xid, 0u);
	XWindowAttributes a {};
	ASSERT_TRUE (XGetWindowAttributes (viewer, xid, &a));
	EXPECT_TRUE (a.override_redirect);
	// Without a caption the X window covers the whole window with its border, so its place equals
	// the rectangle given to createWindow and not the client area.
	EXPECT_EQ (str (serverPlace (xid)), str (RECT {150, 120, 250, 150}));
	EXPECT_EQ (GetActiveWindow (), owner);
}

TEST_F (DisplayTest, InputFromTheServerArrivesAsMessagesInOrder)
{
	HWND w = paintedWindow ({100, 80, 420, 300});
	std::vector<Key> keys;
	std::vector<std::string> buttons;
	// Notes keyboard and wheel messages and passes them all on by returning nullopt. Mouse buttons
	// are checked through the log instead.
	setHandler (w, [&] (HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
		// The wheel's turn is the signed high word of wParam; the low word holds key states and is
		// dropped. HIWORD gives 65416 for one notch back, which the cast to SHORT turns into -120,
		// widened again to match the expected value.
		if ((m >= WM_KEYFIRST && m <= WM_KEYLAST) || m == WM_MOUSEWHEEL)
			keys.push_back ({m, m == WM_MOUSEWHEEL ? static_cast<WPARAM> (static_cast<SHORT> (HIWORD (wp))) : wp});
		return std::nullopt;
	});
	POINT p {50, 40};
	ClientToScreen (w, &p);
	log ().clear ();

	click (p.x, p.y);
	settle ();
	EXPECT_EQ (log ().takeOnly ({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN}),
	           (std::vector<std::string> {"main WM_LBUTTONDOWN", "main WM_LBUTTONUP"}));
	// The cursor position must agree with the place where the server put the pointer.
	POINT at {0, 0};
	GetCursorPos (&at);
	EXPECT_EQ (at.x, p.x);
	EXPECT_EQ (at.y, p.y);

	// A double click: two quick clicks on the same place, then a right click.
	click (p.x + 20, p.y);
	// The second press on the same spot arrives as WM_LBUTTONDBLCLK in place of WM_LBUTTONDOWN.
	// The clicks are 20 pixels from the earlier single click, too far for the first of them to
	// pair up with it.
	click (p.x + 20, p.y);
	click (p.x + 20, p.y, 3);
	settle ();
	EXPECT_EQ (log ().takeOnly ({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP}),
	           (std::vector<std::string> {"main WM_LBUTTONDOWN", "main WM_LBUTTONUP", "main WM_LBUTTONDBLCLK",
	                                      "main WM_LBUTTONUP", "main WM_RBUTTONDOWN", "main WM_RBUTTONUP"}));

	// A key with Shift, and the wheel turned one notch away and one back.
	key (XK_Shift_L, true);
	key (XK_a, true);
	key (XK_a, false);
	key (XK_Shift_L, false);
	// X reports the wheel as buttons: 4 is one notch away from the user, 5 one notch back. They
	// must come out as WM_MOUSEWHEEL with 120 and -120.
	XTestFakeButtonEvent (viewer, 4, True, 0);
	XTestFakeButtonEvent (viewer, 4, False, 0);
	XTestFakeButtonEvent (viewer, 5, True, 0);
	XTestFakeButtonEvent (viewer, 5, False, 0);
	XSync (viewer, False);
	settle ();
	// WM_KEYDOWN and WM_KEYUP carry the virtual key, which is 'A' with or without Shift. WM_CHAR
	// carries the character and is a capital because Shift is held. Shift itself gives no
	// character.
	std::vector<Key> expected {{WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, 'A'},      {WM_CHAR, 'A'},
	                           {WM_KEYUP, 'A'},        {WM_KEYUP, VK_SHIFT},  {WM_MOUSEWHEEL, 120},
	                           {WM_MOUSEWHEEL, static_cast<WPARAM> (-120)}};
	EXPECT_EQ (keys, expected);
}

TEST_F (DisplayTest, TextFromTheInputMethodArrivesAsCharactersInUtf16)
{
	HWND w = paintedWindow ({100, 80, 420, 300});
	std::u16string typed;
	setHandler (w, [&] (HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
		// Each WM_CHAR brings one UTF-16 unit, so a character beyond 16 bits has to arrive as two
		// messages, high surrogate first.
		if (m == WM_CHAR)
			typed += static_cast<char16_t> (wp);
		return std::nullopt;
	});
	// Keys that give an accented letter, a Japanese character and one beyond
	// the 16-bit range: a free keycode laid out for each in turn.
	int lowest = 0, highest = 0;
	XDisplayKeycodes (viewer, &lowest, &highest);
	KeyCode spare = 0;
	// Looks from the top for a keycode with no symbols at all, so no real key loses its meaning. 0
	// stands for "none found", as X keycodes start at 8.
	for (int code = highest; code >= lowest && !spare; code--)
	{
		int per = 0;
		KeySym* syms = XGetKeyboardMapping (viewer, static_cast<KeyCode> (code), 1, &per);
		bool empty = true;
		for (int i = 0; i < per; i++)
			empty = empty && syms[i] == NoSymbol;
		XFree (syms);
		if (empty)
			spare = static_cast<KeyCode> (code);
	}
	ASSERT_NE (spare, 0);
	// Symbols without a name of their own are written as 0x1000000 plus the code point: 0x10065E5
	// is U+65E5 and 0x101F600 is U+1F600. The last becomes the pair D83D DE00, so four units are
	// typed in all.
	for (KeySym sym : {static_cast<KeySym> (XK_eacute), static_cast<KeySym> (0x10065E5), static_cast<KeySym> (0x101F600)})
	{
		// The same symbol with and without Shift, so the result does not depend on the modifier
		// state.
		KeySym layout[2] = {sym, sym};
		XChangeKeyboardMapping (viewer, spare, 2, layout, 1);
		// The server must have the new layout before the key is pressed.
		XSync (viewer, False);
		XTestFakeKeyEvent (viewer, spare, True, 0);
		XTestFakeKeyEvent (viewer, spare, False, 0);
		XSync (viewer, False);
		// Settles inside the loop: the key must be turned into text while this layout still holds,
		// before the next round gives the keycode another symbol.
		settle ();
	}
	// The server is shared by the suite, so the keycode is emptied again for the tests that
	// follow.
	KeySym none[2] = {NoSymbol, NoSymbol};
	XChangeKeyboardMapping (viewer, spare, 2, none, 1);
	XSync (viewer, False);
	EXPECT_EQ (typed, u"\u00e9\u65e5\U0001F600");
}

TEST_F (DisplayTest, AHeldKeyRepeatsAsWin32RepeatsDo)
{
	HWND w = paintedWindow ({100, 80, 420, 300});
	std::vector<LPARAM> downs;
	// Keeps the whole lParam of each press, since the repeat count and the previous key state are
	// packed into it.
	setHandler (w, [&] (HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
		if (m == WM_KEYDOWN && wp == 'B')
			downs.push_back (lp);
		return std::nullopt;
	});
	// The server repeats a held key: presses without releases between.
	XkbSetAutoRepeatRate (viewer, XkbUseCoreKbd, 50, 20);
	key (XK_b, true);
	// Repeats start after 50 ms and follow every 20 ms, so about ten fit into 250 ms. Two presses
	// are enough for the checks, which leaves room for a slow machine.
	std::this_thread::sleep_for (std::chrono::milliseconds (250));
	key (XK_b, false);
	settle ();
	// Fatal, because downs[0] is read next.
	ASSERT_GE (downs.size (), 2u);
	// Bit 30 of lParam is the previous state of the key: clear if it was up, set if it was already
	// down.
	EXPECT_FALSE (downs[0] & (1 << 30));  // first press: the key was up
	for (size_t i = 1; i < downs.size (); i++)
		EXPECT_TRUE (downs[i] & (1 << 30));  // repeats: it was down already
	// The low word is the repeat count: repeats come as separate messages that count 1 each, not
	// merged into one.
	EXPECT_EQ (downs.back () & 0xFFFF, 1);
	// Sets a slow repeat again, so that keys pressed in later tests on this server do not repeat
	// by accident.
	XkbSetAutoRepeatRate (viewer, XkbUseCoreKbd, 660, 40);
	XSync (viewer, False);
}

TEST_F (DisplayTest, AWindowDisabledByAModalOneTakesNoClicks)
{
	HWND w = paintedWindow ({100, 80, 420, 300});
	// Does by hand what a modal dialog does to its owner; no dialog is needed to test the effect
	// on clicks.
	EnableWindow (w, FALSE);
	POINT p {50, 40};
	ClientToScreen (w, &p);
	log ().clear ();
	click (p.x, p.y);
	settle ();
	EXPECT_TRUE (log ().takeOnly ({WM_LBUTTONDOWN, WM_LBUTTONUP}).empty ());
}

TEST_F (DisplayTest, TheCaptureGrabsThePointer)
{
	HWND w = paintedWindow ({100, 80, 420, 300});
	SetCapture (w);
	settle ();
	::Window root = DefaultRootWindow (viewer);
	// A pointer grab belongs to one client at a time, so viewer's own attempt shows whether the
	// window system holds it. This attempt fails and so leaves nothing to release.
	EXPECT_EQ (XGrabPointer (viewer, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
	           AlreadyGrabbed);
	// Outside the window the captured window still hears the pointer.
	log ().clear ();
	// The point (700, 600) is well outside the window, which ends at (420, 300); without the
	// capture the move would not be reported to it.
	XTestFakeMotionEvent (viewer, DefaultScreen (viewer), 700, 600, 0);
	XSync (viewer, False);
	settle ();
	EXPECT_EQ (log ().takeOnly ({WM_MOUSEMOVE}), (std::vector<std::string> {"main WM_MOUSEMOVE"}));
	ReleaseCapture ();
	settle ();
	EXPECT_EQ (XGrabPointer (viewer, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
	           GrabSuccess);
	// The second attempt succeeded, so viewer now holds the pointer itself and must let go, or
	// clicks in later tests would go to viewer.
	XUngrabPointer (viewer, CurrentTime);
	XSync (viewer, False);
}

TEST_F (DisplayTest, AMoveAndAResizeFromOutsideArriveAsTheirMessages)
{
	HWND w = paintedWindow ({100, 80, 420, 300});
	unsigned long xid = testing_::displayWindowOf (w);
	ASSERT_NE (xid, 0u);
	RECT before;
	GetWindowRect (w, &before);
	POINT origin {0, 0};
	ClientToScreen (w, &origin);
	log ().clear ();
	// Moves the X window, whose corner is the client origin. The whole Win32 window, frame
	// included, has to shift by the same 60 and 40.
	XMoveWindow (viewer, xid, origin.x + 60, origin.y + 40);
	XSync (viewer, False);
	settle ();
	// WM_SIZE is in the filter to prove its absence: a pure move must not report a size. The
	// resize below is the mirror case, without WM_MOVE.
	EXPECT_EQ (log ().takeOnly ({WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}),
	           (std::vector<std::string> {"main WM_WINDOWPOSCHANGING", "main WM_WINDOWPOSCHANGED", "main WM_MOVE"}));
	RECT after;
	GetWindowRect (w, &after);
	EXPECT_EQ (str (after), str (RECT {before.left + 60, before.top + 40, before.right + 60, before.bottom + 40}));

	XResizeWindow (viewer, xid, 200, 120);
	XSync (viewer, False);
	settle ();
	EXPECT_EQ (log ().takeOnly ({WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}),
	           (std::vector<std::string> {"main WM_WINDOWPOSCHANGING", "main WM_WINDOWPOSCHANGED", "main WM_SIZE"}));
	RECT client;
	GetClientRect (w, &client);
	// The X size is the client size, so 200 by 120 must arrive as the client rectangle, with the
	// frame added around it.
	EXPECT_EQ (str (client), str (RECT {0, 0, 200, 120}));
	// Nothing comes back from the server once it agrees.
	settle ();
	// If the window answered the server's change with a request of its own, the two could go on
	// echoing each other; another round with no messages shows that it does not.
	EXPECT_TRUE (log ().takeOnly ({WM_WINDOWPOSCHANGING}).empty ());
}

TEST_F (DisplayTest, TheCloseBoxClosesTheWindow)
{
	HWND w = paintedWindow ({100, 80, 420, 300});
	unsigned long xid = testing_::displayWindowOf (w);
	ASSERT_NE (xid, 0u);
	log ().clear ();
	// What the window manager sends when its close box is clicked.
	XEvent e {};
	// The close request is a client message of type WM_PROTOCOLS with WM_DELETE_WINDOW as its
	// first value and a time as the second. Format 32 means that the data is read as longs.
	e.xclient.type = ClientMessage;
	e.xclient.window = xid;
	e.xclient.message_type = XInternAtom (viewer, "WM_PROTOCOLS", False);
	e.xclient.format = 32;
	e.xclient.data.l[0] = static_cast<long> (XInternAtom (viewer, "WM_DELETE_WINDOW", False));
	e.xclient.data.l[1] = CurrentTime;
	// With an empty event mask the server delivers the event to the client that created the
	// window, which is how the window system gets it.
	XSendEvent (viewer, xid, False, NoEventMask, &e);
	XSync (viewer, False);
	settle ();
	// The close box takes the same road as in Win32: a system command, which leads to WM_CLOSE,
	// which destroys the window by default.
	EXPECT_EQ (log ().takeOnly ({WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}),
	           (std::vector<std::string> {"main WM_SYSCOMMAND", "main WM_CLOSE", "main WM_DESTROY"}));
	EXPECT_FALSE (IsWindow (w));
	EXPECT_EQ (mapState (xid), -1);
}

TEST_F (DisplayTest, TheKeyboardFocusOfTheServerIsTheActivation)
{
	HWND w = paintedWindow ({100, 80, 420, 300});
	unsigned long xid = testing_::displayWindowOf (w);
	ASSERT_NE (xid, 0u);
	SetFocus (w);
	settle ();
	::Window focus = 0;
	int revert = 0;
	XGetInputFocus (viewer, &focus, &revert);
	EXPECT_EQ (focus, xid);
	log ().clear ();

	// Another program takes the keyboard while Alt is held (Alt+Tab), then gives it back.
	key (XK_Alt_L, true);
	// The window system has to see Alt go down before the focus leaves; otherwise the release
	// check further down would prove nothing.
	settle ();
	EXPECT_TRUE (GetAsyncKeyState (VK_MENU) & 0x8000);
	::Window other = XCreateSimpleWindow (viewer, DefaultRootWindow (viewer), 600, 500, 100, 100, 0, 0, 0);
	XMapWindow (viewer, other);
	// The server refuses the focus to a window that is not viewable, so the mapping must be done
	// first.
	XSync (viewer, False);
	XSetInputFocus (viewer, other, RevertToParent, CurrentTime);
	// The focus has already moved, so this release goes to the other window. Our window gets no
	// key-up, and Alt must count as released because the focus was lost.
	key (XK_Alt_L, false);
	settle ();
	EXPECT_EQ (log ().takeOnly ({WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS}),
	           (std::vector<std::string> {"main WM_ACTIVATE", "main WM_KILLFOCUS"}));
	// With the focus at another program, no window of this one is in the foreground.
	EXPECT_EQ (GetForegroundWindow (), nullptr);
	EXPECT_FALSE (GetAsyncKeyState (VK_MENU) & 0x8000);  // released with the focus, not left down
	XSetInputFocus (viewer, xid, RevertToParent, CurrentTime);
	XSync (viewer, False);
	settle ();
	EXPECT_EQ (GetForegroundWindow (), w);
	EXPECT_EQ (log ().takeOnly ({WM_ACTIVATE, WM_SETFOCUS}),
	           (std::vector<std::string> {"main WM_ACTIVATE", "main WM_SETFOCUS"}));
	XDestroyWindow (viewer, other);
	XSync (viewer, False);
}

TEST_F (DisplayTest, AMessageBoxIsAWindowOnTheScreenThatAPersonAnswers)
{
	HWND owner = paintedWindow ({100, 80, 420, 300});
	testing_::clearMessageBoxes ();
	// Someone at the screen waits for the box and presses Return.
	std::atomic<bool> seen {false};
	// MessageBoxW does not return until it is answered, so the answer must come from another
	// thread. The main thread leaves viewer alone until the join.
	std::thread person ([&] {
		// At least 5 seconds of polling, ended early by seen. Return is pressed even if the box
		// was not seen, so that a box under another title does not block the test for good.
		for (int i = 0; i < 500 && !seen; i++)
		{
			std::this_thread::sleep_for (std::chrono::milliseconds (10));
			::Window root, parent, *children = nullptr;
			unsigned count = 0;
			if (!XQueryTree (viewer, DefaultRootWindow (viewer), &root, &parent, &children, &count))
				continue;
			for (unsigned c = 0; c < count; c++)
			{
				XWindowAttributes a {};
				char* name = nullptr;
				// The conditions run in order: XFetchName is asked about viewable windows alone,
				// and name is freed just when it was really given.
				if (XGetWindowAttributes (viewer, children[c], &a) && a.map_state == IsViewable &&
				    XFetchName (viewer, children[c], &name) && name)
				{
					seen = seen || std::string (name) == "Question";
					XFree (name);
				}
			}
			if (children)
				XFree (children);
		}
		// Being mapped comes before having the focus; the pause lets the box take the keyboard
		// before Return is sent.
		std::this_thread::sleep_for (std::chrono::milliseconds (100));
		key (XK_Return, true);
		key (XK_Return, false);
	});
	// The second button is made the default, so Return must answer "No". An IDYES would mean that
	// the default was ignored.
	int answer = MessageBoxW (owner, u"Keep the changes?", u"Question", MB_YESNO | MB_DEFBUTTON2);
	person.join ();
	EXPECT_TRUE (seen);
	EXPECT_EQ (answer, IDNO);
	// The owner is disabled while the box is open and must be usable again afterwards.
	EXPECT_TRUE (IsWindowEnabled (owner));
	ASSERT_EQ (testing_::messageBoxes ().size (), 1u);
	testing_::clearMessageBoxes ();
}

TEST_F (DisplayTest, TheZOrderOfTheWindowsIsTheServers)
{
	HWND back = paintedWindow ({100, 80, 420, 300});
	HWND front = paintedWindow ({200, 150, 520, 370});
	unsigned long backId = testing_::displayWindowOf (back), frontId = testing_::displayWindowOf (front);
	ASSERT_NE (backId, 0u);
	ASSERT_NE (frontId, 0u);
	// The server lists the children of the root bottom to top.
	auto above = [] (unsigned long upper, unsigned long lower) {
		::Window root, parent, *children = nullptr;
		unsigned count = 0;
		int upperAt = -1, lowerAt = -1;
		if (XQueryTree (viewer, DefaultRootWindow (viewer), &root, &parent, &children, &count))
			for (unsigned i = 0; i < count; i++)
			{
				if (children[i] == upper)
					upperAt = static_cast<int> (i);
				if (children[i] == lower)
					lowerAt = static_cast<int> (i);
			}
		if (children)
			XFree (children);
		// Both windows must be in the list: a missing one keeps -1. If upper is missing, -1 cannot
		// exceed a valid lowerAt, and a missing lower fails the second condition.
		return upperAt > lowerAt && lowerAt >= 0;
	};
	// The window shown last starts on top.
	EXPECT_TRUE (above (frontId, backId));
	// The zeros for position and size are ignored because of the two flags; just the stacking
	// changes.
	SetWindowPos (back, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
	settle ();
	EXPECT_TRUE (above (backId, frontId));
}

namespace {

// The cursor the server shows now: its size, hot spot and pixels.
struct ShownCursor
{
	// All zero stands for "no cursor image"; a width above 0 therefore proves that one was read.
	int width = 0, height = 0, xhot = 0, yhot = 0;
	std::vector<unsigned long> pixels;
	bool operator== (const ShownCursor&) const = default;
};

ShownCursor shownCursor (Display* viewer)
{
	ShownCursor shown;
	if (XFixesCursorImage* image = XFixesGetCursorImage (viewer))
	{
		shown = {image->width, image->height, image->xhot, image->yhot, {}};
		// Each pixel fills an unsigned long, which can be 64 bits wide, so the upper part is cut
		// off before comparing.
		for (int i = 0; i < image->width * image->height; i++)
			shown.pixels.push_back (image->pixels[i] & 0xFFFFFFFFul);  // 32-bit ARGB in a long
		// Header and pixels are one allocation, so a single free releases both. The pixels were
		// copied before.
		XFree (image);
	}
	return shown;
}

// The stand-in changes the cursor over its own connection: wait (bounded) until
// the server shows what the test expects, as a busy machine may be late.
template <typename Ok>
ShownCursor shownCursorOnceIt (Display* viewer, void (*settle) (), Ok ok)
{
	// settle comes in as a function pointer because it is a protected member of the fixture, which
	// the test body can name and this free function cannot. The last cursor read is returned even
	// if ok was never true, so the caller's own check fails and shows it.
	ShownCursor shown;
	// 100 attempts with 20 ms between them: at least 2 seconds before giving up.
	for (int attempt = 0; attempt < 100; attempt++)
	{
		settle ();
		shown = shownCursor (viewer);
		if (ok (shown))
			break;
		usleep (20000);
	}
	return shown;
}

} // namespace

TEST_F (DisplayTest, TheSystemCursorsAreTheServersCursors)
{
	int events = 0, errors = 0;
	if (!XFixesQueryExtension (viewer, &events, &errors))
		GTEST_SKIP () << "the X server cannot show its cursor";
	HWND w = paintedWindow ({100, 80, 420, 300});
	POINT inside {50, 40};
	ClientToScreen (w, &inside);
	// A window of the test's own shows each X cursor as it should look.
	::Window probe = XCreateSimpleWindow (viewer, DefaultRootWindow (viewer), 600, 450, 50, 50, 0, 0, 0);
	XSetWindowAttributes a {};
	// The probe lies at (600, 450), clear of the test window, and without a window manager's frame
	// it stays exactly there.
	a.override_redirect = True;
	XChangeWindowAttributes (viewer, probe, CWOverrideRedirect, &a);
	XMapRaised (viewer, probe);
	struct Case
	{
		LPCWSTR cursor;
		unsigned int shape;
	};
	// Pairs each system cursor with the X font shape it has to look like. Comparing images, not
	// names, also checks the size and the hot spot.
	for (const Case& c : {Case {IDC_ARROW, XC_left_ptr}, Case {IDC_IBEAM, XC_xterm}, Case {IDC_HAND, XC_hand2},
	                      Case {IDC_WAIT, XC_watch}, Case {IDC_SIZEWE, XC_sb_h_double_arrow},
	                      Case {IDC_SIZENS, XC_sb_v_double_arrow}, Case {IDC_SIZENWSE, XC_bottom_right_corner},
	                      Case {IDC_SIZEALL, XC_fleur}})
	{
		SCOPED_TRACE (c.shape);
		Cursor expected = XCreateFontCursor (viewer, c.shape);
		XDefineCursor (viewer, probe, expected);
		// Moves onto the probe, which covers (600, 450) to (650, 500), so that the server shows
		// the reference cursor.
		XTestFakeMotionEvent (viewer, DefaultScreen (viewer), 620, 470, 0);
		XSync (viewer, False);
		// The server may show the probe's cursor a moment after the move.
		ShownCursor wanted = shownCursorOnceIt (viewer, settle, [&] (const ShownCursor& s) {
			return s.width > 1 && s == shownCursor (viewer);
		});
		XTestFakeMotionEvent (viewer, DefaultScreen (viewer), inside.x, inside.y, 0);
		XSync (viewer, False);
		// The window must have seen the pointer enter before SetCursor, as the reaction to that
		// move could otherwise replace the cursor just set.
		settle ();
		SetCursor (LoadCursorW (nullptr, c.cursor));
		EXPECT_EQ (shownCursorOnceIt (viewer, settle, [&] (const ShownCursor& s) { return s == wanted; }), wanted);
		// Two empty images would also be equal; this rules that out.
		EXPECT_GT (wanted.width, 0);
		XFreeCursor (viewer, expected);
	}

	// Cursors of the program's own: two bit planes, and colours with alpha.
	BYTE andPlane[2 * 16], xorPlane[2 * 16];
	for (int y = 0; y < 16; y++)
	{
		// A row of 16 pixels takes two bytes in each plane. AND 0 with XOR 1 is white, AND 0 with
		// XOR 0 black, and AND 1 with XOR 0 transparent: rows 0 to 3 are white, 4 to 7 black, 8 to
		// 15 clear.
		andPlane[2 * y] = andPlane[2 * y + 1] = y < 8 ? 0x00 : 0xFF;  // the lower half transparent
		xorPlane[2 * y] = xorPlane[2 * y + 1] = y < 4 ? 0xFF : 0x00;  // white above black
	}
	HCURSOR planes = CreateCursor (nullptr, 3, 4, 16, 16, andPlane, xorPlane);
	SetCursor (planes);
	// The hot spot (3, 4) serves as the mark by which the new cursor is recognised; the coloured
	// one below uses (5, 6) so that the two cannot be mixed up.
	ShownCursor shown = shownCursorOnceIt (viewer, settle, [] (const ShownCursor& s) { return s.xhot == 3 && s.yhot == 4; });
	// Fatal, because the pixel indexes below count on rows of 16.
	ASSERT_EQ (shown.width, 16);
	EXPECT_EQ (shown.xhot, 3);
	EXPECT_EQ (shown.yhot, 4);
	// Column 8 of rows 2, 6 and 12: one sample from the white, the black and the clear band. For
	// the clear one just the alpha byte is checked.
	EXPECT_EQ (shown.pixels[2 * 16 + 8], 0xFFFFFFFFul);
	EXPECT_EQ (shown.pixels[6 * 16 + 8], 0xFF000000ul);
	EXPECT_EQ (shown.pixels[12 * 16 + 8] >> 24, 0ul);

	std::vector<uint32_t> colours (16 * 16, 0x00000000u);
	for (int y = 0; y < 8; y++)
		for (int x = 0; x < 16; x++)
			colours[static_cast<size_t> (y) * 16 + x] = 0xFFE02010u;  // the upper half opaque red
	// The mask is zero throughout, so the clear lower half can come from the alpha values alone.
	std::vector<BYTE> zero (2 * 16, 0);
	// FALSE makes it a cursor, for which the hot spot (5, 6) counts. The icon gets copies of both
	// bitmaps, so the test still owns these two and deletes them at the end.
	ICONINFO info {FALSE, 5, 6, CreateBitmap (16, 16, 1, 1, zero.data ()), CreateBitmap (16, 16, 1, 32, colours.data ())};
	HCURSOR coloured = CreateIconIndirect (&info);
	ASSERT_NE (coloured, nullptr);
	SetCursor (coloured);
	shown = shownCursorOnceIt (viewer, settle, [] (const ShownCursor& s) { return s.xhot == 5 && s.yhot == 6; });
	ASSERT_EQ (shown.width, 16);
	EXPECT_EQ (shown.xhot, 5);
	EXPECT_EQ (shown.yhot, 6);
	// The server's cursor images have colours multiplied by alpha. At full alpha that changes
	// nothing, so the value comes back as it was given.
	EXPECT_EQ (shown.pixels[3 * 16 + 8], 0xFFE02010ul);
	EXPECT_EQ (shown.pixels[12 * 16 + 8] >> 24, 0ul);

	// Another cursor is set first, so that neither of the two is in use when it is destroyed.
	SetCursor (LoadCursorW (nullptr, IDC_ARROW));
	settle ();
	DestroyCursor (planes);
	DestroyCursor (coloured);
	DeleteObject (info.hbmMask);
	DeleteObject (info.hbmColor);
	XDestroyWindow (viewer, probe);
	XSync (viewer, False);
}

namespace {

// The pop-up menus on the server now: windows the window manager leaves alone.
std::vector<::Window> shownMenus (Display* viewer)
{
	std::vector<::Window> found;
	::Window root, parent, *children = nullptr;
	unsigned count = 0;
	if (!XQueryTree (viewer, DefaultRootWindow (viewer), &root, &parent, &children, &count))
		return found;
	for (unsigned i = 0; i < count; i++)
	{
		XWindowAttributes a {};
		// Every visible override-redirect child of the root counts, whoever made it. Tests that
		// count menus must not leave other such windows open. The result is in stacking order,
		// bottom first.
		if (XGetWindowAttributes (viewer, children[i], &a) && a.override_redirect && a.map_state == IsViewable)
			found.push_back (children[i]);
	}
	if (children)
		XFree (children);
	return found;
}

// Waits for exactly this many menus, so 0 waits until all are closed. Gives up with false after
// 500 polls of 10 ms, at least 5 seconds.
bool waitForMenus (Display* viewer, size_t count)
{
	for (int i = 0; i < 500; i++)
	{
		if (shownMenus (viewer).size () == count)
			return true;
		std::this_thread::sleep_for (std::chrono::milliseconds (10));
	}
	return false;
}

uint32_t serverColour (int index)
{
	COLORREF c = GetSysColor (index);
	// A COLORREF keeps red in the lowest byte, the server in the third: RGB (10, 40, 220) is
	// 0xDC280A as a COLORREF and 0x0A28DC here.
	return (static_cast<uint32_t> (GetRValue (c)) << 16) | (static_cast<uint32_t> (GetGValue (c)) << 8) | GetBValue (c);
}

// Adds an item at the end of a menu: a command, a sub-menu, or a separator (no text).
void append (HMENU menu, UINT id, const char16_t* text, HMENU sub = nullptr)
{
	MENUITEMINFOW mii {};
	mii.cbSize = sizeof (mii);
	// A separator sets its type alone, so its id is left out of the call. MIIM_SUBMENU is added
	// just for an item that has a sub-menu.
	mii.fMask = text ? (MIIM_STRING | MIIM_ID | (sub ? MIIM_SUBMENU : 0)) : MIIM_FTYPE;
	mii.fType = text ? MFT_STRING : MFT_SEPARATOR;
	mii.dwTypeData = const_cast<LPWSTR> (text);
	mii.wID = id;
	mii.hSubMenu = sub;
	// The item count, taken as a position, is one past the last item, so the new item goes to the
	// end.
	InsertMenuItemW (menu, static_cast<UINT> (GetMenuItemCount (menu)), TRUE, &mii);
}

// Rows of a pop-up menu: 2 pixels of edge, then 20 for each item, 9 for a separator.
constexpr int menuEdge = 2;
// For the menu of DisplayMenuTest this puts "Open" at y 2 to 21, the separator at 22 to 30, "Save"
// at 31 to 50 and "More" at 51 to 70. Clicks aim at the middle of a row.
constexpr int menuRow = 20;
constexpr int menuSeparator = 9;

} // namespace

// Adds a menu with two commands, a separator and a sub-menu, and a list of the commands chosen.
// The menu blocks the test's thread while it is open, so a second thread plays the person.
class DisplayMenuTest : public DisplayTest
{
protected:
	void SetUp () override
	{
		DisplayTest::SetUp ();
		// After a skip in the base SetUp control comes back here, so the missing server has to be
		// noticed again.
		if (!viewer)
			return;
		// Tests count the menus recorded by the window system, so the record starts empty.
		testing_::clearPopupMenus ();
		more = CreatePopupMenu ();
		append (more, 201, u"&Deep");
		menu = CreatePopupMenu ();
		append (menu, 101, u"&Open\tCtrl+O");
		append (menu, 0, nullptr);
		append (menu, 102, u"&Save");
		append (menu, 0, u"&More", more);
	}

	void TearDown () override
	{
		// Null if SetUp was skipped. The sub-menu belongs to the menu and is destroyed along with
		// it, so more is not destroyed separately.
		if (menu)
			DestroyMenu (menu);
		DisplayTest::TearDown ();
	}

	// A shown window that keeps the commands it gets.
	HWND commandWindow ()
	{
		HWND w = paintedWindow ({100, 80, 420, 300});
		// The low word of wParam is the command's id. The list lives in the fixture, so it stays
		// valid while the window can still get messages.
		setHandler (w, [this] (HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
			if (m == WM_COMMAND)
				commands.push_back (LOWORD (wp));
			return std::nullopt;
		});
		return w;
	}

	static void press (KeySym sym)
	{
		key (sym, true);
		key (sym, false);
	}

	HMENU menu = nullptr;
	HMENU more = nullptr;
	std::vector<WPARAM> commands;
};

TEST_F (DisplayMenuTest, APopupMenuIsAWindowOfItsOwnThatAClickChoosesFrom)
{
	HWND owner = commandWindow ();
	log ().clear ();
	RECT placed {0, 0, 0, 0}, onServer {0, 0, 0, 0};
	bool overrideRedirect = false, samePixels = false, subMenuOpened = false, subMenuKept = false;
	uint32_t highlighted = 0;
	// TrackPopupMenu runs until the menu closes, so the person works from a thread. The results
	// are written to the locals above and checked after the join.
	std::thread person ([&] {
		// If no menu appears in time, Escape is sent so that TrackPopupMenu can still return and
		// the test fails instead of hanging.
		if (!waitForMenus (viewer, 1))
			return press (XK_Escape);
		HWND shown = FindWindowW (u"WinposixMenu", nullptr);
		unsigned long xid = testing_::displayWindowOf (shown);
		GetWindowRect (shown, &placed);
		onServer = serverPlace (xid);
		XWindowAttributes a {};
		overrideRedirect = XGetWindowAttributes (viewer, xid, &a) && a.override_redirect;
		// The pointer on "More" opens its sub-menu, which stays while the pointer moves on the item.
		int moreY = menuEdge + 2 * menuRow + menuSeparator + menuRow / 2;
		// moreY is 2 + 40 + 9 + 10 = 61, the middle of the row of "More".
		XTestFakeMotionEvent (viewer, DefaultScreen (viewer), placed.left + 30, placed.top + moreY, 0);
		XSync (viewer, False);
		subMenuOpened = waitForMenus (viewer, 2);
		std::vector<::Window> opened = shownMenus (viewer);
		XTestFakeMotionEvent (viewer, DefaultScreen (viewer), placed.left + 34, placed.top + moreY + 2, 0);
		XSync (viewer, False);
		std::this_thread::sleep_for (std::chrono::milliseconds (100));
		// The same X ids as before: the sub-menu was neither closed nor closed and opened anew by
		// the small move.
		subMenuKept = shownMenus (viewer) == opened;
		// The pointer on "Save", the row after "Open" and the separator, closes it.
		int saveY = menuEdge + menuRow + menuSeparator + menuRow / 2;
		// saveY is 2 + 20 + 9 + 10 = 41, the middle of the row of "Save".
		XTestFakeMotionEvent (viewer, DefaultScreen (viewer), placed.left + 30, placed.top + saveY, 0);
		XSync (viewer, False);
		// Up to 200 polls until the menu's surface, the server's pixels and the highlight on
		// "Save" all agree, as the painting may lag behind the pointer.
		for (int i = 0; i < 200 && !samePixels; i++)
		{
			std::this_thread::sleep_for (std::chrono::milliseconds (10));
			int width = 0, height = 0;
			std::vector<uint32_t> surface = surfacePixels (shown, width, height);
			std::vector<uint32_t> pixels = serverPixels (xid, width, height);
			highlighted = pixels.empty () ? 0 : pixels[static_cast<size_t> (saveY) * width + 10];
			samePixels = !surface.empty () && pixels == surface && highlighted == serverColour (COLOR_HIGHLIGHT);
		}
		click (placed.left + 30, placed.top + saveY);
	});
	BOOL result = TrackPopupMenu (menu, TPM_LEFTALIGN, 150, 120, 0, owner, nullptr);
	person.join ();
	// Without TPM_RETURNCMD the choice arrives as a WM_COMMAND message, which has to be pumped
	// before commands is checked.
	settle ();
	EXPECT_TRUE (result);
	EXPECT_EQ (commands, (std::vector<WPARAM> {102}));
	EXPECT_EQ (str (placed), str (onServer));
	EXPECT_EQ (placed.left, 150);
	EXPECT_EQ (placed.top, 120);
	EXPECT_TRUE (overrideRedirect);
	EXPECT_TRUE (samePixels) << std::hex << highlighted;
	EXPECT_TRUE (subMenuOpened);
	EXPECT_TRUE (subMenuKept);
	// The sub-menu is prepared once however the pointer moves on its item.
	EXPECT_EQ (log ().takeOnly ({WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_UNINITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND}),
	           (std::vector<std::string> {"main WM_ENTERMENULOOP", "main WM_INITMENUPOPUP", "main WM_INITMENUPOPUP",
	                                      "main WM_UNINITMENUPOPUP", "main WM_UNINITMENUPOPUP", "main WM_EXITMENULOOP",
	                                      "main WM_COMMAND"}));
	EXPECT_EQ (testing_::popupMenus ().size (), 1u);
	EXPECT_EQ (FindWindowW (u"WinposixMenu", nullptr), nullptr);
	EXPECT_TRUE (shownMenus (viewer).empty ());
	EXPECT_EQ (GetActiveWindow (), owner);
}

TEST_F (DisplayMenuTest, KeysMoveThroughTheMenuAndItsSubMenus)
{
	HWND owner = commandWindow ();
	bool opened = false, closedAgain = false, openedAgain = false;
	std::thread person ([&] {
		if (!waitForMenus (viewer, 1))
			return press (XK_Escape);
		// Down to "More" past the separator, into its sub-menu, out and in again.
		for (KeySym sym : {XK_Down, XK_Down, XK_Down})
			press (sym);
		// The three presses of Down went to "Open", "Save" and "More"; a separator takes no step.
		press (XK_Right);
		opened = waitForMenus (viewer, 2);
		// Escape inside a sub-menu closes that level alone, so one menu must remain.
		press (XK_Escape);
		closedAgain = waitForMenus (viewer, 1);
		press (XK_Right);
		openedAgain = waitForMenus (viewer, 2);
		// No Down is sent after Right, so the sub-menu's first item must be selected already for
		// Return to choose command 201.
		press (XK_Return);
	});
	UINT chosen = static_cast<UINT> (TrackPopupMenu (menu, TPM_RETURNCMD, 150, 120, 0, owner, nullptr));
	person.join ();
	settle ();
	EXPECT_TRUE (opened);
	EXPECT_TRUE (closedAgain);
	EXPECT_TRUE (openedAgain);
	EXPECT_EQ (chosen, 201u);
	EXPECT_TRUE (commands.empty ());  // TPM_RETURNCMD answers the command instead
	EXPECT_TRUE (shownMenus (viewer).empty ());
}

TEST_F (DisplayMenuTest, EscapeOrAClickElsewhereClosesTheMenuWithoutAChoice)
{
	HWND owner = commandWindow ();
	for (bool escape : {true, false})
	{
		SCOPED_TRACE (escape ? "Escape" : "a click elsewhere");
		// Both ways run against the same menu, so the second round also shows that a menu can be
		// opened again after being dismissed.
		std::thread person ([&] {
			waitForMenus (viewer, 1);
			if (escape)
				press (XK_Escape);
			else  // again if the menu took the pointer only after the click
				for (int i = 0; i < 5 && !shownMenus (viewer).empty (); i++)
				{
					// The point (700, 550) is far from the menu at (150, 120) and outside the
					// owner window too.
					click (700, 550);
					waitForMenus (viewer, 0);
				}
		});
		BOOL result = TrackPopupMenu (menu, TPM_LEFTALIGN, 150, 120, 0, owner, nullptr);
		person.join ();
		settle ();
		EXPECT_FALSE (result);
		EXPECT_TRUE (commands.empty ());
		EXPECT_TRUE (shownMenus (viewer).empty ());
		// The open menu takes the pointer; closing it without a choice must give the capture back.
		EXPECT_EQ (GetCapture (), nullptr);
	}
}

TEST_F (DisplayMenuTest, TheMenuBarIsShownInTheFrameAndWorkedByPointerAndKeys)
{
	HWND w = commandWindow ();
	HMENU file = CreatePopupMenu ();
	append (file, 301, u"&Quit");
	HMENU edit = CreatePopupMenu ();
	append (edit, 401, u"&Undo");
	HMENU bar = CreateMenu ();
	append (bar, 0, u"&File", file);
	append (bar, 0, u"&Edit", edit);
	ASSERT_TRUE (SetMenu (w, bar));
	settle ();
	unsigned long xid = testing_::displayWindowOf (w);
	ASSERT_NE (xid, 0u);
	// The X window holds the bar above the client area.
	int barHeight = GetSystemMetrics (SM_CYMENU);
	POINT origin {0, 0};
	ClientToScreen (w, &origin);
	RECT client;
	GetClientRect (w, &client);
	RECT place = serverPlace (xid);
	// Left, right and bottom are those of the client area; the top lies one bar height higher.
	EXPECT_EQ (str (place), str (RECT {origin.x, origin.y - barHeight, origin.x + client.right, origin.y + client.bottom}));
	int width = 0, height = 0;
	std::vector<uint32_t> surface = surfacePixels (w, width, height);
	std::vector<uint32_t> shown = serverPixels (xid, width, height + barHeight);
	ASSERT_EQ (shown.size (), surface.size () + static_cast<size_t> (width) * barHeight);
	// Skips the rows of the bar, width * barHeight pixels; from there on the server must show
	// exactly the client surface.
	EXPECT_TRUE (std::equal (surface.begin (), surface.end (), shown.begin () + static_cast<ptrdiff_t> (width) * barHeight));
	// Column 150 lies to the right of both titles, where the bar shows its plain background.
	EXPECT_EQ (shown[static_cast<size_t> (2) * width + 150], serverColour (COLOR_MENU));
	size_t ink = 0;  // the letters of "File"
	// Counts the pixels in the first 40 columns that differ from the background. More than 20
	// means that text was drawn, without tying the test to a font.
	for (int y = 0; y < barHeight; y++)
		for (int x = 0; x < 40; x++)
			ink += shown[static_cast<size_t> (y) * width + x] != serverColour (COLOR_MENU);
	EXPECT_GT (ink, 20u);

	// "Quit" of "File", or "Undo" of "Edit" after going along the bar, by pointer and by keys.
	struct Case
	{
		bool keys;
		bool alongTheBar;
		WPARAM command;
	};
	// Two ways of working the bar times two paths: 301 is "Quit" of the menu opened first, 401 is
	// "Undo" of its neighbour.
	for (const Case& c : {Case {false, false, 301}, Case {true, false, 301}, Case {false, true, 401}, Case {true, true, 401}})
	{
		SCOPED_TRACE (std::string (c.keys ? "keys" : "pointer") + (c.alongTheBar ? " along the bar" : ""));
		commands.clear ();
		uint32_t highlighted = 0;
		// Starts as true where no switch is expected, so the same check holds for all cases.
		bool switched = !c.alongTheBar;
		std::thread person ([&] {
			if (c.keys)
			{
				// Alt is held around F, the letter marked in "&File", which opens that menu.
				key (XK_Alt_L, true);
				press (XK_f);
				key (XK_Alt_L, false);
			}
			else
				click (place.left + 10, place.top + barHeight / 2);
			if (!waitForMenus (viewer, 1))
				return;
			std::this_thread::sleep_for (std::chrono::milliseconds (50));
			std::vector<uint32_t> row = serverPixels (xid, width, 3);
			// Column 2, row 2 lies in the title of "File" beside its letters, so it shows the
			// background of the open title.
			highlighted = row.empty () ? 0 : row[static_cast<size_t> (2) * width + 2];
			if (c.alongTheBar)
			{
				::Window first = shownMenus (viewer).front ();
				if (c.keys)
					press (XK_Right);
				else
				{
					// "Edit" begins where the highlight of "File" ends.
					int fileEnd = 2;
					// Walks to the right along row 2 until the colour changes, which finds the end
					// of the title without knowing the font's widths. The pointer then goes 8
					// pixels beyond it, into "Edit".
					while (fileEnd < width && row[static_cast<size_t> (2) * width + fileEnd] == highlighted)
						fileEnd++;
					XTestFakeMotionEvent (viewer, DefaultScreen (viewer), place.left + fileEnd + 8, place.top + barHeight / 2, 0);
					XSync (viewer, False);
				}
				for (int i = 0; i < 500 && !switched; i++)
				{
					std::this_thread::sleep_for (std::chrono::milliseconds (10));
					std::vector<::Window> now = shownMenus (viewer);
					// Exactly one menu, and not the first window: while the menus change over
					// there may be two or none for a moment, and neither counts as switched.
					switched = now.size () == 1 && now.front () != first;
				}
			}
			if (c.keys)
				press (XK_Return);
			else
			{
				RECT r;
				GetWindowRect (FindWindowW (u"WinposixMenu", nullptr), &r);
				click (r.left + 30, r.top + menuEdge + menuRow / 2);
			}
		});
		// The menu of the bar is opened by messages handled in this thread, so it has to pump
		// while the person works. The loop ends with the first command or when patience runs out.
		// The unsigned difference stays right if the tick count wraps.
		for (DWORD start = GetTickCount (); commands.empty () && GetTickCount () - start < patience;)
		{
			pump ();
			std::this_thread::sleep_for (std::chrono::milliseconds (5));
		}
		person.join ();
		settle ();
		EXPECT_EQ (commands, (std::vector<WPARAM> {c.command}));
		EXPECT_EQ (highlighted, serverColour (COLOR_HIGHLIGHT));
		EXPECT_TRUE (switched);
		EXPECT_TRUE (shownMenus (viewer).empty ());
		std::vector<uint32_t> after = serverPixels (xid, 4, 4);
		ASSERT_FALSE (after.empty ());
		// Column 2, row 2 again, now in a 4 by 4 piece: the title of "File" must have its plain
		// colour back.
		EXPECT_EQ (after[static_cast<size_t> (2) * 4 + 2], serverColour (COLOR_MENU));  // no longer highlighted
	}

	// Moved from outside, the window keeps its bar above the client area.
	RECT before;
	GetWindowRect (w, &before);
	XMoveWindow (viewer, xid, place.left + 30, place.top + 20);
	XSync (viewer, False);
	settle ();
	RECT after;
	GetWindowRect (w, &after);
	EXPECT_EQ (str (after), str (RECT {before.left + 30, before.top + 20, before.right + 30, before.bottom + 20}));
	// The whole X window, bar included, moved by (30, 20) and kept its size.
	EXPECT_EQ (str (serverPlace (xid)), str (RECT {place.left + 30, place.top + 20, place.right + 30, place.bottom + 20}));
	// Taken off the window first, because a window destroys the menu it still has when it is
	// destroyed itself. The sub-menus go with the bar.
	SetMenu (w, nullptr);
	DestroyMenu (bar);
}

// A screen 768 pixels high, on which a menu of 80 items does not fit in one column.
class ShortScreenMenuTest : public DisplayMenuTest
{
protected:
	// Hides the base version, so this suite runs on a server of its own size. Taking it down is
	// inherited, which works because the statics are the same.
	static void SetUpTestSuite ()
	{
		server = new XvfbServer;
		if (!server->start (1024, 768))
			return;
		viewer = XOpenDisplay (server->name ().c_str ());
	}

	// Opens the menu at (100, 300), clicks the centre of the item at index
	// in the menu as it shows and answers the command chosen; placed gets
	// where the menu was.
	UINT clickItem (HWND owner, HMENU shown, int index, int columns, int rows, RECT& placed)
	{
		// As in the other menu tests, the person works from a thread while TrackPopupMenu holds
		// this one.
		std::thread person ([&] {
			if (!waitForMenus (viewer, 1))
				return press (XK_Escape);
			GetWindowRect (FindWindowW (u"WinposixMenu", nullptr), &placed);
			// Takes all columns as equally wide between the two edges.
			const int columnWidth = (placed.right - placed.left - 2 * menuEdge) / columns;
			// Items run down the columns: with 38 rows, index 38 is column 1, row 0, and index 79
			// is column 2, row 3. The click goes to the middle of that cell.
			const int x = placed.left + menuEdge + (index / rows) * columnWidth + columnWidth / 2;
			const int y = placed.top + menuEdge + (index % rows) * menuRow + menuRow / 2;
			XTestFakeMotionEvent (viewer, DefaultScreen (viewer), x, y, 0);
			XSync (viewer, False);
			std::this_thread::sleep_for (std::chrono::milliseconds (50));
			click (x, y);
			// If the click did not close the menu, Escape does, so the caller gets 0, which no
			// item has as its id.
			if (!waitForMenus (viewer, 0))
				press (XK_Escape);
		});
		UINT chosen = static_cast<UINT> (TrackPopupMenu (shown, TPM_RETURNCMD, 100, 300, 0, owner, nullptr));
		person.join ();
		settle ();
		return chosen;
	}
};

TEST_F (ShortScreenMenuTest, AMenuTallerThanTheScreenShowsEveryItemInColumns)
{
	ASSERT_EQ (GetSystemMetrics (SM_CYSCREEN), 768);
	HWND owner = commandWindow ();
	HMENU tall = CreatePopupMenu ();
	for (UINT id = 1; id <= 80; id++)
	{
		// Two digits, so 7 becomes "Item 07". The menu copies the text, so the string may go away
		// at the end of the round.
		std::u16string text = u"Item " + std::u16string (1, char16_t (u'0' + id / 10)) + char16_t (u'0' + id % 10);
		append (tall, id, text.c_str ());
	}
	// As many rows as fit between the edges, then the next column.
	const int rows = (768 - 2 * menuEdge) / menuRow;
	const int columns = (80 + rows - 1) / rows;
	// The edges of the layout: the first item, the last of the first column, the first of the
	// second, and the last of all.
	for (int index : {0, rows - 1, rows, 79})
	{
		SCOPED_TRACE (index);
		RECT placed {0, 0, 0, 0};
		EXPECT_EQ (clickItem (owner, tall, index, columns, rows, placed), UINT (index + 1));
		// Opened at y 300, a menu 764 pixels high would run past the bottom, so it has to be moved
		// up to fit on the screen.
		EXPECT_GE (placed.top, 0);
		EXPECT_LE (placed.bottom, 768);
		EXPECT_EQ (placed.bottom - placed.top, rows * menuRow + 2 * menuEdge);
	}
	DestroyMenu (tall);
}

TEST_F (ShortScreenMenuTest, AnItemMarkedAsAColumnBreakStartsANewColumn)
{
	HWND owner = commandWindow ();
	HMENU broken = CreatePopupMenu ();
	append (broken, 1, u"One");
	append (broken, 2, u"Two");
	append (broken, 3, u"Three");
	append (broken, 4, u"Four");
	MENUITEMINFOW mii {};
	mii.cbSize = sizeof (mii);
	// Just the type is changed, so the item keeps its text and id.
	mii.fMask = MIIM_FTYPE;
	mii.fType = MFT_STRING | MFT_MENUBREAK;
	// TRUE means by position: index 2 is "Three", which now starts the second column.
	ASSERT_TRUE (SetMenuItemInfoW (broken, 2, TRUE, &mii));
	RECT placed {0, 0, 0, 0};
	// Index 2 with two rows is column 1, row 0; the click there must give id 3.
	EXPECT_EQ (clickItem (owner, broken, 2, 2, 2, placed), 3u);
	EXPECT_EQ (placed.bottom - placed.top, 2 * menuRow + 2 * menuEdge);
	DestroyMenu (broken);
}

} // namespace display_test
