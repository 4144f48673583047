// The Direct2D engine's draw device: what it asks of the render target (read
// back from the stand-in's record) and the pixels it really draws, on bitmap,
// context and window targets.

#include "gui/os/win/d2ddrawdevice.h"

#include "gui/os/win/d2dfactory.h"
#include "gui/os/win/dwfonts.h"
#include "gui/os/win/graphicsfactory.h"
#include "gui/os/win/wicbitmap.h"

#include "base/fwidechar.h"

#include <d2d1.h>
#include <dwrite.h>
#include <windows.h>

#ifndef _WIN32
#include "winposix/testing.h"
#else
#include "windows/widecalls.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace d2ddrawdevice_test {

#ifndef _WIN32
namespace wt = winposix::testing;
#endif

constexpr uint32 kRed = 0xFFFF0000;
constexpr uint32 kBlue = 0xFF0000FF;

// A 32-bit top-down DIB section selected into a memory context.
struct DibContext
{
	DibContext (int width, int height)
	{
		BITMAPINFO info {};
		info.bmiHeader.biSize = sizeof info.bmiHeader;
		info.bmiHeader.biWidth = width;
		// A negative height puts the top row first in memory, which at () relies on. Rows of
		// 32-bit pixels need no padding, so the row step is simply the width.
		info.bmiHeader.biHeight = -height;
		info.bmiHeader.biPlanes = 1;
		info.bmiHeader.biBitCount = 32;
		dc = CreateCompatibleDC (nullptr);
		bitmap = CreateDIBSection (dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**> (&bits), nullptr, 0);
		old = SelectObject (dc, bitmap);
		this->width = width;
	}
	~DibContext ()
	{
		// The bitmap has to leave the context before it is deleted, since GDI does not delete a
		// bitmap that is still selected.
		SelectObject (dc, old);
		DeleteObject (bitmap);
		DeleteDC (dc);
	}
	uint32 at (int x, int y) const { return bits[y * width + x] & 0xFFFFFF; }

	HDC dc;
	HBITMAP bitmap;
	HGDIOBJ old;
	uint32* bits = nullptr;
	int width;
};

// Counts the offscreens it is handed and keeps one pixel of the last.
class TransferRecorder: public FObject, public IDCTransfer
{
public:
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (IDCTransfer::iid == iid)
		{
			// The pointer handed out counts as a reference, which the caller has to release.
			addRef ();
			*obj = static_cast<IDCTransfer*> (this);
			return kResultOk;
		}
		return FObject::queryInterface (iid, obj);
	}
	// Both bases declare addRef and release. Forwarding them to FObject gives the two interfaces
	// one common count.
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	void transfer (HDC dc) override
	{
		count++;
		// The pixels are copied during the call, as the context belongs to the caller and may be
		// gone afterwards.
		DibContext copy (10, 10);
		BitBlt (copy.dc, 0, 0, 10, 10, dc, 0, 0, SRCCOPY);
		pixel = copy.at (5, 5);
	}

	int count = 0;
	// at () masks the top byte, so a copied pixel can never have this value; a transfer that did
	// not happen cannot pass for a black one.
	uint32 pixel = 0xDEADBEEF;
};

class D2DDevice: public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_TRUE (Graphics::isD2DAvailable ());
		factory = new Graphics::D2DFactory;
		// Borrowed from the factory, so TearDown does not release it.
		bitmapFactory = factory->getBitmapFactory ();
		ASSERT_NE (bitmapFactory, nullptr);
	}
	void TearDown () override
	{
#ifndef _WIN32
		// These settings hold across tests. Clearing them here also covers a test that stopped
		// early at an ASSERT.
		wt::setEndDrawResult (S_OK);
		wt::setBindDCFails (false);
#endif
		for (HWND window : windows)
			DestroyWindow (window);
		// Null when a test has released the factory itself to see what happens without it.
		if (factory)
			factory->release ();
	}

	WICBitmap* newBitmap (double width, double height)
	{
		const double size[2] = {width, height};
		// The caller gets the reference and has to release it; the tests put it in a TRefHolder
		// with false, which takes it over without adding another. The cast holds because this
		// factory makes its bitmaps as WICBitmap.
		return static_cast<WICBitmap*> (bitmapFactory->createBitmap (size));
	}
	D2DDrawDevice* deviceFor (WICBitmap* bitmap)
	{
		return d2dObjectOf<D2DDrawDevice> (factory->createBitmapDrawDevice (bitmap));
	}
	HWND newWindow (int width, int height)
	{
		WNDCLASSW windowClass {};
		windowClass.lpfnWndProc = &DefWindowProcW;
		windowClass.lpszClassName = asWCHAR (u"D2DDeviceTestWindow");
		// From the second window on, the class is already registered and this call fails. The
		// result is not looked at, because the window needs only the class name.
		RegisterClassW (&windowClass);
		HWND window = CreateWindowExW (0, u"D2DDeviceTestWindow", u"", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
		                               nullptr, nullptr, nullptr, nullptr);
		// Noted so that TearDown destroys the window even if the test stops early.
		windows.push_back (window);
		return window;
	}
