// Window device contexts drawing through GDI into the window's pixels, and the
// system colours.

#include "window_fixture.h"

using namespace wintest;

namespace {

// Each test draws into a window through a GDI device context and then checks single pixels. Checks
// usually read the window's own pixels with windowPixel, while the frame test copies from a window
// context through a DIB section. The sampled points sit just inside and just outside the edge
// where drawing should stop, so an origin or clip that is off by one pixel shows up. Messages are
// pumped before drawing wherever a pending paint could cover the result.
constexpr COLORREF red = RGB (255, 0, 0);
// A COLORREF keeps red in its lowest byte, 0x000000FF, while a window pixel keeps it in bits 16 to
// 23, so the same red needs two constants.
constexpr uint32_t redPixel = 0x00FF0000;
constexpr uint32_t whitePixel = 0x00FFFFFF;

// The mask drops the top byte, so these comparisons do not depend on alpha. The alpha test at the
// end calls windowPixel directly for that reason.
uint32_t rgb (HWND w, int x, int y) { return testing_::windowPixel (w, x, y) & 0xFFFFFF; }

void fill (HDC dc, RECT r, COLORREF colour)
{
	// FillRect takes the brush as an argument and never selects it into the context, so it can be
	// deleted straight afterwards.
	HBRUSH brush = CreateSolidBrush (colour);
	FillRect (dc, &r, brush);
	DeleteObject (brush);
}

// The pixel of a context at a point, read back through a DIB section.
uint32_t pixelOf (HDC dc, int x, int y)
{
	BITMAPINFO info {};
	// One 32-bit pixel without compression reads back as a single uint32_t laid out as 0x00RRGGBB;
	// the negative height makes the rows run top-down.
	info.bmiHeader = {sizeof (BITMAPINFOHEADER), 1, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
	void* bits = nullptr;
	HBITMAP bitmap = CreateDIBSection (nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
	HDC memory = CreateCompatibleDC (nullptr);
	HGDIOBJ old = SelectObject (memory, bitmap);
	BitBlt (memory, 0, 0, 1, 1, dc, x, y, SRCCOPY);
	uint32_t value = *static_cast<uint32_t*> (bits) & 0xFFFFFF;
	// A bitmap cannot be deleted while selected into a context, so the old one goes back first.
	// The value is read before this, while the bits still exist.
	SelectObject (memory, old);
	DeleteDC (memory);
	DeleteObject (bitmap);
	return value;
}

const char16_t* ownDCClass ()
{
	// The static initialiser registers the class on the first call; later calls just return the
	// name, as registering it again would fail.
	static bool registered = [] {
		WNDCLASSW wc {};
		// CS_OWNDC gives a window one context for its whole life, so GetDC and BeginPaint hand out
		// the same handle.
		wc.style = CS_OWNDC;
		wc.lpfnWndProc = DefWindowProcW;
		wc.lpszClassName = asWCHAR (u"SurfaceOwnDC");
		return RegisterClassW (&wc) != 0;
	}();
	(void) registered;
	return u"SurfaceOwnDC";
}

} // namespace

TEST_F (WindowTest, ClientContextDrawsFromTheClientOriginAndStaysInside)
{
	HWND w = createWindow ("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at (100, 100, 300, 200));
	pump ();
	RECT client;
	GetClientRect (w, &client);
	HDC dc = GetDC (w);
	ASSERT_NE (dc, nullptr);
	// The rectangle runs from -20 to -20 + 30 = 10, exclusive, so client pixel 9 turns red and
	// pixel 10 stays white.
	fill (dc, at (-20, -20, 30, 30), red);  // reaches out over the frame
	ReleaseDC (w, dc);
	EXPECT_EQ (rgb (w, 0, 0), redPixel);
	EXPECT_EQ (rgb (w, 9, 9), redPixel);
	EXPECT_EQ (rgb (w, 10, 10), whitePixel);

	// The frame around the client area kept its pixels.
	HDC whole = GetWindowDC (w);
	RECT frame;
	GetWindowRect (w, &frame);
	POINT origin {0, 0};
	ClientToScreen (w, &origin);
	// A window context starts at the outer corner of the frame, so this difference is where the
	// client origin lies in its coordinates.
	int insetX = origin.x - frame.left, insetY = origin.y - frame.top;
	// Without a frame, insetX - 1 below would fall outside the window and prove nothing.
	ASSERT_GT (insetX, 0);
	EXPECT_EQ (pixelOf (whole, insetX, insetY), redPixel);
	EXPECT_NE (pixelOf (whole, insetX - 1, insetY - 1), redPixel);
	ReleaseDC (w, whole);
}

TEST_F (WindowTest, PaintingDrawsOnlyIntoTheUpdateRegion)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100), nullptr, 0,
	                       [] (HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
		                       if (m != WM_PAINT)
			                       return std::nullopt;
		                       PAINTSTRUCT ps;
		                       HDC dc = BeginPaint (w, &ps);
		                       fill (dc, at (0, 0, 100, 100), red);
		                       EndPaint (w, &ps);
		                       return 0;
	                       });
	pump ();
	EXPECT_EQ (rgb (w, 50, 50), redPixel);
	HDC dc = GetDC (w);
	// GetDC is not limited by an update region, so this whitens the whole window. Red found later
	// can come only from the second paint.
	fill (dc, at (0, 0, 100, 100), RGB (255, 255, 255));
	ReleaseDC (w, dc);
	// The bounds of both rectangles run from (10, 10) to (65, 75), so (30, 30) lies within them
	// but in neither rectangle.
	RECT a = at (10, 10, 10, 10), b = at (60, 70, 5, 5);
	InvalidateRect (w, &a, FALSE);
	InvalidateRect (w, &b, FALSE);
	pump ();
	EXPECT_EQ (rgb (w, 10, 10), redPixel);
	EXPECT_EQ (rgb (w, 62, 72), redPixel);
	EXPECT_EQ (rgb (w, 30, 30), whitePixel) << "inside the bounds of the update region, outside the region";
	EXPECT_EQ (rgb (w, 0, 0), whitePixel);
}

