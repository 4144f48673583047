/*
 * Draws through the GDI device into bitmaps, memory contexts and windows and then reads back
 * pixels, pens or handles. A bitmap test starts a device, draws and ends the device before it
 * reads, since the release is what completes the alpha; for a window it is what brings the shared
 * back buffer to the screen. Work that plain GDI does not cover, such as translucent text, wide
 * lines and ellipses, goes to the GDI+ companion, and tests that depend on it skip when a trial
 * shows that it cannot draw. The back buffer is shared by the whole process, so the window fixture
 * drops it before each test.
 */
#include "gui/os/win/gdidrawdevice.h"

#include "gui/draw/ibitmapfilter.h"
#include "gui/os/win/gdibitmap.h"
#include "gui/os/win/gdifactory.h"
#include "gui/os/win/gdifonts.h"
#include "gui/os/win/graphicsfactory.h"

#ifndef _WIN32
#include "winposix/testing.h"
#else
#include "windows/testcontrols.h"
#endif

#include "base/fstring.h"
#include "base/fwidechar.h"
#include "gditestobjects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace gdidrawdevice_test {

namespace {

constexpr const char* kNeedsCompanion = "needs the GDI+ engine";

struct Pixel
{
	// The comparison is exact, so blended results are checked channel by channel with a tolerance
	// instead.
	uint8 b, g, r, a;
	bool operator== (const Pixel& o) const { return b == o.b && g == o.g && r == o.r && a == o.a; }
};

std::ostream& operator<< (std::ostream& out, const Pixel& p)
{
	return out << "(b" << int (p.b) << " g" << int (p.g) << " r" << int (p.r) << " a" << int (p.a) << ")";
}

// Gives the stored, premultiplied bytes. The coordinates are not checked and must lie inside the
// bitmap.
Pixel pixelAt (const GdiBitmap* bitmap, int x, int y)
{
	const uint8* p = bitmap->getPixels () + (size_t (y) * bitmap->getWidth () + x) * 4;
	return {p[0], p[1], p[2], p[3]};
}

// Gives the GDI device behind the interface, or null for null or for another class. The class is
// checked before the cast.
GdiDrawDevice* gdiDevice (IDrawDevice* device)
{
	FObject* object = nullptr;
	if (!device || device->queryInterface (FObject::iid, reinterpret_cast<void**> (&object)) != kResultOk)
		return nullptr;
	// queryInterface added a reference, which is given back at once. The result is therefore
	// borrowed and valid only while the caller holds the device.
	object->release ();
	return object->isA (GdiDrawDevice::classID ()) ? static_cast<GdiDrawDevice*> (object) : nullptr;
}

// A GDI engine, a bitmap and a device drawing into it.
class GdiDevice: public ::testing::Test
{
protected:
	GdiDevice () : factory (new Graphics::GdiFactory) {}
	// The device ends before the factory that made it is let go.
	~GdiDevice () override
	{
		endDrawing ();
		factory->release ();
	}

	// A new bitmap of the size and a device on it.
	IDrawDevice* drawInto (int w, int h, uint32 fill = 0)
	{
		// Ends the device of an earlier round first, so that a test can call this in a loop.
		endDrawing ();
		bitmap = new GdiBitmap (w, h);
		// The holder has taken its own reference, so the one from construction is given back and
		// the bitmap lives as long as the holder or a device needs it.
		bitmap->release ();
		// A fill of 0 leaves the new bitmap as it is: transparent black with valid alpha.
		if (fill)
			bitmap->fillSolid (fill);
		device = factory->createBitmapDrawDevice (bitmap);
		return device;
	}
	// May be called again without harm, because the pointer is cleared after the release.
	void endDrawing ()
	{
		if (device)
			device->release ();
		device = nullptr;
	}
	// Which x of the row carry the colour's red, green and blue.
	std::string row (int y, uint32 rgb)
	{
		// Draws the row as text, so that a failure shows where the pixels went. A pixel counts
		// only on an exact match of its colour; alpha is ignored, and an untouched pixel therefore
		// matches black.
		std::string s;
		for (int x = 0; x < bitmap->getWidth (); x++)
		{
			Pixel p = pixelAt (bitmap, x, y);
			s += (uint32 (p.r) << 16 | uint32 (p.g) << 8 | p.b) == rgb ? '#' : '.';
		}
		return s;
	}
	std::string column (int x, uint32 rgb)
	{
		std::string s;
		for (int y = 0; y < bitmap->getHeight (); y++)
		{
			Pixel p = pixelAt (bitmap, x, y);
			s += (uint32 (p.r) << 16 | uint32 (p.g) << 8 | p.b) == rgb ? '#' : '.';
		}
		return s;
	}
	// Whether the GDI+ companion can lay a device over a context.
	bool companionDraws () const
	{
		// Having a companion is not enough, since it may still be unable to draw. So a device is
		// really laid over a memory context with a bitmap of one pixel, and only its success
		// counts.
		IGraphicsFactory* companion = factory->getCompanion ();
		TRefHolder<INativeGraphicsFactory> native (companion, INativeGraphicsFactory::iid);
		if (!native)
			return false;
		TRefHolder<GdiBitmap> probe (new GdiBitmap (1, 1), false);
		HDC dc = CreateCompatibleDC (nullptr);
		HGDIOBJ previous = SelectObject (dc, probe->getHandle ());
		IDrawDevice* overlay = native->createContextDrawDevice (dc, nullptr, 0, nullptr, nullptr);
		if (overlay)
			overlay->release ();
		// The overlay is gone by now; the bitmap leaves the context before the context and the
		// holder end.
		SelectObject (dc, previous);
		DeleteDC (dc);
		return overlay != nullptr;
	}

