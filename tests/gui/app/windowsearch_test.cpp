/*
 * Checks how the desktop searches its windows and how it works with monitors. The search tests
 * build small windows that enter the desktop's list as they are constructed, so the order of
 * construction fixes the expected front-to-back order; their message handler answers model
 * questions and counts them. The monitor tests set up a screen layout, some with a frame window on
 * it, and compare the desktop's rects with fixed numbers or with the platform's frame insets.
 * Layout and startup mode are shared beyond a single test, so the monitor fixture resets them
 * afterwards.
 */
#include "gui/app/udesktop.h"

#include "base/fmessage.h"
#include "collect/cmarray.h"
#include "gui/app/icontroller.h"
#include "gui/app/uwindow.h"
#include "gui/app/uwindowfilter.h"
#include "gui/draw/ugeometry.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/os/win/platforminfo.h"

#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A minimal controller. The three reference-counting overrides lead to FObject, so both bases work
// on one count.
class SearchController: public FObject, public IController
{
public:
	DECLARE_FCLASS (SearchController, FObject)
	tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }
	int32 notify (FMessage*) override { return 0; }
};

// Differs from its base only in its class, which lets a search tell an exact match from one
// through a base class.
class OtherController: public SearchController
{
public:
	DECLARE_FCLASS (OtherController, SearchController)
};

// A window of a type that joins the desktop at once and answers
// "ModelCompare" for the model it shows.
class SearchWindow: public UWindow
{
public:
	DECLARE_FCLASS (SearchWindow, UWindow)
	SearchWindow (int32 type, const char8* name, CmObject* shows = nullptr) : UWindow (type), shows (shows)
	{
		setName (name);
	}
	int32 handleMessage (FMessage* message) override
	{
		if (!message->isMessage ("ModelCompare"))
			return UWindow::handleMessage (message);
		// Counts each question whatever the answer, so a test can prove that a search did not ask
		// this window.
		asked++;
		// A single "Model" decides the answer by itself; "Models" is looked at only when there is
		// none.
		if (CmObject* model = message->getObject ("Model"))
			return model == shows ? 1 : 0;
		// The cast relies on the sender putting a CmContainer under "Models"; the tests pass a
		// CmArray. The list is searched for the same object, not an equal one.
		if (CmObject* list = message->getObject ("Models"))
			return static_cast<CmContainer*> (list)->containsIdentical (shows) ? 1 : 0;
		return 0;
	}
	// The model this window claims to show, compared by pointer only. It stays null for windows
	// that take no part in model searches.
	CmObject* shows;
	int32 asked = 0;
};

// Gives the class searches a derived window that must also turn up when its base class is asked
// for.
class EditorWindow: public SearchWindow
{
public:
	DECLARE_FCLASS (EditorWindow, SearchWindow)
	using SearchWindow::SearchWindow;
};

class MarkerView: public UView
{
public:
	DECLARE_FCLASS (MarkerView, UView)
	MarkerView () : UView (URect (0, 0, 10, 10), "marker") {}
};

// Copies the pointers in list order, so that one comparison checks both which objects were found
// and their order.
std::vector<CmObject*> contents (const CmArray& list)
{
	std::vector<CmObject*> result;
	for (int32 i = 0; i < list.getCount (); i++)
		result.push_back (list.at (i));
	return result;
}

// A desktop of its own for the windows.
class WindowSearchTest: public ::testing::Test
{
protected:
	// The windows are constructed without being given a desktop, so the tests only make sense if
	// the global one is the fixture's own.
	void SetUp () override { ASSERT_EQ (gDesktop, &desktop); }
	UDesktop desktop;
};

} // namespace

