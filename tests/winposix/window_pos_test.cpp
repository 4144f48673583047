// Window and client rectangles, moving and sizing with their messages,
// showing, minimizing and maximizing, placement, point mapping and the window
// under a point.

#include "window_fixture.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace window_pos_test {

using namespace wintest;

namespace {

// The log with repeats in a row told once: how often the system repeats a
// message within one drag is its own choice.
Log once (Log log)
{
	// Only neighbours are compared, so A B B A becomes A B A, and a message that returns later in
	// the log is still seen. The log is passed by value, which leaves the caller's unchanged.
	log.erase (std::unique (log.begin (), log.end ()), log.end ());
	return log;
}

RECT windowRect (HWND w)
{
	// In screen coordinates for top-level windows and children alike. It stays all zero if the
	// call fails.
	RECT r {};
	GetWindowRect (w, &r);
	return r;
}

SIZE clientSize (HWND w)
{
	RECT r {};
	GetClientRect (w, &r);
	// A client rectangle starts at 0,0, so its right and bottom are the width and height.
	return {r.right, r.bottom};
}

POINT clientOrigin (HWND w)
{
	POINT p {0, 0};
	ClientToScreen (w, &p);
	return p;
}

::testing::AssertionResult sameRect (const RECT& actual, const RECT& expected)
{
	// Answers an AssertionResult instead of a bool, so that a failed EXPECT_TRUE prints both
	// rectangles.
	if (actual.left == expected.left && actual.top == expected.top && actual.right == expected.right &&
	    actual.bottom == expected.bottom)
		return ::testing::AssertionSuccess ();
	return ::testing::AssertionFailure () << "(" << actual.left << "," << actual.top << "," << actual.right << ","
	                                      << actual.bottom << ") instead of (" << expected.left << "," << expected.top
	                                      << "," << expected.right << "," << expected.bottom << ")";
}

} // namespace

// ---- Rectangles ------------------------------------------------------------------------------