	Graphics::GdiFactory* factory;
	TRefHolder<GdiBitmap> bitmap;
	IDrawDevice* device = nullptr;
};

TEST_F (GdiDevice, FactoryMakesBitmapDevicesOnlyForItsOwnBitmaps)
{
	TRefHolder<ForeignBitmap> foreign (new ForeignBitmap, false);
	EXPECT_EQ (factory->createBitmapDrawDevice (foreign), nullptr);
	// A bitmap without a handle cannot be selected into a context, so it gets no device.
	TRefHolder<GdiBitmap> empty (new GdiBitmap (0, 0), false);
	EXPECT_EQ (factory->createBitmapDrawDevice (empty), nullptr);
	EXPECT_EQ (factory->createPermanentDrawDevice (nullptr, nullptr, nullptr), nullptr);
	IBitmapFilterFactory* filters = factory->getBitmapFilterFactory ();
	ASSERT_NE (filters, nullptr);
	// The second request gives the same object: the factory keeps it, and the caller does not
	// release it.
	EXPECT_EQ (factory->getBitmapFilterFactory (), filters);
	EXPECT_EQ (filters->countFilters (), 7);
	ASSERT_NE (drawInto (4, 4), nullptr);
	// A bitmap drawn into stays alive as long as its device.
	EXPECT_GT (bitmap->getRefCount (), 1);
}

// GDI's LineTo leaves out the end point, so the device has to add it. From 10 to 20.5 the line
// covers pixels 10 to 20, eleven in all, whichever end it starts from.
TEST_F (GdiDevice, HorizontalAndVerticalLinesReachTheirFarPixelInBothDirections)
{
	struct Case
	{
		double from[2], to[2];
		bool vertical;
	} cases[] = {
	    {{10.0, 5.0}, {20.5, 5.0}, false},
	    {{20.5, 5.0}, {10.0, 5.0}, false},
	    {{5.0, 10.0}, {5.0, 20.5}, true},
	    {{5.0, 20.5}, {5.0, 10.0}, true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::Message () << c.from[0] << "," << c.from[1] << " to " << c.to[0] << "," << c.to[1]);
		drawInto (30, 30);
		device->setLineColor (0xFFFF0000);
		EXPECT_EQ (device->drawLine (c.from, c.to), kResultOk);
		// The pixels are read only after the device has ended, when the alpha and the bitmap are
		// settled.
		endDrawing ();
		std::string covered = c.vertical ? column (5, 0xFF0000) : row (5, 0xFF0000);
		EXPECT_EQ (covered, "..........###########.........");
	}
}

TEST_F (GdiDevice, OpaqueBlackLinesInABitmapComeOutAsBlueOne)
{
	drawInto (8, 3);
	device->setLineColor (0xFF000000);
	const double from[2] = {0, 1}, to[2] = {3.5, 1};
	device->drawLine (from, to);
	endDrawing ();
	// Pure black over zero bytes would look like an untouched pixel to the alpha repair and stay
	// transparent. One step of blue makes the line count as drawn, so it becomes opaque.
	EXPECT_EQ (pixelAt (bitmap, 0, 1), (Pixel {1, 0, 0, 255}));
	EXPECT_EQ (pixelAt (bitmap, 3, 1), (Pixel {1, 0, 0, 255}));
	// Untouched pixels keep their transparency.
	EXPECT_EQ (pixelAt (bitmap, 6, 1), (Pixel {0, 0, 0, 0}));
	EXPECT_TRUE (bitmap->isAlphaValid ());
}

TEST_F (GdiDevice, OpaqueBitmapBecomesOpaqueEverywhereWhenTheDeviceEnds)
{
	bitmap = new GdiBitmap (4, 4);
	bitmap->release ();
	// Set before the device is made, so the device starts on a bitmap whose alpha is not in use.
	bitmap->setOptions (IPlatformBitmapOptions::kAlphaUnused);
	device = factory->createBitmapDrawDevice (bitmap);
	// Nothing has been drawn, so the opaque pixels below come from ending the device alone.
	endDrawing ();
	EXPECT_TRUE (bitmap->isAlphaValid ());
	EXPECT_EQ (pixelAt (bitmap, 3, 3), (Pixel {0, 0, 0, 255}));
}

TEST_F (GdiDevice, FillsCoverTheTruncatedRectangleAndOutlinesTraceIt)
{
	drawInto (12, 12);
	device->setFillColor (0xFF00FF00);
	device->setLineColor (0xFFFF0000);
	// The rectangle is given as left, top, width and height. The edges are added first and then
	// cut: 2.2 + 5.9 = 8.1 gives bottom 8, where cutting each part first would give 2 + 5 = 7.
	const double rect[4] = {2.7, 2.2, 6.0, 5.9};  // left 2, top 2, right 8, bottom 8
	EXPECT_EQ (device->drawRect (rect, kDrawFill), kResultOk);
	endDrawing ();
	// The right edge is exclusive for a fill: pixels 2 to 7, six of them.
	EXPECT_EQ (row (2, 0x00FF00), "..######....");
	EXPECT_EQ (column (2, 0x00FF00), "..######....");
	EXPECT_EQ (pixelAt (bitmap, 4, 4).a, 255);

	drawInto (12, 12);
	device->setFillColor (0xFF00FF00);
	device->setLineColor (0xFFFF0000);
	EXPECT_EQ (device->drawRect (rect, kDrawFill | kDrawOutline), kResultOk);
	endDrawing ();
	// The outline runs along the right and bottom edges, outside the fill.
	EXPECT_EQ (row (2, 0xFF0000), "..#######...");
	// The outline covers the fill at column 2 and runs beyond it at column 8, which leaves green
	// in columns 3 to 7.
	EXPECT_EQ (row (4, 0x00FF00), "...#####....");
	EXPECT_EQ (column (8, 0xFF0000), "..#######...");
}

TEST_F (GdiDevice, TransparentFillDrawsNoOutlineEither)
{
	drawInto (10, 10);
	device->setFillColor (0x00FF0000);
	device->setLineColor (0xFF0000FF);
	const double rect[4] = {1, 1, 6, 6};
	// The fill's alpha of 0 ends the combined call with kResultFalse. The same rectangle and
	// colours are accepted as soon as only the outline is asked for.
	EXPECT_EQ (device->drawRect (rect, kDrawFill | kDrawOutline), kResultFalse);
	EXPECT_EQ (device->drawRect (rect, kDrawOutline), kResultOk);
	endDrawing ();
	EXPECT_EQ (row (1, 0x0000FF), ".#######..");
}

TEST_F (GdiDevice, TranslucentFillsBlendAStretchedPattern)
{
	// Over opaque white: red at alpha 128 leaves about half of green and blue.
	for (int size : {10, 40})
	{
		SCOPED_TRACE (size);
		drawInto (50, 50, 0xFFFFFFFF);
		device->setFillColor (0x80FF0000);
		const double rect[4] = {0, 0, double (size), double (size)};
		EXPECT_EQ (device->drawRect (rect, kDrawFill), kResultOk);
		endDrawing ();
		// The first, middle and last pixel on the diagonal show that the blend reaches the whole
		// rectangle, and the pixel just beyond it that it stops there.
		for (int at : {0, size / 2, size - 1})
		{
			Pixel p = pixelAt (bitmap, at, at);
			EXPECT_EQ (p.r, 255);
			EXPECT_NEAR (p.g, 127, 1);
			EXPECT_NEAR (p.b, 127, 1);
			EXPECT_EQ (p.a, 255);
		}
		EXPECT_EQ (pixelAt (bitmap, size, size), (Pixel {255, 255, 255, 255}));
	}
}

TEST_F (GdiDevice, RestoringKeepsTheLineColourButReturnsTheFillColour)
{
	drawInto (10, 10);
	// With nothing saved, restoring changes nothing and says so. The same result after the one
	// restore below shows that one save allows one restore.
	EXPECT_EQ (device->restoreState (), kResultFalse);
	const double whole[4] = {0, 0, 10, 10};
	device->setClipRect (whole);
	device->setLineColor (0xFFFF0000);
	device->setFillColor (0xFF00FF00);
	EXPECT_EQ (device->saveState (), kResultOk);
	device->setLineColor (0xFF0000FF);
	device->setFillColor (0xFFFFFF00);
	const double small[4] = {0, 0, 2, 2};
	device->setClipRect (small);
	EXPECT_EQ (device->restoreState (), kResultOk);
	EXPECT_EQ (device->restoreState (), kResultFalse);

	// Larger than the small clip on purpose: if that clip were still in force, row 3 would stay
	// empty.
	const double rect[4] = {0, 0, 5, 5};
	device->drawRect (rect, kDrawFill);
	const double from[2] = {0, 7}, to[2] = {9.5, 7};
	device->drawLine (from, to);
	endDrawing ();
	EXPECT_EQ (row (3, 0x00FF00), "#####.....");  // saved fill, saved clip
	EXPECT_EQ (row (7, 0x0000FF), "##########");  // line colour as last set
}

TEST_F (GdiDevice, ClipAndTransformPlaceGdiDrawing)
{
	drawInto (20, 20);
	device->setFillColor (0xFF0000FF);
	// The offsets are cut to whole pixels before they are applied, so the rectangle starts at
	// column 5 and row 3.
	const double shift[6] = {1, 0, 0, 1, 5.9, 3.2};  // translation truncated: 5, 3
	device->concatTransform (shift);
	// The clip is set after the transform but is not shifted by it. The rectangle would reach
	// column 10, and the clip ends it at column 8, so four pixels of the row remain.
	const double clip[4] = {0, 0, 9, 20};
	device->setClipRect (clip);
	const double rect[4] = {0, 0, 6, 4};
	device->drawRect (rect, kDrawFill);
	endDrawing ();
	EXPECT_EQ (row (3, 0x0000FF), ".....####...........");
	EXPECT_EQ (column (6, 0x0000FF), "...####.............");
}

TEST_F (GdiDevice, OpaqueBitmapsAreCopiedAndTranslucentOnesBlended)
{
	TRefHolder<GdiBitmap> source (new GdiBitmap (4, 4), false);
	source->fillSolid (0xFF00FF00);
	// A bottom-right pixel at half alpha (premultiplied).
	uint8* corner = source->getPixels () + (3 * 4 + 3) * 4;
	// Premultiplied red at half alpha, 60 bytes into the 4 x 4 bitmap: pixel (3, 3).
	corner[0] = 0, corner[1] = 0, corner[2] = 128, corner[3] = 128;

	drawInto (10, 10, 0xFFFFFFFF);
	// Source columns and rows 1 to 3 go to 5 to 7 in the target, so the translucent corner lands
	// on (7, 7). There red is 128 + 127 = 255, while green keeps only the 127 of the white below.
	const double part[4] = {1, 1, 3, 3};
	const double at[2] = {5, 5};
	EXPECT_EQ (device->drawBitmap (source, part, at, 1.0), kResultOk);
	endDrawing ();
	EXPECT_EQ (pixelAt (bitmap, 5, 5), (Pixel {0, 255, 0, 255}));
	EXPECT_EQ (pixelAt (bitmap, 4, 4), (Pixel {255, 255, 255, 255}));
	Pixel blended = pixelAt (bitmap, 7, 7);
	EXPECT_EQ (blended.r, 255);
	EXPECT_NEAR (blended.g, 127, 1);
	EXPECT_EQ (blended.a, 255);

	// Constant alpha over an opaque source.
	TRefHolder<GdiBitmap> opaque (new GdiBitmap (2, 2), false);
	// Black at a constant alpha of 0.5 over white leaves about 128. Pixel (3, 3) lies outside the
	// 2 x 2 copy and stays white.
	opaque->fillSolid (0xFF000000);
	drawInto (4, 4, 0xFFFFFFFF);
	const double whole[4] = {0, 0, 2, 2};
	const double origin[2] = {0, 0};
	device->drawBitmap (opaque, whole, origin, 0.5);
	endDrawing ();
	EXPECT_NEAR (pixelAt (bitmap, 1, 1).g, 128, 1);
	EXPECT_EQ (pixelAt (bitmap, 3, 3).g, 255);

	// A bitmap of another class has no GDI pixels to copy, so both drawing calls turn it down with
	// kResultFalse.
	TRefHolder<ForeignBitmap> foreign (new ForeignBitmap, false);
	drawInto (4, 4);
	EXPECT_EQ (device->drawBitmap (foreign, whole, origin, 1.0), kResultFalse);
	const double target[4] = {0, 0, 4, 4};
	EXPECT_EQ (device->drawBitmapScaled (foreign, target, 1.0), kResultFalse);
}

TEST_F (GdiDevice, ScaledBitmapsFillTheTarget)
{
	TRefHolder<GdiBitmap> source (new GdiBitmap (2, 2), false);
	source->fillSolid (0xFF0000FF);
	// Comes after the fill, because fillSolid makes the alpha valid again.
	source->setOptions (IPlatformBitmapOptions::kAlphaUnused);
	drawInto (10, 10);
	const double target[4] = {1, 1, 6, 6};
	EXPECT_EQ (device->drawBitmapScaled (source, target, 1.0), kResultOk);
	endDrawing ();
	EXPECT_EQ (row (4, 0x0000FF), ".######...");
	// The stretched copy has to be opaque even though the source's alpha is not in use, and the
	// pixels around it stay transparent.
	EXPECT_EQ (pixelAt (bitmap, 6, 6).a, 255);
	EXPECT_EQ (pixelAt (bitmap, 8, 8), (Pixel {0, 0, 0, 0}));
}

TEST_F (GdiDevice, NewBitmapDrawsNothing)
{
	TRefHolder<GdiBitmap> blank (new GdiBitmap (5, 5), false);
	drawInto (5, 5, 0xFFFF0000);
	const double whole[4] = {0, 0, 5, 5};
	const double origin[2] = {0, 0};
	// The blank bitmap is all transparent, so blending it leaves the red below unchanged, both in
	// its own size and scaled.
	device->drawBitmap (blank, whole, origin, 1.0);
	device->drawBitmapScaled (blank, whole, 1.0);
	endDrawing ();
	for (int y = 0; y < 5; y++)
		EXPECT_EQ (row (y, 0xFF0000), "#####");
}

TEST_F (GdiDevice, FastLinesBatchGrowsAndDrawsEachSegment)
{
	drawInto (12, 12);
	device->setLineColor (0xFFFF0000);
	TRefHolder<IFastLines> lines (device->createFastLines (100), false);
	ASSERT_TRUE (lines);
	// The device's own batches are of this class, and the cast is needed to see their capacity.
	auto* batch = static_cast<GdiFastLines*> (lines.operator->());
	// The 100 passed above reserves nothing; room is made when the first line is added.
	EXPECT_EQ (batch->getPointCapacity (), 0);
	for (int i = 0; i < 6; i++)
	{
		const double from[2] = {0, double (i * 2)}, to[2] = {4.5, double (i * 2)};
		EXPECT_EQ (lines->addLine (from, to), kResultOk);
		// Each line takes two points. Five lines fill the first 10, and the sixth needs 12, which
		// raises the capacity to 24.
		EXPECT_EQ (batch->getPointCapacity (), i < 5 ? 10 : 24);
	}
	EXPECT_EQ (batch->countPoints (), 12);
	EXPECT_EQ (device->drawFastLines (lines), kResultOk);

	TRefHolder<ForeignFastLines> foreign (new ForeignFastLines, false);
	// A batch of another class is an invalid argument, since the device cannot read its points.
	EXPECT_EQ (device->drawFastLines (foreign), kInvalidArgument);
	EXPECT_EQ (device->createFastRects (10), nullptr);
	EXPECT_EQ (device->drawFastRects (nullptr, kDrawFill), kResultFalse);
	endDrawing ();
	EXPECT_EQ (column (2, 0xFF0000), "#.#.#.#.#.#.");
	EXPECT_EQ (row (10, 0xFF0000), "#####.......");
}

//------------------------------------------------------------------------------
// GDI pens, seen in the context they are selected into
//------------------------------------------------------------------------------

class GdiPens: public GdiDevice
{
protected:
	// Selects a bitmap into a memory context that the test holds itself, so the pen a device
	// leaves selected can be inspected.
	GdiPens ()
	{
		target = new GdiBitmap (20, 20);
		dc = CreateCompatibleDC (nullptr);
		previous = SelectObject (dc, target->getHandle ());
	}
	// Undone in reverse order: the bitmap leaves the context, the context is deleted, and then the
	// bitmap loses its one reference.
	~GdiPens () override
	{
		SelectObject (dc, previous);
		DeleteDC (dc);
		target->release ();
	}