#ifndef _WIN32
	static std::vector<std::string> calls (D2DDrawDevice* device)
	{
		return wt::renderTargetCalls (device->getRenderTarget ());
	}
	// The last recorded call that starts with the name, or "".
	static std::string lastCall (D2DDrawDevice* device, const std::string& name)
	{
		// The record grows during a test, so the search runs from its end. Only the beginning is
		// compared, and the whole entry with its numbers is returned.
		std::vector<std::string> all = calls (device);
		for (auto it = all.rbegin (); it != all.rend (); ++it)
			if (it->compare (0, name.size (), name) == 0)
				return *it;
		return std::string ();
	}
#endif
	// Straight ARGB of one pixel.
	static uint32 pixel (WICBitmap* bitmap, int32 x, int32 y)
	{
		// The accessor is held only for this read. Without one the result is 0xDEADBEEF, which
		// differs from the colours the tests expect.
		TRefHolder<IBitmapAccessor> access (bitmap->openAccessor (0), false);
		return access ? static_cast<uint32*> (access->getRowAddress (y))[x] : 0xDEADBEEF;
	}
	static void fill (WICBitmap* bitmap, uint32 argb)
	{
		// Opened with 2 because the pixels are written; pixel () reads with 0.
		TRefHolder<IBitmapAccessor> access (bitmap->openAccessor (2), false);
		// A failure here leaves only fill, not the test that called it.
		ASSERT_TRUE (access);
		double size[2];
		bitmap->getSize (size);
		for (int32 y = 0; y < int32 (size[1]); y++)
			std::fill_n (static_cast<uint32*> (access->getRowAddress (y)), int32 (size[0]), argb);
	}

	Graphics::D2DFactory* factory = nullptr;
	IBitmapFactory* bitmapFactory = nullptr;
	std::vector<HWND> windows;
};

#ifndef _WIN32
// Stand-in only: the render target's record of calls.
TEST_F (D2DDevice, LineEndsAreOrderedAndSnappedWithoutAntialiasing)
{
	// Without antialiasing a coordinate goes to the middle of its pixel: 1.7 becomes 1.5 and 6.8
	// becomes 6.5. The ends of a level or upright line are also put in rising order, and the far
	// end moves half a pixel on, so 10.3 becomes 10.5 and then 11. At widths 2 and 4 the line
	// shifts one pixel sideways, as 5.5 to 6.5. With antialiasing only the order changes.
	struct Case
	{
		double from[2], to[2];
		double width;
		bool antialias;
		const char* drawn;
	} cases[] = {
	    {{10.3, 5.7}, {2.0, 5.7}, 1, false, "DrawLine 2.5 5.5 11 5.5 1"},
	    {{10.3, 5.7}, {2.0, 5.7}, 2, false, "DrawLine 2.5 6.5 11 6.5 2"},
	    {{3.2, 9.6}, {3.2, 1.1}, 1, false, "DrawLine 3.5 1.5 3.5 10 1"},
	    {{3.2, 9.6}, {3.2, 1.1}, 4, false, "DrawLine 4.5 1.5 4.5 10 4"},
	    {{1.2, 1.7}, {6.8, 4.1}, 1, false, "DrawLine 1.5 1.5 6.5 4.5 1"},
	    {{10.3, 5.7}, {2.0, 5.7}, 1, true, "DrawLine 2 5.7 10.3 5.7 1"},
	};
	TRefHolder<WICBitmap> bitmap (newBitmap (20, 20), false);
	TRefHolder<D2DDrawDevice> device (deviceFor (bitmap), false);
	ASSERT_TRUE (device);
	for (const Case& c : cases)
	{
		device->setAntialias (c.antialias);
		device->setLineWidth (c.width);
		EXPECT_EQ (device->drawLine (c.from, c.to), kResultOk);
		EXPECT_EQ (lastCall (device, "DrawLine"), c.drawn);
	}
}
#endif

