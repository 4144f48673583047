/*
 * Checks where windows may be placed, how large they may become and how that is saved. Most tests
 * show a window with a fake native window behind it and compare the calls that one received, so
 * what counts is both the final geometry and how many native calls it took. Saved placement and
 * subview state take two routes, the settings group found by the window's settings name and an
 * FAttributes tree passed by hand. Style flags decide which parts are kept. The last test covers
 * mouse capture and redrawing when the size changes.
 */
#include "gui/app/uwindow.h"

#include "gui/app/fcontroller.h"
#include "gui/app/icontroller.h"
#include "gui/app/uapp.h"
#include "gui/app/udesktop.h"
#include "base/fattributes.h"
#include "gui/draw/uscheme.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"
#include "appfixture.h"
#include "fakeplatformwindow.h"

#include "winposix/testing.h"

#include <gtest/gtest.h>

namespace {

class GeometryWindow: public UWindow
{
public:
	GeometryWindow (int32 windowType, uint32 windowStyle, const URect& frame)
	: UWindow (frame, static_cast<int32> (windowStyle), "geometry")
	, windowType (windowType)
	{}
	int32 getWindowType () const override { return windowType; }
	// A switch for the test, on by default. It is not the sole condition: a document window in
	// mode 0 is left alone even with this true.
	bool shouldFitToMonitors () const override { return fits; }
	int32 windowType;
	bool fits = true;
};

class GeometryTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		if (!gDesktop)
			desktop = new UDesktop;
	}
	void TearDown () override
	{
		// Keeps a monitor layout set by one test from reaching the next.
		winposix::testing::setMonitors ({});
		delete desktop;
	}

	UDesktop* desktop = nullptr;
	FakeWindowMaker maker;
};

// This bit alone changes the fit. On a work area 1040 high, a window 100 px high proposed at y
// 1000 goes to 990 with it and to 940 without it.
constexpr uint32 kFramed = UWindow::kFrame;

} // namespace

TEST (UWindowGeometry, SizeLimitsReplaceOnlyPositiveValuesAndTheMinimumWins)
{
	UWindow window (URect (0, 0, 200, 40), 0, "w");
	// Each value replaces its limit only when positive: 0 and -1 leave the width limits at 80 and
	// 10000, while 50 and 300 become the height limits.
	window.setSizeLimits (URect (0, 50, -1, 300));
	URect limits;
	window.getSizeLimits (limits);
	EXPECT_EQ (limits.rect, Rect (80, 50, 10000, 300));
	EXPECT_EQ (window.getHeight (), 50) << "a window 40 px high grows to the new minimum";
	EXPECT_EQ (window.getFrame ().rect, Rect (0, 0, 200, 50));

	// The width limits are now 300 and 200, which contradict each other, and the zeros leave the
	// height at 50 to 300. Setting 100 by 20000 afterwards therefore gives 300 by 300.
	window.setSizeLimits (URect (300, 0, 200, 0));
	EXPECT_EQ (window.getWidth (), 300) << "the minimum wins over a smaller maximum";
	window.setSize (UPoint (100, 20000));
	EXPECT_EQ (window.getWidth (), 300);
	EXPECT_EQ (window.getHeight (), 300);

	URect proposed (0, 0, 10, 10);
	// Corrects the rectangle in place and returns whether it had to: 10 by 10 grows to 300 by 50,
	// while 300 by 100 passes untouched.
	EXPECT_TRUE (window.constrainSize (proposed));
	EXPECT_EQ (proposed.rect, Rect (0, 0, 300, 50));
	URect fitting (0, 0, 300, 100);
	EXPECT_FALSE (window.constrainSize (fitting));
}