	GdiBitmap* target;
	HDC dc;
	HGDIOBJ previous;
};

// Widths and dash lengths are cut to whole numbers, so 2.9 makes a simple pen of width 2. From
// width 3 on, or as soon as there are dashes, the pen is geometric, and a cap or join number such
// as 7 falls back to round.
TEST_F (GdiPens, PlainPensBelowWidthThreeAreSimpleAndOthersGeometric)
{
	struct Case
	{
		double width;
		int32 cap, join, dashCount;
		DWORD type;       // OBJ_PEN or OBJ_EXTPEN
		DWORD style;      // ext pens: the full style word
		DWORD penWidth;
		std::vector<DWORD> dashes;
	} cases[] = {
	    {1.0, 0, 0, 0, OBJ_PEN, 0, 1, {}},
	    {2.9, 0, 0, 0, OBJ_PEN, 0, 2, {}},
	    {3.0, 0, 0, 0, OBJ_EXTPEN, PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER | PS_SOLID, 3, {}},
	    {1.0, 0, 0, 2, OBJ_EXTPEN, PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER | PS_USERSTYLE, 1, {4, 2}},
	    {5.5, 2, 2, 2, OBJ_EXTPEN, PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL | PS_USERSTYLE, 5, {4, 2}},
	    {2.0, 7, 7, 2, OBJ_EXTPEN, PS_GEOMETRIC | PS_ENDCAP_ROUND | PS_JOIN_ROUND | PS_USERSTYLE, 2, {4, 2}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::Message () << "width " << c.width << " cap " << c.cap << " dashes " << c.dashCount);
		TRefHolder<IDrawDevice> context (factory->createContextDrawDevice (dc, nullptr, 0, nullptr, nullptr), false);
		context->setLineColor (0xFF102030);
		// A batch made for thin lines is drawn with the pen, whatever the width now is.
		TRefHolder<IFastLines> lines (context->createFastLines (1), false);
		const double from[2] = {1, 1}, to[2] = {15, 15};
		lines->addLine (from, to);
		context->setLineWidth (c.width);
		LineStyle style;
		style.cap = c.cap;
		style.join = c.join;
		style.dashCount = c.dashCount;
		// 4.7 and 2.2 become dash entries of 4 and 2.
		style.dashes[0] = 4.7;
		style.dashes[1] = 2.2;
		style.dashes[2] = 9;  // beyond dashCount
		context->setLineStyle (&style);
		ASSERT_EQ (context->drawFastLines (lines), kResultOk);

		// Read while the device is still alive and its pen is still selected.
		HGDIOBJ pen = GetCurrentObject (dc, OBJ_PEN);
		ASSERT_EQ (GetObjectType (pen), c.type);
		if (c.type == OBJ_PEN)
		{
			LOGPEN record {};
			GetObjectW (pen, sizeof (record), &record);
			EXPECT_EQ (record.lopnStyle, DWORD (PS_SOLID));
			EXPECT_EQ (DWORD (record.lopnWidth.x), c.penWidth);
			EXPECT_EQ (record.lopnColor, RGB (0x10, 0x20, 0x30));
			continue;
		}
		// An EXTLOGPEN ends in a variable number of dash entries, so the buffer leaves room for 16
		// more after the structure.
		std::vector<uint8> buffer (sizeof (EXTLOGPEN) + 16 * sizeof (DWORD));
		GetObjectW (pen, int (buffer.size ()), buffer.data ());
		auto* record = reinterpret_cast<EXTLOGPEN*> (buffer.data ());
		EXPECT_EQ (record->elpPenStyle, c.style);
		EXPECT_EQ (record->elpWidth, c.penWidth);
		EXPECT_EQ (record->elpColor, RGB (0x10, 0x20, 0x30));
		// A solid pen has no entries, which gives the empty list expected for it.
		std::vector<DWORD> dashes (record->elpStyleEntry, record->elpStyleEntry + record->elpNumEntries);
		EXPECT_EQ (dashes, c.dashes);
	}
}

TEST_F (GdiPens, ContextDeviceTellsItsListenerAndDeletesAnOwnedContext)
{
	// Lives on the stack, so addRef and release count nothing and never delete it. It must outlive
	// the device that reports to it.
	struct Listener: IDrawDeviceListener
	{
		tresult queryInterface (const uint8*, void**) override { return kNoInterface; }
		uint32 addRef () override { return 1; }
		uint32 release () override { return 1; }
		void contextReleased (HDC released) override { told.push_back (released); }
		std::vector<HDC> told;
	} listener;
	HDC owned = CreateCompatibleDC (nullptr);
	// The 1 hands the context over to the device, which deletes it at its end. The calls elsewhere
	// pass 0 and keep their context.
	IDrawDevice* context = factory->createContextDrawDevice (owned, nullptr, 1, &listener, nullptr);
	ASSERT_NE (context, nullptr);
	EXPECT_EQ (gdiDevice (context)->getDrawDC (), owned);
	context->release ();
	EXPECT_EQ (listener.told, std::vector<HDC> {owned});
	// GetObjectType gives 0 for a handle that is no longer an object, which shows that the context
	// was deleted.
	EXPECT_EQ (GetObjectType (owned), 0u);

	IDrawDevice* kept = factory->createContextDrawDevice (dc, nullptr, 0, nullptr, nullptr);
	kept->release ();
	EXPECT_EQ (GetObjectType (dc), DWORD (OBJ_MEMDC));
	EXPECT_EQ (factory->createContextDrawDevice (nullptr, nullptr, 0, nullptr, nullptr), nullptr);
}

//------------------------------------------------------------------------------
// Text
//------------------------------------------------------------------------------

class GdiText: public GdiDevice
{
protected:
	// The family's holder ends with the constructor, so the face has to stand without it.
	GdiText ()
	{
		TRefHolder<GdiFontDescription> family (new GdiFontDescription (arial ()), false);
		face = family->createFontFace (20, 0);
	}
	~GdiText () override { face->release (); }