TEST_F (WindowSearchTest, SearchesWalkTheWindowsFrontMostFirst)
{
	SearchWindow back (UWindow::kDocument, "back");
	SearchWindow panel (UWindow::kFloating, "panel");
	SearchWindow front (UWindow::kDocument, "front");  // the newest window is the front one

	EXPECT_EQ (desktop.findWindowByType (UWindow::kDocument), &front);
	EXPECT_EQ (desktop.findWindowByType (UWindow::kFloating), &panel);
	EXPECT_EQ (desktop.findWindowByType (UWindow::kModal), nullptr);
	EXPECT_TRUE (desktop.isFrontWindowOfType (&front));
	// The panel is not the front window overall, since "front" was made later, but it is the first
	// of its type. "back" fails because "front" is a document too.
	EXPECT_TRUE (desktop.isFrontWindowOfType (&panel));
	EXPECT_FALSE (desktop.isFrontWindowOfType (&back));
	EXPECT_FALSE (desktop.isFrontWindowOfType (nullptr));

	CmArray list;
	WindowTypeFilter documents (UWindow::kDocument);
	EXPECT_TRUE (desktop.collectWindows (documents, list));
	EXPECT_EQ (contents (list), (std::vector<CmObject*> {&front, &back}));
	EXPECT_EQ (desktop.findWindow (documents), &front);

	// "True" means this search added something, not that the list has something.
	WindowTypeFilter dialogs (UWindow::kModal);
	EXPECT_FALSE (desktop.collectWindows (dialogs, list));
	// The two windows from the search before are still there: a search adds to the list and does
	// not clear it.
	EXPECT_EQ (list.getCount (), 2);
	EXPECT_EQ (desktop.findWindow (dialogs), nullptr);
	EXPECT_EQ (desktop.collectWindows (UWindow::kDocument), (std::vector<UWindow*> {&front, &back}));
}

TEST_F (WindowSearchTest, FindsWindowsByControllerNameAndControllerClass)
{
	auto* plain = new SearchController;
	auto* other = new OtherController;
	SearchWindow none (UWindow::kDocument, "none");
	SearchWindow first (UWindow::kFloating, "first");
	first.setController (plain);
	SearchWindow second (UWindow::kModal, "second");
	second.setController (other);
	// Front to back: second, first, none.

	EXPECT_EQ (desktop.findWindowByController (plain), &first);
	EXPECT_EQ (desktop.findWindowByController (other), &second);
	EXPECT_EQ (desktop.findWindowByName ("first"), &first);
	EXPECT_EQ (desktop.findWindowByName ("none"), &none);
	EXPECT_EQ (desktop.findWindowByName ("missing"), nullptr);

	EXPECT_EQ (desktop.findWindowByControllerClass ("OtherController"), &second);
	// "second" is in front and its controller derives from SearchController, so it is found before
	// "first", whose controller is exactly that class.
	EXPECT_EQ (desktop.findWindowByControllerClass ("SearchController"), &second) << "bases count";
	EXPECT_EQ (desktop.findWindowByControllerClass (nullptr), &second) << "no class: any window";
	// The name is compared with the controller's class and not with the window's, so a window
	// class finds nothing.
	EXPECT_EQ (desktop.findWindowByControllerClass ("UWindow"), nullptr);
	CmArray list;
	EXPECT_TRUE (desktop.collectWindowsByControllerClass ("SearchController", list));
	// The window "none" has no controller and cannot match a named controller class.
	EXPECT_EQ (contents (list), (std::vector<CmObject*> {&second, &first}));

	// The windows live until the end of the test, so they let go of the controllers before the
	// references from the two new expressions are released.
	first.setController (nullptr);
	second.setController (nullptr);
	plain->release ();
	other->release ();
}