TEST_F (GeometryTest, CollectedUpdatesReachTheNativeWindowOnceOrNotAtAll)
{
	GeometryWindow window (UWindow::kFloating, kFramed, URect (100, 100, 300, 200));
	ASSERT_TRUE (window.show ());
	FakePlatformWindow* native = FakeWindowMaker::of (window);
	EXPECT_EQ (native->boundsCalls, 0) << "showing changed nothing";

	// From here changes alter the window but are held back from the native window until collecting
	// ends.
	window.collectUpdates (1);
	window.setPosition (UPoint (10, 10));
	window.setSize (UPoint (300, 200));
	window.collectUpdates (1);  // a flag, not a counter
	window.setPosition (UPoint (20, 30));
	EXPECT_EQ (native->boundsCalls, 0);
	// One call ends it, although collecting was switched on twice, and the native window gets only
	// the last position and size.
	window.collectUpdates (0);
	ASSERT_EQ (native->boundsCalls, 1);
	EXPECT_EQ (native->bounds[0], std::make_pair (Point (20, 30), Point (300, 200)));

	// The end is compared with what was recorded here, not with each step in between: 20, 30 to
	// 500, 500 and back leaves no difference.
	window.collectUpdates (1);
	window.setPosition (UPoint (500, 500));
	window.setPosition (UPoint (20, 30));
	window.collectUpdates (0);
	EXPECT_EQ (native->boundsCalls, 1) << "back where it was recorded: no call";

	window.setPosition (UPoint (40, 40));
	EXPECT_EQ (native->boundsCalls, 2) << "outside collecting every change goes at once";
}

TEST_F (GeometryTest, SetFrameMakesOneNativeCallForPositionAndSize)
{
	GeometryWindow window (UWindow::kFloating, kFramed, URect (100, 100, 300, 200));
	ASSERT_TRUE (window.show ());
	FakePlatformWindow* native = FakeWindowMaker::of (window);
	// The rectangle holds edges while the native call takes a size: 450 - 50 = 400 and 360 - 60 =
	// 300.
	window.setFrame (URect (50, 60, 450, 360));
	ASSERT_EQ (native->boundsCalls, 1);
	EXPECT_EQ (native->bounds[0], std::make_pair (Point (50, 60), Point (400, 300)));
	EXPECT_FALSE (window.isCollectingUpdates ());
}

TEST_F (GeometryTest, FitsWindowsToTheMonitors)
{
	// One monitor: 1920 x 1080, work area 1920 x 1040.
	struct Case
	{
		const char* what;
		int32 type;
		uint32 style;
		Rect frame;
		Point proposed;
		// What fitToMonitors returns. In the rows where it is false, the proposed point comes back
		// as it was.
		bool changed;
		Point result;
	} cases[] = {
	    {"wholly visible", 1, kFramed, Rect (0, 0, 400, 100), Point (100, 100), false, Point (100, 100)},
	    {"10 px off the left edge stays", 1, kFramed, Rect (0, 0, 400, 100), Point (-10, 100), false,
	     Point (-10, 100)},
	    {"400 px wide, 380 px off: 50 px remain", 1, kFramed, Rect (0, 0, 400, 100), Point (-380, 100), true,
	     Point (-350, 100)},
	    {"30 px wide keeps 30 px", 1, kFramed, Rect (0, 0, 30, 100), Point (-20, 100), true, Point (0, 100)},
	    {"framed, hanging below: 50 px remain", 1, kFramed, Rect (0, 0, 100, 100), Point (100, 1000), true,
	     Point (100, 990)},
	    {"frameless, hanging below: bottom on the monitor", 1, 0, Rect (0, 0, 100, 100), Point (100, 1000), true,
	     Point (100, 940)},
	    {"on no monitor at all", 1, kFramed, Rect (0, 0, 100, 100), Point (5000, 5000), true, Point (1820, 940)},
	    {"full screen on no monitor", 4, 0, Rect (0, 0, 1920, 1080), Point (5000, 5000), true, Point (0, 0)},
	    {"full screen at the corner", 4, 0, Rect (0, 0, 1920, 1080), Point (0, 0), false, Point (0, 0)},
	    {"full screen inside", 4, 0, Rect (0, 0, 1920, 1080), Point (30, 40), true, Point (0, 0)},
	};
	for (const Case& c : cases)
	{
		GeometryWindow window (c.type, c.style, URect (c.frame));
		UPoint p (c.proposed);
		// At x -380 a window 400 wide shows 20 px and moves to -350, so that 50 show; at -10 it
		// shows 390 and stays. A window narrower than 50 must show its whole width. One that is on
		// no monitor goes to the bottom right of the work area: 1920 - 100 = 1820 and 1040 - 100 =
		// 940.
		EXPECT_EQ (window.fitToMonitors (p), c.changed) << c.what;
		EXPECT_EQ (p.point, c.result) << c.what;
	}

	GeometryWindow child (UWindow::kChild, 0, URect (0, 0, 100, 100));
	child.fits = false;
	UPoint anywhere (5000, -5000);
	EXPECT_FALSE (child.fitToMonitors (anywhere)) << "a window that is not fitted keeps any place";
	EXPECT_EQ (anywhere.point, Point (5000, -5000));
}