#ifndef _WIN32
// Stand-in only: the render target's record of calls.
TEST_F (D2DDevice, FramesFillsAndEllipses)
{
	TRefHolder<WICBitmap> bitmap (newBitmap (30, 30), false);
	TRefHolder<D2DDrawDevice> device (deviceFor (bitmap), false);
	ASSERT_TRUE (device);
	// Rectangles go in as x, y, width and height, while the record shows edges. An outline of
	// width 1 is shifted by one pixel to 1 1 11 11; at width 2 it stays at 0 0 10 10.
	const double square[4] = {0, 0, 10, 10};
	device->drawRect (square, kDrawOutline);
	EXPECT_EQ (lastCall (device, "DrawRectangle"), "DrawRectangle 1 1 11 11 1");
	device->setLineWidth (2);
	device->drawRect (square, kDrawOutline);
	EXPECT_EQ (lastCall (device, "DrawRectangle"), "DrawRectangle 0 0 10 10 2");
	// Emptied so that the comparison below sees just the next two calls.
	wt::clearRenderTargetCalls (device->getRenderTarget ());
	const double tall[4] = {0, 0, 10, 20};
	device->drawRect (tall, kDrawOutline | kDrawFill);
	device->drawEllipse (tall, kDrawOutline | kDrawFill);
	// The fill comes before the outline, which would otherwise be partly covered. The ellipse is
	// centred at (5, 10), and its radii are half a pixel less than half the size: 5 - 0.5 and 10 -
	// 0.5.
	EXPECT_EQ (calls (device), (std::vector<std::string> {"FillRectangle 0 0 10 20", "DrawRectangle 0 0 10 20 2",
	                                                      "FillEllipse 5 10 4.5 9.5", "DrawEllipse 5 10 4.5 9.5 2"}));
}
#endif

TEST_F (D2DDevice, DrawsRealPixelsIntoTheBitmap)
{
	TRefHolder<WICBitmap> bitmap (newBitmap (20, 20), false);
	{
		// A bitmap device ends its pass only when it goes, so the pixels are read after this
		// block.
		TRefHolder<D2DDrawDevice> device (deviceFor (bitmap), false);
		ASSERT_TRUE (device);
		device->setFillColor (kRed);
		const double box[4] = {2, 2, 6, 6};
		device->drawRect (box, kDrawFill);
		device->setLineColor (kBlue);
		device->setAntialias (false);
		// Snapping turns 2 into 2.5 and 15.6 into 15.5 and then 16, so x 15 is the last pixel
		// covered. The height 12.2 becomes 12.5, the middle of row 12.
		const double from[2] = {2, 12.2}, to[2] = {15.6, 12.2};
		device->drawLine (from, to);
	}
	EXPECT_EQ (pixel (bitmap, 4, 4), kRed);
	EXPECT_EQ (pixel (bitmap, 9, 4), 0u) << "outside the fill";
	// The aliased line covers row 12 through x 15 and nothing above or below.
	EXPECT_EQ (pixel (bitmap, 3, 12), kBlue);
	EXPECT_EQ (pixel (bitmap, 15, 12), kBlue);
	EXPECT_EQ (pixel (bitmap, 16, 12), 0u);
	EXPECT_EQ (pixel (bitmap, 8, 11), 0u);
	EXPECT_EQ (pixel (bitmap, 8, 13), 0u);
}

#ifndef _WIN32
// Stand-in only: the count of stroke styles made.
TEST_F (D2DDevice, LineStylesMakeAStrokeStyleOnlyWhenChanged)
{
	TRefHolder<WICBitmap> bitmap (newBitmap (10, 10), false);
	TRefHolder<D2DDrawDevice> device (deviceFor (bitmap), false);
	ASSERT_TRUE (device);
	LineStyle plain;
	device->setLineStyle (&plain);
	// A style without dashes or caps needs no stroke style object.
	EXPECT_EQ (device->getStrokeStyle (), nullptr);
	LineStyle dashed;
	dashed.cap = 1;
	dashed.dashCount = 2;
	dashed.dashes[0] = 3;
	dashed.dashes[1] = 1;
	// The counter runs on across tests, so only the difference counts.
	int before = wt::strokeStylesMade ();
	device->setLineStyle (&dashed);
	ID2D1StrokeStyle* made = device->getStrokeStyle ();
	ASSERT_NE (made, nullptr);
	EXPECT_EQ (made->GetDashStyle (), D2D1_DASH_STYLE_CUSTOM);
	EXPECT_EQ (made->GetStartCap (), D2D1_CAP_STYLE_ROUND);
	EXPECT_EQ (made->GetDashesCount (), 2u);
	// Setting an equal style again must keep the object: the count has grown by one in all and the
	// pointer is the same.
	device->setLineStyle (&dashed);
	EXPECT_EQ (wt::strokeStylesMade (), before + 1);
	EXPECT_EQ (device->getStrokeStyle (), made);
	device->setLineStyle (&plain);
	EXPECT_EQ (device->getStrokeStyle (), nullptr);
}
#endif

