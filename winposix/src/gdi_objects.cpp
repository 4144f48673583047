// GDI object and device-context handles, stock objects, selection and deletion.

#include "gdi.h"
#include "font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <unordered_set>

namespace winposix::gdi {
namespace {

// Keeps drawing objects and device contexts behind handles, and turns context settings into cairo
// surfaces, clips and matrices. Handles are the objects' own addresses, recorded in two tables
// under one lock; toObject and toDC check them there before the pointer is used. Selecting an
// object stores its pointer in the context and counts the selection, and DeleteObject consults
// that count before freeing. Drawing code asks a DC for context(), which combines the surface, the
// clip regions and matrix(). A new object must be registered before its handle will resolve, and
// it is taken out of the table before it is freed.
std::mutex& tableLock ()
{
	static std::mutex lock;
	return lock;
}
// Holds addresses only for comparison, so an arbitrary handle value can be looked up without being
// dereferenced. Contexts have a separate table because they are not Objects.
std::unordered_set<const void*>& liveObjects ()
{
	static std::unordered_set<const void*> set;
	return set;
}
std::unordered_set<const void*>& liveDCs ()
{
	static std::unordered_set<const void*> set;
	return set;
}

int screenWidth = 1920;
int screenHeight = 1080;

struct Stock
{
	// A slot that the constructor does not fill stays null, and GetStockObject then returns null
	// for it.
	Object* objects[20] = {};
	Bitmap* defaultBitmap = nullptr;  // a memory context's 1 by 1 bitmap