TEST_F (GeometryTest, FitsAcrossSeveralMonitors)
{
	// The second monitor adjoins the first at x 1920, so there is no gap for a window that spans
	// both.
	ASSERT_TRUE (winposix::testing::setMonitors ({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true},
	                                              {{1920, 0, 3840, 1080}, {1920, 0, 3840, 1040}, false}}));
	ASSERT_EQ (gDesktop->getMonitorCount (), 2);
	GeometryWindow spanning (UWindow::kFloating, kFramed, URect (0, 0, 400, 100));
	// From 1800 to 2200: 120 px lie on the first monitor and 280 on the second. Visibility is
	// taken over both, so nothing moves.
	UPoint across (1800, 100);
	EXPECT_FALSE (spanning.fitToMonitors (across)) << "wholly visible across two monitors";

	GeometryWindow full (UWindow::kFullScreen, 0, URect (0, 0, 1920, 1080));
	UPoint second (2000, 10);
	// A full-screen window snaps to the corner of the monitor it is on, here 1920, 0, and not to
	// the first monitor's 0, 0.
	EXPECT_TRUE (full.fitToMonitors (second));
	EXPECT_EQ (second.point, Point (1920, 0));
	EXPECT_EQ (gDesktop->getMonitorIndex (UPoint (2000, 10)), 1);
	// A point outside the monitors gives -1, so the result has to be checked before it is used as
	// an index.
	EXPECT_EQ (gDesktop->getMonitorIndex (UPoint (-5, 10)), -1);
}

TEST_F (GeometryTest, FirstShowRestoresThePlacementFromTheSettingsGroup)
{
	FDefaults* group = FDefaultPool::instance ()->getDefaults ("GeometryPlaced", 0, true);
	ASSERT_NE (group, nullptr);
	group->setObject ("Size", new UPoint (300, 150));
	group->setObject ("Location", new UPoint (40, 60));

	GeometryWindow window (UWindow::kFloating, kFramed | UWindow::kStoreSize | UWindow::kStoreLocation,
	                       URect (0, 0, 200, 100));
	// Chooses the group to read from. It has to be set before the first show, because that is when
	// the placement is restored.
	window.setSettingsName ("GeometryPlaced");
	// Before the show this is just a wish. It is carried out during the show, and only if no
	// location was restored.
	window.center ();
	ASSERT_TRUE (window.show ());
	FakePlatformWindow* native = FakeWindowMaker::of (window);
	EXPECT_EQ (native->centred, 0) << "a restored location wins over centring";
	// Size and location are restored as two separate steps, the size first, so each reaches the
	// native window in a call of its own.
	ASSERT_EQ (native->boundsCalls, 2);
	EXPECT_EQ (native->bounds[0].second, Point (300, 150));
	EXPECT_EQ (native->bounds[1].first, Point (40, 60));

	GeometryWindow fresh (UWindow::kFloating, kFramed | UWindow::kStoreLocation, URect (0, 0, 200, 100));
	fresh.setSettingsName ("GeometryNeverStored");
	fresh.center ();
	ASSERT_TRUE (fresh.show ());
	EXPECT_EQ (FakeWindowMaker::of (fresh)->centred, 1);
}

TEST_F (GeometryTest, PlacementIsWrittenOnlyForAnOpenedWindow)
{
	GeometryWindow window (UWindow::kFloating, kFramed | UWindow::kStoreSize | UWindow::kStoreLocation,
	                       URect (0, 0, 200, 100));
	window.setSettingsName ("GeometryStored");
	// The window has not been opened yet, so this must leave the settings alone; otherwise the
	// constructor's frame would overwrite a placement saved earlier.
	window.storePlacement ();
	FDefaults* group = FDefaultPool::instance ()->getDefaults ("GeometryStored", 0, false);
	EXPECT_TRUE (!group || !group->hasValue ("Size")) << "never opened";

	ASSERT_TRUE (window.show ());
	// The stored location is the corner of the first rectangle, 70, 80, and the stored size is 370
	// - 70 = 300 by 230 - 80 = 150.
	window.setRects (URect (70, 80, 370, 230), URect (0, 0, 300, 150));  // as the native window reports
	window.storePlacement ();
	// Looked up again, because the first lookup may have found no group.
	group = FDefaultPool::instance ()->getDefaults ("GeometryStored", 0, false);
	ASSERT_NE (group, nullptr);
	auto* size = static_cast<UPoint*> (group->getObject ("Size", "UPoint"));
	auto* location = static_cast<UPoint*> (group->getObject ("Location", "UPoint"));
	ASSERT_TRUE (size && location);
	EXPECT_EQ (size->point, Point (300, 150));
	EXPECT_EQ (location->point, Point (70, 80));
}

