// The standard message icons carry pixels: the icon theme's, or drawn ones.

#include <gdiplus.h>
#include <windows.h>
#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

namespace standard_icons_test {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

// The icon's pixels as GDI+ takes them from the handle; empty when it cannot.
std::vector<uint32_t> pixelsOf (HICON icon, UINT& width, UINT& height)
{
	// Stays empty on failure, and width and height then keep the values the caller passed in, so
	// callers set them to 0 first.
	std::vector<uint32_t> pixels;
	GpBitmap* bitmap = nullptr;
	if (GdipCreateBitmapFromHICON (icon, &bitmap) != Gdiplus::Ok || !bitmap)
		return pixels;
	GdipGetImageWidth (bitmap, &width);
	GdipGetImageHeight (bitmap, &height);
	for (UINT y = 0; y < height; y++)
		for (UINT x = 0; x < width; x++)
		{
			Gdiplus::ARGB colour = 0;
			GdipBitmapGetPixel (bitmap, INT (x), INT (y), &colour);
			// Goes row by row from the top, so pixel (x, y) lands at y * width + x, the index
			// expectAnIcon relies on.
			pixels.push_back (colour);
		}
	GdipDisposeImage (bitmap);
	return pixels;
}

// Opaque pixels in the middle, clear corners, and more than one colour.
void expectAnIcon (const std::vector<uint32_t>& pixels, int size)
{
	// Has to be fatal: the indexing below would read past the end of a short or empty vector. It
	// leaves only this function, so the calling test goes on.
	ASSERT_EQ (pixels.size (), size_t (size) * size);
	// For size 32 this is index 16 * 32 + 16 = 528. The shift leaves the alpha byte, which must be
	// at least half opaque.
	EXPECT_GE (pixels[size_t (size / 2) * size + size / 2] >> 24, 0x80u);
	EXPECT_EQ (pixels[0] >> 24, 0u);
	std::set<uint32_t> opaque;
	// Only fully opaque pixels count, so one colour blended at the edges with varying alpha does
	// not pass for two.
	for (uint32_t p : pixels)
		if ((p >> 24) == 0xFF)
			opaque.insert (p);
	EXPECT_GE (opaque.size (), 2u);
}

struct StandardIcons: ::testing::Test
{
	void SetUp () override
	{
		Gdiplus::GdiplusStartupInput input;
		// With the background thread suppressed, GdiplusStartup needs an output structure to fill
		// in, hence the output member.
		input.SuppressBackgroundThread = TRUE;
		ASSERT_EQ (Gdiplus::GdiplusStartup (&token, &input, &output), Gdiplus::Ok);
	}
	void TearDown () override { Gdiplus::GdiplusShutdown (token); }
	ULONG_PTR token = 0;
	Gdiplus::GdiplusStartupOutput output {};
};

const LPCWSTR kMessageIcons[] = {IDI_ERROR, IDI_QUESTION, IDI_WARNING, IDI_INFORMATION};

TEST_F (StandardIcons, TheMessageIconsHaveTheirOwnPixels)
{
	// Holds whole images: equal ones collapse into one entry, so a size of 4 proves that no two
	// kinds share their pixels.
	std::set<std::vector<uint32_t>> seen;
	for (LPCWSTR id : kMessageIcons)
	{
		// The ids are small integers in pointer form, not strings, so a failure has to print the
		// number.
		SCOPED_TRACE (reinterpret_cast<uintptr_t> (id));
		HICON icon = LoadIconW (nullptr, id);
		ASSERT_NE (icon, nullptr);
		EXPECT_EQ (LoadIconW (nullptr, id), icon) << "shared";
		UINT width = 0, height = 0;
		std::vector<uint32_t> pixels = pixelsOf (icon, width, height);
		EXPECT_EQ (width, 32u);
		EXPECT_EQ (height, 32u);
		expectAnIcon (pixels, 32);
		seen.insert (pixels);
		// The desktop's theme is used where it has the icon.
		if (std::filesystem::exists ("/usr/share/icons/Adwaita/48x48/legacy/dialog-warning.png"))
			EXPECT_NE (pixels, winposix::testing::drawnMessageIcon (id, 32));
	}
	EXPECT_EQ (seen.size (), 4u) << "each kind looks different";
	// The others keep no pixels.
	UINT width = 0, height = 0;
	EXPECT_TRUE (pixelsOf (LoadIconW (nullptr, IDI_APPLICATION), width, height).empty ());
}

TEST_F (StandardIcons, WithoutAThemeTheIconsAreDrawn)
{
	std::set<std::vector<uint32_t>> seen;
	for (LPCWSTR id : kMessageIcons)
	{
		SCOPED_TRACE (reinterpret_cast<uintptr_t> (id));
		// Goes through neither LoadIconW nor a GDI+ bitmap, so the outcome does not hang on the
		// icons LoadIconW finds.
		std::vector<uint32_t> drawn = winposix::testing::drawnMessageIcon (id, 32);
		expectAnIcon (drawn, 32);
		seen.insert (drawn);
	}
	EXPECT_EQ (seen.size (), 4u);
	EXPECT_TRUE (winposix::testing::drawnMessageIcon (IDI_APPLICATION, 32).empty ());
}

} // namespace standard_icons_test