	// Inserts into liveObjects without taking tableLock itself, so it must run while the caller
	// holds that lock, as stock() arranges.
	Stock ()
	{
		auto brush = [&] (int index, UINT style, COLORREF color) {
			Brush* b = new Brush;
			b->style = style;
			b->color = color;
			add (index, b);
		};
		auto pen = [&] (int index, UINT style, COLORREF color) {
			Pen* p = new Pen;
			p->style = style;
			p->color = color;
			add (index, p);
		};
		brush (WHITE_BRUSH, BS_SOLID, RGB (255, 255, 255));
		brush (LTGRAY_BRUSH, BS_SOLID, RGB (192, 192, 192));
		brush (GRAY_BRUSH, BS_SOLID, RGB (128, 128, 128));
		brush (DKGRAY_BRUSH, BS_SOLID, RGB (64, 64, 64));
		brush (BLACK_BRUSH, BS_SOLID, 0);
		brush (NULL_BRUSH, BS_NULL, 0);
		brush (DC_BRUSH, BS_SOLID, RGB (255, 255, 255));
		pen (WHITE_PEN, PS_SOLID, RGB (255, 255, 255));
		pen (BLACK_PEN, PS_SOLID, 0);
		pen (NULL_PEN, PS_NULL, 0);
		pen (DC_PEN, PS_SOLID, 0);
		auto font = [&] (int index, const char16_t* face, LONG height, LONG weight) {
			Font* f = new Font;
			f->logFont.lfHeight = height;
			f->logFont.lfWeight = weight;
			f->logFont.lfCharSet = DEFAULT_CHARSET;
			// Copies the characters without the terminating zero, so the name relies on the rest
			// of lfFaceName being zero already.
			std::char_traits<char16_t>::copy (f->logFont.lfFaceName, face, std::char_traits<char16_t>::length (face));
			add (index, f);
		};
		font (SYSTEM_FONT, u"System", 16, FW_BOLD);
		// A negative height gives the character height rather than the cell height; -11 at 96
		// pixels per inch is about 8 points (11 * 72 / 96 = 8.25).
		font (DEFAULT_GUI_FONT, u"MS Shell Dlg", -11, FW_NORMAL);
		font (ANSI_VAR_FONT, u"MS Sans Serif", -11, FW_NORMAL);
		font (ANSI_FIXED_FONT, u"Courier", -13, FW_NORMAL);
		font (OEM_FIXED_FONT, u"Terminal", -12, FW_NORMAL);
		font (SYSTEM_FIXED_FONT, u"Fixedsys", -15, FW_NORMAL);
		font (DEVICE_DEFAULT_FONT, u"System", 16, FW_BOLD);
		defaultBitmap = new Bitmap;
		defaultBitmap->make (1, 1, true);
		// Only the reported depth is 1 bit: make() has already allocated 32-bit pixels, and the
		// surface uses those.
		defaultBitmap->bitsPerPixel = 1;
		defaultBitmap->stock = true;
		liveObjects ().insert (defaultBitmap);
	}
	void add (int index, Object* o)
	{
		o->stock = true;
		objects[index] = o;
		liveObjects ().insert (o);
	}
};

// The static local makes the first caller build the set once, even with several threads. The build
// takes tableLock, which is not recursive, so calling this for the first time with the lock held
// would deadlock.
Stock& stock ()
{
	static Stock* s = [] {
		std::lock_guard<std::mutex> guard (tableLock ());
		return new Stock;
	}();
	return *s;
}

// Accepts null, because a context need not hold a bitmap, and SelectObject passes on whatever was
// selected before.
void deselect (Object* o)
{
	if (o)
		o->selections--;
}

void select (Object* o)
{
	if (o)
		o->selections++;
}

} // namespace

// The surface only borrows the pixel memory, so it goes first and the memory after it. Bits are
// freed only when the bitmap owns them.
Bitmap::~Bitmap ()
{
	if (surface)
		cairo_surface_destroy (surface);
	if (ownsBits)
		std::free (bits);
}

// Allocates zeroed 32-bit rows and wraps them in a cairo surface. On false the object may be half
// filled, and the caller has to delete it. The 32767 limit also keeps the stride well inside an
// int.
bool Bitmap::make (int w, int h, bool topDownRows)
{
	if (w <= 0 || h <= 0 || w > 32767 || h > 32767)
		return false;
	width = w;
	height = h;
	topDown = topDownRows;
	stride = w * 4;
	bits = static_cast<uint8_t*> (std::calloc ((size_t) stride * h, 1));
	if (!bits)
		return false;
	// Cairo wants the address of the top visible row. In a bottom-up bitmap that row is last in
	// memory, so the surface starts there and walks back. With w = 2 and h = 3 the stride is 8,
	// the start is bits + 16 and the surface stride is -8.
	uint8_t* top = topDown ? bits : bits + (size_t) stride * (h - 1);
	surface = cairo_image_surface_create_for_data (top, CAIRO_FORMAT_ARGB32, w, h, topDown ? stride : -stride);
	return cairo_surface_status (surface) == CAIRO_STATUS_SUCCESS;
}

// An extended pen is geometric only if its type bits say so. A plain pen carries no such choice
// and counts as geometric once it is wider than one pixel.
bool Pen::geometric () const
{
	if ((style & PS_TYPE_MASK) == PS_GEOMETRIC)
		return true;
	return !extended && width > 1;
}

// Releases ownSurface but not surface, which may belong to the selected bitmap. Selected objects
// are left alone too; DeleteDC gives back their counts.
DC::~DC ()
{
	if (clip)
		cairo_region_destroy (clip);
	if (visible)
		cairo_region_destroy (visible);
	if (ownSurface)
		cairo_surface_destroy (ownSurface);
}

// Builds the map from logical coordinates to surface pixels: the world transform, if the mode
// allows one, then the unit scale, then the origin. In MM_LOENGLISH with origin (10, 20), the
// point (100, -50) lands on (10 + 96, 20 + 48) = (106, 68).
cairo_matrix_t DC::matrix () const
{
	cairo_matrix_t world;
	if (graphicsMode == GM_ADVANCED)
		cairo_matrix_init (&world, this->world.eM11, this->world.eM12, this->world.eM21, this->world.eM22, this->world.eDx, this->world.eDy);
	else
		cairo_matrix_init_identity (&world);
	// Fixed map modes: logical units to pixels at 96 per inch, y upwards.
	double unit = 1.0;
	switch (mapMode)
	{
	case MM_LOMETRIC: unit = 96.0 / 254.0; break;
	case MM_HIMETRIC: unit = 96.0 / 2540.0; break;
	case MM_LOENGLISH: unit = 96.0 / 100.0; break;
	case MM_HIENGLISH: unit = 96.0 / 1000.0; break;
	case MM_TWIPS: unit = 96.0 / 1440.0; break;
	default: break;
	}
	cairo_matrix_t page;
	// This range test relies on the fixed map modes having consecutive values from MM_LOMETRIC to
	// MM_TWIPS.
	bool flipped = mapMode >= MM_LOMETRIC && mapMode <= MM_TWIPS;
	cairo_matrix_init (&page, unit, 0, 0, flipped ? -unit : unit, originX, originY);
	cairo_matrix_t result;
	// Cairo applies the first operand first, so the world transform acts on logical units before
	// they become pixels. Swapping the two would scale and flip in the wrong space.
	cairo_matrix_multiply (&result, &world, &page);
	return result;
}

// True only when logical units map one to one onto pixels and the offset is a whole number of
// pixels. The comparisons are exact, so a scale even slightly off 1 fails.
bool DC::isTranslationOnly () const
{
	cairo_matrix_t m = matrix ();
	return m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0 && m.x0 == std::floor (m.x0) && m.y0 == std::floor (m.y0);
}

// Intersects the surface bounds with the visible area and the clip, in surface pixels. It reads
// the surface size, so callers check for a null surface first, and they must destroy the returned
// region.
cairo_region_t* DC::drawableArea () const
{
	cairo_rectangle_int_t all {0, 0, cairo_image_surface_get_width (surface), cairo_image_surface_get_height (surface)};
	cairo_region_t* area = cairo_region_create_rectangle (&all);
	if (visible)
		cairo_region_intersect (area, visible);
	if (clip)
	{
		// The clip is stored relative to the context's origin, while visible is already in memory
		// coordinates. Moving a copy keeps the stored clip valid when the origin changes: with
		// origin (30, 40), a clip from (0, 0) to (10, 10) covers (30, 40) to (40, 50).
		cairo_region_t* c = cairo_region_copy (clip);
		cairo_region_translate (c, originX, originY);
		cairo_region_intersect (area, c);
		cairo_region_destroy (c);
	}
	return area;
}

// Creates a fresh cairo context on each call, which the caller must destroy. Returns null when
// there is no surface.
cairo_t* DC::context () const
{
	if (!surface)
		return nullptr;
	cairo_t* cr = cairo_create (surface);
	// The clip rectangles are in surface pixels, so they are added while cairo still has its
	// identity matrix; the logical matrix follows. If the area is empty, so is the path, and
	// clipping to it blocks all drawing.
	if (clip || visible)
	{
		cairo_region_t* area = drawableArea ();
		int n = cairo_region_num_rectangles (area);
		for (int i = 0; i < n; i++)
		{
			cairo_rectangle_int_t r;
			cairo_region_get_rectangle (area, i, &r);
			cairo_rectangle (cr, r.x, r.y, r.width, r.height);
		}
		cairo_region_destroy (area);
		cairo_clip (cr);
	}
	cairo_matrix_t m = matrix ();
	cairo_set_matrix (cr, &m);
	return cr;
}

DC* toDC (HDC dc)
{
	std::lock_guard<std::mutex> guard (tableLock ());
	if (dc && liveDCs ().count (dc))
		return reinterpret_cast<DC*> (dc);
	SetLastError (ERROR_INVALID_HANDLE);
	return nullptr;
}

Object* toObject (HGDIOBJ object)
{
	// Builds the stock objects before the lock is taken, so that their handles are known here.
	// Building them under the guard below would lock the same mutex twice.
	stock ();
	std::lock_guard<std::mutex> guard (tableLock ());
	if (object && liveObjects ().count (object))
		return static_cast<Object*> (object);
	SetLastError (ERROR_INVALID_HANDLE);
	return nullptr;
}

// Makes the pointer a valid handle. From here on the object lives until DeleteObject removes it.
HGDIOBJ registerObject (Object* object)
{
	std::lock_guard<std::mutex> guard (tableLock ());
	liveObjects ().insert (object);
	return object;
}

// Checks neither the range nor the kind: the index must be one of the font slots, or the cast
// would be wrong.
Font* stockFont (int index)
{
	return static_cast<Font*> (stock ().objects[index]);
}

// Remembers the alpha bytes of a pixel rectangle and puts them back on destruction, so drawing
// done in between changes colours but not alpha. The surface must outlive this object.
AlphaKeeper::AlphaKeeper (cairo_surface_t* s, int ax0, int ay0, int ax1, int ay1) : surface (s), x0 (ax0), y0 (ay0), x1 (ax1), y1 (ay1)
{
	save ();
}

// Transforms all four corners, because under rotation or a flip any of them can be the extreme
// one. The box then grows by a pixel on each side to take in soft edges: 2.3 to 5.1 becomes 1 to
// 7.
AlphaKeeper::AlphaKeeper (cairo_surface_t* s, cairo_t* cr, double ux0, double uy0, double ux1, double uy1) : surface (s)
{
	double xs[4] = {ux0, ux1, ux0, ux1}, ys[4] = {uy0, uy0, uy1, uy1};
	double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
	for (int i = 0; i < 4; i++)
	{
		double x = xs[i], y = ys[i];
		cairo_user_to_device (cr, &x, &y);
		minX = std::min (minX, x);
		maxX = std::max (maxX, x);
		minY = std::min (minY, y);
		maxY = std::max (maxY, y);
	}
	// Clamping to 1e9 keeps the conversion to int defined for huge coordinates and leaves room for
	// the extra pixel.
	auto clampInt = [] (double v) { return (int) std::clamp (v, -1e9, 1e9); };
	x0 = clampInt (std::floor (minX)) - 1;
	y0 = clampInt (std::floor (minY)) - 1;
	x1 = clampInt (std::ceil (maxX)) + 1;
	y1 = clampInt (std::ceil (maxY)) + 1;
	save ();
}

void AlphaKeeper::save ()
{
	int w = cairo_image_surface_get_width (surface), h = cairo_image_surface_get_height (surface);
	// Cuts the rectangle to the surface, so the loops here and in the destructor stay inside the
	// pixel data. If nothing is left, alpha stays empty and the destructor does nothing.
	x0 = std::max (x0, 0);
	y0 = std::max (y0, 0);
	x1 = std::min (x1, w);
	y1 = std::min (y1, h);
	if (x1 <= x0 || y1 <= y0)
		return;
	// Cairo may hold drawing back, so it has to finish writing before the bytes are read directly.
	cairo_surface_flush (surface);
	uint8_t* data = cairo_image_surface_get_data (surface);
	int stride = cairo_image_surface_get_stride (surface);
	alpha.resize ((size_t) (x1 - x0) * (y1 - y0));
	size_t k = 0;
	for (int y = y0; y < y1; y++)
	{
		uint8_t* row = data + (ptrdiff_t) y * stride;
		for (int x = x0; x < x1; x++)
			alpha[k++] = row[x * 4 + 3];
	}
}

AlphaKeeper::~AlphaKeeper ()
{
	if (alpha.empty ())
		return;
	cairo_surface_flush (surface);
	uint8_t* data = cairo_image_surface_get_data (surface);
	int stride = cairo_image_surface_get_stride (surface);
	// Walks the rows and columns in the same order as save(), since the running index is the only
	// link between a saved byte and its pixel.
	size_t k = 0;
	for (int y = y0; y < y1; y++)
	{
		uint8_t* row = data + (ptrdiff_t) y * stride;
		for (int x = x0; x < x1; x++)
			row[x * 4 + 3] = alpha[k++];
	}
	// Tells cairo that the pixels changed behind its back, so it drops anything it had cached from
	// them.
	cairo_surface_mark_dirty (surface);
}

void setSourceColor (cairo_t* cr, COLORREF color)
{
	cairo_set_source_rgb (cr, GetRValue (color) / 255.0, GetGValue (color) / 255.0, GetBValue (color) / 255.0);
}

} // namespace winposix::gdi

