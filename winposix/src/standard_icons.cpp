// The pixels of the system's standard message icons (error, question,
// warning, information): the desktop's icon theme when one is installed,
// else drawn here in the same four shapes.

#include "standard_icons.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace winposix::standardicons {

namespace {

// Turns the resource number of a message icon into square ARGB pixels. pixels maps the number to
// an icon name, tries PNG files of that name below the XDG data folders and paints the shape with
// cairo when none loads. Both ways end in takePixels, which undoes cairo's premultiplied alpha.
// The test control at the end goes straight to the painted shape, so its result does not depend on
// the installed themes. Nothing is cached: each call searches and renders again.
constexpr const char* themes[] = {"Adwaita", "hicolor"};
// Nearest first; PNGs of another size are scaled.
constexpr int sizes[] = {32, 48, 24, 64};
constexpr const char* sections[] = {"legacy", "status"};

// The null for other numbers is what isMessageIcon and pixels use to refuse them, so a number
// added here also needs a shape in drawn and drawSign.
const char* themeName (WORD number)
{
	switch (number)
	{
	case 32513: return "dialog-error";
	case 32514: return "dialog-question";
	case 32515: return "dialog-warning";
	case 32516: return "dialog-information";
	default: return nullptr;
	}
}

// XDG_DATA_DIRS, or its default.
std::vector<std::string> dataFolders ()
{
	const char* list = getenv ("XDG_DATA_DIRS");
	std::string all = list && *list ? list : "/usr/local/share:/usr/share";
	std::vector<std::string> folders;
	size_t start = 0;
	while (start <= all.size ())
	{
		size_t end = all.find (':', start);
		if (end == std::string::npos)
			end = all.size ();
		// Empty parts are skipped: "/a::/b" gives "/a" and "/b". The loop ends because start
		// becomes one more than the length after the last part.
		if (end > start)
			folders.push_back (all.substr (start, end - start));
		start = end + 1;
	}
	return folders;
}

// Straight (not premultiplied) 0xAARRGGBB from a cairo surface of the size.
void takePixels (cairo_surface_t* surface, int size, std::vector<uint32_t>& argb)
{
	// Cairo asks for a flush before its pixel memory is read directly.
	cairo_surface_flush (surface);
	const unsigned char* data = cairo_image_surface_get_data (surface);
	const int stride = cairo_image_surface_get_stride (surface);
	argb.assign (static_cast<size_t> (size) * size, 0);
	for (int y = 0; y < size; y++)
		for (int x = 0; x < size; x++)
		{
			uint32_t p = reinterpret_cast<const uint32_t*> (data + static_cast<ptrdiff_t> (y) * stride)[x];
			uint32_t a = p >> 24;
			if (a == 0)
				continue;
			// Divides the alpha out again, rounding to nearest: with a = 128 a stored 64 becomes
			// (64 * 255 + 64) / 128 = 128. The cap keeps a rounded result from spilling into the
			// next channel.
			auto straight = [a] (uint32_t v) { return std::min<uint32_t> (255, ((v & 0xFF) * 255 + a / 2) / a); };
			argb[static_cast<size_t> (y) * size + x] =
			    (a << 24) | (straight (p >> 16) << 16) | (straight (p >> 8) << 8) | straight (p);
		}
}

bool fromTheme (const char* name, int size, std::vector<uint32_t>& argb)
{
	// The first file that loads wins, and the folder is the outermost choice: any size in an
	// earlier folder beats a better size in a later one.
	for (const std::string& folder : dataFolders ())
		for (const char* theme : themes)
			for (int found : sizes)
				for (const char* section : sections)
				{
					std::string path = folder + "/icons/" + theme + "/" + std::to_string (found) + "x" +
					                   std::to_string (found) + "/" + section + "/" + name + ".png";
					cairo_surface_t* png = cairo_image_surface_create_from_png (path.c_str ());
					// Cairo reports a missing or unreadable file through the status of a surface
					// object, which must be destroyed like a good one.
					if (cairo_surface_status (png) != CAIRO_STATUS_SUCCESS)
					{
						cairo_surface_destroy (png);
						continue;
					}
					const int width = cairo_image_surface_get_width (png);
					const int height = cairo_image_surface_get_height (png);
					cairo_surface_t* target = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, size, size);
					cairo_t* cr = cairo_create (target);
					// The scale has to come before the source is set, since the source is fixed to
					// the coordinates in force at that moment. A 48 pixel PNG for size 32 is
					// scaled by 0.67.
					cairo_scale (cr, double (size) / width, double (size) / height);
					cairo_set_source_surface (cr, png, 0, 0);
					cairo_pattern_set_filter (cairo_get_source (cr), CAIRO_FILTER_BEST);
					cairo_paint (cr);
					cairo_destroy (cr);
					takePixels (target, size, argb);
					cairo_surface_destroy (target);
					cairo_surface_destroy (png);
					return true;
				}
	return false;
}