	static LOGFONTW arial ()
	{
		LOGFONTW lf {};
		// Copies the terminating zero as well. The height stays 0, as the size is given when the
		// face is made.
		std::memcpy (lf.lfFaceName, u"Arial", 6 * sizeof (char16));
		return lf;
	}
	// The x range of the pixels whose red is set, on any row; -1 when none.
	std::pair<int, int> redColumns ()
	{
		// Any red counts, even a faint edge pixel, so the range spans all the ink. The background
		// has no red: the bitmaps searched start black and are only made opaque.
		int first = -1, last = -1;
		for (int y = 0; y < bitmap->getHeight (); y++)
			for (int x = 0; x < bitmap->getWidth (); x++)
				if (pixelAt (bitmap, x, y).r)
				{
					first = first < 0 ? x : std::min (first, x);
					last = std::max (last, x);
				}
		return {first, last};
	}

	IFontFace* face;
};

TEST_F (GdiText, OpaqueTextIsDrawnByGdiWithItsAlignment)
{
	struct Case
	{
		uint32 alignment;
		// A bound of -1 is not checked. When both are -1 the text has to be centred.
		int expectFirstBelow, expectLastAbove;
	} cases[] = {
	    {kAlignLeft, 3, -1},
	    {kAlignRight, -1, 196},
	    {kAlignLeft | kAlignRight, 3, -1},  // left wins
	    {0, -1, -1},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.alignment);
		// A bitmap whose alpha is not in use, so GDI draws.
		bitmap = new GdiBitmap (200, 40);
		bitmap->release ();
		bitmap->setOptions (IPlatformBitmapOptions::kAlphaUnused);
		device = factory->createBitmapDrawDevice (bitmap);
		const double rect[4] = {0, 0, 200, 40};
		EXPECT_EQ (device->drawText (u"Hello", rect, face, 0xFFFF0000, c.alignment), kResultOk);
		endDrawing ();
		auto [first, last] = redColumns ();
		ASSERT_GE (first, 0);
		if (c.expectFirstBelow >= 0)
			EXPECT_LT (first, c.expectFirstBelow);
		if (c.expectLastAbove >= 0)
			EXPECT_GT (last, c.expectLastAbove);
		// With equal margins on both sides of the 200 pixels, the first and last column add up to
		// about 200; the tolerance covers the blank edges of the letters.
		if (c.expectFirstBelow < 0 && c.expectLastAbove < 0)
			EXPECT_NEAR (first + last, 200, 6);  // centred
	}
}