using namespace winposix::gdi;
// The region object of this file, not the window system's region type.
using GdiRegion = winposix::gdi::Region;

namespace {

HDC registerDC (DC* dc)
{
	std::lock_guard<std::mutex> guard (tableLock ());
	liveDCs ().insert (dc);
	return reinterpret_cast<HDC> (dc);
}

void initDC (DC* dc)
{
	Stock& s = stock ();
	dc->pen = static_cast<Pen*> (s.objects[BLACK_PEN]);
	dc->brush = static_cast<Brush*> (s.objects[WHITE_BRUSH]);
	dc->font = static_cast<Font*> (s.objects[SYSTEM_FONT]);
}

// Changes bitmap and surface together, because drawing goes by surface while selection goes by
// bitmap.
void setBitmap (DC* dc, Bitmap* bitmap)
{
	dc->bitmap = bitmap;
	dc->surface = bitmap ? bitmap->surface : nullptr;
}

} // namespace

namespace winposix {

HDC createSurfaceDC (void* pixels, int width, int height, int stride)
{
	if (!pixels || width <= 0 || height <= 0 || stride < width * 4)
		return nullptr;
	DC* dc = new DC;
	initDC (dc);
	dc->ownSurface = cairo_image_surface_create_for_data (static_cast<unsigned char*> (pixels), CAIRO_FORMAT_ARGB32, width, height, stride);
	if (cairo_surface_status (dc->ownSurface) != CAIRO_STATUS_SUCCESS)
	{
		// The destructor also releases the failed surface, as ownSurface is already set.
		delete dc;
		return nullptr;
	}
	dc->surface = dc->ownSurface;
	return registerDC (dc);
}

void setSurfaceDCOrigin (HDC handle, int x, int y, const RECT* visible)
{
	DC* dc = toDC (handle);
	if (!dc)
		return;
	dc->originX = x;
	dc->originY = y;
	if (dc->visible)
		cairo_region_destroy (dc->visible);
	dc->visible = nullptr;
	if (visible)
	{
		// A reversed rectangle gets size zero instead of a negative one: left 10 and right 5 give
		// width 0, so nothing can be drawn. That differs from a null pointer, which lifts the
		// limit.
		cairo_rectangle_int_t r {visible->left, visible->top, std::max (0, (int) (visible->right - visible->left)),
		                         std::max (0, (int) (visible->bottom - visible->top))};
		dc->visible = cairo_region_create_rectangle (&r);
	}
}

void setScreenSize (int width, int height)
{
	screenWidth = width;
	screenHeight = height;
}

} // namespace winposix

