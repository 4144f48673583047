// Drawing through the framework's GDI engine against cairo called directly:
// filling an 800 x 600 surface, copying an 800 x 600 image onto it (a copy on
// both sides: the cairo image is painted with the SOURCE operator), and
// drawing a line of text in the same face, size and antialiasing; one and ten
// times per run. Each pair's pixels are compared before the timing.

#include "benchpair.h"
#include "standintext.h"

#include "gui/os/win/gdibitmap.h"
#include "gui/os/win/gdifactory.h"
#include "gui/os/win/gdifonts.h"
#include "gui/os/win/graphicstypes.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
const char16* const kLine = u"Uploading Track 07 of the night (42 %)";
// The stand-in's family for Arial, by fontconfig's file match.
const char* const kFace = "Liberation Sans:weight=80:slant=0:scalable=true";

// The framework: a device on an 800 x 600 bitmap of the GDI engine.
struct Framework
{
	Graphics::GdiFactory* factory = new Graphics::GdiFactory;
	GdiBitmap* target = new GdiBitmap (kWidth, kHeight);
	GdiBitmap* image = new GdiBitmap (kWidth, kHeight);
	IDrawDevice* device = nullptr;
	IFontFace* face = nullptr;

	Framework ()
	{
		image->fillSolid (0xFF3070A0);
		device = factory->createBitmapDrawDevice (target);
		LOGFONTW font {};
		std::memcpy (font.lfFaceName, u"Arial", 6 * sizeof (char16));
		TRefHolder<GdiFontDescription> family (new GdiFontDescription (font), false);
		face = family->createFontFace (14, 0);
	}
	~Framework ()
	{
		if (face)
			face->release ();
		if (device)
			device->release ();
		image->release ();
		target->release ();
		factory->release ();
	}
};

struct Cairo
{
	cairo_surface_t* target = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, kWidth, kHeight);
	cairo_surface_t* image = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, kWidth, kHeight);
	cairo_t* cr = cairo_create (target);
	cairo_font_face_t* face = nullptr;

	Cairo ()
	{
		cairo_t* fill = cairo_create (image);
		cairo_set_source_rgb (fill, 0x30 / 255.0, 0x70 / 255.0, 0xA0 / 255.0);
		cairo_paint (fill);
		cairo_destroy (fill);
		// The file the stand-in shows for Arial, at the same em size,
		// antialiased in grey without hinting as the stand-in draws text.
		FcPattern* pattern = FcNameParse (reinterpret_cast<const FcChar8*> (kFace));
		face = cairo_ft_font_face_create_for_pattern (pattern);
		FcPatternDestroy (pattern);
		cairo_set_font_face (cr, face);
		cairo_set_font_size (cr, 14);
		bench::drawTextAsTheStandIn (cr);
	}
	~Cairo ()
	{
		cairo_font_face_destroy (face);
		cairo_destroy (cr);
		cairo_surface_destroy (image);
		cairo_surface_destroy (target);
	}
};

// --- The work of each pair, n times.

void fillOurs (Framework& f, int64_t n)
{
	const double rect[4] = {0, 0, kWidth, kHeight};
	for (int64_t i = 0; i < n; i++)
	{
		f.device->setFillColor (0xFF000000 | uint32 ((i & 0xFF) * 0x10101));
		f.device->drawRect (rect, kDrawFill);
	}
}

void fillCairo (Cairo& c, int64_t n)
{
	for (int64_t i = 0; i < n; i++)
	{
		double v = (i & 0xFF) / 255.0;
		cairo_set_source_rgb (c.cr, v, v, v);
		cairo_rectangle (c.cr, 0, 0, kWidth, kHeight);
		cairo_fill (c.cr);
	}
}

void blitOurs (Framework& f, int64_t n)
{
	const double source[4] = {0, 0, kWidth, kHeight};
	const double at[2] = {0, 0};
	for (int64_t i = 0; i < n; i++)
		f.device->drawBitmap (f.image, source, at, 1.0);
}

void blitCairo (Cairo& c, int64_t n)
{
	for (int64_t i = 0; i < n; i++)
	{
		cairo_set_operator (c.cr, CAIRO_OPERATOR_SOURCE);
		cairo_set_source_surface (c.cr, c.image, 0, 0);
		cairo_paint (c.cr);
		cairo_set_operator (c.cr, CAIRO_OPERATOR_OVER);
	}
}

void textOurs (Framework& f, int64_t n)
{
	const double rect[4] = {10, 10, 780, 30};
	for (int64_t i = 0; i < n; i++)
		f.device->drawText (kLine, rect, f.face, 0xFF000000, kAlignLeft);
}

std::string narrowLine ()
{
	std::string line;
	for (const char16* p = kLine; *p; p++)
		line += static_cast<char> (*p);
	return line;
}

void textCairo (Cairo& c, int64_t n)
{
	static const std::string line = narrowLine ();
	for (int64_t i = 0; i < n; i++)
	{
		cairo_set_source_rgb (c.cr, 0, 0, 0);
		cairo_move_to (c.cr, 10, 30);  // the baseline of the line the framework centres in its box
		cairo_show_text (c.cr, line.c_str ());
	}
}

// --- The pixels of both sides after the same work.