TEST_F (WindowTest, ChildContextDrawsIntoTheChildOnly)
{
	HWND parent = createWindow ("parent", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	// The child covers x 20 to 59 and y 30 to 49 of the parent. Its border takes one pixel per
	// side, leaving 21 to 58 and 31 to 48 as client area.
	HWND child = createWindow ("child", WS_CHILD | WS_VISIBLE | WS_BORDER, at (20, 30, 40, 20), parent);
	pump ();
	HDC dc = GetDC (child);
	fill (dc, at (0, 0, 200, 200), red);
	ReleaseDC (child, dc);
	// The child's client area starts inside its one-pixel border.
	EXPECT_EQ (rgb (parent, 21, 31), redPixel);
	EXPECT_EQ (rgb (parent, 58, 48), redPixel);
	EXPECT_NE (rgb (parent, 20, 30), redPixel) << "the border";
	EXPECT_EQ (rgb (parent, 61, 30), whitePixel);
	EXPECT_EQ (rgb (parent, 19, 29), whitePixel);
}

TEST_F (WindowTest, ContextsFollowTheirWindowThroughResizeAndDestruction)
{
	HWND w = CreateWindowExW (0, ownDCClass (), u"", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr, nullptr, nullptr);
	HDC own = GetDC (w);
	HDC plain = GetWindowDC (w);
	// Both contexts were taken while the window was 20 by 20. The points drawn next lie beyond
	// that size, so a context still tied to the old pixels would miss them.
	SetWindowPos (w, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
	fill (own, at (150, 80, 10, 10), red);
	EXPECT_EQ (rgb (w, 155, 85), redPixel) << "the own context draws on the grown window";
	fill (plain, at (190, 0, 10, 10), RGB (0, 0, 255));
	EXPECT_EQ (rgb (w, 195, 5), 0x0000FFu);

	// While painting the own context keeps to the update region, then draws everywhere again.
	RECT part = at (0, 0, 10, 10);
	// Showing and growing the window may have left areas to update; validating first makes the
	// update region exactly the 10 by 10 part.
	ValidateRect (w, nullptr);
	InvalidateRect (w, &part, FALSE);
	PAINTSTRUCT ps;
	// The caller already holds this handle, so the clip set for painting applies to it until
	// EndPaint lifts it again.
	EXPECT_EQ (BeginPaint (w, &ps), own);
	fill (own, at (0, 0, 200, 100), RGB (0, 255, 0));
	EndPaint (w, &ps);
	EXPECT_EQ (rgb (w, 5, 5), 0x00FF00u);
	EXPECT_EQ (rgb (w, 155, 85), redPixel);
	fill (own, at (100, 50, 1, 1), RGB (0, 255, 0));
	EXPECT_EQ (rgb (w, 100, 50), 0x00FF00u);

	DestroyWindow (w);
	RECT r = at (0, 0, 5, 5);
	HBRUSH brush = CreateSolidBrush (red);
	FillRect (plain, &r, brush);  // draws nowhere, harmlessly
	DeleteObject (brush);
	ReleaseDC (nullptr, plain);
}

TEST_F (WindowTest, SystemColourBrushesFillWithTheirColour)
{
	for (int index : {COLOR_WINDOW, COLOR_BTNFACE, COLOR_HIGHLIGHT, COLOR_INFOBK})
	{
		HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 10, 10), nullptr, 0, nullptr, u"RecorderPlain");
		HDC dc = GetDC (w);
		RECT all = at (0, 0, 10, 10);
		// FillRect accepts a system colour index plus one in place of a brush handle; the added
		// one keeps index 0 apart from a null handle.
		EXPECT_TRUE (FillRect (dc, &all, reinterpret_cast<HBRUSH> (static_cast<uintptr_t> (index + 1))));
		ReleaseDC (w, dc);
		COLORREF c = GetSysColor (index);
		EXPECT_EQ (rgb (w, 5, 5), (uint32_t) ((GetRValue (c) << 16) | (GetGValue (c) << 8) | GetBValue (c))) << index;
		DestroyWindow (w);
	}
	HBRUSH face = GetSysColorBrush (COLOR_BTNFACE);
	ASSERT_NE (face, nullptr);
	// Both names stand for the same index, so this checks that asking again returns the same
	// handle.
	EXPECT_EQ (GetSysColorBrush (COLOR_3DFACE), face) << "shared";
	EXPECT_TRUE (DeleteObject (face));
	LOGBRUSH lb {};
	ASSERT_EQ (GetObjectW (face, sizeof (lb), &lb), (int) sizeof (lb)) << "still there after DeleteObject";
	EXPECT_EQ (lb.lbColor, GetSysColor (COLOR_BTNFACE));
	EXPECT_EQ (GetSysColorBrush (-1), nullptr);
	const int beyondTheLast = 31;  // COLOR_MENUBAR, 30, is the last
	EXPECT_EQ (GetSysColorBrush (beyondTheLast), nullptr);
	// Zero is also plain black, so the null brush above is the clearer sign of an index out of
	// range.
	EXPECT_EQ (GetSysColor (beyondTheLast), 0u);
}

