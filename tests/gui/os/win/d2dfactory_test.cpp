// The Direct2D engine's factory: loading the libraries, the availability check,
// the teardown and what the factory makes before any device exists.

#include "gui/os/win/d2dfactory.h"

#include "gui/os/win/graphicsfactory.h"

#include <d2d1.h>
#include <dwrite.h>
#include <windows.h>

#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <string>

namespace d2dfactory_test {

namespace wt = winposix::testing;

// Drives the load, check and teardown cycle of the Direct2D and DirectWrite libraries while
// switches hide a module, hide an export or make a factory function fail. The engine's library
// state is shared by the whole process, so the D2DEngine fixture unloads it before and after a
// test and compares the COM count with the one it started from. The tests then judge the engine by
// differences in load attempts, live objects and refused calls. A switch has to be turned back and
// the libraries unloaded before the next case, or its counts would start from the wrong state.
bool isLoaded (const char* module)
{
	// GetModuleHandleA adds no reference, so asking does not itself keep a library loaded.
	return GetModuleHandleA (module) != nullptr;
}

// Every test starts with the libraries unloaded and the stand-in's modules whole.
class D2DEngine: public ::testing::Test
{
protected:
	void SetUp () override
	{
		// Unloading comes before the count is read; otherwise COM held by an earlier load would
		// end up in the baseline.
		Graphics::shutdownD2D ();
		comBefore = wt::comInitCount ();
	}
	void TearDown () override
	{
		// The engine goes first, since the expectations below describe the state after a teardown,
		// also for tests that never call shutdownD2D themselves.
		Graphics::shutdownD2D ();
		for (const char* module : {"d2d1", "Dwrite"})
			wt::setModuleAvailable (module, true);
		// A refusing factory function and a removed export are separate switches, so both kinds
		// are reset.
		for (const char* entry : {"D2D1CreateFactory", "DWriteCreateFactory"})
			wt::setFactoryFunctionFails (entry, false);
		wt::setExportAvailable ("d2d1", "D2D1CreateFactory", true);
		wt::setExportAvailable ("Dwrite", "DWriteCreateFactory", true);
		EXPECT_FALSE (isLoaded ("d2d1"));
		EXPECT_FALSE (isLoaded ("Dwrite"));
		EXPECT_EQ (wt::comInitCount (), comBefore);
	}