#ifndef _WIN32
// Stand-in only: the render target's record of calls.
TEST_F (D2DDevice, SavedStatesAndTransforms)
{
	TRefHolder<WICBitmap> bitmap (newBitmap (10, 10), false);
	TRefHolder<D2DDrawDevice> device (deviceFor (bitmap), false);
	ASSERT_TRUE (device);
	const std::vector<double> identity {1, 0, 0, 1, 0, 0};
	auto transform = [&] { return std::vector<double> (device->getTransform (), device->getTransform () + 6); };
	// With nothing saved the call answers 1 and leaves the transform as it was.
	EXPECT_EQ (device->restoreState (), 1);
	EXPECT_EQ (transform (), identity);

	const double scale[6] = {2, 0, 0, 2, 0, 0};
	const double move[6] = {1, 0, 0, 1, 3, 4};
	device->concatTransform (scale);
	// Saved after the scale and before the move, so the restore has to bring back the scale
	// without the offset.
	EXPECT_EQ (device->saveState (), 1);
	device->concatTransform (move);
	// The move applies first, then the scale.
	EXPECT_EQ (transform (), (std::vector<double> {2, 0, 0, 2, 6, 8}));
	EXPECT_EQ (lastCall (device, "SetTransform"), "SetTransform 2 0 0 2 6 8");
	device->setLineWidth (3);
	EXPECT_EQ (device->restoreState (), kResultOk);
	EXPECT_EQ (transform (), (std::vector<double> {2, 0, 0, 2, 0, 0}));
	EXPECT_EQ (lastCall (device, "RestoreDrawingState"), "RestoreDrawingState");
	const double square[4] = {0, 0, 4, 4};
	device->drawRect (square, kDrawOutline);
	// The shift by one pixel belongs to an outline of width 1, so these edges show that the width
	// of 3 set after the save is gone.
	EXPECT_EQ (lastCall (device, "DrawRectangle"), "DrawRectangle 1 1 5 5 1") << "the line width comes back too";
	EXPECT_EQ (device->restoreState (), 1);
}
#endif

#ifndef _WIN32
// Stand-in only: the render target's record of calls.
TEST_F (D2DDevice, ClipsReplaceEachOtherAndEndDrawPopsThem)
{
	HWND window = newWindow (40, 30);
	TRefHolder<IDrawDevice> made (factory->createPermanentDrawDevice (window, nullptr, nullptr), false);
	auto* device = d2dObjectOf<D2DDrawDevice> (made);
	ASSERT_TRUE (device);
	EXPECT_EQ (device->beginDraw (), kResultOk);
	const double first[4] = {0, 0, 10, 10}, second[4] = {5, 5, 10, 10};
	device->setClipRect (first);
	// Clips on a render target nest. Without the pop before the second push, only the overlap of
	// the two, 5 5 10 10, would be drawn.
	device->setClipRect (second);
	// Direct2D wants each pushed clip popped before EndDraw, so the device removes the one still
	// set.
	EXPECT_EQ (device->endDraw (), kResultOk);
	EXPECT_EQ (calls (device), (std::vector<std::string> {"BeginDraw", "PushAxisAlignedClip 0 0 10 10 0",
	                                                      "PopAxisAlignedClip", "PushAxisAlignedClip 5 5 15 15 0",
	                                                      "PopAxisAlignedClip", "EndDraw"}));

	// A device whose pass began when it was made ends it only when it goes.
	TRefHolder<WICBitmap> bitmap (newBitmap (10, 10), false);
	TRefHolder<D2DDrawDevice> once (deviceFor (bitmap), false);
	ASSERT_TRUE (once);
	once->setClipRect (first);
	wt::clearRenderTargetCalls (once->getRenderTarget ());
	// The answer is 1 and nothing reaches the target, so the clip stays set and drawing can go on.
	EXPECT_EQ (once->endDraw (), 1);
	EXPECT_TRUE (calls (once).empty ());
}
#endif

