// Platform cursors: standard ones by the framework's cursor number, and cursors
// made from two monochrome planes.

#include "gui/os/win/platformcursor.h"

#include "base/fclassregistry.h"
#include "base/fwidechar.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/ugeometry.h"
#include "gui/os/win/igraphics.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/os/win/platformglobals.h"

#include <new>
#include <vector>

MetaClass PlatformCursor::metaClass ("PlatformCursor", nullptr, nullptr, &CmObject::metaClass);

const FUID& IPlatformCursor::iid = platformCursorIID;

namespace {

// The IDC_ ids are numbers in a text pointer of the A form unless UNICODE is
// defined; LoadCursorW takes the same number.
template <typename Id>
LPCWSTR wideCursorId (Id id)
{
	return MAKEINTRESOURCEW (reinterpret_cast<ULONG_PTR> (id));
}

// Numbers 12 and 13 share the hand; 0, 11 and negative numbers have no case and take the default.
LPCWSTR systemCursorName (int32 number)
{
	switch (number)
	{
	case 1: return wideCursorId (IDC_CROSS);
	case 2: return wideCursorId (IDC_NO);
	case 3: return wideCursorId (IDC_HELP);
	case 4: return wideCursorId (IDC_IBEAM);
	case 5: return wideCursorId (IDC_SIZEWE);
	case 6: return wideCursorId (IDC_SIZENS);
	case 7: return wideCursorId (IDC_SIZENWSE);
	case 8: return wideCursorId (IDC_SIZENESW);
	case 9: return wideCursorId (IDC_SIZEALL);
	case 10: return wideCursorId (IDC_WAIT);
	case 12:
	case 13: return wideCursorId (IDC_HAND);
	default: return wideCursorId (IDC_ARROW);
	}
}

} // namespace

PlatformCursor::PlatformCursor (HCURSOR handle, bool owns) : cursorHandle (handle), ownsHandle (owns) {}

PlatformCursor::~PlatformCursor ()
{
	// Stock cursors from LoadCursorW are shared by the system and come in with ownsHandle false,
	// so they are left alone here.
	if (ownsHandle && cursorHandle)
		DestroyIcon (cursorHandle);
}

tresult PlatformCursor::queryInterface (const uint8* iid, void** obj)
{
	// A null identifier or target fails this test and is passed on to the base class.
	if (iid && obj && platformCursorIID == iid)
	{
		addRef ();
		*obj = static_cast<IPlatformCursor*> (this);
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

CmObject* PlatformCursor::clone ()
{
	// The original stays the only owner, so the handle is destroyed once.
	return new (std::nothrow) PlatformCursor (cursorHandle, false);
}

HCURSOR PlatformCursor::apply ()
{
	return SetCursor (cursorHandle ? cursorHandle : LoadCursorW (nullptr, wideCursorId (IDC_ARROW)));
}

IPlatformCursor* PlatformCursor::createSystemCursor (int32 number)
{
	HCURSOR handle = LoadCursorW (nullptr, systemCursorName (number));
	if (!handle)
		return nullptr;
	return new (std::nothrow) PlatformCursor (handle, false);
}

IPlatformCursor* PlatformCursor::createBitmapCursor (UBitmap* bitmap, const UPoint& hotspot)
{
	// Each step yields null once an earlier one did, so the single test below covers the whole
	// chain from the bitmap to the native factory.
	IPlatformBitmap* platform = bitmap ? bitmap->getPlatformBitmap () : nullptr;
	IGraphicsFactory* graphics = platform ? getGraphicsFactory (true) : nullptr;
	IBitmapFactory* bitmaps = graphics ? graphics->getBitmapFactory () : nullptr;
	INativeBitmapFactory* native = nullptr;
	if (!bitmaps
	    || bitmaps->queryInterface (INativeBitmapFactory::iid, reinterpret_cast<void**> (&native)) != kResultOk
	    || !native)
		return nullptr;

	// The colour bitmap carries the alpha, so the mask lets every pixel through.
	int32 width = bitmap->getWidth ();
	int32 height = bitmap->getHeight ();
	// CreateBitmap wants each row padded to 16 bits. A width of 20 gives 35 / 16 = 2 words, so 4
	// bytes a row, and 80 bytes for 20 rows.
	std::vector<uint8> clear (size_t ((width + 15) / 16 * 2) * size_t (height > 0 ? height : 0), 0);
	HBITMAP mask = width > 0 && height > 0 ? CreateBitmap (width, height, 1, 1, clear.data ()) : nullptr;
	bool madeColour = false;
	// madeColour reports whether the handle was made for this call; if not, it belongs to the
	// platform bitmap and must survive.
	HBITMAP colour = mask ? native->getBitmapHandle (platform, &madeColour) : nullptr;
	native->release ();

	HICON handle = nullptr;
	if (colour)
	{
		// FALSE asks for a cursor instead of an icon; for an icon Windows would ignore the
		// hotspot.
		ICONINFO info {FALSE, DWORD (hotspot.point.x), DWORD (hotspot.point.y), mask, colour};
		handle = CreateIconIndirect (&info);
	}
	// CreateIconIndirect copies both bitmaps, so these are deleted after success and failure
	// alike.
	if (mask)
		DeleteObject (mask);
	if (colour && madeColour)
		DeleteObject (colour);
	if (!handle)
		return nullptr;
	auto* cursor = new (std::nothrow) PlatformCursor (handle, true);
	// Without an object to own it, the handle would be lost.
	if (!cursor)
		DestroyIcon (handle);
	return cursor;
}

IPlatformCursor* PlatformCursor::createMaskCursor (const void* andPlane, const void* xorPlane, const UPoint& size,
                                                   const UPoint& hotspot)
{
	// The planes combine per pixel: AND 0 with XOR 0 is black, AND 0 with XOR 1 white, AND 1 with
	// XOR 0 leaves the screen as it is, and AND 1 with XOR 1 inverts it.
	HCURSOR handle = CreateCursor (instanceHandle, hotspot.point.x, hotspot.point.y, size.point.x, size.point.y,
	                               andPlane, xorPlane);
	if (!handle)
		return nullptr;
	auto* cursor = new (std::nothrow) PlatformCursor (handle, true);
	if (!cursor)
		DestroyIcon (handle);
	return cursor;
}

void PlatformCursor::showCursor (bool show)
{
	// Windows keeps a counter and shows the cursor while it is zero or more, so two hides need two
	// shows.
	ShowCursor (show ? TRUE : FALSE);
}