TEST_F (WindowSearchTest, ClassSearchTakesTheWindowOrItsFirstSubview)
{
	SearchWindow holdsFirst (UWindow::kDocument, "holdsFirst");
	holdsFirst.addView (new MarkerView);
	SearchWindow holdsSecond (UWindow::kDocument, "holdsSecond");
	// Takes the first place among the subviews, so the MarkerView added next is only the second
	// one.
	holdsSecond.addView (new UView (URect (0, 0, 5, 5), "plain"));
	holdsSecond.addView (new MarkerView);
	EditorWindow editor (UWindow::kDocument, "editor");

	struct Case
	{
		const char8* className;
		std::vector<CmObject*> found;
	};
	// A name matches the window's own class, bases included, or the class of its first subview.
	// "MarkerView" therefore finds holdsFirst but not holdsSecond, "SearchWindow" takes in the
	// derived editor, and null accepts all three windows, front to back.
	const Case cases[] = {
	    {"MarkerView", {&holdsFirst}},
	    {"EditorWindow", {&editor}},
	    {"SearchWindow", {&editor, &holdsSecond, &holdsFirst}},
	    {nullptr, {&editor, &holdsSecond, &holdsFirst}},
	    {"CmArray", {}},
	};
	for (const Case& c : cases)
	{
		CmArray list;
		// The list is new in each pass, so the answer must be true exactly when something is
		// expected in it.
		EXPECT_EQ (desktop.collectWindowsByClass (c.className, list), !c.found.empty ()) << (c.className ? c.className : "null");
		EXPECT_EQ (contents (list), c.found) << (c.className ? c.className : "null");
	}

	// The view search goes into every window, deep or only one level.
	CmArray views;
	EXPECT_TRUE (desktop.collectViewsByClass ("MarkerView", views, false));
	// Both markers count here, also the one in second place that the window search passes over.
	EXPECT_EQ (views.getCount (), 2);
	CmArray none;
	EXPECT_FALSE (desktop.collectViewsByClass ("EditorWindow", none, true)) << "windows themselves are not searched";
}

TEST_F (WindowSearchTest, ModelSearchesAskTheWindowsThatPassTheNameOrClassTest)
{
	CmObject modelA, modelB, unknown;
	SearchWindow showsA (UWindow::kDocument, "a", &modelA);
	// The searches by name and model below look at this settings name, not at the window names
	// "a", "b" and "c".
	showsA.setSettingsName ("Editor");
	EditorWindow showsB (UWindow::kDocument, "b", &modelB);
	showsB.setSettingsName ("Editor");
	SearchWindow elsewhere (UWindow::kFloating, "c", &modelB);
	elsewhere.setSettingsName ("Other");
	// Front to back: elsewhere, showsB, showsA.

	EXPECT_EQ (desktop.findWindowByNameAndModel ("Editor", &modelA), &showsA);
	EXPECT_EQ (desktop.findWindowByNameAndModel ("Editor", &modelB), &showsB);
	EXPECT_EQ (desktop.findWindowByNameAndModel ("Editor", &unknown), nullptr);
	EXPECT_EQ (desktop.findWindowByNameAndModel ("Other", &modelA), nullptr);
	// This window is the front one, yet the three searches for "Editor" passed it by without a
	// question. Only the search for "Other" asked it, once.
	EXPECT_EQ (elsewhere.asked, 1) << "only the window with the key name is asked";

	// No model: the name or class test alone decides, and nobody is asked.
	showsA.asked = showsB.asked = elsewhere.asked = 0;
	// Both document windows are called "Editor"; showsB was made later and so comes first.
	EXPECT_EQ (desktop.findWindowByNameAndModel ("Editor", nullptr), &showsB);
	CmArray all;
	EXPECT_TRUE (desktop.collectWindowsByClassAndModel ("SearchWindow", all, nullptr));
	EXPECT_EQ (contents (all), (std::vector<CmObject*> {&elsewhere, &showsB, &showsA}));
	EXPECT_EQ (showsA.asked + showsB.asked + elsewhere.asked, 0);

	EXPECT_EQ (desktop.findWindowByClassAndModel ("SearchWindow", &modelA), &showsA);
	// showsA has the model but is no EditorWindow, and showsB passes the class test but answers 0
	// for modelA.
	EXPECT_EQ (desktop.findWindowByClassAndModel ("EditorWindow", &modelA), nullptr);
	CmArray showingB;
	EXPECT_TRUE (desktop.collectWindowsByClassAndModel ("SearchWindow", showingB, &modelB));
	EXPECT_EQ (contents (showingB), (std::vector<CmObject*> {&elsewhere, &showsB}));

	// The list form hands the models over under "Models".
	CmArray models;
	// The model that no window shows goes in first: a single hit anywhere in the list is enough
	// for showsA.
	models.add (&unknown);
	models.add (&modelA);
	EXPECT_EQ (desktop.findWindowByClassAndModels ("SearchWindow", &models), &showsA);
	CmArray found;
	// With a null class each window passes the class test, and the models alone decide.
	EXPECT_TRUE (desktop.collectWindowsByClassAndModels (nullptr, found, &models));
	EXPECT_EQ (contents (found), (std::vector<CmObject*> {&showsA}));
	CmArray nothing;
	// The only EditorWindow shows modelB, which is not in the list.
	EXPECT_FALSE (desktop.collectWindowsByClassAndModels ("EditorWindow", nothing, &models));
	models.removeAll ();
}

