/*
 * Checks how GdiBitmap stores pixels and how its factory makes bitmaps from files, streams,
 * resources, icons and handles. Pixels lie as blue, green, red and alpha bytes with the colours
 * premultiplied; the helpers touch these bytes directly, while a straight accessor converts them
 * and puts them back when it is released. Many tests follow the valid-alpha state: setOptions with
 * kAlphaUnused ends it, straight writes, solid fills and finishDrawing bring it back, and
 * repairAlpha settles it after GDI has drawn, but only on a bitmap marked as touched. The file
 * tests save images with GDI+ into a scratch directory and load them through the factory.
 */
#include "gui/os/win/gdibitmap.h"

#include "base/fmemorystream.h"
#include "gui/os/win/gdifactory.h"
#include "storage/fnpath.h"

#include "base/fwidechar.h"
#include "gditestobjects.h"

#include <windows.h>
#ifndef _WIN32
#include <winposix/addresource.h>
#endif
#include <gdiplus.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <stdlib.h>

namespace gdibitmap_test {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

// The members stand in memory order, so opaque red, 0xFFFF0000 as an ARGB number, is {0, 0, 255,
// 255} here.
struct Pixel
{
	uint8 b, g, r, a;
	bool operator== (const Pixel& o) const { return b == o.b && g == o.g && r == o.r && a == o.a; }
};

// The channels are cast to int because a uint8 would be printed as a character. GoogleTest uses
// this operator when a comparison fails.
std::ostream& operator<< (std::ostream& out, const Pixel& p)
{
	return out << "(b" << int (p.b) << " g" << int (p.g) << " r" << int (p.r) << " a" << int (p.a) << ")";
}

// Rows follow each other without padding, so pixel (0, 3) of a bitmap 5 wide starts at byte (3 * 5
// + 0) * 4 = 60. The coordinates are not checked and must lie inside the bitmap.
Pixel pixelAt (const GdiBitmap& bitmap, int x, int y)
{
	const uint8* p = bitmap.getPixels () + (size_t (y) * bitmap.getWidth () + x) * 4;
	return {p[0], p[1], p[2], p[3]};
}

// Writes the bytes as given, with no conversion. A caller who wants a valid translucent pixel has
// to pass colours already multiplied by the alpha.
void setPixel (GdiBitmap& bitmap, int x, int y, Pixel v)
{
	uint8* p = bitmap.getPixels () + (size_t (y) * bitmap.getWidth () + x) * 4;
	p[0] = v.b;
	p[1] = v.g;
	p[2] = v.r;
	p[3] = v.a;
}

TEST (GdiBitmap, NewBitmapIsTransparentBlackWithValidAlpha)
{
	TRefHolder<GdiBitmap> bitmap (new GdiBitmap (7, 3), false);
	ASSERT_NE (bitmap->getHandle (), nullptr);
	double size[2] = {};
	// getSize fills the caller's array and returns that same pointer.
	EXPECT_EQ (bitmap->getSize (size), size);
	EXPECT_EQ (size[0], 7);
	EXPECT_EQ (size[1], 3);
	EXPECT_TRUE (bitmap->isAlphaValid ());
	for (int y = 0; y < 3; y++)
		for (int x = 0; x < 7; x++)
			EXPECT_EQ (pixelAt (*bitmap, x, y), (Pixel {0, 0, 0, 0}));

	// A zero width does not fail the constructor; it leaves a bitmap without a handle, and opening
	// an accessor on it gives null.
	TRefHolder<GdiBitmap> empty (new GdiBitmap (0, 5), false);
	EXPECT_EQ (empty->getHandle (), nullptr);
	EXPECT_EQ (empty->openAccessor (0), nullptr);
}

TEST (GdiBitmap, StraightReadsRoundTripAndPremultipliedReadsAreRaw)
{
	TRefHolder<GdiBitmap> bitmap (new GdiBitmap (2, 1), false);
	// Premultiplied blue 128 at alpha 128 reads as 128 * 255 / 128 = 255, and green 64 as 127.5,
	// rounded up to 128. On release 128 * 128 / 255 = 64.25 becomes 64 again, so the round trip
	// loses nothing here.
	setPixel (*bitmap, 0, 0, {128, 64, 0, 128});
	setPixel (*bitmap, 1, 0, {9, 9, 9, 0});

	IBitmapAccessor* straight = bitmap->openAccessor (0);
	ASSERT_NE (straight, nullptr);
	auto* row = static_cast<uint8*> (straight->getRowAddress (0));
	EXPECT_EQ ((Pixel {row[0], row[1], row[2], row[3]}), (Pixel {255, 128, 0, 128}));
	EXPECT_EQ ((Pixel {row[4], row[5], row[6], row[7]}), (Pixel {9, 9, 9, 0}));
	// The stored bytes are compared only after this release, which is when they have to be
	// premultiplied again.
	straight->release ();
	EXPECT_EQ (pixelAt (*bitmap, 0, 0), (Pixel {128, 64, 0, 128}));
	// A colour at alpha 0 is no colour once premultiplied.
	EXPECT_EQ (pixelAt (*bitmap, 1, 0), (Pixel {0, 0, 0, 0}));

	IBitmapAccessor* raw = bitmap->openAccessor (kAccessPremultiplied);
	row = static_cast<uint8*> (raw->getRowAddress (0));
	EXPECT_EQ ((Pixel {row[0], row[1], row[2], row[3]}), (Pixel {128, 64, 0, 128}));
	raw->release ();
}

TEST (GdiBitmap, ColourAboveItsAlphaReadsAsFullIntensity)
{
	// GDI drawing over translucent pixels can leave such bytes behind.
	TRefHolder<GdiBitmap> bitmap (new GdiBitmap (1, 1), false);
	// Blue 200 is larger than its alpha of 100 and would give 510, so the result has to be held at
	// 255 instead of wrapping round.
	setPixel (*bitmap, 0, 0, {200, 10, 0, 100});
	IBitmapAccessor* straight = bitmap->openAccessor (0);
	auto* row = static_cast<uint8*> (straight->getRowAddress (0));
	EXPECT_EQ (row[0], 255);
	EXPECT_EQ (row[1], 26);  // 10 * 255 / 100 rounded up
	straight->release ();
}

TEST (GdiBitmap, StraightWritesOnAnOpaqueBitmapMakeItsAlphaValid)
{
	TRefHolder<GdiBitmap> bitmap (new GdiBitmap (1, 1), false);
	EXPECT_EQ (bitmap->setOptions (IPlatformBitmapOptions::kAlphaUnused), kResultOk);
	EXPECT_FALSE (bitmap->isAlphaValid ());
	IBitmapAccessor* writer = bitmap->openAccessor (kAccessWrite);
	auto* row = static_cast<uint8*> (writer->getRowAddress (0));
	// Straight values: with alpha 128, blue 255 is stored as 128 and green 128 as 64.
	row[0] = 255, row[1] = 128, row[2] = 0, row[3] = 128;
	writer->release ();
	EXPECT_TRUE (bitmap->isAlphaValid ());
	EXPECT_EQ (pixelAt (*bitmap, 0, 0), (Pixel {128, 64, 0, 128}));
}

TEST (GdiBitmap, AccessorRowsStopAtTheBitmapsEdges)
{
	TRefHolder<GdiBitmap> bitmap (new GdiBitmap (5, 4), false);
	IBitmapAccessor* accessor = bitmap->openAccessor (kAccessPremultiplied);
	EXPECT_EQ (accessor->getPixelFormat (), kPixelBGRA);
	// Five pixels of 4 bytes make 20, so row 3 starts at byte 60. Rows -1 and 4 lie just outside
	// the four rows and give null.
	EXPECT_EQ (accessor->getRowBytes (), 20);
	EXPECT_EQ (accessor->getRowAddress (-1), nullptr);
	EXPECT_EQ (accessor->getRowAddress (4), nullptr);
	EXPECT_EQ (accessor->getRowAddress (3), bitmap->getPixels () + 60);
	accessor->release ();
}

TEST (GdiBitmap, RepairAfterGdiTextMakesDrawnPixelsOpaqueOnly)
{
	TRefHolder<GdiBitmap> bitmap (new GdiBitmap (60, 30), false);
	HDC dc = CreateCompatibleDC (nullptr);
	HGDIOBJ previous = SelectObject (dc, bitmap->getHandle ());
	// A negative height asks for a character height of 24 pixels without the internal leading.
	LOGFONTW lf {};
	lf.lfHeight = -24;
	// Six characters: the five letters and the terminating zero.
	std::memcpy (lf.lfFaceName, u"Arial", 6 * sizeof (char16));
	HFONT font = CreateFontIndirectW (&lf);
	HGDIOBJ previousFont = SelectObject (dc, font);
	SetTextColor (dc, RGB (255, 0, 0));
	SetBkMode (dc, TRANSPARENT);
	RECT r {0, 0, 60, 30};
	DrawTextW (dc, asWCHAR (u"HM"), -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
	// Font and bitmap are taken out of the context before they are used elsewhere or deleted,
	// since GDI does not delete a font that is still selected.
	SelectObject (dc, previousFont);
	DeleteObject (font);
	SelectObject (dc, previous);
	DeleteDC (dc);

	// Without the mark nothing is repaired.
	EXPECT_TRUE (bitmap->repairAlpha ());
	int drawn = 0;
	for (int y = 0; y < 30; y++)
		for (int x = 0; x < 60; x++)
			if (pixelAt (*bitmap, x, y).r)
				EXPECT_EQ (pixelAt (*bitmap, x, y).a, 0);

	// The mark tells the bitmap that GDI has drawn into it. GDI text leaves the alpha byte at 0,
	// and the repair finds drawn pixels by a colour without alpha.
	bitmap->markTouched ();
	EXPECT_TRUE (bitmap->repairAlpha ());
	EXPECT_TRUE (bitmap->isAlphaValid ());
	for (int y = 0; y < 30; y++)
		for (int x = 0; x < 60; x++)
		{
			Pixel p = pixelAt (*bitmap, x, y);
			// The text is pure red on zero bytes, so the red channel alone tells ink from
			// background. Faint edge pixels become fully opaque too.
			EXPECT_EQ (p.a, p.r ? 255 : 0);
			drawn += p.r ? 1 : 0;
		}
	// Guards against text that was never drawn, for which the loop above would pass with every
	// pixel empty.
	EXPECT_GT (drawn, 20);
	EXPECT_FALSE (bitmap->getFlags () & GdiBitmap::kGdiTouched);
}

TEST (GdiBitmap, RepairWithoutTranslucentPixelsLeavesTheBitmapOpaque)
{
	TRefHolder<GdiBitmap> bitmap (new GdiBitmap (2, 1), false);
	// Both pixels carry a colour without alpha, so the repair would make both opaque. With no
	// transparent pixel left, unlike in the text test, the bitmap counts as opaque and the result
	// is false.
	setPixel (*bitmap, 0, 0, {0, 0, 9, 0});
	setPixel (*bitmap, 1, 0, {1, 0, 0, 0});
	bitmap->markTouched ();
	EXPECT_FALSE (bitmap->repairAlpha ());
	EXPECT_FALSE (bitmap->isAlphaValid ());
	// Opaque bitmaps take no marks.
	bitmap->markTouched ();
	EXPECT_FALSE (bitmap->getFlags () & GdiBitmap::kGdiTouched);
}

TEST (GdiBitmap, FinishingAnOpaqueBitmapMakesEveryPixelOpaque)
{
	TRefHolder<GdiBitmap> bitmap (new GdiBitmap (3, 1), false);
	bitmap->setOptions (IPlatformBitmapOptions::kAlphaUnused);
	// Nothing was drawn, yet ending the drawing fills in alpha 255 and leaves the colours at 0.
	bitmap->finishDrawing ();
	EXPECT_TRUE (bitmap->isAlphaValid ());
	for (int x = 0; x < 3; x++)
		EXPECT_EQ (pixelAt (*bitmap, x, 0), (Pixel {0, 0, 0, 255}));
}

TEST (GdiBitmap, SolidFillsArePremultiplied)
{
	struct Case
	{
		uint32 argb;
		Pixel expected;
	} cases[] = {
	    {0x00FF8040, {0, 0, 0, 0}},
	    {0xFFFF8040, {0x40, 0x80, 0xFF, 255}},
	    {0x80FF8040, {32, 64, 128, 128}},  // each channel x 128 / 255, truncated
	};
	for (const Case& c : cases)
	{
		TRefHolder<GdiBitmap> bitmap (new GdiBitmap (2, 2), false);
		// The alpha is put out of use first, so that the check below shows the fill itself
		// bringing it back.
		bitmap->setOptions (IPlatformBitmapOptions::kAlphaUnused);
		bitmap->fillSolid (c.argb);
		EXPECT_TRUE (bitmap->isAlphaValid ());
		EXPECT_EQ (pixelAt (*bitmap, 1, 1), c.expected) << std::hex << c.argb;
	}
}

//------------------------------------------------------------------------------
// The factory
//------------------------------------------------------------------------------

class GdiBitmapFiles: public ::testing::Test
{
protected:
	void SetUp () override
	{
		// A writable array, because mkdtemp replaces the X characters in place with the name it
		// chose.
		char pattern[] = "/tmp/trackloft-gdibitmap-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
	}
	void TearDown () override { std::filesystem::remove_all (root); }

	// Turns a path below the scratch directory into a Windows path on drive Z:, so /tmp/d/a.png
	// becomes Z:\tmp\d\a.png. Each byte becomes one UTF-16 unit, which holds for ASCII names only.
	std::u16string win (const std::string& name) const
	{
		std::u16string text = u"Z:";
		for (char c : root + "/" + name)
			text += c == '/' ? u'\\' : char16_t (c);
		return text;
	}

	// A 4 x 2 image whose pixel (0, 0) is half-transparent red, saved in the format.
	void saveSample (const std::string& name, const char16_t* format)
	{
		GpBitmap* image = nullptr;
		// A failed ASSERT leaves this helper only, not the test that called it.
		ASSERT_EQ (GdipCreateBitmapFromScan0 (4, 2, 0, PixelFormat32bppARGB, nullptr, &image), Ok);
		for (int y = 0; y < 2; y++)
			for (int x = 0; x < 4; x++)
				GdipBitmapSetPixel (image, x, y, 0xFF0000FF);
		GdipBitmapSetPixel (image, 0, 0, 0x80FF0000);
		UINT count = 0, size = 0;
		// The size is in bytes and larger than count structures, because the strings they point to
		// lie in the same buffer. The buffer has to live as long as the descriptions are read.
		GdipGetImageEncodersSize (&count, &size);
		std::vector<uint8> buffer (size);
		auto* infos = reinterpret_cast<ImageCodecInfo*> (buffer.data ());
		GdipGetImageEncoders (count, size, infos);
		// Stays zero when no encoder carries the format's name, and then the save below is what
		// fails.
		CLSID clsid {};
		for (UINT i = 0; i < count; i++)
			if (std::u16string (asChar16 (infos[i].FormatDescription)) == format)
				clsid = infos[i].Clsid;
		ASSERT_EQ (GdipSaveImageToFile (image, reinterpret_cast<const WCHAR*> (win (name).c_str ()), &clsid, nullptr),
		           Ok);
		GdipDisposeImage (image);
	}

	std::string root;
	GdiBitmapFactory factory {nullptr};
};

TEST_F (GdiBitmapFiles, PngKeepsItsAlphaAndJpegClearsIt)
{
	saveSample ("sample.png", u"PNG");
	saveSample ("sample.jpg", u"JPEG");

	FNPath png (win ("sample.png").c_str (), FPath::kFile);
	TRefHolder<IPlatformBitmap> fromFile (factory.loadBitmap (png.getInterface ()), false);
	// This pointer is not released here, so it is used only while the holder above keeps the
	// bitmap alive.
	GdiBitmap* bitmap = GdiBitmap::fromUnknown (fromFile);
	ASSERT_NE (bitmap, nullptr);
	EXPECT_TRUE (bitmap->isAlphaValid ());
	EXPECT_EQ (bitmap->getWidth (), 4);
	EXPECT_EQ (bitmap->getHeight (), 2);
	Pixel half = pixelAt (*bitmap, 0, 0);
	EXPECT_EQ (half.a, 128);
	EXPECT_NEAR (half.r, 128, 1);  // stored premultiplied
	EXPECT_EQ (pixelAt (*bitmap, 3, 1), (Pixel {255, 0, 0, 255}));

	std::ifstream in (root + "/sample.jpg", std::ios::binary);
	std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
	ASSERT_FALSE (bytes.empty ());
	TRefHolder<FMemoryStream> stream (new FMemoryStream (bytes.data (), int32 (bytes.size ())), false);
	TRefHolder<IPlatformBitmap> fromStream (factory.loadBitmapFromStream (stream), false);
	GdiBitmap* jpeg = GdiBitmap::fromUnknown (fromStream);
	ASSERT_NE (jpeg, nullptr);
	EXPECT_FALSE (jpeg->isAlphaValid ());
	// JPEG is lossy, so the blue pixel is only required to be strong, not exactly 255.
	EXPECT_GT (pixelAt (*jpeg, 3, 1).b, 200);
}

TEST_F (GdiBitmapFiles, UndecodableSourcesGiveNoBitmap)
{
	// The temporary stream closes at the end of the statement, so the text is on disk before the
	// factory opens the file.
	std::ofstream (root + "/junk.png") << "not an image";
	FNPath junk (win ("junk.png").c_str (), FPath::kFile);
	EXPECT_EQ (factory.loadBitmap (junk.getInterface ()), nullptr);
	FNPath missing (win ("missing.png").c_str (), FPath::kFile);
	EXPECT_EQ (factory.loadBitmap (missing.getInterface ()), nullptr);
	TRefHolder<FMemoryStream> empty (new FMemoryStream, false);
	EXPECT_EQ (factory.loadBitmapFromStream (empty), nullptr);
}

TEST (GdiBitmapFactory, MakesEmptyBitmapsAndHandsOutTheirHandles)
{
	GdiBitmapFactory factory (nullptr);
	// Fractions are cut off, not rounded: 10.9 gives 10 and 3.2 gives 3.
	const double size[2] = {10.9, 3.2};
	TRefHolder<IPlatformBitmap> made (factory.createBitmap (size), false);
	double got[2] = {};
	made->getSize (got);
	EXPECT_EQ (got[0], 10);
	EXPECT_EQ (got[1], 3);

	// Starts as true so that the call is seen to clear it: the handle still belongs to the bitmap,
	// and the caller must not delete it.
	bool mustDelete = true;
	EXPECT_EQ (factory.getBitmapHandle (made, &mustDelete), GdiBitmap::fromUnknown (made)->getHandle ());
	EXPECT_FALSE (mustDelete);
	TRefHolder<ForeignBitmap> foreign (new ForeignBitmap, false);
	EXPECT_EQ (factory.getBitmapHandle (foreign, &mustDelete), nullptr);
	EXPECT_EQ (factory.fillImageCodecList (nullptr), kResultFalse);
}

// Sizes that are no numbers, or whose pixels or rows would not fit 32 bits,
// make no bitmap; a negative height counts by its size.
TEST (GdiBitmapFactory, SizesBeyondThirtyTwoBitsMakeNoBitmap)
{
	GdiBitmapFactory factory (nullptr);
	// 70000 x 70000 is 4.9 billion pixels, beyond 32 bits. A width of 2^29 + 1 has few pixels in
	// its one row, but the row takes 2147483652 bytes, 5 more than a signed 32-bit number holds.
	const std::vector<std::pair<double, double>> refused = {
	    {1e12, 4}, {4, -1e12}, {std::nan (""), 4}, {4, HUGE_VAL}, {70000, 70000}, {(1 << 29) + 1.0, 1}};
	for (auto [w, h] : refused)
	{
		const double size[2] = {w, h};
		TRefHolder<IPlatformBitmap> made (factory.createBitmap (size), false);
		EXPECT_EQ (made.get (), nullptr) << w << " x " << h;
	}
	// INT32_MIN has no positive counterpart in 32 bits, so its sign cannot simply be turned as
	// with the -3 below.
	TRefHolder<GdiBitmap> least (new GdiBitmap (4, INT32_MIN), false);
	EXPECT_EQ (least->getHandle (), nullptr);

	const double flipped[2] = {4, -3};
	TRefHolder<IPlatformBitmap> made (factory.createBitmap (flipped), false);
	ASSERT_NE (made.get (), nullptr);
	double got[2] = {};
	made->getSize (got);
	EXPECT_EQ (got[1], 3);
	EXPECT_EQ (got[0], 4);
}

TEST (GdiBitmapFactory, ResourcesAndIconsBecomeBitmaps)
{
	GdiBitmapFactory factory (nullptr);
	// A 2 x 1 bitmap resource of 32 bits: green, then red.
	std::vector<uint8_t> dib (40 + 8, 0);
	// The header's own size, then the width and the height.
	const int32_t header[3] = {40, 2, 1};
	memcpy (dib.data (), header, 12);
	// One plane at byte 12 and 32 bits per pixel at byte 14. Both are 16-bit fields whose high
	// bytes stay 0.
	dib[12] = 1;
	dib[14] = 32;
	const uint32_t pixels[2] = {0xFF00FF00, 0xFFFF0000};
	memcpy (dib.data () + 40, pixels, 8);
#ifndef _WIN32
	ASSERT_TRUE (winposixAddResource (MAKEINTRESOURCEW (2), u"GDITESTBITMAP", dib.data (), DWORD (dib.size ())));
#else
	// On Windows the same bitmap is in the program's resources (tests/windows/testresources.rc).
	(void) dib;
#endif
	TRefHolder<IPlatformBitmap> resource (factory.loadBitmapFromResource (GetModuleHandleW (nullptr), u"GDITESTBITMAP"), false);
	GdiBitmap* fromResource = GdiBitmap::fromUnknown (resource);
	ASSERT_NE (fromResource, nullptr);
	EXPECT_EQ (pixelAt (*fromResource, 0, 0), (Pixel {0, 255, 0, 255}));
	EXPECT_EQ (pixelAt (*fromResource, 1, 0), (Pixel {0, 0, 255, 255}));
	EXPECT_EQ (factory.loadBitmapFromResource (nullptr, u"NOSUCHBITMAP"), nullptr);

	// Red where the icon's mask is clear, transparent where it is set.
	const uint32_t colours[2] = {0x00FF0000, 0x000000FF};
	HBITMAP colour = CreateBitmap (2, 1, 1, 32, colours);
	// The leftmost pixel is the highest bit, so 0x40 clears the mask for pixel 0 and sets it for
	// pixel 1. The second byte pads the row to the 16 bits CreateBitmap expects.
	const uint8_t maskBits[2] = {0x40, 0};
	HBITMAP mask = CreateBitmap (2, 1, 1, 1, maskBits);
	// TRUE makes it an icon, not a cursor. CreateIconIndirect copies both bitmaps, so they remain
	// the test's to delete.
	ICONINFO info {TRUE, 0, 0, mask, colour};
	HICON icon = CreateIconIndirect (&info);
	TRefHolder<IPlatformBitmap> made (factory.createBitmapFromIcon (icon), false);
	DestroyIcon (icon);
	DeleteObject (mask);
	DeleteObject (colour);
	GdiBitmap* fromIcon = GdiBitmap::fromUnknown (made);
	ASSERT_NE (fromIcon, nullptr);
	// The colour was given with alpha 0, so the 255 here has to come from the clear mask bit.
	EXPECT_EQ (pixelAt (*fromIcon, 0, 0), (Pixel {0, 0, 255, 255}));
	EXPECT_EQ (pixelAt (*fromIcon, 1, 0).a, 0);
	EXPECT_EQ (factory.createBitmapFromIcon (nullptr), nullptr);
}

TEST (GdiBitmapFactory, BitmapHandleConvertsBackIntoABitmap)
{
	GdiBitmapFactory factory (nullptr);
	TRefHolder<GdiBitmap> source (new GdiBitmap (3, 2), false);
	source->fillSolid (0xFF00FF00);
	TRefHolder<IPlatformBitmap> copy (factory.createBitmapFromHandle (source->getHandle ()), false);
	GdiBitmap* bitmap = GdiBitmap::fromUnknown (copy);
	ASSERT_NE (bitmap, nullptr);
	EXPECT_EQ (bitmap->getWidth (), 3);
	EXPECT_EQ (pixelAt (*bitmap, 2, 1).g, 255);
	EXPECT_EQ (factory.createBitmapFromHandle (nullptr), nullptr);
}

} // namespace gdibitmap_test