	// COM initialisations counted before the test; the tests expect this value, or one more while
	// the libraries are loaded.
	int comBefore = 0;
};

// Whichever library is missing, the other must not stay behind and COM must be given back. This
// differs from a missing entry point, where both libraries remain loaded until shutdownD2D.
TEST_F (D2DEngine, MissingLibraryLeavesNothingLoadedAndNoEngine)
{
	for (const char* missing : {"d2d1", "Dwrite"})
	{
		wt::setModuleAvailable (missing, false);
		EXPECT_FALSE (Graphics::isD2DAvailable ()) << missing;
		EXPECT_FALSE (isLoaded ("d2d1")) << missing;
		EXPECT_FALSE (isLoaded ("Dwrite")) << missing;
		EXPECT_EQ (wt::comInitCount (), comBefore) << missing;
		EXPECT_FALSE (Graphics::isD2DLoaded ());
		EXPECT_EQ (createGraphicsFactory ("D2D"), nullptr) << missing;
		// Restored inside the loop, so the second pass lacks only Dwrite. No shutdown is needed
		// between passes because a failed load leaves nothing to unload.
		wt::setModuleAvailable (missing, true);
	}
}

TEST_F (D2DEngine, MissingEntryPointOrRefusingFactoryAnswersFalse)
{
	struct Case
	{
		// Needed for the export switch; the refusal switch goes by the entry name alone.
		const char* module;
		const char* entry;
		bool removed;  // else the factory function refuses
	} cases[] = {
	    {"d2d1", "D2D1CreateFactory", true},
	    {"Dwrite", "DWriteCreateFactory", true},
	    {"d2d1", "D2D1CreateFactory", false},
	    {"Dwrite", "DWriteCreateFactory", false},
	};
	for (const Case& c : cases)
	{
		std::string label = std::string (c.entry) + (c.removed ? " removed" : " refusing");
		if (c.removed)
			wt::setExportAvailable (c.module, c.entry, false);
		else
			wt::setFactoryFunctionFails (c.entry, true);

		EXPECT_FALSE (Graphics::isD2DAvailable ()) << label;
		// The libraries stay loaded, with COM, until the teardown.
		EXPECT_TRUE (isLoaded ("d2d1")) << label;
		EXPECT_TRUE (isLoaded ("Dwrite")) << label;
		// One COM initialisation is held however the check failed, hence exactly one above the
		// baseline.
		EXPECT_EQ (wt::comInitCount (), comBefore + 1) << label;
		// Asked again, nothing more is loaded or initialised.
		int attempts = wt::moduleLoadAttempts ("d2d1");
		EXPECT_FALSE (Graphics::isD2DAvailable ()) << label;
		// The attempts were read after the first failure, so an equal number proves the second
		// check reused the loaded library.
		EXPECT_EQ (wt::moduleLoadAttempts ("d2d1"), attempts) << label;
		EXPECT_EQ (wt::comInitCount (), comBefore + 1) << label;

		// The next row must start unloaded, or its check would not go through a fresh load.
		Graphics::shutdownD2D ();
		EXPECT_FALSE (isLoaded ("d2d1")) << label;
		EXPECT_FALSE (isLoaded ("Dwrite")) << label;
		wt::setExportAvailable (c.module, c.entry, true);
		wt::setFactoryFunctionFails (c.entry, false);
	}
}

// With both functions refusing, two checks still cost one load and one COM initialisation, and a
// single shutdown balances them; the fixture's TearDown confirms that.
TEST_F (D2DEngine, BothFactoriesRefusingLoadsOnceOnly)
{
	wt::setFactoryFunctionFails ("D2D1CreateFactory", true);
	wt::setFactoryFunctionFails ("DWriteCreateFactory", true);
	int attempts = wt::moduleLoadAttempts ("Dwrite");
	EXPECT_FALSE (Graphics::isD2DAvailable ());
	EXPECT_FALSE (Graphics::isD2DAvailable ());
	EXPECT_EQ (wt::moduleLoadAttempts ("Dwrite"), attempts + 1);
	EXPECT_EQ (wt::comInitCount (), comBefore + 1);
	// One teardown frees what the checks loaded.
	Graphics::shutdownD2D ();
}

TEST_F (D2DEngine, SecondCheckLoadsNothingAgain)
{
	// The load counters keep running across tests, so only the difference from here means
	// anything.
	int d2dAttempts = wt::moduleLoadAttempts ("d2d1");
	int writeAttempts = wt::moduleLoadAttempts ("Dwrite");
	ASSERT_TRUE (Graphics::isD2DAvailable ());
	EXPECT_EQ (wt::moduleLoadAttempts ("d2d1"), d2dAttempts + 1);
	EXPECT_EQ (wt::moduleLoadAttempts ("Dwrite"), writeAttempts + 1);
	// From the system folder alone, never from beside the program.
	EXPECT_EQ (wt::moduleLoadSearchFlags ("d2d1"), LOAD_LIBRARY_SEARCH_SYSTEM32);
	EXPECT_EQ (wt::moduleLoadSearchFlags ("Dwrite"), LOAD_LIBRARY_SEARCH_SYSTEM32);
	EXPECT_TRUE (Graphics::isD2DLoaded ());
	EXPECT_EQ (wt::comInitCount (), comBefore + 1);

	// A repeated successful check stays at one load per library and one COM initialisation, not
	// two.
	EXPECT_TRUE (Graphics::isD2DAvailable ());
	EXPECT_EQ (wt::moduleLoadAttempts ("d2d1"), d2dAttempts + 1);
	EXPECT_EQ (wt::moduleLoadAttempts ("Dwrite"), writeAttempts + 1);
	EXPECT_EQ (wt::comInitCount (), comBefore + 1);
}

// Follows a factory from creation to its last release: one live object per library appears, and
// both are gone once the libraries are unloaded.
TEST_F (D2DEngine, FactoryReleasesItsLibrariesWhenDestroyed)
{
	int d2dLive = wt::liveModuleObjects ("d2d1");
	int writeLive = wt::liveModuleObjects ("Dwrite");
	IGraphicsFactory* factory = createGraphicsFactory ("D2D");
	ASSERT_NE (factory, nullptr);
	EXPECT_EQ (wt::liveModuleObjects ("d2d1"), d2dLive + 1);
	EXPECT_EQ (wt::liveModuleObjects ("Dwrite"), writeLive + 1);

	// Each successful queryInterface adds a reference that is released again here; one left over
	// would keep the final release from returning 0.
	void* obj = nullptr;
	ASSERT_EQ (factory->queryInterface (FObject::iid, &obj), kResultOk);
	auto* object = static_cast<FObject*> (obj);
	EXPECT_STREQ (object->className (), "Graphics::D2DFactory");
	object->release ();
	ASSERT_EQ (factory->queryInterface (INativeGraphicsFactory::iid, &obj), kResultOk);
	static_cast<INativeGraphicsFactory*> (obj)->release ();
	IBitmapFilterFactory* filters = factory->getBitmapFilterFactory ();
	EXPECT_NE (filters, nullptr);
	EXPECT_EQ (factory->getBitmapFilterFactory (), filters);

	// Read just before the release. An unchanged sum afterwards shows that the objects were
	// released while their libraries were still loaded.
	int refused = wt::refusedObjectCalls ("d2d1") + wt::refusedObjectCalls ("Dwrite");
	EXPECT_EQ (factory->release (), 0u);
	EXPECT_FALSE (isLoaded ("d2d1"));
	EXPECT_FALSE (isLoaded ("Dwrite"));
	EXPECT_EQ (wt::liveModuleObjects ("d2d1"), d2dLive);
	EXPECT_EQ (wt::liveModuleObjects ("Dwrite"), writeLive);
	EXPECT_EQ (wt::refusedObjectCalls ("d2d1") + wt::refusedObjectCalls ("Dwrite"), refused);
}

TEST_F (D2DEngine, ReferencesOutlivingTheFactoryAreDroppedWithoutACall)
{
	IGraphicsFactory* factory = createGraphicsFactory ("D2D");
	ASSERT_NE (factory, nullptr);
	ID2D1Factory* kept = Graphics::d2dLibrary ().d2dFactory;
	ASSERT_NE (kept, nullptr);
	// This extra reference keeps the Direct2D object alive past the engine's own release of it.
	kept->AddRef ();
	int live = wt::liveModuleObjects ("d2d1");
	int refused = wt::refusedObjectCalls ("d2d1");

	factory->release ();
	EXPECT_EQ (Graphics::d2dLibrary ().d2dFactory, nullptr);
	// releaseD2D clears the caller's pointer in either case, but with the library unloaded it must
	// not call Release, whose code is no longer in memory.
	Graphics::releaseD2D (kept);
	EXPECT_EQ (kept, nullptr);
	EXPECT_EQ (wt::refusedObjectCalls ("d2d1"), refused);
	// The object is left as it was: its code is gone.
	EXPECT_EQ (wt::liveModuleObjects ("d2d1"), live);
}

TEST_F (D2DEngine, DevicesTheFactoryCannotMake)
{
	Graphics::D2DFactory factory;
	// With the engine known to work, a null device below can only come from the arguments.
	ASSERT_TRUE (Graphics::isD2DAvailable ());
	HDC dc = CreateCompatibleDC (nullptr);
	// The last value of the rectangle is its height; zero and negative heights are both refused.
	const double heights[] = {0.0, -1.0};
	for (double height : heights)
	{
		const double rect[4] = {0, 0, 10, height};
		EXPECT_EQ (factory.createContextDrawDevice (dc, rect, 0, nullptr, nullptr), nullptr) << height;
	}
	// A valid rectangle, so that the missing device context or window is the only reason for the
	// refusal.
	const double rect[4] = {0, 0, 10, 10};
	EXPECT_EQ (factory.createContextDrawDevice (nullptr, rect, 0, nullptr, nullptr), nullptr);
	EXPECT_EQ (factory.createWindowDrawDevice (nullptr, rect), nullptr);
	// A real window, never shown, leaves the missing rectangle as the only thing wrong.
	HWND window = CreateWindowExW (0, u"STATIC", u"", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr, nullptr, nullptr);
	EXPECT_EQ (factory.createWindowDrawDevice (window, nullptr), nullptr);
	DestroyWindow (window);
	DeleteDC (dc);
}

} // namespace d2dfactory_test