TEST (WindowFilter, FiltersTakeOnlyWhatTheyAreMadeFor)
{
	UView view (URect (0, 0, 5, 5), "named");
	UWindow window (URect (0, 0, 100, 100), 0, "named");
	CmObject plain;
	CmObject model;

	// Window filters refuse anything that is not a window; the view-name
	// filter takes any view.
	WindowTypeFilter type (UWindow::kDocument);
	WindowKeyNameFilter key ("");
	WindowModelFilter shows (&model);
	ViewNameFilter name ("named");
	WindowClassFilter anyClass (nullptr);
	WindowModelFilter noModel (static_cast<CmObject*> (nullptr));
	EXPECT_FALSE (type.accept (&view));
	EXPECT_TRUE (type.accept (&window));
	EXPECT_FALSE (key.accept (&view));
	EXPECT_FALSE (shows.accept (&window)) << "a window that does not answer 1";
	EXPECT_TRUE (name.accept (&view));
	EXPECT_TRUE (name.accept (&window));
	EXPECT_FALSE (name.accept (&plain));
	EXPECT_FALSE (type.accept (nullptr));
	// Without a class or a model to compare, the filter does not even require a window, unlike the
	// type filter, which refused the view above.
	EXPECT_TRUE (anyClass.accept (&plain)) << "no class name: anything";
	EXPECT_TRUE (noModel.accept (&plain)) << "no model: anything";

	CompoundWindowFilter all (CompoundWindowFilter::kAll);
	CompoundWindowFilter any (CompoundWindowFilter::kAny);
	// With no filters in the list nothing can refuse, so kAll accepts, and nothing can accept, so
	// kAny refuses.
	EXPECT_TRUE (all.accept (&plain)) << "an empty list accepts in mode 0";
	EXPECT_FALSE (any.accept (&plain));
	all.addFilter (&type);
	all.addFilter (&name);
	any.addFilter (&type);
	any.addFilter (&name);
	EXPECT_TRUE (all.accept (&window));
	// The view has the right name but is not a window: the name filter accepts it and the type
	// filter does not. That fails kAll and is enough for kAny below.
	EXPECT_FALSE (all.accept (&view));
	EXPECT_TRUE (any.accept (&view));
	EXPECT_FALSE (any.accept (&plain));
}

//------------------------------------------------------------------------------
// Monitors
//------------------------------------------------------------------------------
namespace {

using winposix::testing::MonitorSetup;

// The first rect is the whole monitor, the second its work area, and the flag marks the primary.
// The work area here ends 40 pixels above the bottom, so a mix-up of the two rects shows in the
// results.
const MonitorSetup kPrimary {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true};
const MonitorSetup kRight {{1920, 0, 3840, 1080}, {1920, 0, 3840, 1050}, false};
// Leaves a gap of 80 pixels after the primary monitor.
const MonitorSetup kRightWithGap {{2000, 0, 3280, 1024}, {2000, 24, 3280, 1024}, false};
// Lies at negative coordinates and starts 56 pixels lower than the primary, which leaves a corner
// above it that belongs to no monitor.
const MonitorSetup kLeft {{-1280, 56, 0, 1080}, {-1280, 56, 0, 1080}, false};

class MonitorTest: public ::testing::Test
{
protected:
	void TearDown () override
	{
		winposix::testing::setMonitors ({});
		// Catches a frame left over when a test ends early or does not destroy its own. A test
		// that does so sets the handle to null, so it is not destroyed twice.
		if (frameWindow)
			DestroyWindow (frameWindow);
		frameWindow = nullptr;
		setStartupMode (savedMode);
	}