// The other context is only checked for validity; none of its settings are copied. The new context
// starts on the shared 1 by 1 bitmap, so a caller must select a bitmap of its own to get a useful
// drawing area.
HDC CreateCompatibleDC (HDC other)
{
	if (other && !toDC (other))
		return nullptr;
	DC* dc = new DC;
	dc->memory = true;
	initDC (dc);
	Bitmap* b = stock ().defaultBitmap;
	select (b);
	setBitmap (dc, b);
	return registerDC (dc);
}

BOOL DeleteDC (HDC handle)
{
	DC* dc = toDC (handle);
	if (!dc)
		return FALSE;
	{
		std::lock_guard<std::mutex> guard (tableLock ());
		// The handle stops resolving before the memory goes, so a later toDC with it fails instead
		// of returning a freed context.
		liveDCs ().erase (dc);
	}
	// Gives the selections back, so a bitmap or pen that was still selected here can afterwards be
	// deleted.
	deselect (dc->bitmap);
	deselect (dc->pen);
	deselect (dc->brush);
	deselect (dc->font);
	delete dc;
	return TRUE;
}

HGDIOBJ GetStockObject (int index)
{
	if (index < 0 || index >= 20)
		return nullptr;
	return stock ().objects[index];
}

// Returns the object that was replaced, which callers pass back later to restore the context. Both
// handles are checked before anything changes, so a failure leaves the context as it was.
HGDIOBJ SelectObject (HDC handle, HGDIOBJ object)
{
	DC* dc = toDC (handle);
	Object* o = toObject (object);
	if (!dc || !o)
		return nullptr;
	Object* previous = nullptr;
	switch (o->kind)
	{
	case Kind::Pen:
		previous = dc->pen;
		dc->pen = static_cast<Pen*> (o);
		break;
	case Kind::Brush:
		previous = dc->brush;
		dc->brush = static_cast<Brush*> (o);
		break;
	case Kind::Font:
		previous = dc->font;
		dc->font = static_cast<Font*> (o);
		break;
	case Kind::Bitmap:
	{
		Bitmap* b = static_cast<Bitmap*> (o);
		// A bitmap lives in one memory context at a time.
		if (!dc->memory || (b->selections > 0 && dc->bitmap != b) || !b->surface)
			return nullptr;
		previous = dc->bitmap;
		setBitmap (dc, b);
		break;
	}
	case Kind::Region:
	{
		// A region is copied into the context, not held by it. So no selection is counted, and the
		// result is the kind of region instead of a previous object.
		int kind = SelectClipRgn (handle, static_cast<HRGN> (object));
		return kind == ERROR ? HGDI_ERROR : (HGDIOBJ) (intptr_t) kind;
	}
	}
	// Selecting the object that is already current takes its count down and up again, which leaves
	// it unchanged.
	deselect (previous);
	select (o);
	return previous;
}