// The ink of opaque text ends inside the width its face measures, in the sizes
// whose drawn advances Wine's GDI takes from elsewhere than its extents.
TEST_F (GdiText, OpaqueTextInkEndsInsideItsMeasuredWidth)
{
	const char16* texts[] = {u"ssssssssssssssssssss", u"Stuff as it is off",
	                         u"The upload could not start because the track file was not found."};
	TRefHolder<GdiFontDescription> family (new GdiFontDescription (arial ()), false);
	for (double size : {11.0, 12.0})
		for (const char16* text : texts)
		{
			SCOPED_TRACE (testing::Message () << size << " " << String (text).text8 ());
			TRefHolder<IFontFace> sized (family->createFontFace (size, 0), false);
			double width = 0;
			ASSERT_EQ (sized->getTextWidth (text, &width), kResultOk);
			bitmap = new GdiBitmap (500, 30);
			bitmap->release ();
			bitmap->setOptions (IPlatformBitmapOptions::kAlphaUnused);
			device = factory->createBitmapDrawDevice (bitmap);
			const double rect[4] = {0, 0, 500, 30};
			EXPECT_EQ (device->drawText (text, rect, sized, 0xFFFF0000, kAlignLeft), kResultOk);
			endDrawing ();
			auto [first, last] = redColumns ();
			ASSERT_GE (first, 0);
			// The text starts at x = 0, so the measured width is also the limit for its last
			// column.
			EXPECT_LT (last, width);
		}
}