TEST_F (WindowTest, ClientAreaAgreesWithAdjustWindowRectEx)
{
	struct Case
	{
		DWORD style;
		DWORD exStyle;
	};
	const Case cases[] = {
		{WS_OVERLAPPEDWINDOW, 0},
		{WS_POPUP, 0},
		{WS_POPUP | WS_BORDER, 0},
		{WS_POPUP | WS_DLGFRAME, 0},
		{WS_POPUP | WS_CAPTION | WS_SYSMENU, 0},
		{WS_POPUP | WS_THICKFRAME, 0},
		{WS_POPUP | WS_CAPTION | WS_THICKFRAME, WS_EX_TOOLWINDOW},
		{WS_POPUP | WS_BORDER, WS_EX_CLIENTEDGE},
		{WS_POPUP, WS_EX_DLGMODALFRAME | WS_EX_STATICEDGE},
	};
	for (const Case& c : cases)
	{
		HWND w = createWindow ("w", c.style, at (100, 50, 400, 300), nullptr, c.exStyle);
		ASSERT_NE (w, nullptr);
		// Styles are read back because the system may change them at creation. The frame has to be
		// computed from what the window really has.
		DWORD style = static_cast<DWORD> (GetWindowLongW (w, GWL_STYLE));
		DWORD exStyle = static_cast<DWORD> (GetWindowLongW (w, GWL_EXSTYLE));
		POINT origin = clientOrigin (w);
		SIZE size = clientSize (w);
		// Works from the inside out: the client area in screen coordinates, widened by the frame
		// for these styles, must be exactly the window rectangle.
		RECT adjusted {origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
		AdjustWindowRectEx (&adjusted, style, FALSE, exStyle);
		EXPECT_TRUE (sameRect (adjusted, windowRect (w))) << std::hex << c.style << " " << c.exStyle;
		DestroyWindow (w);
	}
}

TEST_F (WindowTest, FramesFollowTheSystemMetrics)
{
	RECT r {0, 0, 100, 100};
	AdjustWindowRectEx (&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
	int frame = GetSystemMetrics (SM_CXFRAME);
	// The caption lies inside the frame, above the client area. With a frame of 4 and a caption of
	// 20, say, the result would be {-4,-24,104,104}.
	EXPECT_TRUE (sameRect (r, {-frame, -frame - GetSystemMetrics (SM_CYCAPTION), 100 + frame, 100 + frame}));
	// AdjustWindowRectEx changes the rectangle in place, so it has to be set again before the
	// second measurement.
	r = {0, 0, 100, 100};
	AdjustWindowRectEx (&r, WS_POPUP | WS_CAPTION, TRUE, 0);
	// A caption without WS_THICKFRAME has the thinner dialog frame, and TRUE adds one menu row at
	// the top.
	int dialog = GetSystemMetrics (SM_CXDLGFRAME);
	EXPECT_TRUE (sameRect (r, {-dialog, -dialog - GetSystemMetrics (SM_CYCAPTION) - GetSystemMetrics (SM_CYMENU),
	                           100 + dialog, 100 + dialog}));

	// Scroll bars come out of the client area, beyond what AdjustWindowRectEx counts.
	HWND w = createWindow ("w", WS_POPUP | WS_VSCROLL | WS_HSCROLL, at (0, 0, 200, 100));
	SIZE size = clientSize (w);
	// The vertical bar costs width and the horizontal one costs height.
	EXPECT_EQ (size.cx, 200 - GetSystemMetrics (SM_CXVSCROLL));
	EXPECT_EQ (size.cy, 100 - GetSystemMetrics (SM_CYHSCROLL));
	EXPECT_GE (GetSystemMetrics (SM_CXMAXTRACK), GetSystemMetrics (SM_CXSCREEN) + 2 * frame) << "room to maximize";
}

TEST_F (WindowTest, OverlappedWindowsGetACaptionAndDefaultPlaces)
{
	// With CW_USEDEFAULT as x and as width, y and height are ignored, so the zeros are no request.
	// The style asks for no caption, yet the window must get one.
	HWND w = CreateWindowExW (0, u"Recorder", u"", WS_OVERLAPPED, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr, nullptr,
	                          nullptr, nullptr);
	ASSERT_NE (w, nullptr);
	EXPECT_EQ (static_cast<DWORD> (GetWindowLongW (w, GWL_STYLE)) & WS_CAPTION, static_cast<DWORD> (WS_CAPTION));
	RECT r = windowRect (w);
	EXPECT_GT (r.right - r.left, 100);
	EXPECT_GE (r.left, 0);
	EXPECT_LE (r.right, GetSystemMetrics (SM_CXSCREEN));
	// Default places are for overlapped windows. A pop-up created with the same values gets
	// position and size zero.
	HWND p = CreateWindowExW (0, u"Recorder", u"", WS_POPUP, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr, nullptr,
	                          nullptr, nullptr);
	EXPECT_TRUE (sameRect (windowRect (p), {0, 0, 0, 0}));
}

TEST_F (WindowTest, PointsMapBetweenWindowsAndTheScreen)
{
	HWND parent = createWindow ("parent", WS_POPUP | WS_BORDER, at (100, 200, 300, 300));
	HWND child = createWindow ("child", WS_CHILD, at (10, 20, 50, 50), parent);
	// The parent's client area starts at (101,201), one border pixel inside, and the child's at
	// (111,221). The point therefore lands at (116,227).
	POINT p {5, 6};
	ClientToScreen (child, &p);
	EXPECT_EQ (p.x, 100 + 1 + 10 + 5);
	EXPECT_EQ (p.y, 200 + 1 + 20 + 6);
	ScreenToClient (parent, &p);
	EXPECT_EQ (p.x, 15);
	EXPECT_EQ (p.y, 26);

	POINT points[2] = {{0, 0}, {1, 1}};
	// The offset comes packed, x in the low word and y in the high word. The casts to SHORT matter
	// for negative offsets such as the -111 below.
	int offset = MapWindowPoints (child, parent, points, 2);
	EXPECT_EQ (static_cast<SHORT> (LOWORD (offset)), 10);
	EXPECT_EQ (static_cast<SHORT> (HIWORD (offset)), 20);
	EXPECT_EQ (points[1].x, 11);
	// A null window means the screen. Only points[0] is mapped, which the call before left at x =
	// 10, so it ends at 10 - 111 = -101.
	offset = MapWindowPoints (nullptr, child, points, 1);
	EXPECT_EQ (static_cast<SHORT> (LOWORD (offset)), -111);
	EXPECT_EQ (points[0].x, 10 - 111);
}

// ---- Moving and sizing ------------------------------------------------------------------------

TEST_F (WindowTest, SetWindowPosSendsOnlyWhatChanged)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	pump ();
	struct Case
	{
		const char* what;
		int x, y, cx, cy;
		UINT flags;
		Log expected;
		bool unchanged = false;
	};
	// The cases run one after another on the same window: "same" changes nothing only because
	// "both" ran just before it. The final check needs the place from "quiet" and the size still
	// left by "both".
	const Case cases[] = {
		{"move", 10, 10, 0, 0, SWP_NOSIZE, {"w WM_WINDOWPOSCHANGING", "w WM_WINDOWPOSCHANGED", "w WM_MOVE"}},
		{"size", 0, 0, 150, 120, SWP_NOMOVE,
		 {"w WM_WINDOWPOSCHANGING", "w WM_NCCALCSIZE", "w WM_WINDOWPOSCHANGED", "w WM_SIZE"}},
		{"both", 20, 30, 80, 60, 0,
		 {"w WM_WINDOWPOSCHANGING", "w WM_NCCALCSIZE", "w WM_WINDOWPOSCHANGED", "w WM_MOVE", "w WM_SIZE"}},
		{"same", 20, 30, 80, 60, 0, {"w WM_WINDOWPOSCHANGING"}, true},
		{"quiet", 40, 40, 0, 0, SWP_NOSIZE | SWP_NOSENDCHANGING, {"w WM_WINDOWPOSCHANGED", "w WM_MOVE"}},
	};
	for (const Case& c : cases)
	{
		log ().clear ();
		// Coordinates whose flag says not to move or size are ignored, so their zeros in the table
		// mean nothing.
		ASSERT_TRUE (SetWindowPos (w, nullptr, c.x, c.y, c.cx, c.cy, c.flags | SWP_NOZORDER | SWP_NOACTIVATE));
		Log seen = log ().takeOnly ({WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE});
		// Whether nothing changed is still announced as a change is the system's own choice.
		if (c.unchanged)
			std::erase (seen, "w WM_WINDOWPOSCHANGED");
		EXPECT_EQ (seen, c.expected) << c.what;
	}
	EXPECT_TRUE (sameRect (windowRect (w), at (40, 40, 80, 60)));
}

TEST_F (WindowTest, WindowPosChangingMayCorrectTheMove)
{
	HWND w = createWindow ("w", WS_POPUP, at (0, 0, 100, 100), nullptr, 0,
	                       [] (HWND, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
		                       if (m == WM_WINDOWPOSCHANGING)
		                       {
			                       // The message points at the very values about to be applied, so
			                       // writing to them changes the move. Here x goes from 10 to 50,
			                       // while y stays as asked.
			                       auto* pos = reinterpret_cast<WINDOWPOS*> (lp);
			                       pos->x = std::max (pos->x, 50);
		                       }
		                       return std::nullopt;
	                       });
	MoveWindow (w, 10, 10, 100, 100, TRUE);
	EXPECT_TRUE (sameRect (windowRect (w), at (50, 10, 100, 100)));
}

TEST_F (WindowTest, SizableWindowsStayWithinTheirTrackingSizes)
{
	// Asked for before each size is settled, creation included, which is why the handler is passed
	// to createWindow and not set afterwards.
	auto limits = [] (HWND, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
		if (m == WM_GETMINMAXINFO)
		{
			auto* mmi = reinterpret_cast<MINMAXINFO*> (lp);
			mmi->ptMinTrackSize = {200, 150};
			mmi->ptMaxTrackSize = {500, 400};
		}
		return std::nullopt;
	};
	// WS_THICKFRAME makes the limits count: 50 by 50 is raised to 200 by 150, and later 900 by 900
	// is cut to 500 by 400.
	HWND sizable = createWindow ("sizable", WS_POPUP | WS_THICKFRAME, at (0, 0, 50, 50), nullptr, 0, limits);
	EXPECT_TRUE (sameRect (windowRect (sizable), at (0, 0, 200, 150))) << "already at creation";
	SetWindowPos (sizable, nullptr, 0, 0, 900, 900, SWP_NOMOVE | SWP_NOZORDER);
	EXPECT_TRUE (sameRect (windowRect (sizable), at (0, 0, 500, 400)));
	// Has the same handler but no sizing frame, so the limits it would give do not hold it at 500
	// by 400.
	HWND fixed = createWindow ("fixed", WS_POPUP, at (0, 0, 50, 50), nullptr, 0, limits);
	SetWindowPos (fixed, nullptr, 0, 0, 900, 900, SWP_NOMOVE | SWP_NOZORDER);
	EXPECT_TRUE (sameRect (windowRect (fixed), at (0, 0, 900, 900))) << "only sizable and overlapped windows";
}

// ---- Showing ----------------------------------------------------------------------------------

TEST_F (WindowTest, ShowWindowAnswersThePreviousVisibilityAndAnnouncesChangesOnly)
{
	HWND w = createWindow ("w", WS_POPUP, at (0, 0, 100, 100));
	log ().clear ();
	const auto showing = {UINT (WM_SHOWWINDOW), UINT (WM_WINDOWPOSCHANGING), UINT (WM_WINDOWPOSCHANGED)};
	// The answer tells whether the window was visible before the call, not whether the call
	// succeeded, so the first showing answers FALSE.
	EXPECT_FALSE (ShowWindow (w, SW_SHOWNA));
	EXPECT_EQ (log ().takeOnly (showing), (Log {"w WM_SHOWWINDOW", "w WM_WINDOWPOSCHANGING", "w WM_WINDOWPOSCHANGED"}));
	EXPECT_EQ (GetActiveWindow (), nullptr) << "SW_SHOWNA does not activate";
	EXPECT_TRUE (ShowWindow (w, SW_SHOWNA));
	EXPECT_EQ (log ().takeOnly ({WM_WINDOWPOSCHANGED}), Log {}) << "nothing changed";
	EXPECT_TRUE (ShowWindow (w, SW_HIDE));
	EXPECT_EQ (log ().takeOnly (showing), (Log {"w WM_SHOWWINDOW", "w WM_WINDOWPOSCHANGING", "w WM_WINDOWPOSCHANGED"}));
	EXPECT_FALSE (ShowWindow (w, SW_HIDE));
	EXPECT_EQ (log ().take (), Log {});
	EXPECT_FALSE (IsWindowVisible (w));

	// The child has WS_VISIBLE of its own, but IsWindowVisible also asks its parents. Showing the
	// parent is enough to turn the answer.
	HWND child = createWindow ("child", WS_CHILD | WS_VISIBLE, at (0, 0, 10, 10), w);
	EXPECT_FALSE (IsWindowVisible (child)) << "a child of a hidden window is not visible";
	ShowWindow (w, SW_SHOWNOACTIVATE);
	EXPECT_TRUE (IsWindowVisible (child));
}

TEST_F (WindowTest, MaximizeMinimizeAndRestoreKeepTheNormalPlace)
{
	HWND w = createWindow ("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at (100, 100, 400, 300));
	pump ();
	log ().clear ();
	ShowWindow (w, SW_MAXIMIZE);
	EXPECT_TRUE (IsZoomed (w));
	// The work area, the sizing frame outside it.
	RECT work {};
	// The work area leaves out the taskbar and the like, so the expected place is not simply the
	// screen.
	SystemParametersInfoW (SPI_GETWORKAREA, 0, &work, 0);
	int frame = GetSystemMetrics (SM_CXFRAME);
	EXPECT_TRUE (sameRect (windowRect (w), {work.left - frame, work.top - frame, work.right + frame, work.bottom + frame}));
	// Peeking leaves the log as it is for the takeOnly that follows, whose filter does not include
	// this message.
	EXPECT_EQ (log ().peekOnly ({WM_GETMINMAXINFO}).at (0), "w WM_GETMINMAXINFO") << "asked first";
	EXPECT_EQ (log ().takeOnly ({WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}),
	           (Log {"w WM_WINDOWPOSCHANGING", "w WM_WINDOWPOSCHANGED", "w WM_MOVE", "w WM_SIZE"}));

	ShowWindow (w, SW_MINIMIZE);
	EXPECT_TRUE (IsIconic (w));
	EXPECT_FALSE (IsZoomed (w));
	EXPECT_EQ (clientSize (w).cx, 0);
	WINDOWPLACEMENT wp {};
	wp.length = sizeof (wp);
	ASSERT_TRUE (GetWindowPlacement (w, &wp));
	EXPECT_EQ (wp.showCmd, static_cast<UINT> (SW_SHOWMINIMIZED));
	// The flag remembers that the window was maximized before it was minimized. The first
	// SW_RESTORE below follows it, and only the second returns to the normal place.
	EXPECT_EQ (wp.flags, static_cast<UINT> (WPF_RESTORETOMAXIMIZED));
	EXPECT_TRUE (sameRect (wp.rcNormalPosition, at (100, 100, 400, 300)));

	ShowWindow (w, SW_RESTORE);
	EXPECT_TRUE (IsZoomed (w)) << "restoring a window minimized from maximized maximizes it";
	ShowWindow (w, SW_RESTORE);
	EXPECT_FALSE (IsZoomed (w));
	EXPECT_TRUE (sameRect (windowRect (w), at (100, 100, 400, 300)));
}

// Both fail for a length that is not the structure's (which error they set
// is not told).
TEST_F (WindowTest, PlacementNeedsTheLengthOfItsStructure)
{
	HWND w = createWindow ("w", WS_OVERLAPPEDWINDOW, at (100, 100, 400, 300));
	WINDOWPLACEMENT wp {};
	wp.length = 0;
	EXPECT_FALSE (GetWindowPlacement (w, &wp));
	wp.length = sizeof (wp);
	EXPECT_TRUE (GetWindowPlacement (w, &wp));
}

TEST_F (WindowTest, SettingThePlacementNeedsTheLengthOfItsStructure)
{
	HWND w = createWindow ("w", WS_OVERLAPPEDWINDOW, at (100, 100, 400, 300));
	WINDOWPLACEMENT wp {};
	wp.length = sizeof (wp);
	// Filled in first so that everything but the length is valid when the call is expected to
	// fail.
	ASSERT_TRUE (GetWindowPlacement (w, &wp));
	wp.length = 0;
	wp.showCmd = SW_SHOWMAXIMIZED;
	EXPECT_FALSE (SetWindowPlacement (w, &wp));
	// A refused placement must change nothing, so the maximize asked for in showCmd has not
	// happened.
	EXPECT_FALSE (IsZoomed (w));
}

TEST_F (WindowTest, SizeMessagesTellTheState)
{
	std::vector<WPARAM> kinds;
	HWND w = createWindow ("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at (0, 0, 300, 200), nullptr, 0,
	                       [&kinds] (HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
		                       if (m == WM_SIZE)
			                       kinds.push_back (wp);
		                       return std::nullopt;
	                       });
	// Drops the sizes told at creation and first showing, so that the list starts with the
	// maximize.
	kinds.clear ();
	ShowWindow (w, SW_MAXIMIZE);
	ShowWindow (w, SW_MINIMIZE);
	// The window was minimized from maximized, so the first call leads back to maximized and only
	// the second to the normal size.
	ShowWindow (w, SW_SHOWNORMAL);
	ShowWindow (w, SW_SHOWNORMAL);
	EXPECT_EQ (kinds, (std::vector<WPARAM> {SIZE_MAXIMIZED, SIZE_MINIMIZED, SIZE_MAXIMIZED, SIZE_RESTORED}));
}

TEST_F (WindowTest, SetWindowPlacementRestoresAPlace)
{
	HWND w = createWindow ("w", WS_OVERLAPPEDWINDOW, at (0, 0, 300, 200));
	WINDOWPLACEMENT wp {};
	wp.length = sizeof (wp);
	wp.showCmd = SW_SHOWMAXIMIZED;
	// The normal place is stored while the window is shown maximized, and becomes visible only
	// when it is restored.
	wp.rcNormalPosition = at (50, 60, 500, 400);
	ASSERT_TRUE (SetWindowPlacement (w, &wp));
	EXPECT_TRUE (IsZoomed (w));
	EXPECT_TRUE (IsWindowVisible (w));
	ShowWindow (w, SW_RESTORE);
	EXPECT_TRUE (sameRect (windowRect (w), at (50, 60, 500, 400)));
}

TEST_F (WindowTest, AnimatedShowingHappensAtOnce)
{
	HWND w = createWindow ("w", WS_POPUP, at (0, 0, 100, 100));
	// Hiding a hidden window fails, and so does showing a visible one further down: the call needs
	// a change to make.
	EXPECT_FALSE (AnimateWindow (w, 200, AW_BLEND | AW_HIDE)) << "already hidden";
	// The 800 milliseconds are not waited for by the test: the window has to be visible as soon as
	// the call returns.
	EXPECT_TRUE (AnimateWindow (w, 800, AW_BLEND));
	EXPECT_TRUE (IsWindowVisible (w));
	EXPECT_NE (GetActiveWindow (), w);
	EXPECT_FALSE (AnimateWindow (w, 200, AW_BLEND));
	EXPECT_TRUE (AnimateWindow (w, 200, AW_BLEND | AW_HIDE));
	EXPECT_FALSE (IsWindowVisible (w));
}

TEST_F (WindowTest, LayeredAttributesBelongToLayeredWindows)
{
	HWND plain = createWindow ("plain", WS_POPUP, at (0, 0, 10, 10));
	// Without WS_EX_LAYERED there is nowhere to keep these values, so the call fails.
	EXPECT_FALSE (SetLayeredWindowAttributes (plain, 0, 127, LWA_ALPHA));
	HWND layered = createWindow ("layered", WS_POPUP, at (0, 0, 10, 10), nullptr, WS_EX_LAYERED | WS_EX_TRANSPARENT);
	ASSERT_TRUE (SetLayeredWindowAttributes (layered, 0x00FF00FF, 127, LWA_ALPHA | LWA_COLORKEY));
	COLORREF key = 0;
	BYTE alpha = 0;
	DWORD flags = 0;
	ASSERT_TRUE (GetLayeredWindowAttributes (layered, &key, &alpha, &flags));
	EXPECT_EQ (key, 0x00FF00FFu);
	EXPECT_EQ (alpha, 127);
	EXPECT_EQ (flags, static_cast<DWORD> (LWA_ALPHA | LWA_COLORKEY));
}

// ---- The window under a point -------------------------------------------------------------------

TEST_F (WindowTest, WindowFromPointFindsTheDeepestVisibleEnabledWindow)
{
	HWND back = createWindow ("back", WS_POPUP | WS_VISIBLE, at (0, 0, 500, 500));
	HWND front = createWindow ("front", WS_POPUP | WS_VISIBLE, at (300, 300, 100, 100));
	HWND child = createWindow ("child", WS_CHILD | WS_VISIBLE, at (10, 10, 100, 100), back);
	HWND hidden = createWindow ("hidden", WS_CHILD, at (200, 10, 100, 100), back);
	HWND disabled = createWindow ("disabled", WS_CHILD | WS_VISIBLE | WS_DISABLED, at (10, 200, 100, 100), back);
	// Its place is relative to the child, which itself begins at 10, so on the screen it spans 30
	// to 60. Both (35,35) and (50,50) lie in it, and its HTTRANSPARENT passes them on to the
	// child.
	HWND transparent = createWindow ("transparent", WS_CHILD | WS_VISIBLE, at (20, 20, 30, 30), child, 0,
	                                 [] (HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
		                                 if (m == WM_NCHITTEST)
			                                 return HTTRANSPARENT;
		                                 return std::nullopt;
	                                 });
	ASSERT_TRUE (hidden && disabled && transparent);
	EXPECT_EQ (WindowFromPoint ({50, 50}), child);
	EXPECT_EQ (WindowFromPoint ({35, 35}), child) << "a transparent window lets the one beneath answer";
	// This point lies in the hidden child, at 200 to 300, and the next one in the disabled child,
	// so in both cases `back` answers for a spot that a child covers.
	EXPECT_EQ (WindowFromPoint ({250, 50}), back) << "hidden windows are passed over";
	EXPECT_EQ (WindowFromPoint ({50, 250}), back) << "a disabled child lets its parent answer";
	EXPECT_EQ (WindowFromPoint ({350, 350}), front);
	// Beyond them: no window of ours (the desktop's, or the shell's, if any).
	HWND beyond = WindowFromPoint ({600, 600});
	EXPECT_TRUE (!beyond || GetWindowThreadProcessId (beyond, nullptr) != GetCurrentThreadId ());
	// Lies over (50,50) and in front of everything, as the next check confirms, so the child can
	// answer there only if the window is passed through.
	HWND feedback = createWindow ("feedback", WS_POPUP | WS_VISIBLE, at (40, 40, 20, 20), nullptr,
	                              WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_NOACTIVATE);
	ASSERT_EQ (testing_::topLevelWindows ().front (), feedback);
	EXPECT_EQ (WindowFromPoint ({50, 50}), child) << "a transparent layered window lets the pointer through";
	// The point (350,350) is in both top-level windows, so raising `back` must change the answer
	// from `front`.
	SetWindowPos (back, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
	EXPECT_EQ (WindowFromPoint ({350, 350}), back);
}

TEST_F (WindowTest, AnOwnedClickThroughOverlayLiesOverItsOwnerAndLetsThePointerThrough)
{
	HWND owner = createWindow ("owner", WS_POPUP | WS_VISIBLE, at (0, 0, 200, 200));
	// A pop-up given a window as its parent is owned by it, not a child: its place is in screen
	// coordinates and it stays above its owner.
	HWND overlay = createWindow ("overlay", WS_POPUP, at (50, 50, 40, 30), owner, WS_EX_LAYERED | WS_EX_TRANSPARENT);
	ASSERT_TRUE (owner && overlay);
	ShowWindow (overlay, SW_SHOWNOACTIVATE);
	EXPECT_EQ (GetWindow (overlay, GW_OWNER), owner);
	EXPECT_EQ (testing_::topLevelWindows ().front (), overlay) << "shown over its owner";
	// The overlay spans 50 to 90 across and 50 to 80 down, so it does cover this point.
	EXPECT_EQ (WindowFromPoint ({60, 60}), owner) << "never the target of a hit";
	SetWindowPos (overlay, nullptr, 70, 80, 20, 10, SWP_NOZORDER | SWP_NOACTIVATE);
	RECT r {};
	GetWindowRect (overlay, &r);
	EXPECT_EQ (r.left, 70);
	EXPECT_EQ (r.top, 80);
	EXPECT_EQ (r.right - r.left, 20);
	EXPECT_EQ (r.bottom - r.top, 10);
	// Showing and sizing may have left more of the overlay invalid. Without this the update bounds
	// could be wider than `part`.
	ValidateRect (overlay, nullptr);
	RECT part {2, 2, 6, 6};
	InvalidateRect (overlay, &part, FALSE);
	RECT dirty {};
	EXPECT_TRUE (GetUpdateRect (overlay, &dirty, FALSE));
	EXPECT_EQ (dirty.left, 2);
	EXPECT_EQ (dirty.right, 6);
}

// ---- Sizing and moving with the mouse ------------------------------------------------------------

namespace {

// Presses on a window's frame here, then, once the system's size-move loop
// reads its queue, moves the pointer to `to` and, once the loop has followed
// it, lets go (from another thread, as the user's hand would). Ends the loop
// with Escape if it never finishes.
void dragFrame (HWND window, POINT from, POINT to, Handler also = nullptr)
{
	// Told the loop began (WM_ENTERSIZEMOVE), the window is not yet told that it
	// has taken its starting point: a message posted then and dispatched by the
	// loop is.
	constexpr UINT looping = WM_APP + 1;
	// All four are manual-reset events. `left` is waited for by both the hand and the pumping
	// thread, and an automatic reset would let one of them take the signal from the other.
	HANDLE entered = CreateEventW (nullptr, TRUE, FALSE, nullptr);
	HANDLE reading = CreateEventW (nullptr, TRUE, FALSE, nullptr);
	HANDLE followed = CreateEventW (nullptr, TRUE, FALSE, nullptr);
	HANDLE left = CreateEventW (nullptr, TRUE, FALSE, nullptr);
	setHandler (window, [entered, reading, followed, left, also] (HWND h, UINT m, WPARAM wp,
	                                                             LPARAM lp) -> std::optional<LRESULT> {
		if (m == WM_ENTERSIZEMOVE)
			SetEvent (entered);
		if (m == looping)
		{
			// Handled here and not passed to `also`, since it belongs to the drag and not to the
			// test.
			SetEvent (reading);
			return 0;
		}
		if (m == WM_SIZING || m == WM_MOVING)
			SetEvent (followed);
		if (m == WM_EXITSIZEMOVE)
			SetEvent (left);
		// The caller's handler sees the remaining messages, and its answer counts. That lets a
		// test correct WM_SIZING during the drag.
		return also ? also (h, m, wp, lp) : std::nullopt;
	});
	// Pointer and button are given before the hand starts and before anything is pumped, so the
	// press is waiting when the queue is first read.
	testing_::moveMouseTo (from.x, from.y);
	testing_::pressMouseButton (MouseButton::left);
	DWORD gui = GetCurrentThreadId ();
	// The hand takes its steps in a fixed order: loop entered, queue being read, pointer moved,
	// move followed, button released. Each wait is limited, so a missing signal delays the thread
	// but cannot hold it for good.
	std::thread hand ([&] {
		WaitForSingleObject (entered, patience);
		PostMessageW (window, looping, 0, 0);
		WaitForSingleObject (reading, patience);
		testing_::moveMouseTo (to.x, to.y);
		WaitForSingleObject (followed, patience);
		testing_::releaseMouseButton (MouseButton::left);
		if (WaitForSingleObject (left, patience) != WAIT_OBJECT_0)
			PostThreadMessageW (gui, WM_KEYDOWN, VK_ESCAPE, 0);
	});
	// Pumps until the loop has ended, however slowly a loaded machine runs the hand.
	auto giveUp = std::chrono::steady_clock::now () + std::chrono::milliseconds (2 * patience);
	// The size-move loop runs inside pump(), which therefore may return only when the drag is
	// over. The zero wait just looks at the event between rounds.
	while (WaitForSingleObject (left, 0) != WAIT_OBJECT_0 && std::chrono::steady_clock::now () < giveUp)
		if (!pump ())
			Sleep (1);
	// The hand uses the events and this function's parameters by reference, so it has to finish
	// before the handles are closed and the function returns.
	hand.join ();
	// Taken away before the events are closed, or a later message would signal a closed handle.
	setHandler (window, nullptr);
	CloseHandle (entered);
	CloseHandle (reading);
	CloseHandle (followed);
	CloseHandle (left);
}

} // namespace

TEST_F (WindowTest, DraggingTheFrameSizesTheWindowThroughSizing)
{
	HWND w = createWindow ("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at (100, 100, 300, 200));
	pump ();
	log ().clear ();
	// The bottom-right corner, inside the sizing frame.
	dragFrame (w, {397, 297}, {447, 337});
	EXPECT_TRUE (sameRect (windowRect (w), at (100, 100, 350, 240)));
	EXPECT_EQ (once (log ().takeOnly ({WM_ENTERSIZEMOVE, WM_SIZING, WM_EXITSIZEMOVE, WM_CAPTURECHANGED})),
	           (Log {"w WM_ENTERSIZEMOVE", "w WM_SIZING", "w WM_CAPTURECHANGED", "w WM_EXITSIZEMOVE"}));
	EXPECT_EQ (GetCapture (), nullptr);
}

#ifndef _WIN32
// Stand-in only: its size-move loop must not lose input given before it runs;
// when Windows' loop first reads the pointer and its button is its own.
TEST_F (WindowTest, APointerThatMovesAsTheLoopBeginsBelongsToTheDrag)
{
	HWND w = createWindow ("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at (100, 100, 300, 200));
	pump ();
	// The hand is quicker than the loop: it moves outside the window and lets
	// go while the window is still being told that the loop begins.
	HANDLE left = CreateEventW (nullptr, TRUE, FALSE, nullptr);
	setHandler (w, [left] (HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
		if (m == WM_ENTERSIZEMOVE)
		{
			// Runs inside WM_ENTERSIZEMOVE, so move and release are both queued before the loop
			// reads its first input.
			testing_::moveMouseTo (447, 337);
			testing_::releaseMouseButton (MouseButton::left);
		}
		if (m == WM_EXITSIZEMOVE)
			SetEvent (left);
		return std::nullopt;
	});
	// Should the input be lost, Escape ends the loop rather than the test hanging.
	DWORD gui = GetCurrentThreadId ();
	std::thread watch ([left, gui] {
		if (WaitForSingleObject (left, patience) != WAIT_OBJECT_0)
			PostThreadMessageW (gui, WM_KEYDOWN, VK_ESCAPE, 0);
	});
	// The same grip and target as in the drag above, so the result must be the same 350 by 240.
	testing_::moveMouseTo (397, 297);
	testing_::pressMouseButton (MouseButton::left);
	while (WaitForSingleObject (left, 0) != WAIT_OBJECT_0)
		if (!pump ())
			Sleep (1);
	// The watcher waits on `left`, so it has to end before that handle is closed.
	watch.join ();
	setHandler (w, nullptr);
	CloseHandle (left);
	EXPECT_TRUE (sameRect (windowRect (w), at (100, 100, 350, 240)));
}
#endif

TEST_F (WindowTest, SizingMayBeCorrectedAndTheOppositeCornerStays)
{
	HWND w = createWindow ("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at (100, 100, 300, 200));
	pump ();
	RECT frame {0, 0, 0, 0};
	// Widening an empty rectangle leaves only the frame, so its width is the left and right
	// borders together.
	AdjustWindowRectEx (&frame, static_cast<DWORD> (GetWindowLongW (w, GWL_STYLE)), FALSE,
	                    static_cast<DWORD> (GetWindowLongW (w, GWL_EXSTYLE)));
	LONG border = frame.right - frame.left;
	// The window keeps its client area at least 250 wide by moving the dragged edge back.
	auto atLeast250 = [border] (HWND, UINT m, WPARAM edge, LPARAM lp) -> std::optional<LRESULT> {
		if (m != WM_SIZING)
			return std::nullopt;
		auto* r = reinterpret_cast<RECT*> (lp);
		if (r->right - r->left - border < 250)
		{
			// Only the edge being dragged may give way. Moving the other one would push the window
			// along instead of stopping it.
			if (edge == WMSZ_TOPLEFT || edge == WMSZ_LEFT || edge == WMSZ_BOTTOMLEFT)
				r->left = r->right - border - 250;
			else
				r->right = r->left + border + 250;
		}
		// TRUE tells the system that the rectangle was handled and its changed values are to be
		// used.
		return TRUE;
	};
	// The pointer moves by (100,50), which alone would put the left edge at 200 and leave a window
	// 200 wide. The handler sets it to 400 - border - 250, while the top edge moves freely from
	// 100 to 150.
	dragFrame (w, {102, 102}, {202, 152}, atLeast250);
	RECT r = windowRect (w);
	EXPECT_EQ (r.right, 400) << "the opposite corner stays";
	EXPECT_EQ (r.bottom, 300);
	EXPECT_EQ (r.top, 150);
	EXPECT_EQ (clientSize (w).cx, 250) << "the left edge stopped where the window wanted it";
}

TEST_F (WindowTest, DraggingTheCaptionMovesTheWindow)
{
	HWND w = createWindow ("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at (100, 100, 300, 200));
	pump ();
	log ().clear ();
	// The point is in the caption, below the sizing frame, so the window moves by (60,60) and
	// keeps its size.
	dragFrame (w, {200, 110}, {260, 170});
	EXPECT_TRUE (sameRect (windowRect (w), at (160, 160, 300, 200)));
	// WM_SIZING is in the filter although none is expected, so that a drag taken for sizing would
	// show up.
	EXPECT_EQ (once (log ().takeOnly ({WM_ENTERSIZEMOVE, WM_MOVING, WM_SIZING, WM_EXITSIZEMOVE})),
	           (Log {"w WM_ENTERSIZEMOVE", "w WM_MOVING", "w WM_EXITSIZEMOVE"}));
}

} // namespace window_pos_test
