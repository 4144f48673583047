// Drawing into DIB sections and reading the pixels back.

#include <windows.h>

#ifndef _WIN32
#include "../../winposix/src/gdi_surface.h"
#else
#include "windows/widecalls.h"
#endif
#include "base/fwidechar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A memory context with a top-down 32-bit DIB section selected.
struct Canvas
{
	Canvas (int w, int h, bool topDown = true) : width (w), height (h)
	{
		BITMAPINFO info {};
		info.bmiHeader.biSize = sizeof (BITMAPINFOHEADER);
		info.bmiHeader.biWidth = w;
		info.bmiHeader.biHeight = topDown ? -h : h;
		info.bmiHeader.biPlanes = 1;
		info.bmiHeader.biBitCount = 32;
		info.bmiHeader.biCompression = BI_RGB;
		bitmap = CreateDIBSection (nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**> (&bits), nullptr, 0);
		dc = CreateCompatibleDC (nullptr);
		old = SelectObject (dc, bitmap);
		this->topDown = topDown;
	}
	~Canvas ()
	{
		SelectObject (dc, old);
		DeleteDC (dc);
		DeleteObject (bitmap);
	}
	uint8_t* at (int x, int y) const
	{
		int row = topDown ? y : height - 1 - y;
		return bits + (size_t) row * width * 4 + x * 4;
	}
	// 0xAARRGGBB as stored (bytes blue, green, red, alpha).
	uint32_t pixel (int x, int y) const
	{
		uint32_t v;
		std::memcpy (&v, at (x, y), 4);
		return v;
	}
	uint32_t rgb (int x, int y) const { return pixel (x, y) & 0xFFFFFF; }
	void fill (uint32_t argb)
	{
		for (int y = 0; y < height; y++)
			for (int x = 0; x < width; x++)
				std::memcpy (at (x, y), &argb, 4);
	}
	int width, height;
	bool topDown;
	uint8_t* bits = nullptr;
	HBITMAP bitmap;
	HDC dc;
	HGDIOBJ old;
};

// The fourth byte of a pixel GDI draws is not defined: Windows writes 0 there,
// the stand-in keeps it. Drawn pixels compare by these bytes.
#ifdef _WIN32
constexpr uint32_t kDrawnBytes = 0x00FFFFFF;
#else
constexpr uint32_t kDrawnBytes = 0xFFFFFFFF;
#endif

struct Brush
{
	explicit Brush (COLORREF c) : h (CreateSolidBrush (c)) {}
	~Brush () { DeleteObject (h); }
	HBRUSH h;
};

std::string row (const Canvas& c, int y, uint32_t on)
{
	std::string s;
	for (int x = 0; x < c.width; x++)
		s += c.rgb (x, y) == on ? '#' : '.';
	return s;
}

std::string column (const Canvas& c, int x, uint32_t on)
{
	std::string s;
	for (int y = 0; y < c.height; y++)
		s += c.rgb (x, y) == on ? '#' : '.';
	return s;
}

TEST (GdiBitmaps, DibSectionSharesItsMemoryInDibByteOrder)
{
	Canvas c (4, 3);
	Brush red (RGB (255, 0, 0));
	RECT r {1, 1, 3, 2};
	ASSERT_TRUE (FillRect (c.dc, &r, red.h));
	// Bytes blue, green, red; alpha left as it was (0).
	EXPECT_EQ (c.at (1, 1)[0], 0);
	EXPECT_EQ (c.at (1, 1)[1], 0);
	EXPECT_EQ (c.at (1, 1)[2], 255);
	EXPECT_EQ (c.at (1, 1)[3], 0);
	EXPECT_EQ (c.pixel (0, 0), 0u);
	EXPECT_EQ (c.pixel (3, 1), 0u);

	BITMAP bm {};
	ASSERT_EQ (GetObject (c.bitmap, sizeof bm, &bm), (int) sizeof bm);
	EXPECT_EQ (bm.bmWidth, 4);
	EXPECT_EQ (bm.bmHeight, 3);
	EXPECT_EQ (bm.bmBitsPixel, 32);
	EXPECT_EQ (bm.bmWidthBytes, 16);
	EXPECT_EQ (bm.bmBits, c.bits);
	EXPECT_EQ (GetDeviceCaps (c.dc, BITSPIXEL), 32);
}