// Each range of characters that DrawTextW must place whole, at both ends,
// and the characters just outside that are placed one by one.
TEST (GdiShaping, ShapedScriptsCombiningMarksJamoAndVariationSelectorsGoToDrawTextWhole)
{
	const struct
	{
		char16 first, last;
		const char* what;
	} shaped[] = {
		{0x0300, 0x036F, "combining marks"},
		{0x0590, 0x0DFF, "Hebrew to Sinhala"},
		{0x0E00, 0x0FFF, "Thai, Lao, Tibetan"},
		{0x1000, 0x109F, "Myanmar"},
		{0x1100, 0x11FF, "Hangul jamo"},
		{0x1780, 0x17FF, "Khmer"},
		{0x1AB0, 0x1AFF, "combining marks, extended"},
		{0x1DC0, 0x1DFF, "combining marks, supplement"},
		{0x200C, 0x200F, "joiners and direction marks"},
		{0x202A, 0x202E, "direction embeddings"},
		{0x20D0, 0x20FF, "combining marks for symbols"},
		{0xA960, 0xA97F, "Hangul jamo, extended A"},
		{0xD7B0, 0xD7FF, "Hangul jamo, extended B"},
		{0xFB1D, 0xFDFF, "presentation forms"},
		{0xFE00, 0xFE0F, "variation selectors"},
		{0xFE20, 0xFE2F, "combining half marks"},
		{0xFE70, 0xFEFF, "Arabic presentation forms"},
	};
	// Some ranges touch: the character after 0x0DFF is 0x0E00, the first of the next one. Such
	// neighbours do need shaping and must be left out of the negative check.
	auto inAnyRange = [&] (char16 c) {
		for (const auto& range : shaped)
			if (c >= range.first && c <= range.last)
				return true;
		return false;
	};
	for (const auto& range : shaped)
	{
		SCOPED_TRACE (range.what);
		for (char16 c : {range.first, range.last})
		{
			// Set between plain letters, so one such character anywhere in the text is enough.
			const char16 text[] = {u'a', c, u'b', 0};
			EXPECT_TRUE (needsShaping (text)) << std::hex << unsigned (c);
		}
		// The character after 0xD7FF is a surrogate, which stands for nothing by itself, so the
		// condition below leaves surrogates out.
		for (char16 c : {char16 (range.first - 1), char16 (range.last + 1)})
			if (!inAnyRange (c) && (c < 0xD800 || c > 0xDFFF))
			{
				const char16 text[] = {u'a', c, u'b', 0};
				EXPECT_FALSE (needsShaping (text)) << std::hex << unsigned (c);
			}
	}
	// A name as another system stores it: "Café" with its accent apart, and a
	// Hangul syllable as its jamo.
	EXPECT_TRUE (needsShaping (u"Cafe\u0301.wav"));
	EXPECT_TRUE (needsShaping (u"\u1112\u1161\u11AB.wav"));
	EXPECT_FALSE (needsShaping (u"Caf\u00E9 \uD55C.wav")) << "composed, they are placed one by one";
	// The variation selectors beyond the BMP: U+E0100 and U+E01EF, not the
	// plane's characters around them.
	EXPECT_TRUE (needsShaping (u"\u845B\U000E0100"));
	EXPECT_TRUE (needsShaping (u"\u845B\U000E01EF"));
	// In UTF-16 these share the high surrogate 0xDB40 with the selectors. Only the low one tells
	// them apart: 0xDD00 to 0xDDEF are selectors, while 0xDCFF and 0xDDF0 here are not.
	EXPECT_FALSE (needsShaping (u"\U000E00FF\U000E01F0"));
	EXPECT_FALSE (needsShaping (u"\U0001F600 Plain"));
	EXPECT_FALSE (needsShaping (u""));
}

TEST_F (GdiText, FacesOfOtherEnginesOrWithoutFontAreRefused)
{
	drawInto (10, 10);
	const double rect[4] = {0, 0, 10, 10};
	TRefHolder<ForeignBitmap> notAFace (new ForeignBitmap, false);
	EXPECT_EQ (device->drawText (u"x", rect, reinterpret_cast<IFontFace*> (static_cast<IPlatformBitmap*> (notAFace)),
	                             0xFF000000, 0),
	           kInvalidArgument);
	EXPECT_EQ (device->drawText (u"x", rect, nullptr, 0xFF000000, 0), kInvalidArgument);
}

TEST_F (GdiText, TextIntoAValidAlphaBitmapGoesThroughTheCompanionAtAlpha254)
{
	if (!companionDraws ())
		GTEST_SKIP () << kNeedsCompanion;
	drawInto (200, 40);
	const double rect[4] = {0, 0, 200, 40};
	EXPECT_EQ (device->drawText (u"Hello", rect, face, 0xFFFF0000, kAlignLeft), kResultOk);
	endDrawing ();
	// Alpha 254 marks the companion's work: GDI itself leaves 0, which the repair would turn into
	// 255.
	int at254 = 0;
	for (int y = 0; y < 40; y++)
		for (int x = 0; x < 200; x++)
			at254 += pixelAt (bitmap, x, y).a == 254 ? 1 : 0;
	EXPECT_GT (at254, 10);
}

TEST_F (GdiText, HalfTransparentTextGoesThroughTheCompanion)
{
	if (!companionDraws ())
		GTEST_SKIP () << kNeedsCompanion;
	bitmap = new GdiBitmap (200, 40);
	bitmap->release ();
	bitmap->fillSolid (0xFFFFFFFF);
	// Set after the white fill, since the fill turns the alpha back on.
	bitmap->setOptions (IPlatformBitmapOptions::kAlphaUnused);
	device = factory->createBitmapDrawDevice (bitmap);
	const double rect[4] = {0, 0, 200, 40};
	EXPECT_EQ (device->drawText (u"HHHH", rect, face, 0x80000000, kAlignLeft), kResultOk);
	endDrawing ();
	// Black at half alpha over white: the darkest pixels stay near grey.
	int darkest = 255;
	for (int y = 0; y < 40; y++)
		for (int x = 0; x < 200; x++)
			darkest = std::min<int> (darkest, pixelAt (bitmap, x, y).g);
	// Black at alpha 128 leaves about 127 of the white. Text drawn opaque would come close to 0,
	// and no text at all would leave 255.
	EXPECT_LT (darkest, 200);
	EXPECT_GT (darkest, 100);
}

//------------------------------------------------------------------------------
// What the companion draws
//------------------------------------------------------------------------------

TEST_F (GdiDevice, EllipsesPathsAndClearingNeedTheCompanion)
{
	drawInto (20, 20, 0xFFFFFFFF);
	device->setFillColor (0xFF0000FF);
	const double rect[4] = {2, 2, 16, 16};
	// The results are kept and judged later, because they depend on the companion. Clearing has to
	// succeed with or without it.
	tresult ellipse = device->drawEllipse (rect, kDrawFill);
	tresult path = device->drawPath (nullptr, kDrawFill, nullptr);
	EXPECT_EQ (device->clearRect (rect), kResultOk);
	endDrawing ();
	if (!companionDraws ())
	{
		EXPECT_EQ (ellipse, kResultFalse);
		EXPECT_EQ (path, kInvalidArgument);
		EXPECT_EQ (factory->createPath (), nullptr);
		GTEST_SKIP () << kNeedsCompanion;
	}
	EXPECT_EQ (ellipse, kResultOk);
	EXPECT_EQ (pixelAt (bitmap, 10, 10), (Pixel {0, 0, 0, 0}));  // cleared after the ellipse
	EXPECT_EQ (pixelAt (bitmap, 0, 0), (Pixel {255, 255, 255, 255}));
}

