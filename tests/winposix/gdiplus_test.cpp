// GDI+ drawing, text measuring, images and codecs.

#include <windows.h>
#include <gdiplus.h>
#include "base/fwidechar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// An IStream over bytes in memory.
struct MemoryStream : IStream
{
	std::vector<uint8_t> bytes;
	// Read, Write and Seek share this one position. A save leaves it behind the last byte written,
	// so a test sets it back to 0 before it decodes the same stream.
	size_t pos = 0;
	// The count starts at 1 for the test that declares the stream. Release only counts down and
	// deletes nothing, which lets the stream live on the stack and lets a test check afterwards
	// that a codec gave its references back.
	ULONG refs = 1;
	HRESULT QueryInterface (const IID&, void**) override { return E_NOINTERFACE; }
	ULONG AddRef () override { return ++refs; }
	ULONG Release () override { return --refs; }
	HRESULT Read (void* buffer, ULONG size, ULONG* read) override
	{
		// The request is cut to what is left. With 10 bytes held and pos at 8, a read of 4 copies
		// 2, reports 2 through read and returns S_FALSE, which is how a caller learns that the
		// data ended early.
		ULONG n = (ULONG) std::min<size_t> (size, bytes.size () - pos);
		std::memcpy (buffer, bytes.data () + pos, n);
		pos += n;
		if (read)
			*read = n;
		return n < size ? S_FALSE : S_OK;
	}
	HRESULT Write (const void* buffer, ULONG size, ULONG* written) override
	{
		// The buffer grows but never shrinks here, so an encoder can seek back and overwrite a
		// header in place. Writing beyond the end fills the gap with zeros: 8 bytes held, pos 10
		// and size 4 give 14 bytes, with bytes 8 and 9 zero.
		if (bytes.size () < pos + size)
			bytes.resize (pos + size);
		std::memcpy (bytes.data () + pos, buffer, size);
		pos += size;
		if (written)
			*written = size;
		return S_OK;
	}
	HRESULT Seek (LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override
	{
		// An origin that is neither SET nor CUR counts from the end. The move is signed, so pos 10
		// with a move of -4 from the current position gives 6.
		size_t base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? pos : bytes.size ();
		pos = base + move.QuadPart;
		if (position)
			position->QuadPart = pos;
		return S_OK;
	}
	HRESULT SetSize (ULARGE_INTEGER) override { return E_NOTIMPL; }
	HRESULT CopyTo (IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
	HRESULT Commit (DWORD) override { return S_OK; }
	HRESULT Revert () override { return E_NOTIMPL; }
	HRESULT LockRegion (ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
	HRESULT UnlockRegion (ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
	HRESULT Stat (STATSTG*, DWORD) override { return E_NOTIMPL; }
	HRESULT Clone (IStream**) override { return E_NOTIMPL; }
};

// Starts GDI+ before each test body and shuts it down after it, so a test has to dispose of its
// GDI+ objects before it returns. The suites below are aliases of this one fixture and differ in
// name alone.
struct GdiplusSession : ::testing::Test
{
	void SetUp () override
	{
		GdiplusStartupInput input;
		// With the background thread suppressed, GDI+ hands back hook functions in output, and the
		// caller has to use them in its place. That is why startup gets an output structure here.
		input.SuppressBackgroundThread = TRUE;
		ASSERT_EQ (GdiplusStartup (&token, &input, &output), Ok);
		// The hook yields a token of its own, separate from the startup token. Unhooking takes
		// this one, while shutdown takes the other.
		ULONG_PTR hookToken = 0;
		ASSERT_EQ (output.NotificationHook (&hookToken), Ok);
		output.NotificationUnhook (hookToken);
	}
	void TearDown () override { GdiplusShutdown (token); }
	ULONG_PTR token = 0;
	GdiplusStartupOutput output {};
};

// Reads one pixel as packed ARGB with alpha in the top byte, so callers shift right by 24 for
// alpha and mask with 0xFFFFFF for the colour. The status is dropped; a test that needs to know
// whether a call worked has to check it itself.
ARGB pixel (GpBitmap* b, int x, int y)
{
	ARGB c = 0;
	GdipBitmapGetPixel (b, x, y, &c);
	return c;
}

// Finds an encoder by its format description, such as "PNG", and returns its class id by value, so
// the id outlives the local buffer. An unknown name gives an all-zero id, which the save that
// follows is left to reject.
CLSID encoderOf (const char16_t* description)
{
	UINT count = 0, size = 0;
	GdipGetImageEncodersSize (&count, &size);
	// The size is in bytes and covers more than count structures, because the strings they point
	// to lie in the same block. A buffer of count elements would be too small, and the pointers
	// hold only as long as this vector does.
	std::vector<uint8_t> buffer (size);
	auto* infos = reinterpret_cast<ImageCodecInfo*> (buffer.data ());
	GdipGetImageEncoders (count, size, infos);
	for (UINT i = 0; i < count; i++)
		if (std::u16string (asChar16 (infos[i].FormatDescription)) == description)
			return infos[i].Clsid;
	return CLSID {};
}

using GdiplusDrawing = GdiplusSession;
using GdiplusText = GdiplusSession;
using GdiplusImages = GdiplusSession;

TEST_F (GdiplusDrawing, AntialiasedEllipseHasSoftEdgesAndASolidCentre)
{
	GpBitmap* b = nullptr;
	ASSERT_EQ (GdipCreateBitmapFromScan0 (40, 40, 0, PixelFormat32bppARGB, nullptr, &b), Ok);
	GpGraphics* g = nullptr;
	ASSERT_EQ (GdipGetImageGraphicsContext (b, &g), Ok);
	GpSolidFill* brush = nullptr;
	GdipCreateSolidFill (0xFFFF0000, &brush);
	GdipSetSmoothingMode (g, SmoothingModeAntiAlias);
	GdipSetPixelOffsetMode (g, PixelOffsetModeHalf);
	ASSERT_EQ (GdipFillEllipse (g, brush, 5, 5, 30, 30), Ok);
	// The graphics object is deleted before the pixels are read, so that no drawing is still
	// pending on the bitmap.
	GdipDeleteGraphics (g);
	EXPECT_EQ (pixel (b, 20, 20), 0xFFFF0000u);
	EXPECT_EQ (pixel (b, 1, 1), 0u);
	// The circle has its centre at (20, 20) and a radius of 15. The centre of this pixel, (5.5,
	// 5.5), lies about 20.5 away, well outside.
	EXPECT_EQ (pixel (b, 5, 5), 0u);  // outside the circle, inside its box
	// Some edge pixels are partly covered: red with a partial alpha.
	int partial = 0;
	for (int x = 0; x < 40; x++)
	{
		ARGB c = pixel (b, x, 20);
		if ((c >> 24) > 0 && (c >> 24) < 255)
		{
			partial++;
			EXPECT_EQ (c & 0xFFFFFF, 0xFF0000u);  // straight colour stays red
		}
	}
	// Row 20 spans y 20 to 21, where the left edge of the circle bends from x 5 to about 5.03.
	// Pixel 5 is therefore not quite covered, nor is its mirror image, pixel 34, and the ones
	// between them are solid.
	EXPECT_EQ (partial, 2);
	// Without antialiasing every pixel is either in or out.
	GdipGetImageGraphicsContext (b, &g);
	// The first ellipse left its soft edge pixels in the bitmap. Without this clear they would
	// still be there and fail the check for alpha 0 or 255.
	GdipGraphicsClear (g, 0);
	GdipSetSmoothingMode (g, SmoothingModeNone);
	GdipFillEllipse (g, brush, 5, 5, 30, 30);
	GdipDeleteGraphics (g);
	for (int x = 0; x < 40; x++)
	{
		ARGB a = pixel (b, x, 20) >> 24;
		EXPECT_TRUE (a == 0 || a == 255) << x;
	}
	GdipDeleteBrush (brush);
	GdipDisposeImage (b);
}

TEST_F (GdiplusDrawing, PixelOffsetNonePutsPixelCentresOnWholeCoordinates)
{
	GpBitmap* b = nullptr;
	GdipCreateBitmapFromScan0 (10, 10, 0, PixelFormat32bppARGB, nullptr, &b);
	GpGraphics* g = nullptr;
	GdipGetImageGraphicsContext (b, &g);
	GpPen* pen = nullptr;
	GdipCreatePen1 (0xFF00FF00, 1, UnitPixel, &pen);
	GdipSetPixelOffsetMode (g, PixelOffsetModeNone);
	// With no offset, pixel centres sit on whole coordinates. A pen of width 1 at y 2 covers 1.5
	// to 2.5, which is exactly row 2, so rows 1 and 3 stay empty.
	GdipDrawLine (g, pen, 0, 2, 5, 2);
	GdipSetPixelOffsetMode (g, PixelOffsetModeHalf);
	GdipSetSmoothingMode (g, SmoothingModeAntiAlias);
	// With the half offset, row 5 spans y 5 to 6 and row 6 spans 6 to 7. The pen covers 5.5 to
	// 6.5, half of each, so both rows get an alpha near 128.
	GdipDrawLine (g, pen, 0, 6, 5, 6);  // straddles rows 5 and 6
	GdipDeleteGraphics (g);
	EXPECT_EQ (pixel (b, 2, 2), 0xFF00FF00u);
	EXPECT_EQ (pixel (b, 2, 1), 0u);
	EXPECT_EQ (pixel (b, 2, 3), 0u);
	EXPECT_NEAR ((int) (pixel (b, 2, 5) >> 24), 128, 2);
	EXPECT_NEAR ((int) (pixel (b, 2, 6) >> 24), 128, 2);
	GdipDeletePen (pen);
	GdipDisposeImage (b);
}

TEST_F (GdiplusDrawing, GraphicsOnAContextHonoursItsClipRegion)
{
	BITMAPINFO info {};
	// The negative height makes the rows run top down, and 32 bits per pixel need no padding, so
	// px[x] below is simply pixel x of the single row. A new DIB section starts out zeroed, which
	// is what the pixels outside the clip must still show.
	info.bmiHeader = {sizeof (BITMAPINFOHEADER), 8, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
	void* bits = nullptr;
	HBITMAP bm = CreateDIBSection (nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
	HDC dc = CreateCompatibleDC (nullptr);
	SelectObject (dc, bm);
	// The right and bottom edges of a region are exclusive, so this one holds x 2, 3 and 4 of row
	// 0.
	HRGN rgn = CreateRectRgn (2, 0, 5, 1);
	SelectClipRgn (dc, rgn);
	// SelectClipRgn works on a copy, so the region can go at once while the context keeps its
	// clip.
	DeleteObject (rgn);
	GpGraphics* g = nullptr;
	ASSERT_EQ (GdipCreateFromHDC (dc, &g), Ok);
	GdipGraphicsClear (g, 0xFFFFFFFF);
	GdipDeleteGraphics (g);
	auto* px = static_cast<uint32_t*> (bits);
	for (int x = 0; x < 8; x++)
		EXPECT_EQ (px[x], (x >= 2 && x < 5) ? 0xFFFFFFFFu : 0u) << x;
	// The context goes first because a bitmap should not be deleted while it is selected into one.
	DeleteDC (dc);
	DeleteObject (bm);
}

TEST_F (GdiplusDrawing, ColorMatrixScalesAlphaOfADrawnImage)
{
	GpBitmap* src = nullptr;
	GdipCreateBitmapFromScan0 (2, 2, 0, PixelFormat32bppARGB, nullptr, &src);
	for (int y = 0; y < 2; y++)
		for (int x = 0; x < 2; x++)
			GdipBitmapSetPixel (src, x, y, 0xFF0000FF);
	GpBitmap* dst = nullptr;
	GdipCreateBitmapFromScan0 (2, 2, 0, PixelFormat32bppARGB, nullptr, &dst);
	GpGraphics* g = nullptr;
	GdipGetImageGraphicsContext (dst, &g);
	GpImageAttributes* attributes = nullptr;
	GdipCreateImageAttributes (&attributes);
	ColorMatrix m {};
	for (int i = 0; i < 5; i++)
		m.m[i][i] = 1;
	// Rows of the matrix are input channels and columns are output channels, in the order red,
	// green, blue, alpha and a constant. Starting from the identity, this entry halves alpha
	// alone: 255 becomes about 128 and the blue stays 0xFF.
	m.m[3][3] = 0.5f;
	GdipSetImageAttributesColorMatrix (attributes, ColorAdjustTypeBitmap, TRUE, &m, nullptr, ColorMatrixFlagsDefault);
	ASSERT_EQ (GdipDrawImageRectRectI (g, src, 0, 0, 2, 2, 0, 0, 2, 2, UnitPixel, attributes, nullptr, nullptr), Ok);
	// Swap red and blue through the matrix.
	ColorMatrix swap {};
	// Input red goes to output blue through [0][2] and input blue to output red through [2][0],
	// while green and alpha pass unchanged. The blue source pixel 0xFF0000FF thus comes out as
	// 0xFFFF0000.
	swap.m[0][2] = swap.m[2][0] = swap.m[1][1] = swap.m[3][3] = swap.m[4][4] = 1;
	GdipSetImageAttributesColorMatrix (attributes, ColorAdjustTypeBitmap, TRUE, &swap, nullptr, ColorMatrixFlagsDefault);
	// This draws one source pixel onto (1, 1). It is opaque, so it replaces the half transparent
	// blue there, and (0, 0) keeps the result of the first draw for the checks below.
	GdipDrawImageRectRectI (g, src, 1, 1, 1, 1, 0, 0, 1, 1, UnitPixel, attributes, nullptr, nullptr);
	GdipDeleteGraphics (g);
	ARGB half = pixel (dst, 0, 0);
	EXPECT_NEAR ((int) (half >> 24), 128, 1);
	EXPECT_EQ (half & 0xFFFFFF, 0x0000FFu);
	EXPECT_EQ (pixel (dst, 1, 1), 0xFFFF0000u);
	GdipDisposeImageAttributes (attributes);
	GdipDisposeImage (src);
	GdipDisposeImage (dst);
}

TEST_F (GdiplusDrawing, PathBoundsAndSavedStates)
{
	GpPath* path = nullptr;
	GdipCreatePath (FillModeAlternate, &path);
	GdipStartPathFigure (path);
	GdipAddPathLine (path, 10, 20, 50, 20);
	// The control points stay within the box of the end points, so the bounds are the same whether
	// they are taken from the curve or from its control points: x 10 to 60 and y 20 to 40.
	GdipAddPathBezier (path, 50, 20, 60, 20, 60, 20, 60, 40);
	GdipClosePathFigure (path);
	RectF r {};
	ASSERT_EQ (GdipGetPathWorldBounds (path, &r, nullptr, nullptr), Ok);
	EXPECT_FLOAT_EQ (r.X, 10);
	EXPECT_FLOAT_EQ (r.Y, 20);
	EXPECT_FLOAT_EQ (r.Width, 50);
	EXPECT_FLOAT_EQ (r.Height, 20);
	GdipDeletePath (path);

	GpBitmap* b = nullptr;
	GdipCreateBitmapFromScan0 (10, 10, 0, PixelFormat32bppPARGB, nullptr, &b);
	GpGraphics* g = nullptr;
	GdipGetImageGraphicsContext (b, &g);
	GraphicsState s = 0;
	GdipSaveGraphics (g, &s);
	GdipSetClipRectI (g, 0, 0, 2, 2, CombineModeReplace);
	GpMatrix* m = nullptr;
	GdipCreateMatrix2 (1, 0, 0, 1, 5, 5, &m);
	GdipSetWorldTransform (g, m);
	// Clearing respects the clip. If the restore did not bring back the saved state, the clear
	// would reach just the 2 x 2 corner and pixel (9, 9) would remain 0.
	GdipRestoreGraphics (g, s);
	GdipGraphicsClear (g, 0xFF112233);
	GdipDeleteGraphics (g);
	GdipDeleteMatrix (m);
	EXPECT_EQ (pixel (b, 9, 9), 0xFF112233u);  // clip and transform are gone
	GdipDisposeImage (b);
}

TEST_F (GdiplusText, MeasuredStringMatchesTheFontsAdvancesAndLineSpacing)
{
	GpFontFamily* family = nullptr;
	ASSERT_EQ (GdipCreateFontFamilyFromName (asWCHAR (u"Arial"), nullptr, &family), Ok);
	GdipDeleteFontFamily (family);
	EXPECT_EQ (GdipCreateFontFamilyFromName (asWCHAR (u"No Such Family"), nullptr, &family), FontFamilyNotFound);
	// The lookup in lower case shows that family names match without regard to case. The handle
	// from the first lookup is already deleted, so the rest of the test works on this one.
	GdipCreateFontFamilyFromName (asWCHAR (u"arial"), nullptr, &family);
	uint16_t em = 0, ascent = 0, descent = 0, spacing = 0;
	GdipGetEmHeight (family, FontStyleRegular, &em);
	GdipGetCellAscent (family, FontStyleRegular, &ascent);
	GdipGetCellDescent (family, FontStyleRegular, &descent);
	GdipGetLineSpacing (family, FontStyleRegular, &spacing);
	// Liberation Sans keeps the design metrics of the face it stands for.
	EXPECT_EQ (em, 2048);
	EXPECT_EQ (ascent, 1854);
	EXPECT_EQ (descent, 434);
	// Line spacing is more than ascent plus descent: 1854 + 434 is 2288, and the remaining 67
	// units are the gap between lines.
	EXPECT_EQ (spacing, 2355);
	GpFont* font = nullptr;
	ASSERT_EQ (GdipCreateFont (family, 20, FontStyleBold, UnitPixel, &font), Ok);
	INT style = 0;
	GdipGetFontStyle (font, &style);
	EXPECT_EQ (style, FontStyleBold);

	GpBitmap* b = nullptr;
	GdipCreateBitmapFromScan0 (200, 40, 0, PixelFormat32bppARGB, nullptr, &b);
	GpGraphics* g = nullptr;
	GdipGetImageGraphicsContext (b, &g);
	GpStringFormat* format = nullptr;
	// The typographic format adds no padding at the ends of the text, so a measured width can be
	// compared directly with the sum of the glyph advances.
	GdipStringFormatGetGenericTypographic (&format);
	// A layout of zero width and height sets no limit, so the text is neither wrapped nor cut.
	// That keeps "HHHH" on one line.
	RectF layout {0, 0, 0, 0}, one {}, four {}, spaced {};
	INT lines = 0;
	ASSERT_EQ (GdipMeasureString (g, asWCHAR (u"H"), -1, font, &layout, format, &one, nullptr, nullptr), Ok);
	GdipMeasureString (g, asWCHAR (u"HHHH"), -1, font, &layout, format, &four, nullptr, &lines);
	GdipMeasureString (g, asWCHAR (u"HHHH  "), -1, font, &layout, format, &spaced, nullptr, nullptr);
	// Design units scale by size over em height: 1479 * 20 / 2048 is about 14.44 pixels. The
	// height check below works the same way, and 2355 units give about 23.00.
	EXPECT_NEAR (one.Width, 1479 * 20.0 / 2048, 0.01);  // Liberation Sans Bold's H
	EXPECT_NEAR (four.Width, 4 * one.Width, 0.01);
	EXPECT_FLOAT_EQ (spaced.Width, four.Width);  // trailing spaces are not measured
	EXPECT_NEAR (four.Height, 2355 * 20.0 / 2048, 0.01);
	EXPECT_EQ (lines, 1);
	RectF two {};
	GdipMeasureString (g, asWCHAR (u"H\nH"), -1, font, &layout, format, &two, nullptr, &lines);
	EXPECT_EQ (lines, 2);
	EXPECT_NEAR (two.Height, 2 * four.Height, 0.01);

	// Drawn text stays inside its measured box.
	GpSolidFill* brush = nullptr;
	GdipCreateSolidFill (0xFF000000, &brush);
	RectF at {10, 5, 0, 0};
	ASSERT_EQ (GdipDrawString (g, asWCHAR (u"HHHH"), -1, font, &at, format, brush), Ok);
	GdipDeleteGraphics (g);
	// Both limits start outside the bitmap on the wrong side. If nothing is drawn, the first two
	// checks still pass, but maxX - minX is -201 and the third one fails.
	int minX = 200, maxX = -1;
	for (int y = 0; y < 40; y++)
		for (int x = 0; x < 200; x++)
			if (pixel (b, x, y) >> 24)
			{
				minX = std::min (minX, x);
				maxX = std::max (maxX, x);
			}
	EXPECT_GE (minX, 10);
	EXPECT_LE (maxX, 10 + (int) std::ceil (four.Width));
	// The ink is a little narrower than the advances because an H has blank space at its sides.
	// Four advances make about 57.8 pixels, so the ink has to span more than 51.
	EXPECT_GT (maxX - minX, (int) four.Width - 6);

	LOGFONTW lf {};
	GdipGetImageGraphicsContext (b, &g);
	ASSERT_EQ (GdipGetLogFontW (font, g, &lf), Ok);
	// A negative height in a LOGFONT means the em height and a positive one the cell height, so a
	// font of 20 pixels reads back as -20.
	EXPECT_EQ (lf.lfHeight, -20);
	EXPECT_EQ (lf.lfWeight, FW_BOLD);
	GdipDeleteGraphics (g);
	GdipDeleteBrush (brush);
	GdipDeleteFont (font);
	GdipDeleteFontFamily (family);
	GdipDisposeImage (b);
}

TEST_F (GdiplusText, InstalledCollectionListsWindowsNamesAndGenericFamilyStays)
{
	GpFontCollection* installed = nullptr;
	ASSERT_EQ (GdipNewInstalledFontCollection (&installed), Ok);
	INT count = 0;
	GdipGetFontCollectionFamilyCount (installed, &count);
	// The count is asked for first so that the vector has room for the list. The second call
	// reports how many entries it really filled in.
	std::vector<GpFontFamily*> families (count);
	INT found = 0;
	GdipGetFontCollectionFamilyList (installed, count, families.data (), &found);
	EXPECT_EQ (found, count);
	bool arial = false, times = false;
	for (auto* f : families)
	{
		WCHAR name[LF_FACESIZE];
		GdipGetFamilyName (f, name, 0);
		arial |= std::u16string (asChar16 (name)) == u"Arial";
		times |= std::u16string (asChar16 (name)) == u"Times New Roman";
	}
	EXPECT_TRUE (arial);
	EXPECT_TRUE (times);
	GpFontFamily* generic = nullptr;
	GdipGetGenericFontFamilySansSerif (&generic);
	GdipDeleteFontFamily (generic);  // the generic family is never freed
	// Asking again after the delete has to give a family that still works, which the name lookup
	// below proves.
	GdipGetGenericFontFamilySansSerif (&generic);
	WCHAR name[LF_FACESIZE];
	EXPECT_EQ (GdipGetFamilyName (generic, name, 0), Ok);

	GpFontCollection* priv = nullptr;
	GdipNewPrivateFontCollection (&priv);
	EXPECT_EQ (GdipPrivateAddFontFile (priv, asWCHAR (u"Z:\\usr\\share\\fonts\\truetype\\liberation2\\LiberationMono-Regular.ttf")), Ok);
	GdipGetFontCollectionFamilyCount (priv, &count);
#ifndef _WIN32
	// Wine here also lists the file under the Windows name it stands in for.
	EXPECT_EQ (count, 1);
	EXPECT_EQ (GdipPrivateAddFontFile (priv, asWCHAR (u"Z:\\no\\such\\font.ttf")), FileNotFound);
#else
	EXPECT_GE (count, 1);
	EXPECT_NE (GdipPrivateAddFontFile (priv, asWCHAR (u"Z:\\no\\such\\font.ttf")), Ok) << "which failure, Windows does not say";
#endif
	// The call takes the address of the pointer, which lets it clear the caller's handle. That is
	// checked outside Windows only.
	GdipDeletePrivateFontCollection (&priv);
#ifndef _WIN32
	EXPECT_EQ (priv, nullptr);
#endif
}

TEST_F (GdiplusImages, CodecsAreListedByNameWithTheirPatterns)
{
	UINT count = 0, size = 0;
	ASSERT_EQ (GdipGetImageDecodersSize (&count, &size), Ok);
	std::vector<uint8_t> buffer (size);
	auto* infos = reinterpret_cast<ImageCodecInfo*> (buffer.data ());
	ASSERT_EQ (GdipGetImageDecoders (count, size, infos), Ok);
	std::vector<std::u16string> names;
	for (UINT i = 0; i < count; i++)
		names.push_back (asChar16 (infos[i].FormatDescription));
#ifdef _WIN32
	// Windows reads the metafiles and icons too, and writes GIF; the order is its own.
	std::sort (names.begin (), names.end ());
	EXPECT_EQ (names, (std::vector<std::u16string> {u"BMP", u"EMF", u"GIF", u"ICO", u"JPEG", u"PNG", u"TIFF", u"WMF"}));
	const UINT encoders = 5;
#else
	EXPECT_EQ (names, (std::vector<std::u16string> {u"BMP", u"JPEG", u"GIF", u"TIFF", u"PNG"}));
	const UINT encoders = 4;  // GIF is read only
#endif
	// The names were sorted as copies, while infos keeps the order of the library. This check and
	// the next one therefore need BMP to come first in that order on both platforms.
	EXPECT_EQ (std::u16string (asChar16 (infos[0].FilenameExtension)), u"*.BMP;*.DIB;*.RLE");
	EXPECT_EQ (std::memcmp (&infos[0].FormatID, &ImageFormatBMP, sizeof (GUID)), 0);
	GdipGetImageEncodersSize (&count, &size);
	EXPECT_EQ (count, encoders);
	EXPECT_NE (GdipGetImageDecoders (count, size - 1, infos), Ok);
}

// The caller owns the bitmap. Width and height differ and the pixels are all distinct, so swapped
// axes or flipped rows show up, and the alphas cover opaque, half, faint and fully transparent.
GpBitmap* sample ()
{
	GpBitmap* b = nullptr;
	GdipCreateBitmapFromScan0 (3, 2, 0, PixelFormat32bppARGB, nullptr, &b);
	GdipBitmapSetPixel (b, 0, 0, 0xFFFF0000);
	GdipBitmapSetPixel (b, 1, 0, 0x8000FF00);
	GdipBitmapSetPixel (b, 2, 0, 0x00000000);
	GdipBitmapSetPixel (b, 0, 1, 0xFF0000FF);
	GdipBitmapSetPixel (b, 1, 1, 0xFFFFFFFF);
	GdipBitmapSetPixel (b, 2, 1, 0x40102030);
	return b;
}

TEST_F (GdiplusImages, PngAndBmpWriteAndReadBackExactly)
{
	for (const char16_t* format : {u"PNG", u"BMP"})
	{
		SCOPED_TRACE (std::string (format[0] == u'P' ? "PNG" : "BMP"));
		GpBitmap* b = sample ();
		MemoryStream stream;
		CLSID clsid = encoderOf (format);
		ASSERT_EQ (GdipSaveImageToStream (b, &stream, &clsid, nullptr), Ok);
		stream.pos = 0;
		GpBitmap* back = nullptr;
		ASSERT_EQ (GdipCreateBitmapFromStream (&stream, &back), Ok);
		UINT w = 0, h = 0;
		GdipGetImageWidth (back, &w);
		GdipGetImageHeight (back, &h);
		ASSERT_EQ (w, 3u);
		ASSERT_EQ (h, 2u);
		for (int y = 0; y < 2; y++)
			for (int x = 0; x < 3; x++)
			{
				ARGB want = pixel (b, x, y);
				// A fully transparent pixel has no visible colour, so a codec may change it. Both
				// sides are set to 0 before they are compared.
				if ((want >> 24) == 0)
					want = 0;
				ARGB got = pixel (back, x, y);
				if ((got >> 24) == 0)
					got = 0;
#ifdef _WIN32
				// Windows reads a bitmap file's fourth byte as no alpha: the colour comes back.
				if (format[0] == u'B')
				{
					EXPECT_EQ (got & 0xFFFFFF, pixel (b, x, y) & 0xFFFFFF) << x << "," << y;
					continue;
				}
#endif
				EXPECT_EQ (got, want) << x << "," << y;
			}
		PixelFormat pf = 0;
		GdipGetImagePixelFormat (back, &pf);
#ifdef _WIN32
		// On Windows this condition governs the check after the #endif; elsewhere the check stands
		// alone and applies to both formats.
		if (format[0] != u'B')
#endif
			EXPECT_EQ (pf, PixelFormat32bppARGB);
		GdipDisposeImage (back);
		GdipDisposeImage (b);
	}
}

TEST_F (GdiplusImages, JpegIsOpaqueAndCloseToItsSource)
{
	GpBitmap* b = nullptr;
	GdipCreateBitmapFromScan0 (16, 16, 0, PixelFormat32bppRGB, nullptr, &b);
	GpGraphics* g = nullptr;
	GdipGetImageGraphicsContext (b, &g);
	GdipGraphicsClear (g, 0xFF3366CC);
	GdipDeleteGraphics (g);
	MemoryStream stream;
	CLSID clsid = encoderOf (u"JPEG");
	ULONG quality = 95;
	// The parameter holds a pointer to quality and not its value, so quality has to stay alive
	// until the save is done.
	EncoderParameters params {1, {{EncoderQuality, 1, EncoderParameterValueTypeLong, &quality}}};
	ASSERT_EQ (GdipSaveImageToStream (b, &stream, &clsid, &params), Ok);
	stream.pos = 0;
	GpBitmap* back = nullptr;
	ASSERT_EQ (GdipCreateBitmapFromStream (&stream, &back), Ok);
	PixelFormat pf = 0;
	GdipGetImagePixelFormat (back, &pf);
	EXPECT_EQ (pf, PixelFormat24bppRGB);
	ARGB c = pixel (back, 8, 8);
	EXPECT_EQ (c >> 24, 0xFFu);
	// JPEG is lossy even for a flat colour, since the conversion between RGB and luma and chroma
	// rounds. Each channel may therefore be off by 3.
	EXPECT_NEAR ((int) ((c >> 16) & 0xFF), 0x33, 3);
	EXPECT_NEAR ((int) ((c >> 8) & 0xFF), 0x66, 3);
	EXPECT_NEAR ((int) (c & 0xFF), 0xCC, 3);
	GdipDisposeImage (back);
	GdipDisposeImage (b);
}

TEST_F (GdiplusImages, ResolutionsBeyondAFormatsFieldAreWrittenAsItsLargest)
{
	struct Case
	{
		const char16_t* format;
		REAL dpi;
		// The resolution expected after the round trip, in dots per inch. A JPEG density field has
		// 16 bits, hence 65535. A BMP stores pixels per metre in a signed 32-bit field, and
		// 2147483647 * 0.0254 is about 54.5 million dots per inch.
		double expected;
	};
	const Case cases[] = {
#ifndef _WIN32
	    // What Windows writes beyond a field, it does not say.
	    {u"JPEG", 1e7f, 65535},
	    {u"BMP", 1e12f, 2147483647 * 0.0254},
#endif
	    {u"JPEG", 300, 300}};
	for (const Case& c : cases)
	{
		GpBitmap* b = nullptr;
		ASSERT_EQ (GdipCreateBitmapFromScan0 (2, 2, 0, PixelFormat32bppRGB, nullptr, &b), Ok);
		ASSERT_EQ (GdipBitmapSetResolution (b, c.dpi, c.dpi), Ok);
		MemoryStream stream;
		CLSID clsid = encoderOf (c.format);
		ASSERT_EQ (GdipSaveImageToStream (b, &stream, &clsid, nullptr), Ok);
		stream.pos = 0;
		GpBitmap* back = nullptr;
		ASSERT_EQ (GdipCreateBitmapFromStream (&stream, &back), Ok);
		REAL x = 0, y = 0;
		GdipGetImageHorizontalResolution (back, &x);
		GdipGetImageVerticalResolution (back, &y);
		// The tolerance is relative because a float has about seven digits: near 54.5 million its
		// steps are 4 wide, and a fixed small tolerance would fail.
		EXPECT_NEAR (x, c.expected, c.expected * 1e-6) << c.dpi;
		EXPECT_NEAR (y, c.expected, c.expected * 1e-6) << c.dpi;
		GdipDisposeImage (back);
		GdipDisposeImage (b);
	}
}

TEST_F (GdiplusImages, TwoImagesSaveAsPagesOfOneTiff)
{
	GpBitmap* first = sample ();
	GpBitmap* second = nullptr;
	GdipCreateBitmapFromScan0 (5, 5, 0, PixelFormat32bppARGB, nullptr, &second);
	MemoryStream stream;
	CLSID tiff = encoderOf (u"TIFF");
	// One parameter block serves all three steps, because it points at flag and the code changes
	// flag between the calls. The order matters: open a multi-frame save, add a page, then flush
	// to finish the file.
	ULONG flag = EncoderValueMultiFrame;
	EncoderParameters params {1, {{EncoderSaveFlag, 1, EncoderParameterValueTypeLong, &flag}}};
	ASSERT_EQ (GdipSaveImageToStream (first, &stream, &tiff, &params), Ok);
	flag = EncoderValueFrameDimensionPage;
	ASSERT_EQ (GdipSaveAddImage (first, second, &params), Ok);
	flag = EncoderValueFlush;
	ASSERT_EQ (GdipSaveAdd (first, &params), Ok);
	// Between the first save and the flush, the image needs the stream to append to. Afterwards
	// the count must be back at the 1 it started with.
	EXPECT_EQ (stream.refs, 1u);  // the stream was let go
	// Two page directories follow each other in the file.
	ASSERT_GT (stream.bytes.size (), 8u);
	stream.pos = 0;
	GpBitmap* back = nullptr;
	ASSERT_EQ (GdipCreateBitmapFromStream (&stream, &back), Ok);
	UINT w = 0;
	GdipGetImageWidth (back, &w);
	EXPECT_EQ (w, 3u);
	EXPECT_EQ (pixel (back, 0, 0), 0xFFFF0000u);
	uint32_t firstIfd;
	// Bytes 4 to 7 of a TIFF hold the offset of the first directory. Copying it straight into an
	// integer relies on the file and the machine both being little-endian.
	std::memcpy (&firstIfd, &stream.bytes[4], 4);
	uint16_t entries;
	std::memcpy (&entries, &stream.bytes[firstIfd], 2);
	uint32_t nextIfd;
	// A directory is a 2-byte entry count, 12 bytes per entry and then the offset of the next
	// directory. With 9 entries that offset lies 110 bytes in, and 0 would mean that no second
	// page follows.
	std::memcpy (&nextIfd, &stream.bytes[firstIfd + 2 + entries * 12], 4);
	EXPECT_NE (nextIfd, 0u);
	// Adding pages without a multi-frame save is refused (the stand-in says why).
#ifndef _WIN32
	EXPECT_EQ (GdipSaveAddImage (second, first, &params), WrongState);
#else
	EXPECT_NE (GdipSaveAddImage (second, first, &params), Ok);
#endif
	GdipDisposeImage (back);
	GdipDisposeImage (first);
	GdipDisposeImage (second);
}

TEST_F (GdiplusImages, LockBitsHandsOutStraightOrPremultipliedValues)
{
	GpBitmap* b = nullptr;
	GdipCreateBitmapFromScan0 (2, 1, 0, PixelFormat32bppARGB, nullptr, &b);
	Rect all {0, 0, 2, 1};
	BitmapData d {};
	ASSERT_EQ (GdipBitmapLockBits (b, &all, ImageLockModeWrite, PixelFormat32bppARGB, &d), Ok);
	// A bitmap can be locked once at a time. The same d is passed again and then used for the
	// write below, so the refused call has to leave it as it was.
	EXPECT_EQ (GdipBitmapLockBits (b, &all, ImageLockModeRead, PixelFormat32bppARGB, &d), WrongState);
	uint32_t values[2] = {0x80FF8000, 0xFF00FF00};
	std::memcpy (d.Scan0, values, 8);
	ASSERT_EQ (GdipBitmapUnlockBits (b, &d), Ok);
	EXPECT_EQ (pixel (b, 0, 0), 0x80FF8000u);
	ASSERT_EQ (GdipBitmapLockBits (b, &all, ImageLockModeRead, PixelFormat32bppPARGB, &d), Ok);
	uint32_t p;
	std::memcpy (&p, d.Scan0, 4);
	// Each colour is multiplied by alpha 128 / 255: 0xFF becomes 0x80, 0x80 becomes 0x40 and 0
	// stays 0, which turns 0x80FF8000 into 0x80804000.
	EXPECT_EQ (p, 0x80804000u);
	GdipBitmapUnlockBits (b, &d);
	// A clone in another format keeps the colours.
	GpBitmap* clone = nullptr;
	ASSERT_EQ (GdipCloneBitmapAreaI (0, 0, 2, 1, PixelFormat32bppPARGB, b, &clone), Ok);
	// Going to premultiplied values and back rounds twice, so the red may be off by one.
	EXPECT_NEAR ((int) (pixel (clone, 0, 0) >> 16 & 0xFF), 0xFF, 1);
	PixelFormat pf = 0;
	GdipGetImagePixelFormat (clone, &pf);
	EXPECT_EQ (pf, PixelFormat32bppPARGB);
	GdipDisposeImage (clone);
	GdipDisposeImage (b);
}

TEST_F (GdiplusImages, BitmapHandlesConvertBothWays)
{
	GpBitmap* b = sample ();
	HBITMAP h = nullptr;
	ASSERT_EQ (GdipCreateHBITMAPFromBitmap (b, &h, 0), Ok);
	DIBSECTION ds {};
	// GetObject fills the whole DIBSECTION for a DIB section alone, so comparing the returned size
	// also shows which kind of bitmap the handle is.
	ASSERT_EQ (GetObject (h, sizeof ds, &ds), (int) sizeof ds);
	// The first row, whichever way the rows lie.
	auto* px = static_cast<uint32_t*> (ds.dsBm.bmBits) + (ds.dsBmih.biHeight > 0 ? 3 * (ds.dsBmih.biHeight - 1) : 0);
	EXPECT_EQ (px[0], 0xFFFF0000u);
	EXPECT_EQ (px[1], 0x80008000u);  // premultiplied
	GpBitmap* back = nullptr;
	ASSERT_EQ (GdipCreateBitmapFromHBITMAP (h, nullptr, &back), Ok);
	PixelFormat pf = 0;
	GdipGetImagePixelFormat (back, &pf);
	EXPECT_EQ (pf, PixelFormat32bppRGB);
	EXPECT_EQ (pixel (back, 0, 0), 0xFFFF0000u);
	GdipDisposeImage (back);
	GdipDisposeImage (b);
	DeleteObject (h);
}

} // namespace

namespace {

// Builds a Windows path to a test image: the root, then /images/ and the name, with Z: in front
// and the slashes turned round. A root of /data and the name a.png give Z:\data\images\a.png.
// Characters are widened one by one, so the path should be plain ASCII.
std::u16string fixture (const char* name)
{
	// The environment variable wins over the directory compiled in, so the tests can run where the
	// source tree lies elsewhere.
	const char* root = std::getenv ("TRACKLOFT_FIXTURES");
	std::string path = std::string (root ? root : TRACKLOFT_FIXTURES_DIR) + "/images/" + name;
	std::u16string w = u"Z:";
	for (char c : path)
		w += c == '/' ? u'\\' : (char16_t) c;
	return w;
}

TEST_F (GdiplusImages, PngFileDecodesToItsPixels)
{
	GpBitmap* b = nullptr;
	// The temporary string lives until the end of the full expression, so its c_str stays valid
	// for the whole call.
	ASSERT_EQ (GdipCreateBitmapFromFile (asWCHAR (fixture ("rgba_2x2.png").c_str ()), &b), Ok);
	EXPECT_EQ (pixel (b, 0, 0), 0xFFFF0000u);
	EXPECT_EQ (pixel (b, 1, 0), 0x8000FF00u);
	EXPECT_EQ (pixel (b, 0, 1), 0xFF0000FFu);
	// Only the alpha is compared, since the colour of a fully transparent pixel carries no
	// meaning.
	EXPECT_EQ (pixel (b, 1, 1) >> 24, 0u);
	PixelFormat pf = 0;
	GdipGetImagePixelFormat (b, &pf);
	EXPECT_EQ (pf, PixelFormat32bppARGB);
	GdipDisposeImage (b);
#ifndef _WIN32
	EXPECT_EQ (GdipCreateBitmapFromFile (asWCHAR (fixture ("missing.png").c_str ()), &b), FileNotFound);
#else
	EXPECT_NE (GdipCreateBitmapFromFile (asWCHAR (fixture ("missing.png").c_str ()), &b), Ok) << "which failure, Windows does not say";
#endif
}

TEST_F (GdiplusImages, GifFileDecodesWithItsTransparentIndex)
{
	GpBitmap* b = nullptr;
	ASSERT_EQ (GdipCreateBitmapFromFile (asWCHAR (fixture ("four_3x2.gif").c_str ()), &b), Ok);
	EXPECT_EQ (pixel (b, 0, 0), 0xFFFF0000u);
	EXPECT_EQ (pixel (b, 1, 0), 0xFF00FF00u);
	EXPECT_EQ (pixel (b, 2, 0), 0xFF0000FFu);
	EXPECT_EQ (pixel (b, 0, 1) >> 24, 0u);  // index 3 is transparent
	EXPECT_EQ (pixel (b, 1, 1), 0xFF0000FFu);
	PixelFormat pf = 0;
	GdipGetImagePixelFormat (b, &pf);
	// The image keeps its palette format, yet the pixel reads above return full ARGB, with the
	// transparent index showing up as alpha 0.
	EXPECT_EQ (pf, PixelFormat8bppIndexed);
	GdipDisposeImage (b);
}

TEST_F (GdiplusImages, GarbageIsNoImage)
{
	MemoryStream stream;
	// These bytes begin with the BMP signature but end inside the header, so a decoder may claim
	// them and then fail. The second set matches no signature at all, which is a different kind of
	// failure.
	stream.bytes = {'B', 'M', 1, 2, 3};
	GpBitmap* b = nullptr;
	EXPECT_NE (GdipCreateBitmapFromStream (&stream, &b), Ok);
	EXPECT_EQ (b, nullptr);
	stream.bytes = {1, 2, 3, 4, 5, 6, 7, 8};
	// The first attempt may have moved the position, so it is reset for the new bytes to be read
	// from their start.
	stream.pos = 0;
#ifndef _WIN32
	EXPECT_EQ (GdipCreateBitmapFromStream (&stream, &b), UnknownImageFormat);
#else
	EXPECT_NE (GdipCreateBitmapFromStream (&stream, &b), Ok) << "which failure, Windows does not say";
#endif
}

#ifndef _WIN32
// The stand-in's own decoders keep within what a file holds; Windows promises
// nothing for such files.

// Little-endian pieces of hand-made image files.
void putLe (std::vector<uint8_t>& v, uint32_t x, int bytes)
{
	for (int i = 0; i < bytes; i++)
		v.push_back ((uint8_t) (x >> (8 * i)));
}

// Strips of eight-bit grey samples after the directory, each with a byte
// count of its own length; the header may claim any size.
std::vector<uint8_t> greyTiff (uint32_t width, uint32_t height, uint32_t rowsPerStrip, uint16_t compression,
                               const std::vector<std::vector<uint8_t>>& strips)
{
	const uint16_t tags[][2] = {{256, 4}, {257, 4}, {258, 3}, {259, 3}, {262, 3}, {273, 4}, {277, 3}, {278, 4}, {279, 4}};
	const uint32_t entries = 9, n = (uint32_t) strips.size ();
	// More than one strip puts the offsets and the counts behind the directory.
	const uint32_t arraysAt = 8 + 2 + entries * 12 + 4, dataAt = arraysAt + (n > 1 ? 8 * n : 0);
	std::vector<uint32_t> offsets, counts;
	uint32_t at = dataAt;
	for (const auto& strip : strips)
	{
		offsets.push_back (at);
		counts.push_back ((uint32_t) strip.size ());
		at += (uint32_t) strip.size ();
	}
	const uint32_t values[] = {width, height, 8, compression, 1, n > 1 ? arraysAt : offsets[0], 1, rowsPerStrip,
	                           n > 1 ? arraysAt + 4 * n : counts[0]};
	std::vector<uint8_t> v = {'I', 'I', 42, 0};
	putLe (v, 8, 4);
	putLe (v, entries, 2);
	for (uint32_t i = 0; i < entries; i++)
	{
		putLe (v, tags[i][0], 2);
		putLe (v, tags[i][1], 2);
		putLe (v, tags[i][0] == 273 || tags[i][0] == 279 ? n : 1, 4);
		putLe (v, values[i], 4);
	}
	putLe (v, 0, 4);
	if (n > 1)
	{
		for (uint32_t x : offsets)
			putLe (v, x, 4);
		for (uint32_t x : counts)
			putLe (v, x, 4);
	}
	for (const auto& strip : strips)
		v.insert (v.end (), strip.begin (), strip.end ());
	return v;
}

std::vector<uint8_t> greyTiff (uint32_t width, uint32_t height)
{
	return greyTiff (width, height, height, 1, {{0x80}});
}

TEST_F (GdiplusImages, ImagesClaimingMorePixelsThanMemoryHoldsAreRefused)
{
	// A PNG header of 100000 x 100000 pixels with a few bytes of data.
	const char png[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x01\x86\xa0\x00\x01\x86\xa0"
	                   "\x08\x06\x00\x00\x00\xa8\x52\x0b\xc8\x00\x00\x00\x0b\x49\x44\x41\x54\x78\x9c\x63\x60\x80\x00"
	                   "\x00\x00\x08\x00\x01\xb7\x58\x73\x95\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
	// A GIF screen of 65535 x 65535 holding one pixel.
	std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0xff, 0xff, 0xff, 0xff, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
	                            0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3b};
	const std::vector<uint8_t> files[] = {std::vector<uint8_t> (png, png + sizeof png - 1), gif,
	                                      greyTiff (100000, 100000)};
	for (const auto& file : files)
	{
		MemoryStream stream;
		stream.bytes = file;
		GpBitmap* b = nullptr;
		EXPECT_NE (GdipCreateBitmapFromStream (&stream, &b), Ok) << file[0];
		EXPECT_EQ (b, nullptr);
	}

	// The same files at a sane size still read.
	gif[6] = gif[8] = 1;
	gif[7] = gif[9] = 0;
	for (const auto& file : {gif, greyTiff (1, 1)})
	{
		MemoryStream stream;
		stream.bytes = file;
		GpBitmap* b = nullptr;
		ASSERT_EQ (GdipCreateBitmapFromStream (&stream, &b), Ok) << file[0];
		EXPECT_EQ (pixel (b, 0, 0) >> 24, 0xFFu);
		GdipDisposeImage (b);
	}
}

TEST_F (GdiplusImages, TiffStripsTooShortForTheirPixelsAreRefused)
{
	const std::vector<uint8_t> sixteen (16, 0x80), fifteen (15, 0x80), eight (8, 0x80), four (4, 0x80);
	// PackBits: 0x81 repeats the next byte 128 times.
	const std::vector<uint8_t> run = {0x81, 0x80};
	struct Case
	{
		const char* name;
		std::vector<uint8_t> file;
		bool reads;
	};
	std::vector<uint8_t> cut = greyTiff (4, 4, 4, 1, {sixteen});
	cut.pop_back ();
	std::vector<uint8_t> moved = greyTiff (4, 4, 4, 1, {sixteen});
	moved[8 + 2 + 5 * 12 + 8] += 100;  // the strip offset, past the end
	const Case cases[] = {
	    {"whole strip", greyTiff (4, 4, 4, 1, {sixteen}), true},
	    {"strips of two rows, the last one row", greyTiff (4, 5, 2, 1, {eight, eight, four}), true},
	    {"a run as long as PackBits runs", greyTiff (128, 1, 1, 32773, {run}), true},
	    {"strip a byte short", greyTiff (4, 4, 4, 1, {fifteen}), false},
	    {"count past the end of the file", cut, false},
	    {"strip starting past the end of the file", moved, false},
	    {"middle strip short", greyTiff (4, 5, 2, 1, {eight, four, four}), false},
	    {"a run longer than PackBits runs", greyTiff (129, 1, 1, 32773, {run}), false},
	    {"a run for many rows", greyTiff (128, 60000, 60000, 32773, {run}), false},
	};
	for (const Case& c : cases)
	{
		MemoryStream stream;
		stream.bytes = c.file;
		GpBitmap* b = nullptr;
		if (!c.reads)
		{
			EXPECT_NE (GdipCreateBitmapFromStream (&stream, &b), Ok) << c.name;
			EXPECT_EQ (b, nullptr) << c.name;
			continue;
		}
		ASSERT_EQ (GdipCreateBitmapFromStream (&stream, &b), Ok) << c.name;
		UINT w = 0, h = 0;
		GdipGetImageWidth (b, &w);
		GdipGetImageHeight (b, &h);
		EXPECT_EQ (pixel (b, (int) w - 1, (int) h - 1), 0xFF808080u) << c.name;
		GdipDisposeImage (b);
	}

	// 2050 x 65026 pixels claimed by 136 bytes, with no byte count.
	GpBitmap* b = nullptr;
	EXPECT_NE (GdipCreateBitmapFromFile (asWCHAR (fixture ("claims_2050x65026.tif").c_str ()), &b), Ok);
	EXPECT_EQ (b, nullptr);
}

TEST_F (GdiplusImages, BmpPaletteNeverReachesPastTheFile)
{
	// Eight bits per pixel, one pixel of index 255, no palette bytes, and a
	// colour count whose byte size wraps to 0 in 32 bits.
	std::vector<uint8_t> bmp = {'B', 'M'};
	putLe (bmp, 58, 4);
	putLe (bmp, 0, 4);
	putLe (bmp, 54, 4);
	for (uint32_t x : {40u, 1u, 1u})
		putLe (bmp, x, 4);
	putLe (bmp, 1, 2);
	putLe (bmp, 8, 2);
	for (uint32_t x : {0u, 4u, 0u, 0u, 0x40000000u, 0u})
		putLe (bmp, x, 4);
	putLe (bmp, 0xFF, 4);
	MemoryStream stream;
	stream.bytes = bmp;
	GpBitmap* b = nullptr;
	EXPECT_NE (GdipCreateBitmapFromStream (&stream, &b), Ok);
	EXPECT_EQ (b, nullptr);
}

#endif

} // namespace