TEST (GdiBitmaps, BottomUpSectionKeepsItsLastRowFirstInMemory)
{
	Canvas c (2, 3, false);
	Brush blue (RGB (0, 0, 255));
	RECT top {0, 0, 2, 1};
	FillRect (c.dc, &top, blue.h);
	// Row 0 on screen is the last row in memory.
	EXPECT_EQ (c.bits[2 * 2 * 4 + 0], 255);
	EXPECT_EQ (c.bits[0], 0);
}

TEST (GdiDrawing, FilledRectangleCoversLeftTopButNotRightBottom)
{
	Canvas c (10, 10);
	c.fill (0xFF000000);
	Brush green (RGB (0, 200, 0));
	RECT r {2, 3, 7, 6};
	FillRect (c.dc, &r, green.h);
	for (int y = 0; y < 10; y++)
		for (int x = 0; x < 10; x++)
		{
			bool inside = x >= 2 && x < 7 && y >= 3 && y < 6;
			uint32_t compared = inside ? kDrawnBytes : 0xFFFFFFFFu;
			EXPECT_EQ (c.pixel (x, y) & compared, (inside ? 0xFF00C800u : 0xFF000000u) & compared) << x << "," << y;
		}
}

TEST (GdiDrawing, FillSetsEachPixelsColourAndKeepsItsOwnAlpha)
{
	// Widths and offsets around the lengths of vector stores, so that rows are
	// filled in whole blocks, in a tail and in both; each pixel its own alpha.
	struct Case
	{
		RECT rect;
		bool bands;  // clipped to columns 0-10 and 20-28
	};
	const Case cases[] = {
	    {{0, 0, 1, 1}, false},  {{3, 1, 4, 2}, false},  {{1, 0, 9, 3}, false},    {{5, 2, 22, 5}, false},
	    {{0, 0, 37, 4}, false}, {{2, 1, 35, 5}, false}, {{-4, -2, 50, 9}, false}, {{0, 0, 37, 5}, true},
	    {{7, 1, 30, 4}, true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::Message () << c.rect.left << "," << c.rect.top << " " << c.rect.right << ","
		                                  << c.rect.bottom << (c.bands ? " in bands" : ""));
		Canvas canvas (37, 5);
		auto before = [] (int x, int y) { return uint32_t (x * 7 + y * 50) << 24 | 0x123456u; };
		for (int y = 0; y < canvas.height; y++)
			for (int x = 0; x < canvas.width; x++)
			{
				uint32_t v = before (x, y);
				std::memcpy (canvas.at (x, y), &v, 4);
			}
		auto clipped = [&] (int x) { return c.bands && !(x < 11 || (x >= 20 && x < 29)); };
		if (c.bands)
		{
			HRGN bands = CreateRectRgn (0, 0, 11, 5);
			HRGN second = CreateRectRgn (20, 0, 29, 5);
			CombineRgn (bands, bands, second, RGN_OR);
			SelectClipRgn (canvas.dc, bands);
			DeleteObject (bands);
			DeleteObject (second);
		}
		Brush brush (RGB (0x9A, 0xBC, 0xDE));
		ASSERT_TRUE (FillRect (canvas.dc, &c.rect, brush.h));
		for (int y = 0; y < canvas.height; y++)
			for (int x = 0; x < canvas.width; x++)
			{
				bool inside = x >= c.rect.left && x < c.rect.right && y >= c.rect.top && y < c.rect.bottom
				              && !clipped (x);
				uint32_t expected = inside ? (before (x, y) & 0xFF000000u) | 0x9ABCDEu : before (x, y);
				uint32_t compared = inside ? kDrawnBytes : 0xFFFFFFFFu;
				ASSERT_EQ (canvas.pixel (x, y) & compared, expected & compared) << x << "," << y;
			}
	}
}
TEST (GdiDrawing, OnePixelLineLeavesOutItsLastPixel)
{
	Canvas c (12, 12);
	HPEN pen = CreatePen (PS_SOLID, 1, RGB (255, 255, 255));
	HGDIOBJ old = SelectObject (c.dc, pen);
	POINT h[] = {{2, 1}, {8, 1}};
	POINT v[] = {{1, 3}, {1, 9}};
	POINT corner[] = {{3, 4}, {6, 4}, {6, 7}};
	ASSERT_TRUE (Polyline (c.dc, h, 2));
	ASSERT_TRUE (Polyline (c.dc, v, 2));
	ASSERT_TRUE (Polyline (c.dc, corner, 3));
	EXPECT_EQ (row (c, 1, 0xFFFFFF), "..######....");
	EXPECT_EQ (column (c, 1, 0xFFFFFF), "...######...");
	// The joint is drawn once; the far end of the last segment is left out
	// (column 1 and row 1 cross the other lines).
	EXPECT_EQ (row (c, 4, 0xFFFFFF), ".#.####.....");
	EXPECT_EQ (column (c, 6, 0xFFFFFF), ".#..###.....");
	SelectObject (c.dc, old);
	DeleteObject (pen);
}

