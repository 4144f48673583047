// The GDI+ engine's factory: GDI+'s lifetime, the kept members, and the
// devices it makes for windows, contexts and bitmaps.

#include "gui/os/win/gdiplusfactory.h"

#include "gui/draw/ibitmapfilter.h"
#include "gdiplusfixture.h"
#include "gui/os/win/gdiplusdrawdevice.h"
#include "gui/os/win/graphicsfactory.h"

#include <windows.h>

#ifndef _WIN32
#include "winposix/testing.h"
namespace testing_ = winposix::testing;
#else
#include "windows/testcontrols.h"
#include "windows/widecalls.h"
#endif
#include "base/fwidechar.h"
#ifdef _WIN32
namespace testing_ = wintesting;
#endif

#include <gtest/gtest.h>

namespace {

// Both colours are 0xAARRGGBB with full alpha. The tests compare them with the unmasked window
// pixel, so the alpha byte has to match as well as the colour.
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;

// A visible window with a white client area of 120 x 80.
class GdiPlusWindow: public GdiPlusEngine
{
protected:
	// The base class has already made the factory when this runs, so GDI+ objects can be used as
	// soon as the window exists.
	GdiPlusWindow ()
	{
		WNDCLASSW windowClass {};
		windowClass.lpfnWndProc = &DefWindowProcW;
		windowClass.lpszClassName = asWCHAR (u"GdiPlusTestWindow");
		windowClass.hbrBackground = static_cast<HBRUSH> (GetStockObject (WHITE_BRUSH));
		// Each test registers the class again and the result is ignored: once the name exists, a
		// further call fails and the earlier registration serves.
		RegisterClassW (&windowClass);
		// A popup without border or caption has a client area as large as the window, so 120 x 80
		// needs no adjustment.
		window = CreateWindowExW (0, u"GdiPlusTestWindow", u"", WS_POPUP | WS_VISIBLE, 0, 0, 120, 80, nullptr,
		                          nullptr, nullptr, nullptr);
		// Sends the pending paint message at once, so the white background is there before a test
		// reads its first pixel.
		UpdateWindow (window);
	}
	// The window goes before the factory, because the base destructor that releases the factory
	// runs after this one.
	~GdiPlusWindow () override { DestroyWindow (window); }

	// The window's colour without alpha, which GDI leaves at 0.
	uint32_t rgb (int x, int y) { return testing_::windowPixel (window, x, y) & 0xFFFFFF; }

	INativeGraphicsFactory* native () { return static_cast<INativeGraphicsFactory*> (factory); }

	// A filled rectangle of (10, 10, 20, 20) through a window device.
	void paint (const double* updateRect, uint32_t color, bool checkBeforeEnd = false)
	{
		IDrawDevice* device = native ()->createWindowDrawDevice (window, updateRect);
		// A failed assertion leaves this helper only; the calling test carries on with its own
		// checks.
		ASSERT_NE (device, nullptr);
		device->setFillColor (color);
		const double rect[4] = {10, 10, 20, 20};
		device->drawRect (rect, kDrawFill);
		if (checkBeforeEnd)
		{
			EXPECT_NE (testing_::windowPixel (window, 15, 15), color);  // not yet on the window
		}
		// Drops the test's reference and so ends the device. With an update rectangle that has an
		// area, this is the moment the pixels reach the window.
		device->release ();
	}

	HWND window = nullptr;
};

struct RecordingListener: FObject, IDrawDeviceListener
{
	// FObject and the listener interface both declare the reference methods; these overrides lead
	// both to the one count in FObject.
	tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }
	void contextReleased (HDC dc) override { released.push_back (dc); }
	std::vector<HDC> released;
};

} // namespace

// Uses no fixture, so the factory made here is the only one in the test and its release can be
// seen to stop GDI+.
TEST (GdiPlusFactory, RunsGdiPlusWhileItLivesAndKeepsItsMembers)
{
	IGraphicsFactory* made = createGraphicsFactory ("GDI+");
	ASSERT_NE (made, nullptr);
	auto* factory = static_cast<Graphics::GdiPlusFactory*> (made);
	EXPECT_TRUE (factory->isA ("GdiPlusFactory"));
	EXPECT_TRUE (Graphics::GdiPlusFactory::isGdiPlusRunning ());

	IBitmapFactory* bitmaps = made->getBitmapFactory ();
	ASSERT_NE (bitmaps, nullptr);
	// Asking twice must give the same pointer. The members belong to the factory, so the test does
	// not release them.
	EXPECT_EQ (made->getBitmapFactory (), bitmaps);
	IFontCollection* fonts = made->getFontCollection ();
	ASSERT_NE (fonts, nullptr);
	EXPECT_EQ (made->getFontCollection (), fonts);
	IBitmapFilterFactory* filters = made->getBitmapFilterFactory ();
	ASSERT_NE (filters, nullptr);
	EXPECT_EQ (made->getBitmapFilterFactory (), filters);
	EXPECT_STREQ (filters->getFilterName (0), "AdjustHSL");

	// A bitmap made now and released in time is deleted through GDI+.
	const double size[2] = {4, 4};
	IPlatformBitmap* bitmap = bitmaps->createBitmap (size);
	ASSERT_NE (bitmap, nullptr);
	bitmap->release ();

	made->release ();
	EXPECT_FALSE (Graphics::GdiPlusFactory::isGdiPlusRunning ());
}