TEST_F (WindowTest, ScreenContextMeasuresText)
{
	HDC screen = GetDC (nullptr);
	ASSERT_NE (screen, nullptr);
	EXPECT_EQ (GetDeviceCaps (screen, BITSPIXEL), 32);
	EXPECT_EQ (GetDeviceCaps (screen, HORZRES), GetSystemMetrics (SM_CXSCREEN));
	LOGFONTW lf {};
	// A negative height asks for the character height without internal leading. No face is named,
	// so the size checks below are loose lower bounds.
	lf.lfHeight = -12;
	HFONT font = CreateFontIndirectW (&lf);
	HGDIOBJ old = SelectObject (screen, font);
	SIZE size {};
	EXPECT_TRUE (GetTextExtentPoint32W (screen, u"Trackloft", 9, &size));
	EXPECT_GT (size.cx, 20);
	EXPECT_GT (size.cy, 8);
	SelectObject (screen, old);
	DeleteObject (font);
	EXPECT_EQ (ReleaseDC (nullptr, screen), 1);
}

#ifndef _WIN32
// Stand-in only: the alpha of its window pixels, which GetPixel does not give.
TEST_F (WindowTest, DrawingKeepsTheAlphaOfWindowPixels)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 10, 10), nullptr, 0, nullptr, u"RecorderPlain");
	HDC dc = GetDC (w);
	fill (dc, at (0, 0, 10, 10), red);
	ReleaseDC (w, dc);
	// This compares the whole 32-bit value, not the masked one, and redPixel has zero in its top
	// byte.
	EXPECT_EQ (testing_::windowPixel (w, 3, 3), redPixel) << "alpha stays 0";
}
#endif