	void useMonitors (std::vector<MonitorSetup> list) { ASSERT_TRUE (winposix::testing::setMonitors (std::move (list))); }

	// A standalone frame whose client area is the given screen rect.
	void standaloneFrame (const Rect& client)
	{
		// The class is registered once, on the first call, and later calls reuse the stored atom;
		// registering the same name again would fail.
		static ATOM frameClass = [] {
			WNDCLASSW c {};
			c.lpfnWndProc = DefWindowProcW;
			c.lpszClassName = u"WindowSearchFrame";
			return RegisterClassW (&c);
		}();
		ASSERT_NE (frameClass, 0);
		// A WS_POPUP window without border or caption has a client area as large as the window, so
		// the given rect needs no adjustment.
		frameWindow = CreateWindowExW (0, u"WindowSearchFrame", u"frame", WS_POPUP, client.left, client.top,
		                               client.getWidth (), client.getHeight (), nullptr, nullptr, nullptr, nullptr);
		ASSERT_NE (frameWindow, nullptr);
		setStartupMode (0);
	}

	// The frame insets that the largest client area gives up.
	static Rect insets ()
	{
		// Asked from the platform instead of written as numbers, so the expected sizes follow the
		// system metrics. The style 0xFD contains 0x80, without which getWindowBorders answers
		// false.
		Rect borders;
		EXPECT_TRUE (PlatformInfo::instance ()->getWindowBorders (0, 0xFD, borders));
		return borders;
	}
	// The area expected for a screen rect: its size less the insets, placed at the origin. The
	// position is dropped, so {1820, 100, 1920, 700} counts as 100 by 600 before the insets come
	// off.
	static Rect clientOf (const Rect& r)
	{
		Rect b = insets ();
		return Rect (0, 0, r.getWidth () - b.left - b.right, r.getHeight () - b.top - b.bottom);
	}

	UDesktop desktop;
	// Read when the fixture is constructed, before a test can change the mode.
	int32 savedMode = getStartupMode ();
};

} // namespace

TEST_F (MonitorTest, MonitorsAreFoundByPointWithGapsBelongingToNone)
{
	useMonitors ({kPrimary, kRightWithGap});
	EXPECT_EQ (desktop.getMonitorCount (), 2);
	EXPECT_EQ (desktop.getPrimaryMonitor (), 0);

	struct Case
	{
		Point p;
		int32 index;
	};
	// Right and bottom edges are exclusive: x 1919 is still on the primary, 1920 is already in the
	// gap, and 2000 begins the second monitor. The point (2500, 1030) is below that monitor, which
	// ends at 1024.
	const Case cases[] = {{{0, 0}, 0},    {{1919, 1079}, 0}, {{1920, 10}, -1}, {{1999, 10}, -1},
	                      {{2000, 0}, 1}, {{3279, 1023}, 1}, {{2500, 1030}, -1}, {{-1, 5}, -1}};
	for (const Case& c : cases)
		EXPECT_EQ (desktop.getMonitorIndex (UPoint (c.p)), c.index) << c.p.x << "," << c.p.y;

	URect r;
	EXPECT_FALSE (desktop.getMonitorRect (-1, r, false));
	EXPECT_FALSE (desktop.getMonitorRect (2, r, false));
	ASSERT_TRUE (desktop.getMonitorRect (1, r, false));
	EXPECT_EQ (r.rect, Rect (2000, 0, 3280, 1024));
	ASSERT_TRUE (desktop.getMonitorRect (1, r, true));
	EXPECT_EQ (r.rect, Rect (2000, 24, 3280, 1024));
}