#ifndef _WIN32
// Stand-in only: the render target's record of calls and EndDraw made to fail.
TEST_F (D2DDevice, WindowTargetsResizeAndReportALostTarget)
{
	HWND window = newWindow (40, 30);
	TRefHolder<IDrawDevice> made (factory->createPermanentDrawDevice (window, nullptr, nullptr), false);
	auto* device = d2dObjectOf<D2DDrawDevice> (made);
	ASSERT_TRUE (device);
	IPermanentDrawDevice* permanent = nullptr;
	ASSERT_EQ (made->queryInterface (IPermanentDrawDevice::iid, reinterpret_cast<void**> (&permanent)), kResultOk);
	// The query added a reference. It can go at once, because made keeps the device alive and only
	// the address is compared.
	permanent->release ();
	EXPECT_EQ (permanent, static_cast<IPermanentDrawDevice*> (device));

	const double same[2] = {40, 30}, wider[2] = {50, 30};
	// An unchanged size answers 1 and needs no Resize call.
	EXPECT_EQ (device->resize (same), 1);
	EXPECT_EQ (device->resize (wider), kResultOk);
	EXPECT_EQ (lastCall (device, "Resize"), "Resize 50 30");

	device->beginDraw ();
	device->setFillColor (kRed);
	const double box[4] = {0, 0, 50, 30};
	device->drawRect (box, kDrawFill);
	EXPECT_EQ (device->endDraw (), kResultOk);
	EXPECT_EQ (wt::windowPixel (window, 20, 10) & 0xFFFFFF, kRed & 0xFFFFFF) << "EndDraw shows the pixels";

	// The lost target is only simulated, through the result that EndDraw gives from here on.
	wt::setEndDrawResult (D2DERR_RECREATE_TARGET);
	device->beginDraw ();
	EXPECT_EQ (device->endDraw (), IPermanentDrawDevice::kRecreateDevice);
	wt::setEndDrawResult (E_FAIL);
	device->beginDraw ();
	EXPECT_EQ (device->endDraw (), kResultOk) << "only a lost target reaches the caller";
}
#endif

#ifndef _WIN32
// Stand-in only: the render target's record of calls.
TEST_F (D2DDevice, ScrollingMovesPixelsOfAWindowTarget)
{
	HWND window = newWindow (40, 30);
	TRefHolder<IDrawDevice> made (factory->createPermanentDrawDevice (window, nullptr, nullptr), false);
	auto* device = d2dObjectOf<D2DDrawDevice> (made);
	ASSERT_TRUE (device);
	device->beginDraw ();
	device->setFillColor (kRed);
	const double box[4] = {0, 0, 10, 30};
	device->drawRect (box, kDrawFill);
	device->endDraw ();
	const double all[4] = {0, 0, 40, 30};
	// Moving a 40 wide area by 20 keeps its left half, 0 to 20, which is copied to an intermediate
	// bitmap and drawn at 20 to 40. The red strip from 0 to 10 then covers 20 to 30, so x 25 is
	// red.
	EXPECT_EQ (device->scrollRect (all, 20, 0), kResultOk);
	EXPECT_EQ (lastCall (device, "CopyFromRenderTarget"), "CopyFromRenderTarget 0 0 20 30");
	EXPECT_EQ (lastCall (device, "DrawBitmap"), "DrawBitmap 20 0 40 30 1 1 0 0 20 30");
	EXPECT_EQ (wt::windowPixel (window, 25, 10) & 0xFFFFFF, kRed & 0xFFFFFF);

	TRefHolder<WICBitmap> bitmap (newBitmap (10, 10), false);
	TRefHolder<D2DDrawDevice> once (deviceFor (bitmap), false);
	EXPECT_EQ (once->scrollRect (all, 5, 0), 1) << "only between passes of a window device";
}
#endif

TEST_F (D2DDevice, OffscreenWindowTargetsHandTheirPixelsToTheTransfer)
{
	HWND window = newWindow (40, 30);
	// Lives on the stack and is declared before made, so it is destroyed after the device that
	// calls it.
	TransferRecorder recorder;
	TRefHolder<IDrawDevice> made (factory->createPermanentDrawDevice (window, nullptr, &recorder), false);
	auto* device = d2dObjectOf<D2DDrawDevice> (made);
	ASSERT_TRUE (device);
	const double same[2] = {40, 30}, grown[2] = {50, 30}, shrunk[2] = {20, 20};
	EXPECT_EQ (device->resize (same), 1);
	// The offscreen cannot grow, so a larger size asks the caller for a new device. A smaller one
	// fits into the existing pixels and is accepted.
	EXPECT_EQ (device->resize (grown), IPermanentDrawDevice::kRecreateDevice);
	EXPECT_EQ (device->resize (shrunk), kResultOk);

	device->beginDraw ();
	device->setFillColor (kBlue);
	const double box[4] = {0, 0, 10, 10};
	device->drawRect (box, kDrawFill);
	EXPECT_EQ (device->endDraw (), kResultOk);
	EXPECT_EQ (recorder.count, 1);
	// The recorder reads the pixel at (5, 5), inside the 10 by 10 box.
	EXPECT_EQ (recorder.pixel, kBlue & 0xFFFFFF);
	// Releases the last reference while the recorder is still there to count a further transfer.
	made = nullptr;
	EXPECT_EQ (recorder.count, 1) << "a per-pass device hands nothing over when it goes";
}

