/*
 * Test doubles for the bitmap side of a graphics engine. The engine hands out its factory as an
 * IBitmapFactory, which also answers queries for INativeBitmapFactory, and successful conversions
 * return a small bitmap that the caller must release. Requests are noted in public members for the
 * test to read afterwards, while two switches on the factory decide which conversions succeed.
 * Lifetimes follow the reference count in FObject.
 */
#pragma once
// A native bitmap factory that records what it is asked and answers bitmaps
// of its own, or none where a test says so.

#include "base/fobject.h"
#include "gui/os/win/igraphics.h"

#include <vector>

#include <windows.h>
#ifndef _WIN32
#include "winposix/testing.h"
#endif

// Both bases declare the reference calls, so they are overridden here to lead to the one count in
// FObject; the other two classes do the same.
class RecordedBitmap: public FObject, public IPlatformBitmap
{
public:
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (IPlatformBitmap::iid == iid)
		{
			// The pointer handed out carries a reference of its own, which the caller gives back
			// with release ().
			addRef ();
			*obj = static_cast<IPlatformBitmap*> (this);
			return kResultOk;
		}
		return FObject::queryInterface (iid, obj);
	}
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }
	double* getSize (double size[2]) override
	{
		// A fixed 16 by 16, whatever was converted; the real size of a source is found in
		// handleSizes.
		size[0] = size[1] = 16;
		return size;
	}
	IBitmapAccessor* openAccessor (uint32) override { return nullptr; }
};

class RecordingBitmapFactory: public FObject, public INativeBitmapFactory
{
public:
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		// One pointer serves both ids because INativeBitmapFactory can be used as an
		// IBitmapFactory.
		if (IBitmapFactory::iid == iid || INativeBitmapFactory::iid == iid)
		{
			addRef ();
			*obj = static_cast<INativeBitmapFactory*> (this);
			return kResultOk;
		}
		return FObject::queryInterface (iid, obj);
	}
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	IPlatformBitmap* loadBitmap (FUnknown*) override { return nullptr; }
	IPlatformBitmap* loadBitmapFromStream (FStream*) override { return nullptr; }
	IPlatformBitmap* createBitmap (const double[2]) override { return nullptr; }
	tresult fillImageCodecList (TContainer<IImageCodec*>*) override { return kResultFalse; }
	IPlatformBitmap* loadBitmapFromResource (HINSTANCE, const char16*) override { return nullptr; }

	IPlatformBitmap* createBitmapFromIcon (HICON icon) override
	{
		icons.push_back (icon);
		// Still alive while it is converted.
#ifndef _WIN32
		winposix::testing::CursorShape shape;
		iconsAlive.push_back (winposix::testing::cursorShape (icon, shape));
#else
		ICONINFO info {};
		bool alive = GetIconInfo (icon, &info);
		if (alive)
		{
			// GetIconInfo makes two new bitmaps that belong to the caller; without this each
			// recorded icon would leak them.
			DeleteObject (info.hbmColor);
			DeleteObject (info.hbmMask);
		}
		iconsAlive.push_back (alive);
#endif
		return answer ();
	}
	IPlatformBitmap* createBitmapFromHandle (HBITMAP bitmap) override
	{
		// Zeroed first, so a handle that cannot be read is recorded as 0 by 0.
		BITMAP shape {};
		GetObjectW (bitmap, sizeof (shape), &shape);
		handleSizes.push_back ({shape.bmWidth, shape.bmHeight});
		return answer ();
	}
	IPlatformBitmap* createBitmapFromScreen (const double rect[4]) override
	{
		// Noted before the answer is chosen, so a refused request still shows up.
		screenRects.push_back ({rect[0], rect[1], rect[2], rect[3]});
		return copiesScreen ? answer () : nullptr;
	}
	HBITMAP getBitmapHandle (IPlatformBitmap*, bool* mustDelete) override
	{
		handleRequests++;
		// A handle set by the test passes to the caller for deletion, so the test must not delete
		// it again.
		if (mustDelete)
			*mustDelete = madeHandle != nullptr;
		return madeHandle;
	}

	IPlatformBitmap* answer () { return answers ? new RecordedBitmap : nullptr; }

	bool answers = true;        // false: every conversion fails
	bool copiesScreen = false;  // the engine copies the screen itself
	HBITMAP madeHandle = nullptr;
	int32 handleRequests = 0;
	std::vector<HICON> icons;
	std::vector<bool> iconsAlive;
	std::vector<std::vector<long>> handleSizes;
	std::vector<std::vector<double>> screenRects;
};

// An engine whose only part is the recording bitmap factory.
class RecordingBitmapEngine: public FObject, public IGraphicsFactory
{
public:
	RecordingBitmapEngine () : bitmaps (new RecordingBitmapFactory) {}
	// Gives back the reference from new; a test that needs the factory for longer must add its
	// own.
	~RecordingBitmapEngine () override { bitmaps->release (); }

	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (IGraphicsFactory::iid == iid)
		{
			addRef ();
			*obj = static_cast<IGraphicsFactory*> (this);
			return kResultOk;
		}
		return FObject::queryInterface (iid, obj);
	}
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	IBitmapFactory* getBitmapFactory () override { return bitmaps; }
	IBitmapFilterFactory* getBitmapFilterFactory () override { return nullptr; }
	IFontCollection* getFontCollection () override { return nullptr; }
	IGraphicsPath* createPath () override { return nullptr; }
	IDrawDevice* createBitmapDrawDevice (IPlatformBitmap*) override { return nullptr; }

	RecordingBitmapFactory* bitmaps;
};