TEST (UWindowGeometry, SettingsNameComesFromTheContentView)
{
	UWindow plain (URect (), 0, "w");
	// Until a settings name is set this default is used, not the name "w" given to the
	// constructor.
	EXPECT_STREQ (plain.getSettingsName ().text8 (), "UWindow");
	UWindow named (URect (), 0, "w");
	named.setSettingsName ("Mine");
	EXPECT_STREQ (named.getSettingsName ().text8 (), "Mine");
}

namespace {

class WindowModeTest: public PrivateWorldTest
{};

} // namespace

TEST_F (WindowModeTest, DocumentWindowsAreFittedAndMovedOnlyOutsideMode0)
{
	for (int32 mode : {0, 1})
	{
		// Each mode needs an application of its own, which is ended at the bottom of the round
		// before the next one is made.
		application = new UApplication (mode, "Views");
		GeometryWindow document (UWindow::kDocument, kFramed, URect (0, 0, 400, 100));
		GeometryWindow floating (UWindow::kFloating, kFramed, URect (0, 0, 400, 100));
		UPoint p (-380, 100), q (-380, 100);
		// In mode 0 the document window may stay at -380, where 20 px are visible. The floating
		// window with the same frame and place is moved in both modes.
		EXPECT_EQ (document.fitToMonitors (p), mode != 0) << mode;
		EXPECT_TRUE (floating.fitToMonitors (q)) << mode;
		EXPECT_EQ (document.moveToMonitor (0), mode != 0) << "already on monitor 0 outside mode 0; " << mode;
		endApplication ();
	}
}

namespace {

// A subview whose state is its level, kept with the window's subviews.
class Remembering: public UView
{
public:
	Remembering () : UView (URect (10, 10, 60, 40), "remembering") { setSaveState (true); }
	// Stores and restores under the same key. getInt64 writes into level and returns false when
	// the key is missing.
	bool storeAttributes (FAttributes* a) override { return a->setInt64 ("Level", level); }
	bool restoreAttributes (FAttributes* a) override { return a->getInt64 ("Level", level); }
	int64 level = 0;
};

// A window of the style holding one Remembering view; one reference.
GeometryWindow* rememberingWindow (uint32 style, Remembering*& view)
{
	auto* window = new GeometryWindow (UWindow::kFloating, kFramed | style, URect (0, 0, 200, 100));
	// The windows made here share one settings group, so a later one reads what an earlier one
	// wrote.
	window->setSettingsName ("GeometrySubviews");
	view = new Remembering;
	// The window takes the view in, so the pointer handed back is usable only while the window
	// lives.
	window->addView (view);
	return window;
}

} // namespace

TEST_F (GeometryTest, SubviewStateIsWrittenAtCloseAndRestoredAtTheFirstShow)
{
	// Removes what an earlier run may have left, so the group found below was written by this
	// window's close.
	FDefaultPool::instance ()->removeDefaults ("GeometrySubviews", 0);
	Remembering* view = nullptr;
	GeometryWindow* window = rememberingWindow (UWindow::kStoreSubviews, view);
	ASSERT_TRUE (window->show ());
	view->level = 7;
	// Closing writes the level 7 into the settings group, under "Subviews".
	window->closeWindow ();
	FDefaults* group = FDefaultPool::instance ()->getDefaults ("GeometrySubviews", 0, false);
	ASSERT_NE (group, nullptr);
	EXPECT_NE (group->getObject ("Subviews", "FAttributes"), nullptr);

	// Two rounds, because a restore that used up the stored state would still pass the first and
	// give 0 in the second.
	for (int round = 0; round < 2; round++)
	{
		Remembering* next = nullptr;
		GeometryWindow* again = rememberingWindow (UWindow::kStoreSubviews, next);
		ASSERT_TRUE (again->show ());
		EXPECT_EQ (next->level, 7) << "round " << round << ": the stored state can be read more than once";
		again->release ();
	}

	Remembering* plain = nullptr;
	GeometryWindow* without = rememberingWindow (0, plain);
	ASSERT_TRUE (without->show ());
	EXPECT_EQ (plain->level, 0) << "without the style nothing is restored";
	without->release ();
}