TEST (GdiDrawing, PolyPolylineDrawsEachRunApart)
{
	Canvas c (10, 4);
	LOGPEN lp {PS_SOLID, {1, 0}, RGB (9, 9, 9)};
	HPEN pen = CreatePenIndirect (&lp);
	SelectObject (c.dc, pen);
	POINT pts[] = {{0, 0}, {3, 0}, {5, 2}, {9, 2}};
	DWORD counts[] = {2, 2};
	ASSERT_TRUE (PolyPolyline (c.dc, pts, counts, 2));
	EXPECT_EQ (row (c, 0, 0x090909), "###.......");
	EXPECT_EQ (row (c, 2, 0x090909), ".....####.");
	DWORD bad[] = {2, 1};
	EXPECT_FALSE (PolyPolyline (c.dc, pts, bad, 2));
	SelectObject (c.dc, GetStockObject (BLACK_PEN));
	DeleteObject (pen);
}

TEST (GdiDrawing, DashedGeometricPenFollowsItsUserStyle)
{
	Canvas c (24, 8);
	LOGBRUSH lb {BS_SOLID, RGB (255, 0, 0), 0};
	DWORD dashes[] = {4, 2};
	HPEN pen = ExtCreatePen (PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT | PS_JOIN_MITER, 2, &lb, 2, dashes);
	ASSERT_NE (pen, nullptr);
	EXPECT_EQ (GetObjectType (pen), (DWORD) OBJ_EXTPEN);
	SelectObject (c.dc, pen);
	POINT pts[] = {{0, 4}, {24, 4}};
	ASSERT_TRUE (Polyline (c.dc, pts, 2));
	EXPECT_EQ (row (c, 4, 0xFF0000), "####..####..####..####..");
	// Two pixels wide: the rows above and below the centre share the dashes.
	int covered = (row (c, 3, 0xFF0000) == row (c, 4, 0xFF0000)) + (row (c, 5, 0xFF0000) == row (c, 4, 0xFF0000));
	EXPECT_EQ (covered, 1);
	EXPECT_EQ (row (c, 1, 0xFF0000), "........................");
	SelectObject (c.dc, GetStockObject (BLACK_PEN));
	DeleteObject (pen);
}

TEST (GdiDrawing, ExtCreatePenRefusesUserStyleWithoutEntries)
{
	LOGBRUSH lb {BS_SOLID, 0, 0};
	EXPECT_EQ (ExtCreatePen (PS_GEOMETRIC | PS_USERSTYLE, 2, &lb, 0, nullptr), nullptr);
	DWORD d[] = {1, 1};
	EXPECT_EQ (ExtCreatePen (PS_COSMETIC | PS_SOLID, 3, &lb, 0, nullptr), nullptr);
	EXPECT_EQ (ExtCreatePen (PS_GEOMETRIC | PS_SOLID, 3, &lb, 2, d), nullptr);
}


