// Window layouts and workspaces on real windows: capture, scaling, stacking,
// closing, workspace switches and project data.

#include "windowlayouttesting.h"

#include <algorithm>

namespace windowmanager_test {

using namespace layout_test;

class WindowManagerTest: public WindowLayoutTest
{
protected:
	// Gives the window's position as a plain Point, so that tests can compare it in a single
	// expectation.
	static Point positionOf (UWindow* window)
	{
		UPoint p;
		window->getPosition (p);
		return p.point;
	}
	static Point sizeOf (UWindow* window)
	{
		UPoint s;
		window->getSize (s);
		return s.point;
	}
	// A layout of the windows now open, with the desktop's size recorded.
	static UWindowLayout* captureWithScreenSize ()
	{
		// The caller gets a reference of its own and has to release it.
		return manager ().captureNewLayout (nullptr);
	}
};

// Each axis is scaled by its own factor, new size over recorded size: 1280 / 1920 across and 1024
// / 1200 down. The position 600, 600 thus becomes 400 across and about 512 down.
TEST_F (WindowManagerTest, LayoutFromALargerDesktopIsScaledDown)
{
	UWindow* window = open (factory ("doc"), URect (600, 600, 1000, 900));
	// The size is asked from the window instead of being worked out from the rectangle, so the
	// expected values start from what was really captured.
	Point size = sizeOf (window);
	UWindowLayout* layout = captureWithScreenSize ();
	EXPECT_EQ (layout->getScreenWidth (), 1920);
	EXPECT_EQ (layout->getScreenHeight (), 1200);

	setDesktop (1280, 1024);
	ASSERT_TRUE (layout->apply (nullptr));
	EXPECT_EQ (positionOf (window), Point (600 * 1280 / 1920, static_cast<int32> (600 * (1024.0 / 1200))));
	// The expected values use the same double factors and the same truncation to int32 as the
	// result should have; a width of 400, for example, gives 266, not 267.
	EXPECT_EQ (sizeOf (window), Point (static_cast<int32> (size.x * (1280.0 / 1920)),
	                                   static_cast<int32> (size.y * (1024.0 / 1200))));
	layout->release ();
}

TEST_F (WindowManagerTest, LayoutIsNotScaledOnALargerDesktopNorWithoutARecordedSize)
{
	UWindow* window = open (factory ("doc"), URect (600, 600, 1000, 900));
	Point size = sizeOf (window);
	UWindowLayout* recorded = captureWithScreenSize ();
	// A direct capture leaves the recorded size at 0, unlike captureNewLayout, which gives the two
	// kinds of layout this test compares.
	auto* unrecorded = new UWindowLayout;
	unrecorded->capture (nullptr);
	EXPECT_EQ (unrecorded->getScreenWidth (), 0);

	setDesktop (2560, 1440);
	// The window is moved away first, so that a correct position afterwards proves that apply
	// moved it back.
	window->setFrame (URect (0, 0, 100, 100), true);
	ASSERT_TRUE (recorded->apply (nullptr));
	EXPECT_EQ (positionOf (window), Point (600, 600));
	EXPECT_EQ (sizeOf (window), size);

	// The desktop is now smaller than at capture, which would scale a layout with a recorded size.
	// With 0 recorded there is no factor to use, and the position stays 600, 600.
	setDesktop (1280, 1024);
	window->setFrame (URect (0, 0, 100, 100), true);
	ASSERT_TRUE (unrecorded->apply (nullptr));
	EXPECT_EQ (positionOf (window), Point (600, 600));
	recorded->release ();
	unrecorded->release ();
}

TEST_F (WindowManagerTest, NewLayoutsRecordNoScreenSizeWorkspacesDo)
{
	open (factory ("doc"), URect (10, 10, 300, 300));
	ASSERT_EQ (manager ().newLayout (false), 0);
	EXPECT_EQ (manager ().getLayoutAt (0)->getScreenWidth (), 0);
	EXPECT_EQ (manager ().getActiveLayoutIndex (), 0);

	manager ().resetProjectData (nullptr);
	// The new workspace becomes the active one at index 1. Going back to index 0 therefore leaves
	// it, and that save is what records the desktop's size.
	manager ().newWorkspace (false);
	ASSERT_TRUE (manager ().activateWorkspace (0)) << "leaving workspace 2 saves it";
	EXPECT_EQ (manager ().getWorkspaceAt (1)->getScreenWidth (), 1920);
	EXPECT_EQ (manager ().getWorkspaceAt (1)->getScreenHeight (), 1200);
	// Recording is switched on for the save alone; if it stayed on, later global layouts would get
	// a screen size too.
	EXPECT_FALSE (manager ().isRecordingScreenSize ());
}

// States are stored owner first even though the panel stands in front, so stored order and
// stacking order differ and the z-order has to map between them.
TEST_F (WindowManagerTest, OwnedFloatingWindowIsStoredAfterItsOwner)
{
	UWindow* document = open (factory ("doc"), URect (10, 10, 300, 300));
	UWindow* panel = open (factory ("tools", true), URect (400, 10, 600, 300));
	panel->setOwner (document);
	auto* layout = new UWindowLayout;
	ASSERT_TRUE (layout->capture (nullptr));
	ASSERT_EQ (layout->countStates (), 2);
	EXPECT_EQ (std::string (layout->getState (0)->getFactoryID ().text8 ()), "doc");
	EXPECT_EQ (std::string (layout->getState (1)->getFactoryID ().text8 ()), "tools");
	// The z-order stays the desktop's: the panel (floating first) is entry 0.
	EXPECT_EQ (layout->getZOrder (), (std::vector<int32> {1, 0}));
	panel->setOwner (nullptr);
	layout->release ();
}

TEST_F (WindowManagerTest, ApplyStacksByZOrderWithPanelsOnTop)
{
	UWindow* a = open (factory ("a"), URect (10, 10, 300, 300));
	UWindow* b = open (factory ("b"), URect (20, 20, 320, 320));
	open (factory ("p", true), URect (400, 10, 600, 300));
	a->activate ();
	// This is also the order of the states in the capture below: 0 is a, 1 is p and 2 is b.
	ASSERT_EQ (frontToBack (), (std::vector<std::string> {"a", "p", "b"}));
	auto* layout = new UWindowLayout;
	layout->capture (nullptr);
	// A z-order that puts b first.
	layout->setZOrder ({2, 1, 0});
	// The windows are put back with a in front, so the expected order cannot be left over from
	// before apply.
	b->activate ();
	a->activate ();
	ASSERT_TRUE (layout->apply (nullptr));
	// The z-order 2, 1, 0 reads b, p, a. The floating panel still ends above both documents, while
	// b and a keep the order asked for.
	EXPECT_EQ (frontToBack (), (std::vector<std::string> {"p", "b", "a"}));
	layout->release ();
}

TEST_F (WindowManagerTest, MinimizedWindowIsNotBroughtToTheFront)
{
	UWindow* a = open (factory ("a"), URect (10, 10, 300, 300));
	UWindow* b = open (factory ("b"), URect (20, 20, 320, 320));
	b->setMinimized (true);
	auto* layout = new UWindowLayout;
	layout->capture (nullptr);
	// Both states are listed, so b takes part in the stacking, but raising it would bring back a
	// window the user had minimized.
	layout->setZOrder ({0, 1});
	a->activate ();
	ASSERT_TRUE (layout->apply (nullptr));
	EXPECT_TRUE (b->isMinimized ());
	EXPECT_EQ (frontToBack ().front (), "a");
	layout->release ();
}

TEST_F (WindowManagerTest, ZOrderEntriesOutsideTheStatesAreSkipped)
{
	UWindow* a = open (factory ("a"), URect (10, 10, 300, 300));
	open (factory ("b"), URect (20, 20, 320, 320));
	auto* layout = new UWindowLayout;
	layout->capture (nullptr);
	// State 0 is b (front-most when captured), state 1 is a.
	layout->setZOrder ({7, -1, 1, 2, 0});
	ASSERT_TRUE (layout->apply (nullptr));
	EXPECT_EQ (frontToBack (), (std::vector<std::string> {"a", "b"}));
	(void)a;
	layout->release ();
}

// Both states ask to be maximized, and the z-order decides which one gets it: the first asking
// entry wins and the other window ends up not maximized.
TEST_F (WindowManagerTest, OneMaximizedModeMaximizesOnlyTheFrontMostAskingWindow)
{
	UWindow* a = open (factory ("a"), URect (10, 10, 300, 300));
	UWindow* b = open (factory ("b"), URect (20, 20, 320, 320));
	a->setMaximized (true);
	b->setMaximized (true);
	auto* layout = new UWindowLayout;
	layout->capture (nullptr);
	// b, captured front-most, is state 0 and first again.
	layout->setZOrder ({0, 1});
	// Activating a makes the wrong window front-most before apply, so b can win only through the
	// z-order.
	a->activate ();
	gDesktop->setFlag (UDesktop::kDesktopWindowReady, true);
	ASSERT_TRUE (layout->apply (nullptr));
	EXPECT_TRUE (b->isMaximized ());
	EXPECT_FALSE (a->isMaximized ());
	// The deferred mark and the suspended focus switch are temporary states of apply. A suspended
	// flag left behind would make the next apply refuse to run.
	EXPECT_FALSE (a->hasWindowFlag (UWindow::kMaximizeDeferred));
	EXPECT_FALSE (b->hasWindowFlag (UWindow::kMaximizeDeferred));
	EXPECT_FALSE (gDesktop->getFlags () & UDesktop::kFocusSwitchSuspended);
	layout->release ();
}

// Three windows are absent from the layout: one from a managed factory, one from an unmanaged
// factory and one whose ID has no factory. Apply may close the first and must leave the other two.
TEST_F (WindowManagerTest, WindowsMissingFromTheLayoutCloseOnlyWhenManaged)
{
	open (factory ("kept"), URect (10, 10, 300, 300));
	auto* layout = new UWindowLayout;
	layout->capture (nullptr);
	TestFactory* unmanaged = factory ("unmanaged");
	// This has to be set before the window is opened and the layout applied, as it is what tells
	// this window from the managed one.
	unmanaged->managed = false;
	open (factory ("managed"), URect (20, 20, 320, 320));
	open (unmanaged, URect (30, 30, 330, 330));
	Held stranger (new DocumentWindow ("no factory", URect (40, 40, 340, 340)));
	stranger->show ();
	ASSERT_TRUE (layout->apply (nullptr));
	pump ();
	// From here on the local name open hides the fixture's method of that name, so no window can
	// be opened further down.
	std::vector<std::string> open = frontToBack ();
	// Which windows survive matters here, not their stacking, so the names are sorted before the
	// comparison.
	std::sort (open.begin (), open.end ());
	EXPECT_EQ (open, (std::vector<std::string> {"kept", "no factory", "unmanaged"}));
	layout->release ();
}

// The suspended focus switch doubles as the guard against nested use: apply refuses while it is
// set. The same layout applies once the flag is cleared, which shows that the flag was the reason.
TEST_F (WindowManagerTest, LayoutIsNotAppliedWhileAnotherIs)
{
	open (factory ("a"), URect (10, 10, 300, 300));
	auto* layout = new UWindowLayout;
	layout->capture (nullptr);
	gDesktop->setFlag (UDesktop::kFocusSwitchSuspended, true);
	EXPECT_FALSE (layout->apply (nullptr));
	gDesktop->setFlag (UDesktop::kFocusSwitchSuspended, false);
	EXPECT_TRUE (layout->apply (nullptr));
	layout->release ();
}

// Leaving an unlocked workspace puts a newly captured object in its place and carries over name,
// ID and workspace mark. Pointers from getWorkspaceAt are therefore stale after a switch and must
// be fetched again.
TEST_F (WindowManagerTest, SwitchingWorkspacesSavesTheUnlockedOneAsANewObject)
{
	factory ("a");
	manager ().resetProjectData (nullptr);
	manager ().setWorkspaceId (0, 4);
	ASSERT_EQ (manager ().newWorkspace (false), 1);
	ASSERT_TRUE (manager ().activateWorkspace (0));
	UWindowLayout* first = manager ().getWorkspaceAt (0);
	// The window is opened while workspace 0 is active, so it belongs in the state saved on
	// leaving; hence the one state expected below.
	open (factories[0], URect (10, 10, 300, 300));

	ASSERT_TRUE (manager ().activateWorkspace (1));
	UWindowLayout* saved = manager ().getWorkspaceAt (0);
	// The old pointer is compared but not followed, because its object has been replaced.
	EXPECT_NE (saved, first);
	EXPECT_EQ (std::string (String (saved->getName ()).text8 ()), "Main");
	EXPECT_EQ (saved->getID (), 4);
	EXPECT_TRUE (saved->isWorkspace ());
	EXPECT_EQ (saved->countStates (), 1);
	EXPECT_EQ (manager ().getActiveWorkspaceIndex (), 1);
	EXPECT_FALSE (manager ().activateWorkspace (1)) << "already active";
}

TEST_F (WindowManagerTest, LockedWorkspaceIsNotSavedWhenLeft)
{
	factory ("a");
	manager ().resetProjectData (nullptr);
	manager ().newWorkspace (false);
	manager ().activateWorkspace (0);
	// The lock comes before the window is opened, so the locked content is an empty desktop.
	ASSERT_TRUE (manager ().toggleWorkspaceLock (0));
	UWindowLayout* locked = manager ().getWorkspaceAt (0);
	ASSERT_TRUE (locked->isLocked ());
	EXPECT_EQ (locked->countStates (), 0) << "captured when locked, with no window open";
	open (factories[0], URect (10, 10, 300, 300));
	ASSERT_TRUE (manager ().activateWorkspace (1));
	// A locked workspace keeps its very object when left, in contrast to the unlocked case, and
	// the window opened since does not get into it.
	EXPECT_EQ (manager ().getWorkspaceAt (0), locked);
	EXPECT_EQ (locked->countStates (), 0);
}

TEST_F (WindowManagerTest, LockingTheActiveWorkspaceCapturesTheWindowsNow)
{
	factory ("a");
	manager ().resetProjectData (nullptr);
	open (factories[0], URect (10, 10, 300, 300));
	UWindowLayout* before = manager ().getWorkspaceAt (0);
	// The mark is cleared after the set-up steps, so the check below sees the effect of the lock
	// alone.
	manager ().setModified (false);
	ASSERT_TRUE (manager ().toggleWorkspaceLock (0));
	UWindowLayout* locked = manager ().getWorkspaceAt (0);
	EXPECT_NE (locked, before);
	// Locking replaces the object in the list, and the active pointer has to follow it; otherwise
	// it would still refer to the old one.
	EXPECT_EQ (manager ().getActiveWorkspace (), locked);
	EXPECT_TRUE (locked->isLocked ());
	EXPECT_EQ (locked->countStates (), 1);
	EXPECT_FALSE (manager ().isModified ()) << "a lock does not mark the manager modified";
	ASSERT_TRUE (manager ().toggleWorkspaceLock (0));
	EXPECT_FALSE (manager ().getWorkspaceAt (0)->isLocked ());
}

TEST_F (WindowManagerTest, ActiveWorkspaceCannotBeRemoved)
{
	manager ().resetProjectData (nullptr);
	manager ().newWorkspace (false);
	ASSERT_EQ (manager ().getActiveWorkspaceIndex (), 1);
	// Refused because workspace 1 is active. Index 5 below is refused because only two workspaces
	// exist.
	EXPECT_FALSE (manager ().removeWorkspace (1));
	EXPECT_EQ (manager ().getWorkspaceCount (), 2);
	EXPECT_FALSE (manager ().removeWorkspace (5));
	EXPECT_TRUE (manager ().removeWorkspace (0));
	// The active workspace is still the same one, but removing the entry before it moves its index
	// from 1 to 0.
	EXPECT_EQ (manager ().getActiveWorkspaceIndex (), 0);
}

TEST_F (WindowManagerTest, NewProjectWithoutLayoutsGetsOneWorkspaceMain)
{
	// One global layout exists, but with automatic instantiation off the new project ignores it
	// and falls back to a single workspace called "Main".
	manager ().setAutoInstantiate (false);
	manager ().newLayout (false);
	manager ().resetProjectData (nullptr);
	ASSERT_EQ (manager ().getWorkspaceCount (), 1);
	EXPECT_EQ (std::string (manager ().getWorkspaceName (0).text8 ()), "Main");
	EXPECT_EQ (manager ().getActiveWorkspaceIndex (), 0);

	manager ().setAutoInstantiate (true);
	manager ().resetProjectData (nullptr);
	EXPECT_EQ (manager ().getWorkspaceCount (), 1) << "one copy of the one global layout";
	EXPECT_EQ (std::string (manager ().getWorkspaceName (0).text8 ()), "Layout 1");
	EXPECT_TRUE (manager ().getWorkspaceAt (0)->isWorkspace ());
}

// The project's own workspace takes the place of the first global layout. With three layouts it is
// followed by copies of the second and third, so "Layout 1" does not appear.
TEST_F (WindowManagerTest, ProjectWithOneWorkspaceGetsTheOtherGlobalLayouts)
{
	for (int i = 0; i < 3; i++)
		manager ().newLayout (false);
	auto* project = new FAttributes;
	auto* spaces = new FAttributes;
	auto* only = new UWindowLayout;
	only->setName (String ("Mixing"));
	spaces->storeObjectToSubList ("Layouts", only, false);
	// The test gives up its own reference once the layout is in the list.
	only->release ();
	spaces->setInt64 ("Active Workspace Index", 0);
	project->setObject ("Workspaces", spaces, true);
	ASSERT_TRUE (manager ().restoreProjectData (project));
	project->release ();
	ASSERT_EQ (manager ().getWorkspaceCount (), 3);
	EXPECT_EQ (std::string (manager ().getWorkspaceName (0).text8 ()), "Mixing");
	EXPECT_EQ (std::string (manager ().getWorkspaceName (1).text8 ()), "Layout 2");
	EXPECT_EQ (std::string (manager ().getWorkspaceName (2).text8 ()), "Layout 3");
	EXPECT_EQ (manager ().getActiveWorkspaceIndex (), 0);

	auto* empty = new FAttributes;
	// Data without a "Workspaces" entry is reported as false, so a caller can tell it from a
	// project that was restored.
	EXPECT_FALSE (manager ().restoreProjectData (empty)) << "no Workspaces";
	empty->release ();
}

TEST_F (WindowManagerTest, ProjectDataRoundTrips)
{
	manager ().resetProjectData (nullptr);
	manager ().newWorkspace (false);
	// The name and the active index 1 both differ from those of a freshly reset project, so
	// neither can match by chance.
	manager ().renameWorkspace (1, u"Edit");
	auto* project = new FAttributes;
	ASSERT_TRUE (manager ().storeProjectData (project));
	// The manager is thrown away between storing and restoring, so the workspaces must come from
	// the project tree.
	UWindowManager::destroyInstance ();
	ASSERT_TRUE (manager ().restoreProjectData (project));
	project->release ();
	ASSERT_EQ (manager ().getWorkspaceCount (), 2);
	EXPECT_EQ (std::string (manager ().getWorkspaceName (1).text8 ()), "Edit");
	EXPECT_EQ (manager ().getActiveWorkspaceIndex (), 1);
}

// Activating a global layout fills the active workspace with its windows and its ID, here 3, but
// the workspace keeps its own name, "Mine".
TEST_F (WindowManagerTest, ActivatingALayoutOverwritesTheUnlockedWorkspace)
{
	open (factory ("a"), URect (10, 10, 300, 300));
	ASSERT_EQ (manager ().newLayout (false), 0);
	manager ().setLayoutId (0, 3);
	manager ().resetProjectData (nullptr);
	manager ().setAutoInstantiate (false);
	manager ().renameWorkspace (0, u"Mine");
	ASSERT_TRUE (manager ().activateLayout (0));
	UWindowLayout* workspace = manager ().getActiveWorkspace ();
	EXPECT_EQ (std::string (String (workspace->getName ()).text8 ()), "Mine");
	EXPECT_EQ (workspace->getID (), 3);
	EXPECT_EQ (workspace->countStates (), 1);
	// An index outside the list is refused with false.
	EXPECT_FALSE (manager ().activateLayout (9));
}

TEST_F (WindowManagerTest, OpenWindowFromLayoutShowsTheWindowAsTheLayoutHasIt)
{
	TestFactory* maker = factory ("a");
	UWindow* window = open (maker, URect (200, 150, 500, 400));
	UWindowLayout* layout = captureWithScreenSize ();
	// Moved away from the captured frame, so the position checked next must come from the layout.
	window->setFrame (URect (0, 0, 100, 100), true);
	EXPECT_TRUE (manager ().openWindowFromLayout (window, nullptr, layout));
	EXPECT_EQ (positionOf (window), Point (200, 150));
	// The layout names the factory of the window passed in; that window is used for the state, so
	// the count stays at the one from opening it.
	EXPECT_EQ (maker->created, 1) << "the window being opened is not made again";

	Held other (new DocumentWindow ("unknown", URect (0, 0, 100, 100)));
	// The layout has no state for this window, which the return value reports. The window is shown
	// all the same, so a caller need not show it after a false result.
	EXPECT_FALSE (manager ().openWindowFromLayout (other.get (), nullptr, layout));
	EXPECT_TRUE (other->isVisible ());
	layout->release ();
}

} // namespace windowmanager_test