TEST_F (GdiPlusWindow, AnUpdateRectangleWithoutAreaDrawsStraightIntoTheWindow)
{
	ASSERT_NE (window, nullptr);
	ASSERT_EQ (rgb (15, 15), 0xFFFFFFu);
	// A width of 0 is enough to make the area empty, although the height is 20.
	const double flat[4] = {10, 10, 0, 20};
	paint (flat, kRed);
	EXPECT_EQ (Graphics::GdiPlusFactory::getBackBuffer (), nullptr);
	EXPECT_EQ (testing_::windowPixel (window, 15, 15), kRed);

	// Green over the earlier red proves that this second paint reached the window and the pixel is
	// not a leftover.
	paint (nullptr, kGreen);
	EXPECT_EQ (Graphics::GdiPlusFactory::getBackBuffer (), nullptr);
	EXPECT_EQ (testing_::windowPixel (window, 15, 15), kGreen);
}

TEST_F (GdiPlusWindow, AnUpdateRectangleDrawsThroughTheSharedBackBuffer)
{
	// Only the update area (0, 0, 20, 40) reaches the window, when the device ends.
	const double area[4] = {0.9, 0.2, 20.7, 40.5};
	// The fractions are cut off: (0.9, 0.2, 20.7, 40.5) becomes (0, 0, 20, 40). The rectangle
	// spans x from 10 to 29, so x = 15 turns red while x = 25 stays white in the window.
	paint (area, kRed, true);
	Gdiplus::GpBitmap* buffer = Graphics::GdiPlusFactory::getBackBuffer ();
	ASSERT_NE (buffer, nullptr);
	EXPECT_EQ (testing_::windowPixel (window, 15, 15), kRed);
	EXPECT_EQ (rgb (25, 15), 0xFFFFFFu);
	UINT width = 0, height = 0;
	Gdiplus::DllExports::GdipGetImageWidth (buffer, &width);
	Gdiplus::DllExports::GdipGetImageHeight (buffer, &height);
	EXPECT_GE (int (width), GetSystemMetrics (SM_CXVIRTUALSCREEN));
	EXPECT_GE (int (height), GetSystemMetrics (SM_CYVIRTUALSCREEN));

	// The next paint keeps the buffer and its pixels: the earlier rectangle
	// is copied again with the new area.
	const double next[4] = {20, 0, 40, 40};
	// Nothing is drawn through this device. Its release copies x from 20 to 59, where the buffer
	// still holds the red from the first paint, hence red at x = 25.
	IDrawDevice* device = native ()->createWindowDrawDevice (window, next);
	ASSERT_NE (device, nullptr);
	EXPECT_EQ (Graphics::GdiPlusFactory::getBackBuffer (), buffer);
	device->release ();
	EXPECT_EQ (testing_::windowPixel (window, 25, 15), kRed);

	// An area beyond the virtual screen needs a larger buffer.
	const double beyond[4] = {double (width), 0, 10, 10};
	// The area starts at the buffer's present width and is 10 wide. The buffer is then fetched
	// anew, since the old pointer need not survive the growth.
	device = native ()->createWindowDrawDevice (window, beyond);
	ASSERT_NE (device, nullptr);
	Gdiplus::DllExports::GdipGetImageWidth (Graphics::GdiPlusFactory::getBackBuffer (), &width);
	EXPECT_GE (width, UINT (GetSystemMetrics (SM_CXVIRTUALSCREEN) + 10));
	device->release ();
}

TEST_F (GdiPlusWindow, ContextDevicesTellTheirListenerAndNoPermanentDeviceIsMade)
{
	EXPECT_EQ (native ()->createPermanentDrawDevice (window, nullptr, nullptr), nullptr);

	HDC dc = GetDC (window);
	Owned<RecordingListener> listener (new RecordingListener);
	// With flag 0 the context stays with the caller, who gives it back with ReleaseDC after the
	// device has ended.
	IDrawDevice* device = native ()->createContextDrawDevice (dc, nullptr, 0, listener, nullptr);
	ASSERT_NE (device, nullptr);
	device->setFillColor (kGreen);
	const double rect[4] = {0, 0, 5, 5};
	device->drawRect (rect, kDrawFill);
	EXPECT_TRUE (listener->released.empty ());
	device->release ();
	EXPECT_EQ (listener->released.size (), 1u);
	EXPECT_EQ (testing_::windowPixel (window, 2, 2), kGreen);
	ReleaseDC (window, dc);

	// Bit 0 hands the context over: a memory context is deleted with the device.
	HDC memory = CreateCompatibleDC (nullptr);
	HDC screen = GetDC (nullptr);
	// Made from the screen's context, because a new memory context holds a monochrome bitmap and
	// would yield a monochrome one.
	HBITMAP pixels = CreateCompatibleBitmap (screen, 8, 8);
	ReleaseDC (nullptr, screen);
	SelectObject (memory, pixels);
	device = native ()->createContextDrawDevice (memory, nullptr, 1, nullptr, nullptr);
	ASSERT_NE (device, nullptr);
	device->release ();
	// GetObjectType gives 0 for a handle that is no longer valid, which shows that the context was
	// deleted.
	EXPECT_EQ (GetObjectType (memory), 0u);
	// The bitmap was still selected into the context, so it is deleted only after the context has
	// gone.
	DeleteObject (pixels);
}