HGDIOBJ GetCurrentObject (HDC handle, UINT type)
{
	DC* dc = toDC (handle);
	if (!dc)
		return nullptr;
	switch (type)
	{
	case OBJ_PEN: return dc->pen;
	case OBJ_BRUSH: return dc->brush;
	case OBJ_FONT: return dc->font;
	case OBJ_BITMAP: return dc->bitmap;
	default: return nullptr;
	}
}

BOOL DeleteObject (HGDIOBJ object)
{
	Object* o = toObject (object);
	if (!o)
		return FALSE;
	// Stock objects are shared, so deleting one reports success but leaves it in place.
	if (o->stock)
		return TRUE;
	// Objects still selected into a context stay.
	if (o->selections > 0)
		return FALSE;
	{
		std::lock_guard<std::mutex> guard (tableLock ());
		liveObjects ().erase (o);
	}
	delete o;
	return TRUE;
}

DWORD GetObjectType (HGDIOBJ object)
{
	// Contexts are looked up first, since they are missing from the object table and toObject
	// would reject them.
	if (object && toDC (reinterpret_cast<HDC> (object)))
		return reinterpret_cast<DC*> (object)->memory ? OBJ_MEMDC : OBJ_DC;
	Object* o = toObject (object);
	if (!o)
		return 0;
	switch (o->kind)
	{
	case Kind::Bitmap: return OBJ_BITMAP;
	case Kind::Pen: return static_cast<Pen*> (o)->extended ? OBJ_EXTPEN : OBJ_PEN;
	case Kind::Brush: return OBJ_BRUSH;
	case Kind::Font: return OBJ_FONT;
	case Kind::Region: return OBJ_REGION;
	}
	return 0;
}

int GetObjectW (HGDIOBJ object, int size, LPVOID buffer)
{
	Object* o = toObject (object);
	if (!o)
		return 0;
	// Without a buffer this reports the size needed; with a short one it copies only what fits and
	// returns that number.
	auto give = [&] (const void* data, int bytes) {
		if (!buffer)
			return bytes;
		if (size < bytes)
			bytes = size;
		std::memcpy (buffer, data, (size_t) std::max (bytes, 0));
		return bytes;
	};
	switch (o->kind)
	{
	case Kind::Bitmap:
	{
		Bitmap* b = static_cast<Bitmap*> (o);
		DIBSECTION ds {};
		ds.dsBm.bmWidth = b->width;
		ds.dsBm.bmHeight = b->height;
		ds.dsBm.bmPlanes = 1;
		ds.dsBm.bmBitsPixel = (WORD) b->bitsPerPixel;
		// Describes 1-bit rows padded to 16 bits, though the pixels are stored as 32-bit: a width
		// of 17 gives (32 / 16) * 2 = 4 bytes.
		ds.dsBm.bmWidthBytes = b->bitsPerPixel == 1 ? ((b->width + 15) / 16) * 2 : b->width * 4;
		ds.dsBm.bmBits = b->dibSection ? b->bits : nullptr;
		ds.dsBmih.biSize = sizeof (BITMAPINFOHEADER);
		ds.dsBmih.biWidth = b->width;
		// A negative height marks rows stored top-down, the same sign rule that CreateDIBSection
		// reads.
		ds.dsBmih.biHeight = b->topDown ? -b->height : b->height;
		ds.dsBmih.biPlanes = 1;
		ds.dsBmih.biBitCount = 32;
		ds.dsBmih.biSizeImage = (DWORD) (b->width * 4 * b->height);
		// The longer structure goes out only if the caller has room for all of it. A null buffer
		// with size 0 therefore gets the size of BITMAP, even for a DIB section.
		if (b->dibSection && size >= (int) sizeof (DIBSECTION))
			return give (&ds, sizeof (DIBSECTION));
		return give (&ds.dsBm, sizeof (BITMAP));
	}
	case Kind::Pen:
	{
		Pen* p = static_cast<Pen*> (o);
		if (p->extended)
		{
			std::vector<uint8_t> data (sizeof (EXTLOGPEN) + p->userStyle.size () * sizeof (DWORD));
			EXTLOGPEN* e = reinterpret_cast<EXTLOGPEN*> (data.data ());
			e->elpPenStyle = p->style;
			e->elpWidth = (DWORD) p->width;
			e->elpBrushStyle = BS_SOLID;
			e->elpColor = p->color;
			e->elpNumEntries = (DWORD) p->userStyle.size ();
			for (size_t i = 0; i < p->userStyle.size (); i++)
				e->elpStyleEntry[i] = p->userStyle[i];
			// The structure already contains one style entry, so at least one is counted: no
			// entries still give 4 bytes after the header fields, and three give 12.
			int bytes = (int) (offsetof (EXTLOGPEN, elpStyleEntry) + std::max<size_t> (1, p->userStyle.size ()) * sizeof (DWORD));
			return give (data.data (), bytes);
		}
		LOGPEN lp {p->style, {p->width, 0}, p->color};
		return give (&lp, sizeof (lp));
	}
	case Kind::Brush:
	{
		Brush* b = static_cast<Brush*> (o);
		LOGBRUSH lb {b->style, b->color, 0};
		return give (&lb, sizeof (lb));
	}
	case Kind::Font:
		return give (&static_cast<Font*> (o)->logFont, sizeof (LOGFONTW));
	case Kind::Region:
		return 0;
	}
	return 0;
}

