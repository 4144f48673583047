/*
 * Puts a recording scheme and a recording draw device in place for each test, so that a test can
 * place a view, paint it and compare the records with what it expects. SetUp installs both around
 * a window, and paint empties the records before it makes a view draw, so they hold one painting
 * at a time. TearDown takes things apart in order: views, device, window, kept objects, then the
 * scheme.
 */
#pragma once
// Controls that draw captions, under test: a main scheme that notes the
// standard elements and bevels it draws, a device that notes texts, fills and
// bitmaps (in window coordinates), and a window of 400 x 200 drawn through it.

#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/fupdatehandler.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/draw/uphysicaldrawdevice.h"
#include "gui/draw/uscheme.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace captiontest {

class NotingScheme: public UScheme
{
public:
	// Notes the kind first, then lets the base class draw, so what it draws through a NotingDevice
	// is recorded there as well.
	bool drawElement (UDrawDevice* port, const URect& rect, int32 kind, const char16* text) override
	{
		elements.push_back (kind);
		return UScheme::drawElement (port, rect, kind, text);
	}
	void drawThinBevel (UDrawDevice* port, const URect& rect, bool sunken) override
	{
		bevels.push_back (sunken);
		UScheme::drawThinBevel (port, rect, sunken);
	}
	std::vector<int32> elements;
	std::vector<bool> bevels;
};

class NotingDevice: public UPhysicalDrawDevice
{
public:
	struct Text
	{
		std::u16string text;
		Rect rect;
		int32 flags;
		uint32 color;
	};
	struct Fill
	{
		Rect rect;
		uint32 color;
	};
	struct Picture
	{
		// A bare pointer without a reference: the bitmap must outlive any use of the record beyond
		// comparing addresses.
		UBitmap* bitmap;
		Rect source;
		Rect destination;
	};
	void drawStringInRect (const char16* text, const URect& rect, int32 flags, int32) override
	{
		// The colour is read at the time of the call, so a later font change leaves the record as
		// it was. A null text is noted as an empty one.
		texts.push_back ({text ? text : u"", rect.rect, flags, getFont ().getColor ().getARGB ()});
	}
	void fillRect (const URect& rect) override { fills.push_back ({rect.rect, getBrush ().getColor ().getARGB ()}); }
	void drawBitmap (UBitmap* bitmap, const UPoint& p, int16) override
	{
		// A point carries no size, so it fills both corners: a bitmap drawn at (5, 7) is noted
		// with destination (5, 7, 5, 7).
		pictures.push_back ({bitmap, Rect (), Rect (p.point.x, p.point.y, p.point.x, p.point.y)});
	}
	void drawBitmapRect (UBitmap* bitmap, const URect& source, const URect& destination, int16) override
	{
		pictures.push_back ({bitmap, source.rect, destination.rect});
	}
	void clear ()
	{
		texts.clear ();
		fills.clear ();
		pictures.clear ();
	}
	std::vector<Text> texts;
	std::vector<Fill> fills;
	std::vector<Picture> pictures;
};

constexpr uint32 kLabel = 0xFF102030;
constexpr uint32 kLabelInactive = 0xFF606060;
constexpr uint32 kButtonFace = 0xFFC0C0C0;

class CaptionFixture: public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		// A messenger that already exists is left alone; ownMessenger stays null then, and
		// TearDown removes nothing.
		if (!gMessenger)
			ownMessenger = gMessenger = new FMessenger;
		saved = UScheme::getMainScheme ();
		// The extra reference keeps the previous scheme alive while it is replaced.
		if (saved)
			saved->addRef ();
		scheme = new NotingScheme;
		scheme->setColor (UScheme::getColorNameIndex ("labelcolor"), UColor (kLabel), 0);
		scheme->setColor (UScheme::getColorNameIndex ("labelcolorinactive"), UColor (kLabelInactive), 0);
		scheme->setColor (UScheme::getColorNameIndex ("buttonface"), UColor (kButtonFace), 0);
		scheme->setFont (UScheme::getFontIndex ("label"), UFont (u"Label", 10, 0, 0, 1.0f));
		scheme->setFont (UScheme::getFontIndex ("dataXL"), UFont (u"Data", 14, 0, 0, 1.0f));
		scheme->setMetric (UScheme::getMetricIndex ("buttonwidth"), 60);
		scheme->setMetric (UScheme::getMetricIndex ("buttonheight"), 22);
		UScheme::setMainScheme (scheme);
		// From here the installation as main scheme keeps the object alive, so the scheme pointer
		// is good until TearDown puts the saved one back.
		scheme->release ();
		device = new NotingDevice;
		window = makeWindow ();
		window->setDrawDevice (device);
	}
	void TearDown () override
	{
		window->removeAllViews ();
		window->setDrawDevice (nullptr);
		window->release ();
		device->release ();
		for (CmObject* object : held)
			object->release ();
		UpdateHandler::instance ()->flushDeferredChanges (nullptr);
		UScheme::setMainScheme (saved);
		if (saved)
			saved->release ();
		if (ownMessenger)
		{
			// Cleared before the release, so the global never points to a destroyed messenger.
			gMessenger = nullptr;
			ownMessenger->release ();
		}
	}
	// Called from SetUp, so a derived fixture can supply its own window; TearDown releases it.
	virtual UWindow* makeWindow () { return new UWindow (URect (0, 0, 400, 200), 0, "window"); }

	template <class T>
	T* keep (T* object)
	{
		// Takes over the caller's reference, which TearDown gives up after the views are gone.
		held.push_back (object);
		return object;
	}
	// A view added to the window; the window holds it.
	template <class T>
	T* place (T* view)
	{
		window->addView (view);
		return view;
	}
	static void flush () { UpdateHandler::instance ()->flushDeferredChanges (nullptr); }
	static void deliverPosted ()
	{
		if (gMessenger)
			gMessenger->deliver ();
	}
	static int32 labelWidth (const char16* text)
	{
		UFont font = UScheme::getMainScheme ()->getFont (UScheme::getFontIndex ("label"));
		return font.getStringWidth (text);
	}
	// What the view draws now, the records cleared first.
	void paint (UView* view)
	{
		device->clear ();
		scheme->elements.clear ();
		scheme->bevels.clear ();
		// The area is in the view's own coordinates: a 60 x 22 view gets (0, 0, 60, 22) wherever
		// it lies.
		view->passRectToSubviews (URect (0, 0, view->getWidth (), view->getHeight ()));
	}

	NotingScheme* scheme = nullptr;
	UScheme* saved = nullptr;
	FMessenger* ownMessenger = nullptr;
	NotingDevice* device = nullptr;
	UWindow* window = nullptr;
	std::vector<CmObject*> held;
};

} // namespace captiontest