TEST_F (GdiDevice, WideLinesGoThroughTheCompanion)
{
	if (!companionDraws ())
		GTEST_SKIP () << kNeedsCompanion;
	drawInto (20, 20);
	device->setLineColor (0xFFFF0000);
	device->setLineWidth (4.0);
	const double from[2] = {2, 10}, to[2] = {18, 10};
	EXPECT_EQ (device->drawLine (from, to), kResultOk);
	// No GDI pen was made for it.
	EXPECT_EQ (GetObjectType (GetCurrentObject (gdiDevice (device)->getDrawDC (), OBJ_PEN)), DWORD (OBJ_PEN));
	endDrawing ();
	std::string covered = column (10, 0xFF0000);
	// The range of thickness allows for antialiasing: edge rows that are only partly covered are
	// not pure red and do not match.
	size_t first = covered.find ('#'), last = covered.rfind ('#');
	ASSERT_NE (first, std::string::npos);
	EXPECT_GE (last - first + 1, 3u);
	EXPECT_LE (last - first + 1, 5u);
}

//------------------------------------------------------------------------------
// Window devices and the shared back buffer
//------------------------------------------------------------------------------

LRESULT CALLBACK plainProcedure (HWND window, UINT message, WPARAM w, LPARAM l)
{
	return DefWindowProcW (window, message, w, l);
}

class GdiWindows: public GdiDevice
{
protected:
	GdiWindows ()
	{
		// The class is registered once per process and stays, while the two windows are made anew
		// for each test.
		static bool registered = false;
		if (!registered)
		{
			WNDCLASSW wc {};
			wc.lpfnWndProc = plainProcedure;
			wc.lpszClassName = asWCHAR (u"GdiDeviceTestWindow");
			RegisterClassW (&wc);
			registered = true;
		}
		// A popup has no frame, so its client area is the full 60 x 40. The second window starts
		// at x = 100 and does not overlap the first.
		first = CreateWindowExW (0, asWCHAR (u"GdiDeviceTestWindow"), asWCHAR (u""), WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr,
		                         nullptr, nullptr, nullptr);
		second = CreateWindowExW (0, asWCHAR (u"GdiDeviceTestWindow"), asWCHAR (u""), WS_POPUP | WS_VISIBLE, 100, 0, 60, 40, nullptr,
		                          nullptr, nullptr, nullptr);
		// Drops a buffer left by an earlier test, so that each test sees whether and in what size
		// one is made.
		GdiDrawDevice::releaseBackBuffer ();
	}
	~GdiWindows () override
	{
		DestroyWindow (first);
		DestroyWindow (second);
	}

	// Fills the whole client area through a device of the window.
	IDrawDevice* paint (HWND window, const double* update, uint32 color)
	{
		// The device is handed back still alive. With an update area the drawing reaches the
		// window when the caller releases it; the result is null when no device could be made.
		IDrawDevice* painter = factory->createWindowDrawDevice (window, update);
		if (painter)
		{
			painter->setFillColor (color);
			// The whole client area is filled whatever the update area is, so a test can see how
			// much of it arrives.
			const double all[4] = {0, 0, 60, 40};
			painter->drawRect (all, kDrawFill);
		}
		return painter;
	}
#ifndef _WIN32
	// The mask drops the top byte and leaves 0xRRGGBB.
	static uint32 rgbAt (HWND window, int x, int y) { return winposix::testing::windowPixel (window, x, y) & 0xFFFFFF; }
#else
	static uint32 rgbAt (HWND window, int x, int y) { return wintesting::windowPixel (window, x, y) & 0xFFFFFF; }
#endif

	HWND first = nullptr;
	HWND second = nullptr;
};

TEST_F (GdiWindows, WindowsPaintingInTurnShareOneBackBuffer)
{
	ASSERT_TRUE (first && second);
	const double area[4] = {0, 0, 30, 20};
	paint (first, area, 0xFFFF0000)->release ();
	GdiBitmap* buffer = GdiDrawDevice::getBackBuffer ();
	ASSERT_NE (buffer, nullptr);
	// At least the virtual screen, even for a small area.
	EXPECT_EQ (buffer->getWidth (), GetSystemMetrics (SM_CXVIRTUALSCREEN));
	EXPECT_EQ (buffer->getHeight (), GetSystemMetrics (SM_CYVIRTUALSCREEN));
	// The last pixel inside the 30 x 20 area.
	EXPECT_EQ (rgbAt (first, 29, 19), 0xFF0000u);
	// Only the update area reaches the window.
	EXPECT_NE (rgbAt (first, 30, 20), 0xFF0000u);

	paint (second, area, 0xFF0000FF)->release ();
	// The same buffer serves the second window, and the first window keeps what was copied into it
	// earlier.
	EXPECT_EQ (GdiDrawDevice::getBackBuffer (), buffer);
	EXPECT_EQ (rgbAt (second, 10, 10), 0x0000FFu);
	EXPECT_EQ (rgbAt (first, 10, 10), 0xFF0000u);

	// An update area reaching beyond the virtual screen makes a bigger buffer.
	int screenWidth = GetSystemMetrics (SM_CXVIRTUALSCREEN);
	// The area ends at screenWidth - 5 + 20, so the new buffer has to be 15 wider than the screen.
	// Its height stays that of the virtual screen, which already exceeds 10.
	const double beyond[4] = {double (screenWidth - 5), 0, 20, 10};
	paint (first, beyond, 0xFF00FF00)->release ();
	ASSERT_NE (GdiDrawDevice::getBackBuffer (), nullptr);
	EXPECT_EQ (GdiDrawDevice::getBackBuffer ()->getWidth (), screenWidth + 15);
	EXPECT_EQ (GdiDrawDevice::getBackBuffer ()->getHeight (), GetSystemMetrics (SM_CYVIRTUALSCREEN));
}