TEST_F (GeometryTest, SubviewStateTravelsWithTheStoredAttributes)
{
	Remembering* view = nullptr;
	GeometryWindow* window = rememberingWindow (UWindow::kStoreSubviews, view);
	view->level = 3;
	FAttributes* state = new FAttributes;
	// This window is never shown or closed, so the level 3 travels in the attributes alone,
	// without the settings group.
	ASSERT_TRUE (window->storeAttributes (state));

	Remembering* copy = nullptr;
	GeometryWindow* other = rememberingWindow (UWindow::kStoreSubviews, copy);
	ASSERT_TRUE (other->restoreAttributes (state));
	EXPECT_EQ (copy->level, 3);

	Remembering* ignoring = nullptr;
	GeometryWindow* without = rememberingWindow (0, ignoring);
	// The call succeeds although the tree holds subview state; a window without the style passes
	// over it and the level stays 0.
	ASSERT_TRUE (without->restoreAttributes (state));
	EXPECT_EQ (ignoring->level, 0);

	state->release ();
	window->release ();
	other->release ();
	without->release ();
}

namespace {

// A controller that keeps its zoom with its window's stored state and notes
// the window's position as it found it at each call.
class ZoomController: public FController, public IControllerAttributes
{
public:
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		// Answers for the attribute part itself; other ids, and a null one, go on to FController.
		if (iid && IControllerAttributes::iid == iid)
		{
			// The pointer handed out carries a reference for the caller, as is the rule for
			// queryInterface.
			addRef ();
			*obj = static_cast<IControllerAttributes*> (this);
			return kResultOk;
		}
		return FController::queryInterface (iid, obj);
	}
	uint32 addRef () override { return FController::addRef (); }
	uint32 release () override { return FController::release (); }
	void storeWindowAttributes (UWindow* window, FAttributes* a) override
	{
		seen = window;
		// If the position is already in the attributes, the window has stored its own values
		// before calling the controller.
		TRefHolder<CmObject> position (a->getObject ("Position", "UPoint"), false);
		seenHadPosition = position != nullptr;
		a->setInt64 ("Zoom", zoom);
	}
	void restoreWindowAttributes (UWindow* window, FAttributes* a) override
	{
		seen = window;
		// Read during the call: it shows the restored place only if the window restored itself
		// first.
		window->getPosition (seenPosition);
		a->getInt64 ("Zoom", zoom);
	}
	int64 zoom = 0;
	UWindow* seen = nullptr;
	bool seenHadPosition = false;
	UPoint seenPosition;
};

} // namespace

TEST_F (GeometryTest, TheControllersAttributePartTravelsAfterTheWindowsOwnValues)
{
	GeometryWindow source (UWindow::kFloating, kFramed, URect (30, 40, 230, 140));
	TRefHolder<ZoomController> keeping (new ZoomController, false);
	keeping->zoom = 4;
	source.setController (keeping->asController ());
	TRefHolder<FAttributes> state (new FAttributes, false);
	ASSERT_TRUE (source.storeAttributes (state));
	EXPECT_EQ (keeping->seen, &source);
	EXPECT_TRUE (keeping->seenHadPosition) << "the window's values are stored first";
	int64 zoom = 0;
	EXPECT_TRUE (state->getInt64 ("Zoom", zoom));
	EXPECT_EQ (zoom, 4);

	// Starts at 0, 0, so the 30, 40 the controller sees must come from the stored attributes.
	GeometryWindow target (UWindow::kFloating, kFramed, URect (0, 0, 200, 100));
	TRefHolder<ZoomController> reading (new ZoomController, false);
	target.setController (reading->asController ());
	ASSERT_TRUE (target.restoreAttributes (state));
	EXPECT_EQ (reading->seen, &target);
	EXPECT_EQ (reading->zoom, 4);
	EXPECT_EQ (reading->seenPosition.point, Point (30, 40)) << "the window's values are restored first";

	// A controller without the part: the window's own values alone.
	GeometryWindow plain (UWindow::kFloating, kFramed, URect (30, 40, 230, 140));
	// A plain FController does not offer the attribute interface. The window then stores no
	// "Zoom", and it still accepts a tree that contains one.
	TRefHolder<FController> bare (new FController, false);
	plain.setController (bare->asController ());
	TRefHolder<FAttributes> plainState (new FAttributes, false);
	ASSERT_TRUE (plain.storeAttributes (plainState));
	EXPECT_FALSE (plainState->getInt64 ("Zoom", zoom));
	EXPECT_TRUE (plain.restoreAttributes (state));
	// Each window is declared before the holder of its controller, so the holders are destroyed
	// first. The links are cut here, while the controllers still exist.
	source.setController (nullptr);
	target.setController (nullptr);
	plain.setController (nullptr);
}

