// Cursors and icons as data: the standard ones, those made from bit planes or
// bitmaps, the current cursor and its visibility counter.

#include "display.h"
#include "gdi.h"
#include "standard_icons.h"
#include "window.h"

#include "winposix/windisplay.h"

#include <cstring>
#include <memory>
#include <unordered_map>

namespace winposix {

namespace {

struct Cursor
{
	bool icon = false;
	bool shared = false;  // a standard one: never destroyed
	WORD standard = 0;    // its resource number
	POINT hotspot {0, 0};
	int width = 32;
	int height = 32;
	std::vector<uint32_t> colour;  // 0xAARRGGBB, rows top-down; empty for monochrome
	std::vector<uint8_t> mask;     // AND plane then XOR plane for monochrome, else the AND plane
};

struct CursorTable
{
	std::unordered_map<uintptr_t, std::unique_ptr<Cursor>> cursors;
	std::unordered_map<uint32_t, HICON> standard;  // (icon << 16 | number) -> handle
	uintptr_t next = 0x60010;
	HCURSOR current = nullptr;
	bool currentSet = false;
	int showCount = 0;
};

// Under the lock.
CursorTable& cursorTable ()
{
	static auto* t = new CursorTable;
	return *t;
}

HICON enter (std::unique_ptr<Cursor> c)
{
	CursorTable& t = cursorTable ();
	HICON handle = reinterpret_cast<HICON> (t.next);
	t.next += 4;
	t.cursors.emplace (reinterpret_cast<uintptr_t> (handle), std::move (c));
	return handle;
}

Cursor* lookup (HICON handle)
{
	auto it = cursorTable ().cursors.find (reinterpret_cast<uintptr_t> (handle));
	return it == cursorTable ().cursors.end () ? nullptr : it->second.get ();
}

bool knownStandard (bool icon, WORD number)
{
	if (icon)
		return number >= 32512 && number <= 32518;
	switch (number)
	{
	case 32512: case 32513: case 32514: case 32515: case 32516: case 32642: case 32643: case 32644: case 32645:
	case 32646: case 32648: case 32649: case 32650: case 32651:
		return true;
	default: return false;
	}
}

// Under the lock. The shared standard cursor or icon.
HICON standardOf (bool icon, WORD number)
{
	CursorTable& t = cursorTable ();
	uint32_t key = (icon ? 0x10000u : 0u) | number;
	auto it = t.standard.find (key);
	if (it != t.standard.end ())
		return it->second;
	auto c = std::make_unique<Cursor> ();
	c->icon = icon;
	c->shared = true;
	c->standard = number;
	if (!icon)
		c->hotspot = number == 32512 || number == 32650 || number == 32651 || number == 32649 ? POINT {0, 0} : POINT {16, 16};
	// The message icons carry pixels, so that a program can draw them.
	else if (standardicons::pixels (number, c->width, c->colour))
	{
		c->mask.assign (c->colour.size (), 0);
		c->hotspot = POINT {c->width / 2, c->height / 2};
	}
	HICON handle = enter (std::move (c));
	t.standard.emplace (key, handle);
	return handle;
}

HICON load (HINSTANCE instance, LPCWSTR name, bool icon)
{
	if (instance || !IS_INTRESOURCE (name) || !knownStandard (icon, static_cast<WORD> (reinterpret_cast<uintptr_t> (name))))
	{
		SetLastError (ERROR_RESOURCE_NAME_NOT_FOUND);
		return nullptr;
	}
	UserLock lock;
	return standardOf (icon, static_cast<WORD> (reinterpret_cast<uintptr_t> (name)));
}

bool destroy (HICON handle, DWORD error)
{
	UserLock lock;
	CursorTable& t = cursorTable ();
	Cursor* c = lookup (handle);
	if (!c)
	{
		SetLastError (error);
		return false;
	}
	if (c->shared)
		return true;
	if (t.current == handle)
		t.current = nullptr;
	t.cursors.erase (reinterpret_cast<uintptr_t> (handle));
	return true;
}

// Copies a bitmap's pixels; false for no bitmap.
bool copyBitmap (HBITMAP handle, int& width, int& height, std::vector<uint32_t>& out)
{
	gdi::Bitmap* b = gdi::toObjectAs<gdi::Bitmap> (handle, gdi::Kind::Bitmap);
	if (!b || !b->surface)
		return false;
	cairo_surface_flush (b->surface);
	const unsigned char* data = cairo_image_surface_get_data (b->surface);
	int stride = cairo_image_surface_get_stride (b->surface);
	width = b->width;
	height = b->height;
	out.resize (static_cast<size_t> (width) * height);
	for (int y = 0; y < height; y++)
		memcpy (&out[static_cast<size_t> (y) * width], data + static_cast<ptrdiff_t> (y) * stride, static_cast<size_t> (width) * 4);
	return true;
}

} // namespace

HCURSOR standardCursor (LPCWSTR name) { return standardOf (false, static_cast<WORD> (reinterpret_cast<uintptr_t> (name))); }

} // namespace winposix

using namespace winposix;

HCURSOR LoadCursorW (HINSTANCE instance, LPCWSTR name) { return load (instance, name, false); }
HICON LoadIconW (HINSTANCE instance, LPCWSTR name) { return load (instance, name, true); }

HANDLE LoadImageW (HINSTANCE instance, LPCWSTR name, UINT type, int, int, UINT flags)
{
	if ((type != IMAGE_ICON && type != IMAGE_CURSOR) || (flags & LR_LOADFROMFILE))
	{
		SetLastError (ERROR_RESOURCE_NAME_NOT_FOUND);
		return nullptr;
	}
	return load (instance, name, type == IMAGE_ICON);
}