// Colour channels of each pixel (0x00RRGGBB), rows top down.
std::vector<uint32_t> oursPixels (Framework& f)
{
	std::vector<uint32_t> pixels (static_cast<size_t> (kWidth) * kHeight);
	GdiFlush ();
	const uint8* bytes = f.target->getPixels ();
	for (size_t i = 0; i < pixels.size (); i++)
	{
		uint32_t p;
		std::memcpy (&p, bytes + 4 * i, 4);
		pixels[i] = p & 0xFFFFFF;
	}
	return pixels;
}

std::vector<uint32_t> cairoPixels (Cairo& c)
{
	cairo_surface_flush (c.target);
	std::vector<uint32_t> pixels (static_cast<size_t> (kWidth) * kHeight);
	const unsigned char* data = cairo_image_surface_get_data (c.target);
	int stride = cairo_image_surface_get_stride (c.target);
	for (int y = 0; y < kHeight; y++)
		for (int x = 0; x < kWidth; x++)
		{
			uint32_t p;
			std::memcpy (&p, data + y * stride + 4 * x, 4);
			pixels[static_cast<size_t> (y) * kWidth + x] = p & 0xFFFFFF;
		}
	return pixels;
}

// Where text put ink on a white ground: its box, the
// sum of its coverage and whether it has grey edges.
struct Ink
{
	int left = kWidth, top = kHeight, right = -1, bottom = -1;
	int64_t sum = 0;
	bool grey = false;
};

Ink inkOf (const std::vector<uint32_t>& pixels, uint32_t background)
{
	Ink ink;
	for (int y = 0; y < kHeight; y++)
		for (int x = 0; x < kWidth; x++)
		{
			uint32_t p = pixels[static_cast<size_t> (y) * kWidth + x];
			int cover = std::abs (static_cast<int> (p & 0xFF) - static_cast<int> (background & 0xFF));
			if (!cover)
				continue;
			ink.left = std::min (ink.left, x), ink.right = std::max (ink.right, x);
			ink.top = std::min (ink.top, y), ink.bottom = std::max (ink.bottom, y);
			ink.sum += cover;
			ink.grey = ink.grey || cover < 0xFF;
		}
	return ink;
}

// Whether both sides drew the same: fills and copies pixel for pixel; text
// where the pen positions may differ by a rounding (the stand-in places each
// glyph on a whole pixel), so by its box within a pixel or two, its coverage
// within 3 % and its antialiasing alike.
bool samePixels (void (*ours) (Framework&, int64_t), void (*theirs) (Cairo&, int64_t), int64_t n, bool text)
{
	Framework f;
	Cairo c;
	if (!f.face || !c.face || cairo_font_face_status (c.face) != CAIRO_STATUS_SUCCESS)
		return false;
	if (text)
	{
		// Black text on a white ground on both sides.
		f.target->fillSolid (0xFFFFFFFF);
		cairo_set_source_rgb (c.cr, 1, 1, 1);
		cairo_paint (c.cr);
	}
	ours (f, n);
	theirs (c, n);
	std::vector<uint32_t> a = oursPixels (f);
	std::vector<uint32_t> b = cairoPixels (c);
	if (!text)
		return a == b;
	Ink x = inkOf (a, 0xFFFFFF);
	Ink y = inkOf (b, 0xFFFFFF);
	auto near = [] (int p, int q) { return std::abs (p - q) <= 2; };
	return x.sum > 0 && near (x.left, y.left) && near (x.right, y.right) && near (x.top, y.top)
	       && near (x.bottom, y.bottom) && std::abs (x.sum - y.sum) * 100 <= 3 * x.sum && x.grey == y.grey;
}

struct Work
{
	void (*ours) (Framework&, int64_t);
	void (*theirs) (Cairo&, int64_t);
	bool text;
};

void oursSide (benchmark::State& state, Work work, int64_t n)
{
	if (!samePixels (work.ours, work.theirs, n, work.text))
	{
		state.SkipWithError ("the two sides drew different pixels");
		return;
	}
	Framework f;
	// Once before the loop, so that a side's caches (glyphs, fonts) are warm
	// in its first run too, as in every run after it: an instruction count of
	// one run (bench/profile) then counts the drawing alone.
	work.ours (f, n);
	for (auto _ : bench::timed (state))
		work.ours (f, n);
}

void cairoSide (benchmark::State& state, Work work, int64_t n)
{
	if (!samePixels (work.ours, work.theirs, n, work.text))
	{
		state.SkipWithError ("the two sides drew different pixels");
		return;
	}
	Cairo c;
	work.theirs (c, n);  // warm, as above
	for (auto _ : bench::timed (state))
		work.theirs (c, n);
	cairo_surface_flush (c.target);
}

void registerAll ()
{
	using namespace std::placeholders;
	const Work fill {fillOurs, fillCairo, false};
	const Work blit {blitOurs, blitCairo, false};
	const Work text {textOurs, textCairo, true};
	for (int64_t n : {int64_t (1), int64_t (10)})
	{
		bench::registerPair ("fill 800x600 vs cairo (times)", n, std::bind (oursSide, _1, fill, n),
		                     std::bind (cairoSide, _1, fill, n));
		bench::registerPair ("copy 800x600 image vs cairo SOURCE (times)", n, std::bind (oursSide, _1, blit, n),
		                     std::bind (cairoSide, _1, blit, n));
		bench::registerPair ("text line vs cairo (times)", n, std::bind (oursSide, _1, text, n),
		                     std::bind (cairoSide, _1, text, n));
	}
}

bench::Registrar registrar (registerAll);

} // namespace