TEST_F (GeometryTest, RestoringThePlacementKeepsNoReferenceToTheStoredPoints)
{
	GeometryWindow window (UWindow::kDocument, UWindow::kResizable, URect (0, 0, 200, 100));
	auto* position = new UPoint (30, 40);
	auto* size = new UPoint (300, 200);
	// A second reference for the test, so the points can be checked after the tree has released
	// the one it was given.
	position->addRef ();
	size->addRef ();
	FAttributes* state = new FAttributes;
	state->setObject ("Position", position, true);
	state->setObject ("Size", size, true);
	ASSERT_TRUE (window.restoreAttributes (state));
	// Run twice so that a reference kept by each restore would add up; either would make the
	// releases at the end return more than 0.
	ASSERT_TRUE (window.restoreAttributes (state));
	UPoint where;
	window.getPosition (where);
	EXPECT_EQ (where.point, Point (30, 40));
	state->release ();
	EXPECT_EQ (position->release (), 0u) << "the tree's and the test's references were the only ones";
	EXPECT_EQ (size->release (), 0u);
}

TEST_F (GeometryTest, SizeChangeReleasesACaptureInTheWindowAndRedrawsTheGrip)
{
	UScheme* saved = UScheme::getMainScheme ();
	// Holds the current main scheme while another takes its place, so it can be put back at the
	// end. There may be none.
	if (saved)
		saved->addRef ();
	UScheme* scheme = new UScheme;
	scheme->setMetric (6, 20);
	UScheme::setMainScheme (scheme);
	// The main scheme setting keeps it alive from here on.
	scheme->release ();

	GeometryWindow window (UWindow::kFloating, kFramed | UWindow::kResizable | UWindow::kSizeGrip,
	                       URect (0, 0, 200, 100));
	GeometryWindow other (UWindow::kFloating, kFramed, URect (300, 0, 400, 100));
	auto* inside = new UView (URect (0, 0, 10, 10), "inside");
	auto* elsewhere = new UView (URect (0, 0, 10, 10), "elsewhere");
	window.addView (inside);
	other.addView (elsewhere);
	ASSERT_TRUE (window.show ());
	ASSERT_TRUE (other.show ());

	gDesktop->setCaptureView (elsewhere);
	// Changes the width from 200 to 210 while another window's view has the capture, which must be
	// left alone.
	window.setRects (URect (0, 0, 210, 100), URect (0, 0, 210, 100));
	EXPECT_EQ (gDesktop->getCaptureView (), elsewhere) << "a capture in another window stays";
	gDesktop->setCaptureView (inside);
	FakePlatformWindow* native = FakeWindowMaker::of (window);
	// Drops the invalidations from the shows and the first resize, so the last entry belongs to
	// the change below.
	native->invalidated.clear ();
	window.setRects (URect (0, 0, 240, 100), URect (0, 0, 240, 100));
	EXPECT_EQ (gDesktop->getCaptureView (), nullptr);
	// The grip is scheme metric 6 square, widened by the 30 pixels.
	ASSERT_FALSE (native->invalidated.empty ());
	// The width goes from 210 to 240. The old grip covered x 190 to 210 and the new one covers 220
	// to 240, so one rectangle from 190 to 240 clears the old and draws the new.
	EXPECT_EQ (native->invalidated.back (), Rect (240 - 20 - 30, 100 - 20, 240, 100));

	UScheme::setMainScheme (saved);
	if (saved)
		saved->release ();
}