int GetDeviceCaps (HDC handle, int index)
{
	if (!toDC (handle))
		return 0;
	switch (index)
	{
	case TECHNOLOGY: return DT_RASDISPLAY;
	case HORZRES: return screenWidth;
	case VERTRES: return screenHeight;
	// Converts pixels to millimetres at 96 pixels per inch: 1920 * 25.4 / 96 = 508.
	case HORZSIZE: return (int) std::lround (screenWidth * 25.4 / 96.0);
	case VERTSIZE: return (int) std::lround (screenHeight * 25.4 / 96.0);
	case BITSPIXEL: return 32;
	case PLANES: return 1;
	case NUMCOLORS: return -1;
	case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP;
	case LOGPIXELSX:
	case LOGPIXELSY: return 96;
	case SHADEBLENDCAPS: return SB_CONST_ALPHA | SB_PIXEL_ALPHA;
	default: return 0;
	}
}

BOOL GdiFlush ()
{
	return TRUE;
}

// Bitmaps.

HBITMAP CreateDIBSection (HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset)
{
	// Cleared before any check, so the caller sees null after every failure.
	if (bits)
		*bits = nullptr;
	if (!info || usage != DIB_RGB_COLORS || section)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return nullptr;
	}
	const BITMAPINFOHEADER& h = info->bmiHeader;
	// The stand-in keeps 32-bit pixels only.
	if (h.biSize < sizeof (BITMAPINFOHEADER) || h.biBitCount != 32 || (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)
	    || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return nullptr;
	}
	Bitmap* b = new Bitmap;
	if (!b->make (h.biWidth, std::abs (h.biHeight), h.biHeight < 0))
	{
		delete b;
		SetLastError (ERROR_NOT_ENOUGH_MEMORY);
		return nullptr;
	}
	b->dibSection = true;
	// The caller gets the bitmap's own memory, which is valid only until the bitmap is deleted.
	if (bits)
		*bits = b->bits;
	return static_cast<HBITMAP> (registerObject (b));
}

HBITMAP CreateBitmap (int width, int height, UINT planes, UINT bitsPerPixel, const void* data)
{
	if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return nullptr;
	}
	Bitmap* b = new Bitmap;
	if (!b->make (width, height, true))
	{
		delete b;
		SetLastError (ERROR_INVALID_PARAMETER);
		return nullptr;
	}
	b->bitsPerPixel = (int) bitsPerPixel;
	if (data)
	{
		const uint8_t* src = static_cast<const uint8_t*> (data);
		// One copy is enough because make() was asked for top-down rows and its stride is exactly
		// width * 4.
		if (bitsPerPixel == 32)
			std::memcpy (b->bits, src, (size_t) width * 4 * height);
		else
		{
			// Rows of 1-bit pixels padded to 16 bits; 1 is white, 0 black.
			int rowBytes = ((width + 15) / 16) * 2;
			for (int y = 0; y < height; y++)
				for (int x = 0; x < width; x++)
				{
					// The leftmost pixel is the highest bit of its byte: x = 10 is read from byte
					// 1, bit 7 - 2 = 5.
					bool on = (src[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
					uint32_t v = on ? 0xFFFFFFFFu : 0xFF000000u;
					std::memcpy (b->bits + (size_t) y * b->stride + x * 4, &v, 4);
				}
		}
	}
	return static_cast<HBITMAP> (registerObject (b));
}

HBITMAP CreateCompatibleBitmap (HDC dc, int width, int height)
{
	if (!toDC (dc))
		return nullptr;
	// A zero in either dimension yields a 1 by 1 bitmap, while a negative one reaches make() and
	// fails there.
	if (width == 0 || height == 0)
		width = height = 1;
	return CreateBitmap (width, height, 1, 32, nullptr);
}

// Pens and brushes.

HPEN CreatePen (int style, int width, COLORREF color)
{
	LOGPEN lp {(UINT) style, {width, 0}, color};
	return CreatePenIndirect (&lp);
}

HPEN CreatePenIndirect (const LOGPEN* lp)
{
	// The upper bound shuts out user-defined styles, which need the style array that only
	// ExtCreatePen takes.
	if (!lp || (lp->lopnStyle & PS_STYLE_MASK) > PS_INSIDEFRAME)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return nullptr;
	}
	Pen* p = new Pen;
	p->style = lp->lopnStyle & PS_STYLE_MASK;
	p->width = std::max (0, (int) lp->lopnWidth.x);
	p->color = lp->lopnColor & 0xFFFFFF;
	// Wide pens draw solid.
	if (p->width > 1 && p->style != PS_NULL && p->style != PS_INSIDEFRAME)
		p->style = PS_SOLID;
	return static_cast<HPEN> (registerObject (p));
}

