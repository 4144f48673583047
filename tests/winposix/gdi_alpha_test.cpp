// GDI draws the colour bytes of a 32-bit DIB section. The fourth byte is no
// part of that format: what GDI leaves there where it draws is not defined
// (Windows writes 0 where it fills, the stand-in keeps it; the GDI engine's alpha
// repair takes either). Pixels outside what it draws keep all four bytes.

#include <windows.h>
#include "base/fwidechar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

namespace {

struct AlphaCanvas
{
	AlphaCanvas ()
	{
		BITMAPINFO info {};
		info.bmiHeader.biSize = sizeof (BITMAPINFOHEADER);
		info.bmiHeader.biWidth = kSize;
		info.bmiHeader.biHeight = -kSize;
		info.bmiHeader.biPlanes = 1;
		info.bmiHeader.biBitCount = 32;
		info.bmiHeader.biCompression = BI_RGB;
		bitmap = CreateDIBSection (nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**> (&bits), nullptr, 0);
		dc = CreateCompatibleDC (nullptr);
		old = SelectObject (dc, bitmap);
		// Transparent black except one translucent band.
		for (int y = 0; y < kSize; y++)
			for (int x = 0; x < kSize; x++)
				bits[(y * kSize + x) * 4 + 3] = y < 10 ? 0x40 : 0;
	}
	~AlphaCanvas ()
	{
		SelectObject (dc, old);
		DeleteDC (dc);
		DeleteObject (bitmap);
	}
	int changedColours () const
	{
		int n = 0;
		for (int i = 0; i < kSize * kSize; i++)
			if (bits[i * 4] | bits[i * 4 + 1] | bits[i * 4 + 2])
				n++;
		return n;
	}
	// Whether every pixel outside the rectangle is as the constructor left it.
	bool keptOutside (const RECT& drawn) const
	{
		for (int y = 0; y < kSize; y++)
			for (int x = 0; x < kSize; x++)
			{
				if (x >= drawn.left && x < drawn.right && y >= drawn.top && y < drawn.bottom)
					continue;
				const uint8_t* p = bits + (y * kSize + x) * 4;
				if (p[0] || p[1] || p[2] || p[3] != (y < 10 ? 0x40 : 0))
					return false;
			}
		return true;
	}

	static constexpr int kSize = 40;
	uint8_t* bits = nullptr;
	HBITMAP bitmap;
	HDC dc;
	HGDIOBJ old;
};

TEST (GdiAlpha, DrawingChangesColourBytesAndNothingOutside)
{
	struct Case
	{
		const char* name;
		RECT bounds;  // where the drawing may reach
		std::function<void (HDC)> draw;
	};
	const Case cases[] = {
	    {"FillRect", {2, 2, 30, 30},
	     [] (HDC dc) {
		     HBRUSH b = CreateSolidBrush (RGB (255, 0, 0));
		     RECT r {2, 2, 30, 30};
		     FillRect (dc, &r, b);
		     DeleteObject (b);
	     }},
	    {"cosmetic Polyline", {0, 4, 40, 32},
	     [] (HDC dc) {
		     HPEN p = CreatePen (PS_SOLID, 1, RGB (0, 255, 0));
		     HGDIOBJ o = SelectObject (dc, p);
		     POINT pts[3] = {{0, 5}, {39, 5}, {39, 30}};
		     Polyline (dc, pts, 3);
		     SelectObject (dc, o);
		     DeleteObject (p);
	     }},
	    {"geometric Polyline", {0, 2, 40, 26},
	     [] (HDC dc) {
		     LOGBRUSH lb {BS_SOLID, RGB (0, 0, 255), 0};
		     HPEN p = ExtCreatePen (PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER, 5, &lb, 0, nullptr);
		     HGDIOBJ o = SelectObject (dc, p);
		     POINT pts[2] = {{0, 8}, {39, 20}};
		     Polyline (dc, pts, 2);
		     SelectObject (dc, o);
		     DeleteObject (p);
	     }},
	    {"DrawTextW", {0, 0, 40, 40},
	     [] (HDC dc) {
		     LOGFONTW lf {};
		     lf.lfHeight = -20;
		     std::memcpy (lf.lfFaceName, u"Arial", 6 * sizeof (char16_t));
		     HFONT f = CreateFontIndirectW (&lf);
		     HGDIOBJ o = SelectObject (dc, f);
		     SetTextColor (dc, RGB (255, 255, 255));
		     SetBkMode (dc, TRANSPARENT);
		     RECT r {0, 0, 40, 40};
		     DrawTextW (dc, asWCHAR (u"MW"), -1, &r, DT_SINGLELINE | DT_NOPREFIX | DT_CENTER | DT_VCENTER);
		     SelectObject (dc, o);
		     DeleteObject (f);
	     }},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		AlphaCanvas canvas;
		c.draw (canvas.dc);
		EXPECT_GT (canvas.changedColours (), 10);
		EXPECT_TRUE (canvas.keptOutside (c.bounds));
	}
}

} // namespace