TEST_F (MonitorTest, TheDesktopRectCoversEveryMonitorAndThePrimaryNeedNotComeFirst)
{
	EXPECT_EQ (desktop.getMonitorCount (), 1);
	URect& one = desktop.getRect ();
	EXPECT_EQ (one.rect, Rect (0, 0, 1920, 1080));

	useMonitors ({kLeft, kPrimary});
	EXPECT_EQ (desktop.getPrimaryMonitor (), 1);
	// The union of both monitors: left -1280 comes from the left one, top 0 and right 1920 from
	// the primary, and the bottom 1080 is common to both.
	EXPECT_EQ (desktop.getRect ().rect, Rect (-1280, 0, 1920, 1080));
	EXPECT_EQ (&desktop.getRect (), &one) << "the desktop's own frame";
	URect r;
	ASSERT_TRUE (desktop.getMonitorRect (desktop.getPrimaryMonitor (), r, false));
	EXPECT_EQ (r.rect, Rect (0, 0, 1920, 1080));
	EXPECT_EQ (desktop.getMonitorIndex (UPoint (-10, 100)), 0);
	// The desktop rect contains this point, but the left monitor starts only at y 56.
	EXPECT_EQ (desktop.getMonitorIndex (UPoint (-10, 10)), -1) << "above the left monitor";
}

TEST_F (MonitorTest, RectsAreMovedOntoTheMonitorUnderThePoint)
{
	useMonitors ({kPrimary, kRight});
	struct Case
	{
		const char* what;
		Point where;
		Rect rect;
		int32 inset;
		bool answer;
		Rect result;
	};
	// The limits are the full monitor less the inset, not the work area: with inset 10 the bottom
	// limit is 1080 - 10 = 1070, so {1900, 1000, 2000, 1100} moves by (-90, -30). A rect too large
	// in one direction stays put in both: 1080 is taller than 1060, so the left edge at -50 is
	// kept too. The answer tells whether a monitor was found, not whether the rect moved.
	const Case cases[] = {
	    {"inside stays", {100, 100}, {50, 50, 150, 150}, 10, true, {50, 50, 150, 150}},
	    {"off the left and top", {100, 100}, {-30, -40, 70, 60}, 10, true, {10, 10, 110, 110}},
	    {"off the right and bottom", {100, 100}, {1900, 1000, 2000, 1100}, 10, true, {1810, 970, 1910, 1070}},
	    {"onto the second monitor", {2000, 500}, {1800, 500, 2000, 600}, 0, true, {1920, 500, 2120, 600}},
	    {"wider than the monitor", {100, 100}, {-100, 500, 1950, 600}, 10, true, {-100, 500, 1950, 600}},
	    {"taller than the inset monitor", {100, 100}, {-50, -5, 50, 1075}, 10, true, {-50, -5, 50, 1075}},
	    {"point on no monitor", {5000, 100}, {-30, -40, 70, 60}, 10, false, {-30, -40, 70, 60}},
	};
	for (const Case& c : cases)
	{
		// The call changes its argument in place, so each case works on a copy.
		URect rect (c.rect);
		EXPECT_EQ (desktop.moveRectOntoMonitor (UPoint (c.where), rect, c.inset), c.answer) << c.what;
		EXPECT_EQ (rect.rect, c.result) << c.what;
	}
}

