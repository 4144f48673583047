#pragma once
// A GDI+ engine for each test, with bitmaps to draw into and read back.

#include "base/fobject.h"
#include "gui/os/win/gdiplusfactory.h"
#include "gui/os/win/igraphics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

class GdiPlusEngine: public ::testing::Test
{
public:
	GdiPlusEngine () : factory (new Graphics::GdiPlusFactory) {}
	~GdiPlusEngine () override
	{
		if (factory)
			factory->release ();
	}

	// An empty bitmap of the engine; the caller releases it.
	IPlatformBitmap* newBitmap (int width, int height)
	{
		const double size[2] = {double (width), double (height)};
		return factory->getBitmapFactory ()->createBitmap (size);
	}

	IDrawDevice* deviceOn (IPlatformBitmap* bitmap) { return factory->createBitmapDrawDevice (bitmap); }

	// One pixel as 0xAARRGGBB, straight or premultiplied; 0 outside.
	static uint32_t pixelAt (IPlatformBitmap* bitmap, int x, int y, bool premultiplied = false)
	{
		IBitmapAccessor* accessor = bitmap->openAccessor (premultiplied ? uint32 (kAccessPremultiplied) : 0u);
		if (!accessor)
			return 0;
		uint32_t value = 0;
		auto* row = static_cast<uint8_t*> (accessor->getRowAddress (y));
		double size[2];
		bitmap->getSize (size);
		if (row && x >= 0 && x < size[0])
			std::memcpy (&value, row + x * 4, 4);  // blue, green, red, alpha: little-endian ARGB
		accessor->release ();
		return value;
	}

	// Every pixel set to the colour through a writing accessor.
	static void fillBitmap (IPlatformBitmap* bitmap, uint32_t argb)
	{
		IBitmapAccessor* accessor = bitmap->openAccessor (kAccessWrite);
		ASSERT_NE (accessor, nullptr);
		double size[2];
		bitmap->getSize (size);
		for (int y = 0; y < int (size[1]); y++)
		{
			auto* row = static_cast<uint8_t*> (accessor->getRowAddress (y));
			for (int x = 0; x < int (size[0]); x++)
				std::memcpy (row + x * 4, &argb, 4);
		}
		accessor->release ();
	}

	// Arial, or where it is not installed (Wine without Microsoft's fonts) its
	// metric twin Liberation Sans; null without either. Borrowed.
	IFontDescription* sansFamily ()
	{
		IFontCollection* fonts = factory->getFontCollection ();
		for (std::u16string name : {u"Arial", u"Liberation Sans"})
			for (int32 i = 0; i < fonts->countFamilies (); i++)
				if (fonts->getFamily (i)->getFamilyName () == name)
					return fonts->getFamily (i);
		return nullptr;
	}

	Graphics::GdiPlusFactory* factory;
};

// Holds a new reference and releases it at the end of the scope.
template <class T>
struct Owned: TRefHolder<T>
{
	explicit Owned (T* p) : TRefHolder<T> (p, false) {}
};