HCURSOR CreateCursor (HINSTANCE, int xHotspot, int yHotspot, int width, int height, const void* andPlane,
                      const void* xorPlane)
{
	if (width <= 0 || height <= 0 || !andPlane || !xorPlane)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return nullptr;
	}
	auto c = std::make_unique<Cursor> ();
	c->hotspot = {xHotspot, yHotspot};
	c->width = width;
	c->height = height;
	size_t plane = static_cast<size_t> ((width + 15) / 16) * 2 * height;
	c->mask.resize (2 * plane);
	memcpy (c->mask.data (), andPlane, plane);
	memcpy (c->mask.data () + plane, xorPlane, plane);
	UserLock lock;
	return enter (std::move (c));
}

HICON CreateIconIndirect (PICONINFO info)
{
	if (!info)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return nullptr;
	}
	auto c = std::make_unique<Cursor> ();
	c->icon = info->fIcon != FALSE;
	int maskWidth = 0, maskHeight = 0;
	std::vector<uint32_t> mask;
	if (!copyBitmap (info->hbmMask, maskWidth, maskHeight, mask))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return nullptr;
	}
	int colourWidth = 0, colourHeight = 0;
	bool colour = info->hbmColor && copyBitmap (info->hbmColor, colourWidth, colourHeight, c->colour);
	if (info->hbmColor && !colour)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return nullptr;
	}
	c->width = maskWidth;
	c->height = colour ? maskHeight : maskHeight / 2;
	// Icons keep their hot spot in the middle.
	c->hotspot = c->icon ? POINT {c->width / 2, c->height / 2}
	                     : POINT {static_cast<LONG> (info->xHotspot), static_cast<LONG> (info->yHotspot)};
	c->mask.resize (mask.size ());
	for (size_t i = 0; i < mask.size (); i++)
		c->mask[i] = (mask[i] & 0xFFFFFF) ? 1 : 0;
	UserLock lock;
	return enter (std::move (c));
}

BOOL DestroyCursor (HCURSOR cursor) { return destroy (cursor, ERROR_INVALID_CURSOR_HANDLE) ? TRUE : FALSE; }
BOOL DestroyIcon (HICON icon) { return destroy (icon, ERROR_INVALID_ICON_HANDLE) ? TRUE : FALSE; }

HCURSOR SetCursor (HCURSOR cursor)
{
	UserLock lock;
	CursorTable& t = cursorTable ();
	if (cursor && !lookup (cursor))
	{
		SetLastError (ERROR_INVALID_CURSOR_HANDLE);
		return nullptr;
	}
	HCURSOR previous = t.currentSet ? t.current : standardOf (false, 32512);
	t.current = cursor;
	t.currentSet = true;
	display::cursorChanged (cursor);
	return previous;
}

HCURSOR GetCursor ()
{
	UserLock lock;
	CursorTable& t = cursorTable ();
	// Until a program sets one, the pointer shows the arrow.
	return t.currentSet ? t.current : standardOf (false, 32512);
}

int ShowCursor (BOOL show)
{
	UserLock lock;
	CursorTable& t = cursorTable ();
	t.showCount += show ? 1 : -1;
	display::cursorShown (t.showCount >= 0);
	return t.showCount;
}

// ---- Test controls ----
#include "winposix/testing.h"

namespace winposix::testing {

bool cursorShape (HCURSOR cursor, CursorShape& shape)
{
	UserLock lock;
	Cursor* c = lookup (cursor);
	if (!c)
		return false;
	shape.standard = c->shared;
	shape.number = c->standard;
	shape.hotspot = c->hotspot;
	shape.width = c->width;
	shape.height = c->height;
	shape.andPlane.clear ();
	shape.xorPlane.clear ();
	if (!c->shared && c->colour.empty () && c->mask.size () % 2 == 0)
	{
		size_t plane = c->mask.size () / 2;
		shape.andPlane.assign (c->mask.begin (), c->mask.begin () + static_cast<ptrdiff_t> (plane));
		shape.xorPlane.assign (c->mask.begin () + static_cast<ptrdiff_t> (plane), c->mask.end ());
	}
	return true;
}

int cursorShowCount ()
{
	UserLock lock;
	return cursorTable ().showCount;
}

} // namespace winposix::testing

// ---- Icon pixels for GDI+ ----
namespace winposix {

// An icon's pixels as 0xAARRGGBB, rows top-down: the colour bitmap's own alpha
// when it has any, else opaque where the mask is clear. Monochrome icons give
// black and white. False for standard cursors, standard icons other than the
// message icons, and cursors made from bit planes, which keep no pixels here.
bool iconPixels (HICON icon, int& width, int& height, std::vector<uint32_t>& argb)
{
	UserLock lock;
	Cursor* c = lookup (icon);
	if (!c || (c->shared && c->colour.empty ()))
		return false;
	size_t count = static_cast<size_t> (c->width) * c->height;
	if (!c->colour.empty ())
	{
		if (c->colour.size () < count || c->mask.size () < count)
			return false;
		bool hasAlpha = false;
		for (size_t i = 0; i < count && !hasAlpha; i++)
			hasAlpha = (c->colour[i] >> 24) != 0;
		argb.resize (count);
		for (size_t i = 0; i < count; i++)
			argb[i] = hasAlpha ? c->colour[i] : (c->mask[i] ? 0u : (c->colour[i] | 0xFF000000u));
	}
	else
	{
		if (c->mask.size () != 2 * count)
			return false;
		argb.resize (count);
		for (size_t i = 0; i < count; i++)
			argb[i] = c->mask[i] ? 0u : (c->mask[count + i] ? 0xFFFFFFFFu : 0xFF000000u);
	}
	width = c->width;
	height = c->height;
	return true;
}

} // namespace winposix
// ---- End of icon pixels for GDI+ ----
