/*
 * Checks which drawing devices a screen asks the graphics factory for, and how long a window keeps
 * handing out the same screen. The fixture installs a recording factory as the process-wide one
 * before a test and clears it afterwards. Since that factory answers creation calls with null, the
 * screens have no real device and the tests read the recorded requests instead. The later tests go
 * through a window, whose screens come as counted references that the caller has to release.
 */
#include "gui/app/uscreen.h"

#include "gui/app/uwindow.h"
#include "gui/draw/udrawdevice.h"
#include "gui/os/win/igraphics.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A factory that records the window devices asked of it and makes none.
class RecordingFactory: public FObject, public IGraphicsFactory, public INativeGraphicsFactory
{
public:
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		// Each interface needs its own cast, because with several bases the interface pointers
		// differ in address. The reference is added on behalf of the caller.
		if (IGraphicsFactory::iid == iid)
		{
			addRef ();
			*obj = static_cast<IGraphicsFactory*> (this);
			return kResultOk;
		}
		if (INativeGraphicsFactory::iid == iid)
		{
			addRef ();
			*obj = static_cast<INativeGraphicsFactory*> (this);
			return kResultOk;
		}
		return FObject::queryInterface (iid, obj);
	}
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	IBitmapFactory* getBitmapFactory () override { return nullptr; }
	IBitmapFilterFactory* getBitmapFilterFactory () override { return nullptr; }
	IFontCollection* getFontCollection () override { return nullptr; }
	IGraphicsPath* createPath () override { return nullptr; }
	IDrawDevice* createBitmapDrawDevice (IPlatformBitmap*) override { return nullptr; }

	IDrawDevice* createWindowDrawDevice (HWND window, const double* area) override
	{
		Request r {window, {}};
		// A null area leaves the vector empty, so a test can tell no area from an area of zeros.
		if (area)
			r.area.assign (area, area + 4);
		requests.push_back (r);
		return nullptr;
	}
	IDrawDevice* createContextDrawDevice (HDC, const double*, uint32, IDrawDeviceListener*, IDCTransfer*) override
	{
		return nullptr;
	}
	IDrawDevice* createPermanentDrawDevice (HWND, IPermanentDrawDevice*, IDCTransfer*) override
	{
		permanentRequests++;
		return nullptr;
	}
	IFontFace* createFontFace (const LOGFONTW*) override { return nullptr; }

	struct Request
	{
		HWND window;
		std::vector<double> area;
	};
	std::vector<Request> requests;
	int32 permanentRequests = 0;
};

class ScreenTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		factory = new RecordingFactory;
		setGraphicsFactory (static_cast<IGraphicsFactory*> (factory));
		factory->release ();  // the process-wide reference keeps it
	}
	void TearDown () override { setGraphicsFactory (nullptr); }

	// Borrowed: good until TearDown clears the process-wide reference.
	RecordingFactory* factory = nullptr;
};

} // namespace

TEST_F (ScreenTest, ClipRectGoesToTheFactoryAsLeftTopWidthHeight)
{
	HWND handle = reinterpret_cast<HWND> (static_cast<uintptr_t> (0x1234));
	URect clip (10, 20, 110, 70);
	auto* screen = new UScreen (nullptr, handle, &clip);
	ASSERT_EQ (factory->requests.size (), 1u);
	EXPECT_EQ (factory->requests[0].window, handle);
	// The rectangle holds edges and the request holds sizes: 110 - 10 = 100 wide and 70 - 20 = 50
	// high.
	EXPECT_EQ (factory->requests[0].area, (std::vector<double> {10, 20, 100, 50}));
	screen->release ();

	auto* unclipped = new UScreen (nullptr, handle, nullptr);
	ASSERT_EQ (factory->requests.size (), 2u);
	// Without a clip the factory still gets an area of four zeros; a null pointer would have left
	// the vector empty.
	EXPECT_EQ (factory->requests[1].area, (std::vector<double> {0, 0, 0, 0}));
	unclipped->release ();
}

TEST_F (ScreenTest, WithoutWindowAndHandleThereIsNoDevice)
{
	auto* screen = new UScreen (nullptr, nullptr, nullptr);
	EXPECT_EQ (screen->getEngineDevice (), nullptr);
	EXPECT_TRUE (factory->requests.empty ());
	EXPECT_TRUE (screen->isKindOf ("UPhysicalDrawDevice"));
	screen->release ();
}

TEST_F (ScreenTest, WindowWithoutNativeWindowAsksForANullHandle)
{
	UWindow window (URect (0, 0, 100, 100), 0, "w");
	auto* screen = new UScreen (&window, nullptr, nullptr);
	// A window alone is enough for a request, even while its native handle is null.
	ASSERT_EQ (factory->requests.size (), 1u);
	EXPECT_EQ (factory->requests[0].window, nullptr);
	EXPECT_EQ (factory->permanentRequests, 0) << "no permanent device without a native window";
	screen->release ();
}

TEST_F (ScreenTest, AWindowSharesOneScreenWhileItIsHeld)
{
	UWindow window (URect (0, 0, 100, 100), 0, "w");
	UPoint offset;
	CmObject* first = window.getDrawDevice (offset);
	CmObject* second = window.getDrawDevice (offset);
	ASSERT_NE (first, nullptr);
	EXPECT_EQ (first, second) << "the registered screen is handed out again";
	EXPECT_TRUE (first->isKindOf ("UScreen"));
	// Both calls returned a counted reference to one object, so it takes two releases to let it
	// go.
	second->release ();
	first->release ();

	CmObject* third = window.getDrawDevice (offset);
	ASSERT_NE (third, nullptr);
	EXPECT_EQ (static_cast<UScreen*> (third)->getScreenWindow (), &window) << "a fresh screen after the last release";

	// While updates are collected the window hands out a separate, unbound screen. The registered
	// one stays in place and comes back when collecting ends.
	window.collectUpdates (1);
	CmObject* collecting = window.getDrawDevice (offset);
	EXPECT_NE (collecting, third);
	EXPECT_EQ (static_cast<UScreen*> (collecting)->getScreenWindow (), nullptr) << "bound to no window";
	EXPECT_EQ (static_cast<UScreen*> (collecting)->getEngineDevice (), nullptr);
	collecting->release ();
	window.collectUpdates (0);
	CmObject* again = window.getDrawDevice (offset);
	EXPECT_EQ (again, third) << "the unbound screen did not replace the registration";
	again->release ();
	third->release ();
}

TEST_F (ScreenTest, AScreenMayOutliveItsWindow)
{
	UPoint offset;
	CmObject* screen = nullptr;
	{
		UWindow window (URect (0, 0, 100, 100), 0, "w");
		screen = window.getDrawDevice (offset);
	}
	ASSERT_NE (screen, nullptr);
	// The held reference keeps the screen alive past its window, so the window pointer must read
	// null by now instead of dangling.
	EXPECT_EQ (static_cast<UScreen*> (screen)->getScreenWindow (), nullptr);
	screen->release ();
}