HPEN ExtCreatePen (DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles)
{
	DWORD kind = style & PS_STYLE_MASK;
	bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
	// A style array must come with PS_USERSTYLE and only with it, holding at most 16 entries. A
	// pen that is not geometric must have width 1.
	if (!brush || (kind == PS_USERSTYLE) != (styleCount > 0) || styleCount > 16 || (styleCount && !styles)
	    || (!geometric && width != 1) || (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return nullptr;
	}
	Pen* p = new Pen;
	p->extended = true;
	// A null brush means the pen draws nothing. Only the line style is replaced, so the type bits
	// that geometric() reads survive.
	p->style = brush->lbStyle == BS_NULL ? (style & ~PS_STYLE_MASK) | PS_NULL : style;
	p->width = (int) width;
	p->color = brush->lbColor & 0xFFFFFF;
	p->userStyle.assign (styles, styles + styleCount);
	return static_cast<HPEN> (registerObject (p));
}

HBRUSH CreateSolidBrush (COLORREF color)
{
	Brush* b = new Brush;
	b->color = color & 0xFFFFFF;
	return static_cast<HBRUSH> (registerObject (b));
}

// Attributes.

COLORREF SetTextColor (HDC handle, COLORREF color)
{
	DC* dc = toDC (handle);
	if (!dc)
		return CLR_INVALID;
	// Masking off the top byte also keeps a stored colour from ever equalling CLR_INVALID, the
	// failure value.
	return std::exchange (dc->textColor, color & 0xFFFFFF);
}

COLORREF GetTextColor (HDC handle)
{
	DC* dc = toDC (handle);
	return dc ? dc->textColor : CLR_INVALID;
}

COLORREF SetBkColor (HDC handle, COLORREF color)
{
	DC* dc = toDC (handle);
	if (!dc)
		return CLR_INVALID;
	return std::exchange (dc->bkColor, color & 0xFFFFFF);
}

COLORREF GetBkColor (HDC handle)
{
	DC* dc = toDC (handle);
	return dc ? dc->bkColor : CLR_INVALID;
}

int SetBkMode (HDC handle, int mode)
{
	DC* dc = toDC (handle);
	if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
		return 0;
	return std::exchange (dc->bkMode, mode);
}

int GetBkMode (HDC handle)
{
	DC* dc = toDC (handle);
	return dc ? dc->bkMode : 0;
}

int SetStretchBltMode (HDC handle, int mode)
{
	DC* dc = toDC (handle);
	if (!dc || mode < BLACKONWHITE || mode > HALFTONE)
		return 0;
	return std::exchange (dc->stretchMode, mode);
}

int GetStretchBltMode (HDC handle)
{
	DC* dc = toDC (handle);
	return dc ? dc->stretchMode : 0;
}

BOOL SetBrushOrgEx (HDC handle, int x, int y, LPPOINT previous)
{
	DC* dc = toDC (handle);
	if (!dc)
		return FALSE;
	if (previous)
		*previous = dc->brushOrigin;
	dc->brushOrigin = {x, y};
	return TRUE;
}

int SetGraphicsMode (HDC handle, int mode)
{
	DC* dc = toDC (handle);
	if (!dc || (mode != GM_COMPATIBLE && mode != GM_ADVANCED))
		return 0;
	// Going back to the compatible mode needs an identity transform.
	if (mode == GM_COMPATIBLE && dc->graphicsMode == GM_ADVANCED)
	{
		// matrix() ignores the world transform in compatible mode, so dropping any other transform
		// here would silently move the drawing.
		const XFORM& w = dc->world;
		if (!(w.eM11 == 1 && w.eM12 == 0 && w.eM21 == 0 && w.eM22 == 1 && w.eDx == 0 && w.eDy == 0))
			return 0;
	}
	return std::exchange (dc->graphicsMode, mode);
}

int GetGraphicsMode (HDC handle)
{
	DC* dc = toDC (handle);
	return dc ? dc->graphicsMode : 0;
}

BOOL SetWorldTransform (HDC handle, const XFORM* transform)
{
	DC* dc = toDC (handle);
	if (!dc || !transform || dc->graphicsMode != GM_ADVANCED)
		return FALSE;
	// A transform that cannot be inverted is refused.
	if (transform->eM11 * transform->eM22 - transform->eM12 * transform->eM21 == 0)
		return FALSE;
	// GetClipBox inverts the matrix built from this, hence the determinant test above: 1, 2, 2, 4
	// gives 1 * 4 - 2 * 2 = 0 and is refused.
	dc->world = *transform;
	return TRUE;
}

BOOL GetWorldTransform (HDC handle, XFORM* transform)
{
	DC* dc = toDC (handle);
	if (!dc || !transform)
		return FALSE;
	*transform = dc->world;
	return TRUE;
}

int SetMapMode (HDC handle, int mode)
{
	DC* dc = toDC (handle);
	if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC)
		return 0;
	return std::exchange (dc->mapMode, mode);
}

