// Drawing through the framework's GDI engine against cairo called directly:
// filling an 800 x 600 surface, blitting an 800 x 600 image onto it, and
// drawing a line of text; one and ten times per run.

#include "benchpair.h"

#include "gui/os/win/gdibitmap.h"
#include "gui/os/win/gdifactory.h"
#include "gui/os/win/gdifonts.h"
#include "gui/os/win/graphicstypes.h"

#include <cairo.h>

#include <cstring>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
const char16* const kLine = u"Uploading Track 07 of the night (42 %)";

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

	Cairo ()
	{
		cairo_t* fill = cairo_create (image);
		cairo_set_source_rgb (fill, 0x30 / 255.0, 0x70 / 255.0, 0xA0 / 255.0);
		cairo_paint (fill);
		cairo_destroy (fill);
		cairo_select_font_face (cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
		cairo_set_font_size (cr, 14);
	}
	~Cairo ()
	{
		cairo_destroy (cr);
		cairo_surface_destroy (image);
		cairo_surface_destroy (target);
	}
};

void frameworkFill (benchmark::State& state, int64_t n)
{
	Framework f;
	const double rect[4] = {0, 0, kWidth, kHeight};
	for (auto _ : state)
		for (int64_t i = 0; i < n; i++)
		{
			f.device->setFillColor (0xFF000000 | uint32 (i * 0x10101));
			f.device->drawRect (rect, kDrawFill);
		}
}

void cairoFill (benchmark::State& state, int64_t n)
{
	Cairo c;
	for (auto _ : state)
		for (int64_t i = 0; i < n; i++)
		{
			double v = (i & 0xFF) / 255.0;
			cairo_set_source_rgb (c.cr, v, v, v);
			cairo_rectangle (c.cr, 0, 0, kWidth, kHeight);
			cairo_fill (c.cr);
		}
	cairo_surface_flush (c.target);
}

void frameworkBlit (benchmark::State& state, int64_t n)
{
	Framework f;
	const double source[4] = {0, 0, kWidth, kHeight};
	const double at[2] = {0, 0};
	for (auto _ : state)
		for (int64_t i = 0; i < n; i++)
			f.device->drawBitmap (f.image, source, at, 1.0);
}

void cairoBlit (benchmark::State& state, int64_t n)
{
	Cairo c;
	for (auto _ : state)
		for (int64_t i = 0; i < n; i++)
		{
			cairo_set_source_surface (c.cr, c.image, 0, 0);
			cairo_paint (c.cr);
		}
	cairo_surface_flush (c.target);
}

void frameworkText (benchmark::State& state, int64_t n)
{
	Framework f;
	const double rect[4] = {10, 10, 780, 30};
	if (!f.face)
	{
		state.SkipWithError ("no font face");
		return;
	}
	for (auto _ : state)
		for (int64_t i = 0; i < n; i++)
			f.device->drawText (kLine, rect, f.face, 0xFF000000, kAlignLeft);
}

void cairoText (benchmark::State& state, int64_t n)
{
	Cairo c;
	std::string line;
	for (const char16* p = kLine; *p; p++)
		line += static_cast<char> (*p);
	for (auto _ : state)
		for (int64_t i = 0; i < n; i++)
		{
			cairo_set_source_rgb (c.cr, 0, 0, 0);
			cairo_move_to (c.cr, 10, 24);
			cairo_show_text (c.cr, line.c_str ());
		}
	cairo_surface_flush (c.target);
}

void registerAll ()
{
	using namespace std::placeholders;
	for (int64_t n : {int64_t (1), int64_t (10)})
	{
		bench::registerPair ("fill 800x600 vs cairo (times)", n, std::bind (frameworkFill, _1, n),
		                     std::bind (cairoFill, _1, n));
		bench::registerPair ("blit 800x600 vs cairo (times)", n, std::bind (frameworkBlit, _1, n),
		                     std::bind (cairoBlit, _1, n));
		bench::registerPair ("text line vs cairo (times)", n, std::bind (frameworkText, _1, n),
		                     std::bind (cairoText, _1, n));
	}
}

bench::Registrar registrar (registerAll);

} // namespace
