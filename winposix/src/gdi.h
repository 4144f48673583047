#pragma once
// The stand-in's drawing objects. An HGDIOBJ or an HDC is the address of one
// of the records below, registered in a process-wide table so that a stale or
// foreign handle is refused rather than followed. Pixels live in cairo image
// surfaces (ARGB32: bytes blue, green, red, alpha) over real memory.

#include "winposix/wingdi.h"
#include "gdi_surface.h"

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>


namespace winposix::gdi {

struct FontRealization;

enum class Kind
{
	Bitmap,
	Pen,
	Brush,
	Font,
	Region
};

struct Object
{
	explicit Object (Kind k) : kind (k) {}
	virtual ~Object () = default;
	Kind kind;
	bool stock = false;
	int selections = 0;  // DCs that have it selected
};

struct Bitmap : Object
{
	Bitmap () : Object (Kind::Bitmap) {}
	~Bitmap () override;
	int width = 0;
	int height = 0;       // always positive
	int bitsPerPixel = 32;  // as reported; the pixels are 32-bit in any case
	bool dibSection = false;
	bool topDown = true;
	int stride = 0;       // bytes from one memory row to the next
	uint8_t* bits = nullptr;  // first row in memory
	bool ownsBits = true;
	cairo_surface_t* surface = nullptr;  // row 0 is the top row

	bool make (int w, int h, bool topDownRows);
};

struct Pen : Object
{
	Pen () : Object (Kind::Pen) {}
	UINT style = PS_SOLID;  // full style word
	int width = 1;
	COLORREF color = 0;
	bool extended = false;
	std::vector<DWORD> userStyle;

	int lineStyle () const { return (int) (style & PS_STYLE_MASK); }
	bool geometric () const;
};

struct Brush : Object
{
	Brush () : Object (Kind::Brush) {}
	UINT style = BS_SOLID;
	COLORREF color = 0;
};

struct Font : Object
{
	Font () : Object (Kind::Font) {}
	LOGFONTW logFont {};
	FontRealization* realization = nullptr;  // made on first use; kept in the font cache
};

struct Region : Object
{
	Region () : Object (Kind::Region) { region = cairo_region_create (); }
	~Region () override { cairo_region_destroy (region); }
	cairo_region_t* region;
};

struct DC
{
	~DC ();
	bool memory = false;
	Bitmap* bitmap = nullptr;           // selected bitmap (memory contexts)
	cairo_surface_t* surface = nullptr;  // what is drawn into (not owned)
	cairo_surface_t* ownSurface = nullptr;  // surface contexts own theirs
	int originX = 0;
	int originY = 0;
	cairo_region_t* visible = nullptr;  // in surface coordinates; null: all
	cairo_region_t* clip = nullptr;     // in device coordinates; null: none

	Pen* pen = nullptr;
	Brush* brush = nullptr;
	Font* font = nullptr;

	COLORREF textColor = 0;
	COLORREF bkColor = 0xFFFFFF;
	int bkMode = OPAQUE;
	int graphicsMode = GM_COMPATIBLE;
	int mapMode = MM_TEXT;
	XFORM world {1, 0, 0, 1, 0, 0};
	int stretchMode = BLACKONWHITE;
	POINT brushOrigin {0, 0};

	// Logical to surface coordinates: world, page and origin.
	cairo_matrix_t matrix () const;
	bool isTranslationOnly () const;
	// The area drawing may touch, in surface coordinates (caller destroys).
	cairo_region_t* drawableArea () const;
	// A cairo context on the surface with the clip applied and the logical
	// matrix set; null when there is nothing to draw into.
	cairo_t* context () const;
};

// Handle checks: null (with ERROR_INVALID_HANDLE) for anything not live.
DC* toDC (HDC dc);
Object* toObject (HGDIOBJ object);
template <class T>
T* toObjectAs (HGDIOBJ object, Kind kind)
{
	Object* o = toObject (object);
	return (o && o->kind == kind) ? static_cast<T*> (o) : nullptr;
}
HGDIOBJ registerObject (Object* object);
Font* stockFont (int index);

// Keeps the alpha bytes of an area of a surface while GDI draws colour into it:
// GDI writes blue, green and red and leaves alpha as it was.
class AlphaKeeper
{
public:
	AlphaKeeper (cairo_surface_t* surface, int x0, int y0, int x1, int y1);
	AlphaKeeper (cairo_surface_t* surface, cairo_t* cr, double ux0, double uy0, double ux1, double uy1);
	~AlphaKeeper ();
	AlphaKeeper (const AlphaKeeper&) = delete;
	AlphaKeeper& operator= (const AlphaKeeper&) = delete;

private:
	void save ();
	cairo_surface_t* surface;
	int x0, y0, x1, y1;
	std::vector<uint8_t> alpha;
};

void setSourceColor (cairo_t* cr, COLORREF color);

} // namespace winposix::gdi