TEST (GdiBlending, HalfTransparentBitmapBlendsOverTheTarget)
{
	Canvas target (4, 1);
	target.fill (0xFF0000FF);  // opaque blue
	Canvas source (4, 1);
	source.fill (0x80800000);  // red at alpha 128, premultiplied
	BLENDFUNCTION perPixel {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
	ASSERT_TRUE (AlphaBlend (target.dc, 0, 0, 2, 1, source.dc, 0, 0, 2, 1, perPixel));
	uint8_t* p = target.at (0, 0);
	EXPECT_NEAR (p[2], 128, 1);  // red from the source
	EXPECT_NEAR (p[0], 127, 1);  // blue kept at half
	EXPECT_EQ (p[3], 255);
	// Constant alpha alone treats the source as opaque.
	BLENDFUNCTION constant {AC_SRC_OVER, 0, 64, 0};
	ASSERT_TRUE (AlphaBlend (target.dc, 2, 0, 2, 1, source.dc, 0, 0, 2, 1, constant));
	p = target.at (2, 0);
	EXPECT_NEAR (p[2], 32, 1);
	EXPECT_NEAR (p[0], 191, 1);
	// A source rectangle beyond the source is refused.
	EXPECT_FALSE (AlphaBlend (target.dc, 0, 0, 2, 1, source.dc, 3, 0, 2, 1, perPixel));
}

TEST (GdiBlending, BitBltCopiesAllFourBytesAndStretchBltScales)
{
	Canvas a (2, 2), b (4, 4);
	a.fill (0x7F102030);
	ASSERT_TRUE (BitBlt (b.dc, 1, 1, 2, 2, a.dc, 0, 0, SRCCOPY));
	EXPECT_EQ (b.pixel (1, 1), 0x7F102030u);
	EXPECT_EQ (b.pixel (0, 0), 0u);
	Canvas big (4, 4);
	ASSERT_TRUE (StretchBlt (big.dc, 0, 0, 4, 4, a.dc, 0, 0, 2, 2, SRCCOPY));
	EXPECT_EQ (big.pixel (3, 3), 0x7F102030u);
	// Raster operations other than a copy draw as a fill does.
	b.fill (0xFF00FF00);
	ASSERT_TRUE (BitBlt (b.dc, 0, 0, 1, 1, nullptr, 0, 0, BLACKNESS));
	EXPECT_EQ (b.pixel (0, 0) & kDrawnBytes, 0xFF000000u & kDrawnBytes);
}

// A copy within one bitmap reads its source before writing, in either
// direction; another bitmap is read where it lies, and its pixels beyond its
// edge read as zero.
TEST (GdiBlending, BitBltWithinOneBitmapAndBeyondTheSource)
{
	struct Case
	{
		int x, sourceX;
		uint32_t expected[4];
	};
	const Case cases[] = {{1, 0, {1, 1, 2, 3}}, {0, 1, {2, 3, 4, 4}}};
	for (const Case& c : cases)
	{
		Canvas row (4, 1);
		for (int x = 0; x < 4; x++)
		{
			uint32_t value = uint32_t (x + 1);
			std::memcpy (row.at (x, 0), &value, 4);
		}
		ASSERT_TRUE (BitBlt (row.dc, c.x, 0, 3, 1, row.dc, c.sourceX, 0, SRCCOPY));
		for (int x = 0; x < 4; x++)
			EXPECT_EQ (row.pixel (x, 0), c.expected[x]) << "to " << c.x << " from " << c.sourceX << ", pixel " << x;
	}
	Canvas source (2, 1), target (3, 1);
	source.fill (0x80102030);
	target.fill (0xFFFFFFFF);
	ASSERT_TRUE (BitBlt (target.dc, 0, 0, 3, 1, source.dc, 0, 0, SRCCOPY));
	EXPECT_EQ (target.pixel (1, 0), 0x80102030u);
#ifndef _WIN32
	// What lies beyond the source is not promised (Wine leaves the target).
	EXPECT_EQ (target.pixel (2, 0), 0u);
#endif
}

TEST (GdiClipping, DrawingStaysInsideTheSelectedRegion)
{
	Canvas c (10, 1);
	HRGN left = CreateRectRgn (0, 0, 3, 1);
	HRGN right = CreateRectRgn (7, 0, 10, 1);
	ASSERT_EQ (CombineRgn (left, left, right, RGN_OR), COMPLEXREGION);
	ASSERT_EQ (SelectClipRgn (c.dc, left), COMPLEXREGION);
	DeleteObject (left);  // the context keeps its own copy
	DeleteObject (right);
	Brush white (RGB (255, 255, 255));
	RECT all {0, 0, 10, 1};
	FillRect (c.dc, &all, white.h);
	EXPECT_EQ (row (c, 0, 0xFFFFFF), "###....###");
	RECT box;
	EXPECT_EQ (GetClipBox (c.dc, &box), COMPLEXREGION);
	EXPECT_EQ (box.left, 0);
	EXPECT_EQ (box.right, 10);
	SelectClipRgn (c.dc, nullptr);
	FillRect (c.dc, &all, white.h);
	EXPECT_EQ (row (c, 0, 0xFFFFFF), "##########");
}

TEST (GdiTransforms, WorldTransformMovesAndScalesDrawing)
{
	Canvas c (10, 10);
	EXPECT_FALSE (SetWorldTransform (c.dc, nullptr));
	XFORM x {2, 0, 0, 2, 1, 1};
	EXPECT_FALSE (SetWorldTransform (c.dc, &x));  // needs the advanced mode
	SetGraphicsMode (c.dc, GM_ADVANCED);
	ASSERT_TRUE (SetWorldTransform (c.dc, &x));
	SetMapMode (c.dc, MM_TEXT);
	Brush red (RGB (255, 0, 0));
	RECT r {0, 0, 2, 1};
	FillRect (c.dc, &r, red.h);
	EXPECT_EQ (row (c, 1, 0xFF0000), ".####.....");
	EXPECT_EQ (row (c, 2, 0xFF0000), ".####.....");
	EXPECT_EQ (row (c, 3, 0xFF0000), "..........");
}

TEST (GdiTransforms, FillCoversThePixelsWhoseCentresItsMappedCornersBound)
{
	struct Case
	{
		const char* name;
		XFORM transform;
		RECT rect;
		const char* expected;
	};
	const Case cases[] = {
	    {"moved", {1, 0, 0, 1, 3, 0}, {0, 0, 2, 1}, "...##....."},
#ifndef _WIN32
	    // Which pixels a mirrored edge takes, Windows does not promise.
	    {"mirrored", {-1, 0, 0, 1, 9, 0}, {0, 0, 3, 1}, "......###."},
#endif
	    {"doubled", {2, 0, 0, 1, 0, 0}, {1, 0, 3, 1}, "..####...."},
	    {"between pixels", {1, 0, 0, 1, 0.25, 0}, {2, 0, 5, 1}, "..###....."},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		Canvas canvas (10, 1);
		canvas.fill (0x40000000);
		SetGraphicsMode (canvas.dc, GM_ADVANCED);
		ASSERT_TRUE (SetWorldTransform (canvas.dc, &c.transform));
		Brush red (RGB (255, 0, 0));
		FillRect (canvas.dc, &c.rect, red.h);
		EXPECT_EQ (row (canvas, 0, 0xFF0000), c.expected);
		for (int x = 0; x < canvas.width; x++)
			if (c.expected[x] == '.' || kDrawnBytes >> 24)
				EXPECT_EQ (canvas.pixel (x, 0) >> 24, 0x40u) << x;
	}
}

// Reads a big-endian number from a font file's table.
struct FontTables
{
	explicit FontTables (const char* path)
	{
		std::ifstream in (path, std::ios::binary);
		bytes.assign (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char> ());
	}
	int u16 (size_t at) const { return ((uint8_t) bytes[at] << 8) | (uint8_t) bytes[at + 1]; }
	size_t table (const char* tag) const
	{
		int count = u16 (4);
		for (int i = 0; i < count; i++)
		{
			size_t e = 12 + 16 * i;
			if (bytes.compare (e, 4, tag) == 0)
				return ((size_t) u16 (e + 8) << 16) | u16 (e + 10);
		}
		return 0;
	}
	std::string bytes;
};

TEST (GdiText, LiberationSansMetricsComeFromTheFontTables)
{
	const char* file = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
	FontTables t (file);
	ASSERT_FALSE (t.bytes.empty ());
	int unitsPerEm = t.u16 (t.table ("head") + 18);
	int winAscent = t.u16 (t.table ("OS/2") + 74), winDescent = t.u16 (t.table ("OS/2") + 76);

	Canvas c (120, 40);
	c.fill (0xFF000000);
	LOGFONTW lf {};
	lf.lfHeight = -20;
	lf.lfWeight = FW_NORMAL;
	std::u16string face = u"Arial";  // stands for Liberation Sans
	std::copy (face.begin (), face.end (), lf.lfFaceName);
	HFONT font = CreateFontIndirectW (&lf);
	HGDIOBJ old = SelectObject (c.dc, font);
	TEXTMETRICW tm {};
	ASSERT_TRUE (GetTextMetricsW (c.dc, &tm));
	EXPECT_EQ (tm.tmAscent, std::lround (winAscent * 20.0 / unitsPerEm));
	EXPECT_EQ (tm.tmDescent, std::lround (winDescent * 20.0 / unitsPerEm));
	EXPECT_EQ (tm.tmHeight, tm.tmAscent + tm.tmDescent);
	EXPECT_EQ (tm.tmInternalLeading, tm.tmHeight - 20);

	SIZE size {};
	ASSERT_TRUE (GetTextExtentPoint32W (c.dc, u"HHHH", 4, &size));
	SIZE one {};
	GetTextExtentPoint32W (c.dc, u"H", 1, &one);
	EXPECT_EQ (size.cx, 4 * one.cx);  // whole-pixel advances
	EXPECT_EQ (size.cy, tm.tmHeight);
	EXPECT_NEAR (one.cx, 1479 * 20.0 / 2048, 1.0);  // the advance of H

	// "H" sits on the baseline: ink from about the cap height down to the baseline.
	SetTextColor (c.dc, RGB (255, 255, 255));
	SetBkMode (c.dc, TRANSPARENT);
	RECT r {0, 0, 120, 40};
	int height = DrawTextW (c.dc, u"H", -1, &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
	EXPECT_EQ (height, tm.tmHeight);
	int top = 40, bottom = -1;
	for (int y = 0; y < 40; y++)
		for (int x = 0; x < 120; x++)
			if (c.at (x, y)[2] > 128)
			{
				top = std::min (top, y);
				bottom = std::max (bottom, y);
			}
	EXPECT_EQ (bottom, tm.tmAscent - 1);
	EXPECT_NEAR (tm.tmAscent - top, 1409 * 20.0 / 2048, 1.0);  // cap height of the face
	SelectObject (c.dc, old);
	DeleteObject (font);
}

TEST (GdiText, DrawTextAlignsAndMeasures)
{
	Canvas c (100, 30);
	RECT calc {0, 0, 0, 0};
	DrawTextW (c.dc, u"ab&c", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
	RECT calcPlain {0, 0, 0, 0};
	DrawTextW (c.dc, u"abc", -1, &calcPlain, DT_CALCRECT | DT_SINGLELINE);
	EXPECT_EQ (calc.right, calcPlain.right);  // the prefix character takes no room
	SetTextColor (c.dc, RGB (255, 255, 255));
	SetBkMode (c.dc, TRANSPARENT);
	RECT r {0, 0, 100, 30};
	DrawTextW (c.dc, u"ab", -1, &r, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
	int minX = 100, maxY = -1;
	for (int y = 0; y < 30; y++)
		for (int x = 0; x < 100; x++)
			if (c.at (x, y)[2])
			{
				minX = std::min (minX, x);
				maxY = std::max (maxY, y);
			}
	EXPECT_GT (minX, 70);
	EXPECT_GT (maxY, 15);
	// Alpha stays as it was.
	EXPECT_EQ (c.at (minX, maxY)[3], 0);
}

// The partial extents are the extents of the text's beginnings, and
// ExtTextOutW puts each character where the distances given say: "HH" drawn
// 40 pixels apart shows the same ink twice, 40 columns apart.
TEST (GdiText, PartialExtentsAndDistancesPlaceEachCharacter)
{
	Canvas c (120, 40);
	c.fill (0xFF000000);
	LOGFONTW lf {};
	lf.lfHeight = -20;
	lf.lfWeight = FW_NORMAL;
	std::u16string face = u"Arial";
	std::copy (face.begin (), face.end (), lf.lfFaceName);
	HFONT font = CreateFontIndirectW (&lf);
	HGDIOBJ old = SelectObject (c.dc, font);

	const char16_t text[] = u"Hill, W.";
	const int length = 8;
	SIZE whole {};
	ASSERT_TRUE (GetTextExtentPoint32W (c.dc, text, length, &whole));
	int partial[length] = {};
	int fit = -1;
	SIZE size {};
	ASSERT_TRUE (GetTextExtentExPointW (c.dc, text, length, whole.cx - 1, &fit, partial, &size));
	EXPECT_EQ (size.cx, whole.cx);
	EXPECT_EQ (size.cy, whole.cy);
	for (int i = 0; i < length; i++)
	{
		SIZE beginning {};
		GetTextExtentPoint32W (c.dc, text, i + 1, &beginning);
		EXPECT_EQ (partial[i], beginning.cx) << i + 1 << " characters";
	}
	EXPECT_EQ (fit, length - 1);  // all but the last

	SetTextColor (c.dc, RGB (255, 255, 255));
	SetBkMode (c.dc, TRANSPARENT);
	const INT distances[2] = {40, 40};
	ASSERT_TRUE (ExtTextOutW (c.dc, 10, 5, 0, nullptr, u"HH", 2, distances));
	int inked = 0;
	for (int y = 0; y < 40; y++)
		for (int x = 0; x < 40; x++)
		{
			inked += c.rgb (x, y) != 0;
			EXPECT_EQ (c.rgb (x + 40, y), c.rgb (x, y)) << x << "," << y;
			EXPECT_EQ (c.rgb (x + 80, y), 0u) << x + 80 << "," << y;
		}
	EXPECT_GT (inked, 20);
	SelectObject (c.dc, old);
	DeleteObject (font);
}

TEST (GdiText, FontFamiliesAreListedPerCharsetWithWindowsNames)
{
	Canvas c (1, 1);
	LOGFONTW lf {};
	lf.lfCharSet = DEFAULT_CHARSET;
	struct Seen
	{
		std::vector<std::pair<std::u16string, int>> entries;
	} seen;
	EnumFontFamiliesExW (
	    c.dc, &lf,
	    [] (const LOGFONTW* f, const TEXTMETRICW* tm, DWORD type, LPARAM data) -> int {
		    reinterpret_cast<Seen*> (data)->entries.push_back ({std::u16string (asChar16 (f->lfFaceName)), f->lfCharSet});
		    return 1;
	    },
	    reinterpret_cast<LPARAM> (&seen), 0);
	auto count = [&] (const std::u16string& name, int charset) {
		int n = 0;
		for (auto& e : seen.entries)
			if (e.first == name && (charset < 0 || e.second == charset))
				n++;
		return n;
	};
	EXPECT_EQ (count (u"Arial", ANSI_CHARSET), 1);
	EXPECT_GT (count (u"Arial", -1), 1);  // also Cyrillic, Greek, ...
	EXPECT_EQ (count (u"Microsoft Sans Serif", ANSI_CHARSET), 1);
	EXPECT_EQ (count (u"Liberation Sans", ANSI_CHARSET), 1);
#ifndef _WIN32
	// Symbol's own character set; a Wine prefix here draws Symbol with a
	// replacement font, which lists the character set of its own.
	EXPECT_EQ (count (u"Symbol", SYMBOL_CHARSET), 1);
	EXPECT_EQ (count (u"Symbol", ANSI_CHARSET), 0);
#else
	EXPECT_GE (count (u"Symbol", -1), 1);
#endif
}

TEST (GdiText, ANamedEnumerationGivesTheWholeEnumerationsEntriesOfThatName)
{
	struct Entry
	{
		std::u16string name;
		int charset, height, weight, pitch, metricsHeight;
		bool operator== (const Entry& o) const
		{
			return name == o.name && charset == o.charset && height == o.height && weight == o.weight &&
			       pitch == o.pitch && metricsHeight == o.metricsHeight;
		}
	};
	auto enumerate = [] (const std::u16string& name) {
		Canvas c (1, 1);
		LOGFONTW lf {};
		lf.lfCharSet = DEFAULT_CHARSET;
		std::copy (name.begin (), name.end (), lf.lfFaceName);
		std::vector<Entry> entries;
		EnumFontFamiliesExW (
		    c.dc, &lf,
		    [] (const LOGFONTW* f, const TEXTMETRICW* tm, DWORD, LPARAM data) -> int {
			    reinterpret_cast<std::vector<Entry>*> (data)->push_back (
			        {std::u16string (asChar16 (f->lfFaceName)), f->lfCharSet, (int) f->lfHeight, (int) f->lfWeight,
			         f->lfPitchAndFamily, (int) tm->tmHeight});
			    return 1;
		    },
		    reinterpret_cast<LPARAM> (&entries), 0);
		return entries;
	};
	// Named first: the whole list is not made yet in a process of its own.
	const std::u16string names[] = {u"liberation SANS", u"Arial", u"Symbol", u"Courier New", u"No Such Font"};
	std::vector<std::vector<Entry>> named;
	for (const auto& name : names)
		named.push_back (enumerate (name));
	std::vector<Entry> all = enumerate (u"");
	auto lower = [] (std::u16string text) {
		for (char16_t& c : text)
			if (c >= u'A' && c <= u'Z')
				c = static_cast<char16_t> (c + 32);
		return text;
	};
	// A named enumeration lists every font of that name: Windows gives each
	// style, the stand-in the one the whole enumeration gives.
	for (size_t i = 0; i < std::size (names); i++)
	{
		for (const Entry& e : all)
			if (lower (e.name) == lower (names[i]))
				EXPECT_NE (std::find (named[i].begin (), named[i].end (), e), named[i].end ()) << i << " " << e.charset;
#ifndef _WIN32
		// Wine here lists the names a family stands in for with it.
		for (const Entry& e : named[i])
			EXPECT_EQ (lower (e.name), lower (names[i])) << i;
		EXPECT_EQ (named[i].size (), size_t (std::count_if (all.begin (), all.end (), [&] (const Entry& e) {
			          return lower (e.name) == lower (names[i]);
		          }))) << i;
#endif
	}
	EXPECT_TRUE (named[4].empty ());
	EXPECT_FALSE (named[0].empty ());
}

TEST (GdiObjects, StockObjectsAndSelection)
{
	Canvas c (1, 1);
	EXPECT_EQ (GetObjectType (GetStockObject (NULL_PEN)), (DWORD) OBJ_PEN);
	EXPECT_EQ (GetObjectType (GetStockObject (NULL_BRUSH)), (DWORD) OBJ_BRUSH);
	EXPECT_EQ (GetObjectType (c.dc), (DWORD) OBJ_MEMDC);
	HPEN pen = CreatePen (PS_SOLID, 1, 0);
	HGDIOBJ old = SelectObject (c.dc, pen);
	EXPECT_EQ (old, GetStockObject (BLACK_PEN));
	SelectObject (c.dc, old);
	EXPECT_TRUE (DeleteObject (pen));
	EXPECT_EQ (GetObjectType (pen), 0u);
	// A bitmap lives in one memory context at a time.
	HDC other = CreateCompatibleDC (nullptr);
	EXPECT_EQ (SelectObject (other, c.bitmap), nullptr);
	DeleteDC (other);
}

#ifndef _WIN32
// Stand-in only: it refuses to delete an object still selected into a context,
// so that drawing code doing so shows. Windows tells callers not to; what it
// answers then is no promise (Wine answers TRUE and deletes the pen once let go).
TEST (GdiObjects, AnObjectSelectedIntoAContextIsNotDeleted)
{
	Canvas c (1, 1);
	HPEN pen = CreatePen (PS_SOLID, 1, 0);
	HGDIOBJ old = SelectObject (c.dc, pen);
	EXPECT_FALSE (DeleteObject (pen));
	EXPECT_EQ (GetObjectType (pen), (DWORD) OBJ_PEN);
	SelectObject (c.dc, old);
	EXPECT_TRUE (DeleteObject (pen));
}
#endif

#ifndef _WIN32
// Stand-in only: its surface contexts over foreign memory.
TEST (GdiSurfaces, ContextOverForeignMemoryDrawsAtItsOrigin)
{
	std::vector<uint32_t> pixels (8 * 4, 0xFF000000u);
	HDC dc = winposix::createSurfaceDC (pixels.data (), 8, 4, 8 * 4);
	ASSERT_NE (dc, nullptr);
	RECT visible {2, 1, 6, 3};
	winposix::setSurfaceDCOrigin (dc, 2, 1, &visible);
	Brush white (RGB (255, 255, 255));
	RECT r {0, 0, 100, 100};
	FillRect (dc, &r, white.h);
	for (int y = 0; y < 4; y++)
		for (int x = 0; x < 8; x++)
			EXPECT_EQ (pixels[y * 8 + x], (x >= 2 && x < 6 && y >= 1 && y < 3) ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
	DeleteDC (dc);
}
#endif

} // namespace