TEST_F (MonitorTest, TheMaxClientAreaKeepsToThePrimaryMonitorAndTakesItWholeForANarrowStrip)
{
	// One monitor, not standalone: the screen less the frame insets.
	Rect b = insets ();
	EXPECT_GT (b.top, b.bottom) << "the title bar counts";
	EXPECT_EQ (desktop.getMaxClientArea ().rect, clientOf (Rect (0, 0, 1920, 1080)));

	useMonitors ({kPrimary, kRight});
	// Without a standalone frame the application area spans both monitors; only the client area is
	// cut down to the primary.
	EXPECT_EQ (desktop.getApplicationArea ().rect, Rect (0, 0, 3840, 1080));
	EXPECT_EQ (desktop.getMaxClientArea ().rect, clientOf (Rect (0, 0, 1920, 1080))) << "clipped to the primary";

	struct Case
	{
		const char* what;
		Rect frameClient;
		Rect used;
	};
	// What counts is the width left after clipping to the primary, which ends at 1920: from 1821
	// that is 99, too narrow, so the whole primary is used, while 1820 leaves 100 and is kept. A
	// frame on the other monitor leaves nothing and also gets the whole primary.
	const Case cases[] = {
	    {"a strip of 70 pixels gives the whole primary", {1850, 100, 2600, 700}, {0, 0, 1920, 1080}},
	    {"a strip of 99 pixels too", {1821, 100, 2600, 700}, {0, 0, 1920, 1080}},
	    {"100 pixels are kept", {1820, 100, 2600, 700}, {1820, 100, 1920, 700}},
	    {"wholly on the primary", {100, 200, 900, 800}, {100, 200, 900, 800}},
	    {"wholly on the other monitor", {2000, 100, 2600, 700}, {0, 0, 1920, 1080}},
	};
	for (const Case& c : cases)
	{
		standaloneFrame (c.frameClient);
		EXPECT_EQ (desktop.getApplicationArea ().rect, c.frameClient) << c.what;
		EXPECT_EQ (desktop.getMaxClientArea ().rect, clientOf (c.used)) << c.what;
		// standaloneFrame overwrites the handle on the next pass, so this frame has to go first.
		DestroyWindow (frameWindow);
		frameWindow = nullptr;
	}
}

TEST_F (MonitorTest, TheCentreAtTheMouseIsThatOfItsMonitor)
{
	// One monitor: the centre of the application area.
	standaloneFrame (Rect (100, 200, 500, 400));
	// Outside the frame on purpose: with one monitor the mouse plays no part, and the centre is
	// ((100 + 500) / 2, (200 + 400) / 2) = (300, 300).
	winposix::testing::moveMouseTo (1500, 900);
	UPoint centre;
	desktop.getMonitorCenterAtMouse (centre);
	EXPECT_EQ (centre.point, Point (300, 300));

	useMonitors ({kPrimary, kRight});
	desktop.getMonitorCenterAtMouse (centre);
	// The mouse is still at (1500, 900), now on the primary of two monitors. Half of 1080 is 540,
	// so the full height counts and not the work area, which would give 520.
	EXPECT_EQ (centre.point, Point (960, 540));
	winposix::testing::moveMouseTo (3000, 10);
	desktop.getMonitorCenterAtMouse (centre);
	// The monitor under x 3000 runs from 1920 to 3840, with its middle at 2880.
	EXPECT_EQ (centre.point, Point (2880, 540));
}

TEST (PlatformInfo, FrameInsetsOnlyForFramedWindowsOfTheFirstFourTypes)
{
	IPlatformInfo* info = PlatformInfo::instance ();
	ASSERT_NE (info, nullptr);
	Rect document, panel;
	EXPECT_TRUE (info->getWindowBorders (0, 0x80, document));
	EXPECT_TRUE (info->getWindowBorders (1, 0x80, panel));
	EXPECT_EQ (document.left, document.right);
	// The insets are even on both sides, but the top also carries the caption height.
	EXPECT_EQ (document.top, document.bottom + GetSystemMetrics (SM_CYCAPTION));
	// Type 0 adds the edge metric to the frame, while type 1 adds the border metric.
	EXPECT_EQ (document.left, GetSystemMetrics (SM_CXFRAME) + GetSystemMetrics (SM_CXEDGE));
	EXPECT_EQ (panel.left, GetSystemMetrics (SM_CXFRAME) + GetSystemMetrics (SM_CXBORDER));
	Rect none;
	EXPECT_FALSE (info->getWindowBorders (0, 0x7F, none)) << "no frame bit";
	// All style bits are set here and in the next check, so the refusal can only come from the
	// type, just above and just below the accepted range.
	EXPECT_FALSE (info->getWindowBorders (4, 0xFF, none));
	EXPECT_FALSE (info->getWindowBorders (-1, 0xFF, none));

	URect r;
	EXPECT_FALSE (info->getMonitorRect (-1, false, r.rect));
	// The count itself is one past the last valid index, whatever the number of monitors.
	EXPECT_FALSE (info->getMonitorRect (info->getMonitorCount (), false, r.rect));
}