#ifndef _WIN32
// Stand-in only: BindDC made to fail.
TEST_F (D2DDevice, ContextDevicesDrawIntoTheContextDirectlyOrThroughAnOffscreen)
{
	// Flags of 0 with a working BindDC draw through a DC render target. Flag 2 or a failing BindDC
	// leads to an offscreen, whose transfer into the context the device owns itself, as
	// kOwnedTransfer shows. A caller's transfer may come on top in both ways.
	struct Case
	{
		uint32 flags;
		bool bindFails;
		bool dcTarget;
		bool withTransfer;
	} cases[] = {{0, false, true, false}, {0, true, false, false}, {2, false, false, false},
	             {0, false, true, true},  {0, true, false, true}};
	for (const Case& c : cases)
	{
		DibContext context (30, 30);
		TransferRecorder recorder;
		wt::setBindDCFails (c.bindFails);
		// The area begins at (10, 5), so the 4 by 4 box drawn at the device's origin covers x 10
		// to 13 and y 5 to 8 of the context. The points checked below lie inside the box, beside
		// it, and left of the area.
		const double area[4] = {10, 5, 12, 12};
		TRefHolder<IDrawDevice> made (factory->createContextDrawDevice (context.dc, area, c.flags, nullptr,
		                                                                 c.withTransfer ? &recorder : nullptr), false);
		auto* device = d2dObjectOf<D2DDrawDevice> (made);
		ASSERT_TRUE (device) << c.flags << c.bindFails;
		ID2D1DCRenderTarget* dcTarget = nullptr;
		// A successful query adds a reference, which is why the pointer is released right after.
		EXPECT_EQ (SUCCEEDED (device->getRenderTarget ()->QueryInterface (IID_ID2D1DCRenderTarget,
		                                                                  reinterpret_cast<void**> (&dcTarget))),
		           c.dcTarget);
		if (dcTarget)
			dcTarget->Release ();
		EXPECT_EQ ((device->getMode () & D2DDrawDevice::kOwnedTransfer) != 0, !c.dcTarget);
		device->setFillColor (kRed);
		const double box[4] = {0, 0, 4, 4};
		device->drawRect (box, kDrawFill);
		EXPECT_EQ (context.at (11, 6), 0u) << "nothing reaches the context before the pass ends";
		// Dropping the last reference ends the pass, and only then do the pixels reach the
		// context.
		made = nullptr;
		EXPECT_EQ (context.at (11, 6), kRed & 0xFFFFFF) << c.flags << c.bindFails;
		EXPECT_EQ (context.at (15, 10), 0u) << "outside the fill";
		EXPECT_EQ (context.at (5, 6), 0u) << "outside the device's area";
		EXPECT_EQ (recorder.count, c.withTransfer ? 1 : 0) << "the caller's transfer follows at the end";
	}
}
#endif