int GetMapMode (HDC handle)
{
	DC* dc = toDC (handle);
	return dc ? dc->mapMode : 0;
}

// Regions.

namespace {

// Cairo keeps a region as rectangles that do not overlap, so their number alone tells empty,
// simple and complex apart.
int regionKind (cairo_region_t* r)
{
	int n = cairo_region_num_rectangles (r);
	return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace

HRGN CreateRectRgn (int left, int top, int right, int bottom)
{
	GdiRegion* r = new GdiRegion;
	if (left > right)
		std::swap (left, right);
	if (top > bottom)
		std::swap (top, bottom);
	cairo_rectangle_int_t rect {left, top, right - left, bottom - top};
	// An empty rectangle still yields a valid handle, to an empty region; CombineRgn needs such a
	// handle as its destination.
	if (rect.width > 0 && rect.height > 0)
		cairo_region_union_rectangle (r->region, &rect);
	return static_cast<HRGN> (registerObject (r));
}

HRGN CreateRectRgnIndirect (const RECT* rect)
{
	if (!rect)
		return nullptr;
	return CreateRectRgn (rect->left, rect->top, rect->right, rect->bottom);
}

int CombineRgn (HRGN dest, HRGN a, HRGN b, int mode)
{
	GdiRegion* d = toObjectAs<GdiRegion> (dest, Kind::Region);
	GdiRegion* ra = toObjectAs<GdiRegion> (a, Kind::Region);
	GdiRegion* rb = mode == RGN_COPY ? nullptr : toObjectAs<GdiRegion> (b, Kind::Region);
	if (!d || !ra || (mode != RGN_COPY && !rb) || mode < RGN_AND || mode > RGN_COPY)
		return ERROR;
	// Works on a copy and replaces the destination last, so the destination may be the same region
	// as either source. For RGN_COPY the copy is already the result.
	cairo_region_t* result = cairo_region_copy (ra->region);
	switch (mode)
	{
	case RGN_AND: cairo_region_intersect (result, rb->region); break;
	case RGN_OR: cairo_region_union (result, rb->region); break;
	case RGN_XOR: cairo_region_xor (result, rb->region); break;
	case RGN_DIFF: cairo_region_subtract (result, rb->region); break;
	default: break;
	}
	cairo_region_destroy (d->region);
	d->region = result;
	return regionKind (result);
}

int GetRgnBox (HRGN region, LPRECT rect)
{
	GdiRegion* r = toObjectAs<GdiRegion> (region, Kind::Region);
	if (!r || !rect)
		return ERROR;
	cairo_rectangle_int_t e;
	cairo_region_get_extents (r->region, &e);
	*rect = {e.x, e.y, e.x + e.width, e.y + e.height};
	return regionKind (r->region);
}

BOOL PtInRegion (HRGN region, int x, int y)
{
	GdiRegion* r = toObjectAs<GdiRegion> (region, Kind::Region);
	return r && cairo_region_contains_point (r->region, x, y);
}

int SelectClipRgn (HDC handle, HRGN region)
{
	DC* dc = toDC (handle);
	if (!dc)
		return ERROR;
	// Null is a request to remove the clip, so it is handled before the lookup, which would reject
	// it. Drawing is still held to the visible area.
	if (!region)
	{
		if (dc->clip)
			cairo_region_destroy (dc->clip);
		dc->clip = nullptr;
		return SIMPLEREGION;
	}
	GdiRegion* r = toObjectAs<GdiRegion> (region, Kind::Region);
	if (!r)
		return ERROR;
	// The context keeps its own copy: the caller may delete the region.
	if (dc->clip)
		cairo_region_destroy (dc->clip);
	dc->clip = cairo_region_copy (r->region);
	return regionKind (dc->clip);
}

int GetClipBox (HDC handle, LPRECT rect)
{
	DC* dc = toDC (handle);
	if (!dc || !rect || !dc->surface)
		return ERROR;
	cairo_region_t* area = dc->drawableArea ();
	cairo_rectangle_int_t e;
	cairo_region_get_extents (area, &e);
	int kind = regionKind (area);
	cairo_region_destroy (area);
	// Back to logical coordinates.
	cairo_matrix_t m = dc->matrix ();
	cairo_matrix_invert (&m);
	double xs[4] = {(double) e.x, (double) e.x + e.width, (double) e.x, (double) e.x + e.width};
	double ys[4] = {(double) e.y, (double) e.y, (double) e.y + e.height, (double) e.y + e.height};
	double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
	// All four corners are mapped back, as a flip or rotation changes which one is smallest. In
	// MM_LOENGLISH with origin 0, pixel rows 0 to 96 become 0 to -100, so top is -100 and bottom
	// 0.
	for (int i = 0; i < 4; i++)
	{
		cairo_matrix_transform_point (&m, &xs[i], &ys[i]);
		minX = std::min (minX, xs[i]);
		maxX = std::max (maxX, xs[i]);
		minY = std::min (minY, ys[i]);
		maxY = std::max (maxY, ys[i]);
	}
	*rect = {(LONG) std::floor (minX + 0.5), (LONG) std::floor (minY + 0.5), (LONG) std::floor (maxX + 0.5), (LONG) std::floor (maxY + 0.5)};
	return kind;
}