TEST_F (GdiWindows, TransformedDrawingReachesTheWindowWhereItWasDrawn)
{
	ASSERT_TRUE (first);
	const double area[4] = {0, 0, 60, 40};
	IDrawDevice* painter = factory->createWindowDrawDevice (first, area);
	ASSERT_NE (painter, nullptr);
	painter->setFillColor (0xFF000000);
	painter->drawRect (area, kDrawFill);
	const double shift[6] = {1, 0, 0, 1, 20, 10};
	// Still in force when the device is released. If it also applied to the copy into the window,
	// the picture would arrive 20 to the right and 10 down.
	painter->concatTransform (shift);
	painter->setFillColor (0xFFFF0000);
	const double rect[4] = {0, 0, 10, 10};
	painter->drawRect (rect, kDrawFill);
	painter->release ();
	EXPECT_EQ (rgbAt (first, 20, 10), 0xFF0000u);
	EXPECT_EQ (rgbAt (first, 29, 19), 0xFF0000u);
	// Just outside the shifted square at its upper left; the next check does the same at its lower
	// right.
	EXPECT_EQ (rgbAt (first, 19, 9), 0u);
	EXPECT_EQ (rgbAt (first, 30, 20), 0u);
}

TEST_F (GdiWindows, SecondDeviceAliveAtOnceDrawsStraightIntoItsWindow)
{
	ASSERT_TRUE (first && second);
	const double area[4] = {0, 0, 60, 40};
	IDrawDevice* one = paint (first, area, 0xFFFF0000);
	IDrawDevice* two = paint (second, area, 0xFF0000FF);
	ASSERT_TRUE (one && two);
	// The first device holds the back buffer, so the second has to draw in another context, that
	// of its window.
	EXPECT_NE (gdiDevice (one)->getDrawDC (), gdiDevice (two)->getDrawDC ());
	two->release ();
	// Ends last and copies the shared buffer to the first window only. Had the second device drawn
	// into that buffer too, blue would show up here.
	one->release ();
	EXPECT_EQ (rgbAt (first, 30, 30), 0xFF0000u);
	EXPECT_EQ (rgbAt (second, 30, 30), 0x0000FFu);
}

TEST_F (GdiWindows, DeviceWithoutUpdateAreaDrawsStraightIntoTheWindow)
{
	ASSERT_TRUE (first);
	// A width of 0 makes the area empty, which counts as having none.
	const double empty[4] = {10, 10, 0, 20};
	IDrawDevice* direct = paint (first, empty, 0xFF00FF00);
	ASSERT_NE (direct, nullptr);
	EXPECT_EQ (GdiDrawDevice::getBackBuffer (), nullptr);
	// Read before the release: without a buffer the fill is on the window at once.
	EXPECT_EQ (rgbAt (first, 5, 5), 0x00FF00u);
	direct->release ();
}

} // namespace

namespace {

TEST_F (GdiDevice, ScreenCopiesAreOpaqueBitmaps)
{
	HDC screen = GetDC (nullptr);
	ASSERT_NE (screen, nullptr);
	HBRUSH green = CreateSolidBrush (RGB (0, 255, 0));
	RECT area {100, 50, 130, 70};
	FillRect (screen, &area, green);
	DeleteObject (green);
	ReleaseDC (nullptr, screen);

	TRefHolder<INativeBitmapFactory> native (factory->getBitmapFactory (), INativeBitmapFactory::iid);
	ASSERT_TRUE (native);
	// The position becomes 105 and the width 10. The width is cut by itself here, since cutting
	// the edges 105.6 and 116.3 would give 11. The copy lies wholly inside the green area.
	const double rect[4] = {105.6, 55, 10.7, 4};
	TRefHolder<IPlatformBitmap> copy (native->createBitmapFromScreen (rect), false);
	// Hides the fixture's member of the same name; this one belongs to the holder above.
	GdiBitmap* bitmap = GdiBitmap::fromUnknown (copy);
	ASSERT_NE (bitmap, nullptr);
	EXPECT_EQ (bitmap->getWidth (), 10);
	EXPECT_EQ (bitmap->getHeight (), 4);
	// The screen has no alpha to copy, so the bitmap's alpha counts as unused.
	EXPECT_FALSE (bitmap->isAlphaValid ());
	EXPECT_EQ (pixelAt (bitmap, 0, 0).g, 255);
	EXPECT_EQ (pixelAt (bitmap, 9, 3).r, 0);
	EXPECT_EQ (pixelAt (bitmap, 9, 3).g, 255);
}

TEST (GdiFactory, KeepsWhatItMakesOnFirstRequest)
{
	TRefHolder<IGraphicsFactory> factory (createGraphicsFactory ("GDI"), false);
	ASSERT_TRUE (factory);
	IBitmapFactory* bitmaps = factory->getBitmapFactory ();
	ASSERT_NE (bitmaps, nullptr);
	// Asking again gives the same object. It is not released here, because it belongs to the
	// factory.
	EXPECT_EQ (factory->getBitmapFactory (), bitmaps);
	IFontCollection* fonts = factory->getFontCollection ();
	ASSERT_NE (fonts, nullptr);
	EXPECT_EQ (factory->getFontCollection (), fonts);

	TRefHolder<INativeGraphicsFactory> native (factory, INativeGraphicsFactory::iid);
	ASSERT_TRUE (native);
	LOGFONTW lf {};
	// A negative height is the character height, so -11 becomes size 11, and a weight of 700
	// becomes the bold style.
	lf.lfHeight = -11;
	lf.lfWeight = 700;
	std::memcpy (lf.lfFaceName, u"Arial", 6 * sizeof (char16));
	TRefHolder<IFontFace> face (native->createFontFace (&lf), false);
	ASSERT_TRUE (face);
	EXPECT_EQ (face->getSize (), 11);
	EXPECT_EQ (face->getStyle (), IFontDescription::kBold);
	EXPECT_EQ (native->createFontFace (nullptr), nullptr);
}

TEST (GdiFactory, CompanionStaysPublishedWhileItsFactoryLives)
{
	IGraphicsFactory* before = Graphics::getGdiCompanion ();  // the process-wide engine's, if any
	auto* first = new Graphics::GdiFactory;
	auto* second = new Graphics::GdiFactory;
	if (!first->getCompanion ())
		GTEST_SKIP () << kNeedsCompanion;
	// The newest factory's companion is the published one. As each factory ends, the one before it
	// comes back, down to what was there at the start, which may be null.
	EXPECT_EQ (Graphics::getGdiCompanion (), second->getCompanion ());
	second->release ();
	EXPECT_EQ (Graphics::getGdiCompanion (), first->getCompanion ());
	first->release ();
	EXPECT_EQ (Graphics::getGdiCompanion (), before);
}

} // namespace

} // namespace gdidrawdevice_test