#ifndef _WIN32
// Stand-in only: the render target's record of calls.
TEST_F (D2DDevice, TextIsAlignedByTheFlags)
{
	IFontCollection* fonts = factory->getFontCollection ();
	ASSERT_NE (fonts, nullptr);
	IFontDescription* family = fonts->findFamily (u"Arial");
	ASSERT_NE (family, nullptr);
	// The face is owned and released by the holder, while the collection and the family are
	// borrowed from the factory.
	TRefHolder<IFontFace> face (family->createFontFace (12, 0), false);
	auto* dwFace = d2dObjectOf<DWFontFace> (face);
	ASSERT_TRUE (dwFace);
	TRefHolder<WICBitmap> bitmap (newBitmap (120, 40), false);
	{
		TRefHolder<D2DDrawDevice> device (deviceFor (bitmap), false);
		ASSERT_TRUE (device);
		const double rect[4] = {0, 0, 120, 40};
		EXPECT_EQ (device->drawText (u"HHH", rect, face, 0xFF000000, 5), 1);
		// The alignment is set on the text format that belongs to the face, so it can still be
		// read there after the call.
		EXPECT_EQ (dwFace->getTextFormat ()->GetTextAlignment (), DWRITE_TEXT_ALIGNMENT_LEADING);
		EXPECT_EQ (dwFace->getTextFormat ()->GetParagraphAlignment (), DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
		EXPECT_EQ (lastCall (device, "DrawText"), "DrawText 3 0 0 120 40");
	}
	// Any pixel with some alpha counts as ink. Three letters of size 12 fit into the corner of 40
	// by 16, so ink elsewhere would mean a wrong alignment.
	int leftTop = 0, elsewhere = 0;
	for (int32 y = 0; y < 40; y++)
		for (int32 x = 0; x < 120; x++)
			if (pixel (bitmap, x, y) >> 24)
				(x < 40 && y < 16 ? leftTop : elsewhere)++;
	EXPECT_GT (leftTop, 10);
	EXPECT_EQ (elsewhere, 0);
}
#endif

#ifndef _WIN32
// Stand-in only: the render target's record of calls.
TEST_F (D2DDevice, DeviceBitmapsAreKeptUntilThePixelsChange)
{
	TRefHolder<WICBitmap> source (newBitmap (4, 4), false);
	fill (source, kBlue);
	TRefHolder<WICBitmap> canvas (newBitmap (10, 10), false);
	TRefHolder<D2DDrawDevice> device (deviceFor (canvas), false);
	ASSERT_TRUE (device);
	const double part[4] = {0, 0, 4, 4}, at[2] = {1, 1};
	EXPECT_EQ (device->drawBitmap (source, part, at, 1.0), kResultOk);
	// Drawing has made a device bitmap of the source for this device, and the source keeps it.
	ID2D1Bitmap* first = source->getDeviceBitmap (device);
	ASSERT_NE (first, nullptr);
	EXPECT_EQ (lastCall (device, "DrawBitmap"), "DrawBitmap 1 1 5 5 1 1 0 0 4 4");
	fill (source, kRed);  // locking drops the device bitmap
	const double scaled[4] = {5, 5, 4, 4};
	EXPECT_EQ (device->drawBitmapScaled (source, scaled, 1.0), kResultOk);
	// Ends the pass so that the canvas can be read. The first drawing must still be blue although
	// the source turned red before the pass ended.
	device = nullptr;
	EXPECT_EQ (pixel (canvas, 2, 2), kBlue);
	EXPECT_EQ (pixel (canvas, 7, 7), kRed) << "the second draw used the changed pixels";
}
#endif

TEST_F (D2DDevice, BitmapsAndDevicesMayGoInEitherOrder)
{
	for (bool bitmapFirst : {true, false})
	{
		auto* source = newBitmap (4, 4);
		TRefHolder<WICBitmap> canvas (newBitmap (8, 8), false);
		D2DDrawDevice* device = deviceFor (canvas);
		ASSERT_TRUE (device);
		const double part[4] = {0, 0, 4, 4}, at[2] = {0, 0};
		device->drawBitmap (source, part, at, 0.5);
		// Makes sure that a device bitmap really ties the two objects together; without it the
		// order of release would prove nothing.
		ASSERT_NE (source->getDeviceBitmap (device), nullptr);
		if (bitmapFirst)
		{
			// The device still refers to the bitmap's device copy when the bitmap goes first, and
			// the other way round below. Whichever goes first has to undo the link, or the second
			// would reach into freed memory.
			source->release ();
			device->release ();
		}
		else
		{
			device->release ();
			source->release ();
		}
	}
}

TEST_F (D2DDevice, ObjectsOfOtherKindsAreRefused)
{
	TRefHolder<WICBitmap> canvas (newBitmap (8, 8), false);
	TRefHolder<D2DDrawDevice> device (deviceFor (canvas), false);
	ASSERT_TRUE (device);
	TransferRecorder stranger;  // an FObject of no engine
	// The casts disguise an object of another kind as a path. The device has to find out what it
	// got before it uses it as one of its own.
	auto* notAPath = reinterpret_cast<IGraphicsPath*> (static_cast<FObject*> (&stranger));
	EXPECT_EQ (device->drawPath (notAPath, kDrawFill, nullptr), kInvalidArgument);
	const double part[4] = {0, 0, 4, 4}, at[2] = {0, 0};
	// Unlike a foreign path, a foreign bitmap is answered with kResultOk.
	EXPECT_EQ (device->drawBitmap (reinterpret_cast<IPlatformBitmap*> (static_cast<FObject*> (&stranger)), part, at, 1),
	           kResultOk);
	// This device offers no fast lines or rectangles: making them gives null and drawing them
	// kNotImplemented.
	EXPECT_EQ (device->createFastLines (10), nullptr);
	EXPECT_EQ (device->drawFastLines (nullptr), kNotImplemented);
	EXPECT_EQ (device->createFastRects (10), nullptr);
	EXPECT_EQ (device->drawFastRects (nullptr, kDrawFill), kNotImplemented);
	EXPECT_EQ (factory->createBitmapDrawDevice (nullptr), nullptr);
}

#ifndef _WIN32
// Stand-in only: the render target's record of calls.
TEST_F (D2DDevice, PathsAreFilledOnlyWhereTheirFiguresAreFilled)
{
	TRefHolder<IGraphicsPath> path (factory->createPath (), false);
	ASSERT_TRUE (path);
	{
		// Released at the end of this block, before the path is drawn, since a Direct2D geometry
		// is usable only once its sink is closed.
		TRefHolder<IPathAccessor> sink (path->openAccessor (), false);
		ASSERT_TRUE (sink);
		const double a[2] = {0, 0}, b[2] = {8, 0}, c[2] = {0, 8};
		sink->beginFigure (a, true);
		sink->addLine (b);
		sink->addLine (c);
		sink->endFigure (true);
		const double d[2] = {10, 10}, e[2] = {18, 10}, f[2] = {10, 18};
		// The second argument decides about filling: true for the first triangle, false for this
		// one.
		sink->beginFigure (d, false);
		sink->addLine (e);
		sink->addLine (f);
		sink->endFigure (true);
	}
	TRefHolder<WICBitmap> canvas (newBitmap (20, 20), false);
	{
		TRefHolder<D2DDrawDevice> device (deviceFor (canvas), false);
		ASSERT_TRUE (device);
		device->setFillColor (kRed);
		// Moves the path by (1, 1). The filled triangle then starts at (1, 1) and contains pixel
		// (3, 3); the hollow one starts at (11, 11) and contains (12, 12).
		const double move[6] = {1, 0, 0, 1, 1, 1};
		EXPECT_EQ (device->drawPath (path, kDrawFill, move), kResultOk);
		std::vector<std::string> all = calls (device);
		// The neighbours of the fill are compared by position, because the transform and the
		// antialias mode have to be set before it and the transform put back right after.
		auto fillAt = std::find (all.begin (), all.end (), "FillGeometry");
		ASSERT_NE (fillAt, all.end ());
		EXPECT_EQ (*(fillAt - 1), "SetAntialiasMode 0") << "paths are drawn antialiased";
		EXPECT_EQ (*(fillAt - 2), "SetTransform 1 0 0 1 1 1");
		EXPECT_EQ (*(fillAt + 1), "SetTransform 1 0 0 1 0 0") << "then the device transform again";
	}
	EXPECT_EQ (pixel (canvas, 3, 3), kRed);
	EXPECT_EQ (pixel (canvas, 12, 12), 0u) << "the hollow figure is not filled";
}
#endif

TEST_F (D2DDevice, TheEngineChooserGivesAWorkingEngine)
{
	// The fixture's engine goes first, so the chosen one has to work without it. The null keeps
	// TearDown from releasing it a second time.
	factory->release ();
	factory = nullptr;
	TRefHolder<IGraphicsFactory> chosen (createGraphicsFactory ("D2D"), false);
	ASSERT_TRUE (chosen);
	const double size[2] = {6, 6};
	TRefHolder<IPlatformBitmap> bitmap (chosen->getBitmapFactory ()->createBitmap (size), false);
	{
		TRefHolder<IDrawDevice> device (chosen->createBitmapDrawDevice (bitmap), false);
		ASSERT_TRUE (device);
		device->setFillColor (kBlue);
		const double box[4] = {0, 0, 6, 6};
		EXPECT_EQ (device->drawRect (box, kDrawFill), kResultOk);
	}
	// The cast holds only because "D2D" was chosen, whose bitmaps are WICBitmap objects.
	EXPECT_EQ (pixel (static_cast<WICBitmap*> (bitmap.get ()), 3, 3), kBlue);
}

#ifndef _WIN32
// Stand-in only: the count of refused calls.
TEST_F (D2DDevice, DevicesOutlivingTheEngineDropTheirObjectsWithoutCalls)
{
	TRefHolder<WICBitmap> source (newBitmap (4, 4), false);
	TRefHolder<WICBitmap> canvas (newBitmap (8, 8), false);
	D2DDrawDevice* device = deviceFor (canvas);
	ASSERT_TRUE (device);
	// From here to the clip the device collects the kinds of things it has to drop later: colours
	// for its brushes, a stroke style, a saved state, a device bitmap and an open clip.
	device->setFillColor (kRed);
	device->setLineColor (kBlue);
	LineStyle dashed;
	dashed.dashCount = 2;
	dashed.dashes[0] = dashed.dashes[1] = 2;
	device->setLineStyle (&dashed);
	device->saveState ();
	const double part[4] = {0, 0, 4, 4}, at[2] = {0, 0};
	device->drawBitmap (source, part, at, 1);
	const double clip[4] = {0, 0, 4, 4};
	device->setClipRect (clip);

	// The engine goes while the device is still alive and its pass is still open.
	factory->release ();
	factory = nullptr;
	// Counted after the engine has gone, so that only calls made by the device's own release would
	// raise the number.
	int refused = wt::refusedObjectCalls ("d2d1");
	device->release ();
	EXPECT_EQ (wt::refusedObjectCalls ("d2d1"), refused);
}
#endif

} // namespace d2ddrawdevice_test