// The sign inside the shape: a cross, a question mark, an exclamation mark or an "i".
void drawSign (cairo_t* cr, WORD number, double s)
{
	cairo_set_source_rgb (cr, 1, 1, 1);
	cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
	cairo_set_line_width (cr, s * 0.11);
	switch (number)
	{
	case 32513:
		cairo_move_to (cr, s * 0.34, s * 0.34);
		cairo_line_to (cr, s * 0.66, s * 0.66);
		cairo_move_to (cr, s * 0.66, s * 0.34);
		cairo_line_to (cr, s * 0.34, s * 0.66);
		cairo_stroke (cr);
		break;
	case 32514:
		// The angles run clockwise on screen because y points down: from the left end over the top
		// to the lower right. The line then continues from there to the middle as the stem.
		cairo_arc (cr, s * 0.5, s * 0.38, s * 0.13, M_PI, 2.25 * M_PI);
		cairo_line_to (cr, s * 0.5, s * 0.58);
		cairo_stroke (cr);
		cairo_arc (cr, s * 0.5, s * 0.74, s * 0.065, 0, 2 * M_PI);
		cairo_fill (cr);
		break;
	case 32515:
		cairo_set_source_rgb (cr, 0, 0, 0);
		cairo_move_to (cr, s * 0.5, s * 0.36);
		cairo_line_to (cr, s * 0.5, s * 0.64);
		cairo_stroke (cr);
		cairo_arc (cr, s * 0.5, s * 0.8, s * 0.06, 0, 2 * M_PI);
		cairo_fill (cr);
		break;
	default:
		cairo_arc (cr, s * 0.5, s * 0.27, s * 0.065, 0, 2 * M_PI);
		cairo_fill (cr);
		cairo_move_to (cr, s * 0.5, s * 0.44);
		cairo_line_to (cr, s * 0.5, s * 0.74);
		cairo_stroke (cr);
		break;
	}
}

} // namespace

bool isMessageIcon (WORD number)
{
	return themeName (number) != nullptr;
}

void drawn (WORD number, int size, std::vector<uint32_t>& argb)
{
	// A new image surface is fully transparent, so the corners outside the shape stay at alpha 0.
	cairo_surface_t* target = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, size, size);
	cairo_t* cr = cairo_create (target);
	const double s = size;
	if (number == 32515)
	{
		// A yellow triangle.
		cairo_move_to (cr, s * 0.5, s * 0.06);
		cairo_line_to (cr, s * 0.96, s * 0.92);
		cairo_line_to (cr, s * 0.04, s * 0.92);
		cairo_close_path (cr);
		cairo_set_source_rgb (cr, 0.98, 0.78, 0.1);
	}
	else
	{
		// A red or blue disc.
		cairo_arc (cr, s * 0.5, s * 0.5, s * 0.46, 0, 2 * M_PI);
		if (number == 32513)
			cairo_set_source_rgb (cr, 0.85, 0.15, 0.15);
		else
			cairo_set_source_rgb (cr, 0.15, 0.4, 0.85);
	}
	// Filling also clears the path; otherwise the outline would become part of the sign's first
	// stroke or fill.
	cairo_fill (cr);
	drawSign (cr, number, s);
	cairo_destroy (cr);
	takePixels (target, size, argb);
	cairo_surface_destroy (target);
}

bool pixels (WORD number, int size, std::vector<uint32_t>& argb)
{
	const char* name = themeName (number);
	if (!name)
		return false;
	if (!fromTheme (name, size, argb))
		drawn (number, size, argb);
	return true;
}

} // namespace winposix::standardicons

// ---- Test controls ----
#include "winposix/testing.h"

std::vector<uint32_t> winposix::testing::drawnMessageIcon (LPCWSTR id, int size)
{
	std::vector<uint32_t> argb;
	const WORD number = static_cast<WORD> (reinterpret_cast<uintptr_t> (id));
	// The cast to WORD keeps only the low 16 bits, so a pointer to a name could look like 32513;
	// IS_INTRESOURCE rules that out. Refused input gives an empty vector.
	if (IS_INTRESOURCE (id) && size > 0 && standardicons::isMessageIcon (number))
		standardicons::drawn (number, size, argb);
	return argb;
}
