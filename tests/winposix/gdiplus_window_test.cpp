// GDI+ on a window's client area and bitmaps from bitmap resources.

#include <windows.h>
#include <gdiplus.h>

#ifndef _WIN32
#include <winposix/addresource.h>
#endif
#ifndef _WIN32
#include "winposix/testing.h"
#else
#include "windows/testcontrols.h"
#endif
#include "base/fwidechar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

#ifndef _WIN32
namespace testing_ = winposix::testing;
#else
namespace testing_ = wintesting;
#endif

// Gives each test a running GDI+ and a visible 40 x 30 window. GDI+ starts before the window is
// made and stops after it is destroyed, so a test must delete its own GDI+ objects before it
// returns.
struct GdiplusWindow : ::testing::Test
{
	void SetUp () override
	{
		GdiplusStartupInput input;
		ASSERT_EQ (GdiplusStartup (&token, &input, nullptr), Ok);
		WNDCLASSW windowClass {};
		windowClass.lpfnWndProc = &DefWindowProcW;
		windowClass.lpszClassName = asWCHAR (u"GdiplusWindowTest");
		// The result goes unchecked: the class outlives a test, so a later test finds the name
		// already registered and CreateWindowExW uses that class.
		RegisterClassW (&windowClass);
		// A popup without a border has a client area as large as the window, so client pixels run
		// from 0,0 to 39,29.
		window = CreateWindowExW (0, asWCHAR (u"GdiplusWindowTest"), asWCHAR (u""), WS_POPUP | WS_VISIBLE, 50, 60, 40, 30, nullptr, nullptr,
		                          nullptr, nullptr);
		ASSERT_NE (window, nullptr);
	}
	void TearDown () override
	{
		DestroyWindow (window);
		GdiplusShutdown (token);
	}
	ULONG_PTR token = 0;
	HWND window = nullptr;
};

} // namespace

TEST_F (GdiplusWindow, GraphicsOfAWindowDrawIntoItsClientArea)
{
	GpGraphics* graphics = nullptr;
	ASSERT_EQ (GdipCreateFromHWND (window, &graphics), Ok);
	GpSolidFill* brush = nullptr;
	GdipCreateSolidFill (0xFF00FF00, &brush);
	// Right and bottom edges are exclusive: 5 + 10 = 15, so 14,14 is the last filled pixel and
	// 15,15 the first untouched one.
	ASSERT_EQ (GdipFillRectangleI (graphics, brush, 5, 5, 10, 10), Ok);
	GdipDeleteBrush (brush);
	ASSERT_EQ (GdipDeleteGraphics (graphics), Ok);
	EXPECT_EQ (testing_::windowPixel (window, 5, 5), 0xFF00FF00u);
	EXPECT_EQ (testing_::windowPixel (window, 14, 14), 0xFF00FF00u);
	EXPECT_NE (testing_::windowPixel (window, 15, 15), 0xFF00FF00u);

#ifndef _WIN32
	// Windows draws on the screen for no window; the stand-in has none to draw on.
	graphics = reinterpret_cast<GpGraphics*> (1);
	// The pointer starts out non-null, so the null check below proves that the failing call writes
	// its output.
	EXPECT_EQ (GdipCreateFromHWND (nullptr, &graphics), InvalidParameter);
	EXPECT_EQ (graphics, nullptr);
#endif
}

#ifndef _WIN32
// Stand-in only: resources added at run time.
TEST_F (GdiplusWindow, BitmapResourcesDecodeAsBitmapFiles)
{
	// 2 x 2 at 32 bits, rows bottom-up: blue, white / red, green.
	std::vector<uint8_t> dib (40 + 16, 0);
	// The first 12 bytes of a BITMAPINFOHEADER: its size, width and height. A positive height
	// means rows run bottom-up.
	const int32_t header[3] = {40, 2, 2};
	std::memcpy (dib.data (), header, 12);
	// Low bytes of the 16-bit plane count and bits per pixel; fields left at zero mean
	// uncompressed pixels.
	dib[12] = 1;
	dib[14] = 32;
	// The first two values are the bottom row, so pixel 0,0 reads the third value, red, and 0,1
	// reads the first, blue.
	const uint32_t pixels[4] = {0xFF0000FF, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00};
	std::memcpy (dib.data () + 40, pixels, 16);
	ASSERT_TRUE (winposixAddResource (MAKEINTRESOURCEW (2), u"WINDOWTESTBITMAP", dib.data (), DWORD (dib.size ())));

	GpBitmap* bitmap = nullptr;
	ASSERT_EQ (GdipCreateBitmapFromResource (nullptr, u"WINDOWTESTBITMAP", &bitmap), Ok);
	ARGB c = 0;
	GdipBitmapGetPixel (bitmap, 0, 0, &c);
	EXPECT_EQ (c & 0xFFFFFF, 0xFF0000u);
	GdipBitmapGetPixel (bitmap, 1, 0, &c);
	EXPECT_EQ (c & 0xFFFFFF, 0x00FF00u);
	GdipBitmapGetPixel (bitmap, 0, 1, &c);
	EXPECT_EQ (c & 0xFFFFFF, 0x0000FFu);
	GdipDisposeImage (bitmap);

	// bitmap still holds the disposed pointer here, so a null afterwards must come from the
	// failing call.
	EXPECT_NE (GdipCreateBitmapFromResource (nullptr, u"NOSUCHBITMAP", &bitmap), Ok);
	EXPECT_EQ (bitmap, nullptr);
}
#endif

TEST_F (GdiplusWindow, IconsGiveTheirColoursWithTheMaskAsAlpha)
{
	// 2 x 1: the left pixel shows red, the mask hides the right one.
	const uint32_t colours[2] = {0x00FF0000, 0x000000FF};
	HBITMAP colour = CreateBitmap (2, 1, 1, 32, colours);
	const uint8_t maskBits[2] = {0x40, 0};  // rows of 16 bits: the second pixel set
	HBITMAP mask = CreateBitmap (2, 1, 1, 1, maskBits);
	ICONINFO info {TRUE, 0, 0, mask, colour};
	// CreateIconIndirect copies both bitmaps, so the test still owns the originals and deletes
	// them itself.
	HICON icon = CreateIconIndirect (&info);
	ASSERT_NE (icon, nullptr);
	GpBitmap* bitmap = nullptr;
	ASSERT_EQ (GdipCreateBitmapFromHICON (icon, &bitmap), Ok);
	ARGB c = 0;
	GdipBitmapGetPixel (bitmap, 0, 0, &c);
	EXPECT_EQ (c, 0xFFFF0000u);
	GdipBitmapGetPixel (bitmap, 1, 0, &c);
	EXPECT_EQ (c >> 24, 0u);
	GdipDisposeImage (bitmap);
	DestroyIcon (icon);
	DeleteObject (mask);
	DeleteObject (colour);

#ifndef _WIN32
	// The stand-in's standard icons keep no pixels.
	EXPECT_EQ (GdipCreateBitmapFromHICON (LoadIconW (nullptr, MAKEINTRESOURCEW (32512)), &bitmap), InvalidParameter);
	EXPECT_EQ (bitmap, nullptr);
#endif
}
