// The open-window browser over real windows of the stand-in: the window tree,
// its rebuild when the windows change, the actions of its buttons in each
// mode, the frames' "OK", the remembered frame and double clicks.

#include "graphed/gwindowsbrowser.h"

#include "treeviewertesting.h"

#include "base/fattributes.h"
#include "base/fmessage.h"
#include "graphed/gselection.h"
#include "graphed/gtree.h"
#include "graphed/gtreeiterator.h"
#include "gui/app/fcontroller.h"
#include "gui/app/ulistvalue.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindowfilter.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"

#include "gui/nativewindowtesting.h"

#include <algorithm>
#include <string>
#include <vector>

namespace windowsbrowser_test {

using treeviewer_testing::FlatViewer;

// The style shared by the test windows; the minimize and maximize boxes go with the tests that
// switch between those states.
constexpr int32 kStyle = UWindow::kResizable | UWindow::kMaximizeBox | UWindow::kMinimizeBox | UWindow::kTitleBar;

// Notes each close request and refuses it, so that the window stays.
class Refusing: public FController
{
public:
	int32 notify (FMessage* message) override
	{
		if (message->isMessage ("MsgCloseRequest"))
		{
			asked++;
			// The answer -1 refuses the close. Other messages go on to the base class, so the
			// window otherwise behaves as usual.
			return -1;
		}
		return FController::notify (message);
	}
	int32 asked = 0;
};

// Opens the windows A, B and host, with A1 owned by A, and watches them through an informer of its
// own. Browser views made by a test bring a second informer, so entries of one tree must not be
// selected through a viewer of the other.
class BrowserTest: public NativeWindowTest
{
protected:
	void SetUp () override
	{
		NativeWindowTest::SetUp ();
		// The browser windows write their frame and placement into these
		// groups: they come back as they were after the test.
		for (const char8* name : kGroups)
		{
			FAttributes* kept = nullptr;
			// Looks the group up without creating it. A group that is not there is noted as null,
			// which keeps savedGroups in step with kGroups by index.
			if (FDefaults* group = FDefaultPool::instance ()->getDefaults (name, 0, false))
			{
				kept = new FAttributes;
				group->storeAttributes (kept);
			}
			savedGroups.push_back (kept);
		}
		a = open ("A");
		b = open ("B");
		child = open ("A1");
		// Ownership is what places A1 below A in the tree instead of beside it.
		a->addOwnedWindow (child);
		informer = new GWindowsInformer;
		host = open ("host");
		viewer = new FlatViewer (URect (0, 0, 200, 200), informer, 0);
		host->addView (viewer);
	}
	void TearDown () override
	{
		informer->release ();
		for (Refusing* controller : controllers)
			controller->release ();
		// The windows go before the groups are put back, since a browser window that closes writes
		// its frame and would overwrite the restored values.
		NativeWindowTest::TearDown ();
		for (size_t i = 0; i < savedGroups.size (); i++)
		{
			// Each group is removed first, so that keys a test added do not survive; one that did
			// not exist before stays removed.
			FDefaultPool::instance ()->removeDefaults (kGroups[i], 0);
			if (!savedGroups[i])
				continue;
			if (FDefaults* group = FDefaultPool::instance ()->getDefaults (kGroups[i], 0, true))
				group->restoreAttributes (savedGroups[i]);
			savedGroups[i]->release ();
		}
		savedGroups.clear ();
	}

	// Opens a window whose controller counts close requests and refuses them. The fixture keeps
	// the reference to the controller and gives it up in TearDown.
	UWindow* open (const char8* name)
	{
		auto* window = new UWindow (URect (10, 10, 210, 160), kStyle, name);
		auto* controller = new Refusing;
		controllers.push_back (controller);
		window->setController (controller->asController ());
		window->show ();
		return window;
	}
	Refusing* controllerOf (UWindow* window)
	{
		// The static cast is valid only for windows from open that still have their Refusing
		// controller, not after a test has set another one or null.
		return static_cast<Refusing*> (castToCmObject (window->getController ()));
	}
	// Searches the whole tree, owned windows included, and returns the first match or null. A
	// change of the windows rebuilds the tree, so look an entry up anew instead of keeping it.
	GTreeEntry* entryOf (CmObject* object)
	{
		GTreeIterator iterator (informer->getTree (), GTreeIterator::kAllEntries);
		while (GTreeEntry* entry = iterator.next ())
			if (entry->getDataObject () == object)
				return entry;
		return nullptr;
	}
	// Adds to what is already selected and clears nothing. The entries belong to the fixture's
	// informer, so this serves viewer and not ownViewer.
	void select (std::vector<UWindow*> windows)
	{
		for (UWindow* window : windows)
			viewer->getSelection ()->add (entryOf (window));
	}
	// The names of the windows below the object's entry.
	std::vector<std::string> childrenOf (CmObject* object)
	{
		std::vector<std::string> names;
		// A null object stands for the root. An object without an entry gives an empty list, as
		// the loop condition tests the entry.
		GTreeEntry* entry = object ? entryOf (object) : informer->getTree ()->getRoot ();
		for (int32 i = 0; entry && i < entry->countSubEntries (false); i++)
			if (auto* window = dynamic_cast<UWindow*> (entry->getSubEntryAt (i)->getDataObject ()))
				names.push_back (window->getName ().text8 ());
		// Sorted, so that the tests do not depend on the order in which the desktop lists its
		// windows.
		std::sort (names.begin (), names.end ());
		return names;
	}
	// A browser view over the informer's windows, its mode set.
	GWindowsBrowserView* browser (int32 mode)
	{
		auto* view = new GWindowsBrowserView (URect (0, 0, 400, 300));
		host->addView (view);
		view->getModeValue ()->setIntValue (mode);
		// Its own informer's viewers are none: select through a viewer of it.
		auto* own = new FlatViewer (URect (0, 0, 10, 10), view->getInformer (), 0);
		host->addView (own);
		// Points to the viewer of the latest browser only. After a second call, selectIn would
		// still search the tree of the view it is given but select through the newer browser's
		// viewer, so select before making another one.
		ownViewer = own;
		return view;
	}
	// Imitates a click: a value carrying the button's tag is set to 1 and handed to the view
	// directly, so the action runs within this call.
	void press (GWindowsBrowserView* view, int32 tag)
	{
		auto* value = new UValue;
		value->setOwner (view, tag, false);
		value->setIntValue (1);
		view->objectChanged (value, 1);
		value->release ();
	}
	// Finds the windows in the tree of the view's own informer, which has other entries than the
	// fixture's, and adds them to the present selection.
	void selectIn (GWindowsBrowserView* view, std::vector<UWindow*> windows)
	{
		for (UWindow* window : windows)
		{
			GTreeIterator iterator (view->getInformer ()->getTree (), GTreeIterator::kAllEntries);
			while (GTreeEntry* entry = iterator.next ())
				if (entry->getDataObject () == window)
					ownViewer->getSelection ()->add (entry);
		}
	}

	UWindow* a = nullptr;
	UWindow* b = nullptr;
	UWindow* child = nullptr;
	UWindow* host = nullptr;
	GWindowsInformer* informer = nullptr;
	FlatViewer* viewer = nullptr;
	FlatViewer* ownViewer = nullptr;
	std::vector<Refusing*> controllers;
	static constexpr const char8* kGroups[] = {GWindowsBrowserWindow::kSettingsGroup, "GWindowsBrowserWindow",
	                                           "GWindowsBrowserDialog"};
	std::vector<FAttributes*> savedGroups;
};

TEST_F (BrowserTest, TheTreeHoldsTheTopLevelWindowsWithTheirOwnedOnes)
{
	// The root stands for the desktop.
	EXPECT_EQ (informer->getTree ()->getRoot ()->getDataObject (), static_cast<CmObject*> (gDesktop));
	EXPECT_EQ (childrenOf (gDesktop), (std::vector<std::string> {"A", "B", "host"}));
	EXPECT_EQ (childrenOf (a), std::vector<std::string> {"A1"});
	EXPECT_TRUE (entryOf (child) != nullptr);
	// A, B, A1 and host; the desktop at the root is not counted.
	EXPECT_EQ (informer->countWindows (), 4);
	EXPECT_EQ (String (informer->getObjectTitle (a)).compare (ConstString (u"A")), 0);
	// An object that is not a window, here the informer itself, has no title, and below it is no
	// folder either.
	EXPECT_EQ (informer->getObjectTitle (informer), nullptr);
	UBitmap* icon = nullptr;
	EXPECT_EQ (informer->getObjectIcon (a, false, icon), -1);
	EXPECT_TRUE (informer->isFolderObject (a, nullptr));
	EXPECT_FALSE (informer->isFolderObject (informer, nullptr));
}

TEST_F (BrowserTest, AChangeOfTheDesktopRebuildsTheTreeAndClearsTheSelection)
{
	select ({a});
	// Focus and selection both refer to entries of the present tree. The rebuild replaces those
	// entries, so both have to be empty afterwards.
	viewer->setFocusEntry (entryOf (a), false, false, false);
	UWindow* c = open ("C");
	c->activate ();
	// The change of the desktop arrives as a notification, so the tree is current only after this
	// call.
	flushChanges ();
	EXPECT_EQ (viewer->getSelection ()->getCount (), 0);
	EXPECT_EQ (viewer->getFocusEntry (), nullptr);
	EXPECT_EQ (childrenOf (gDesktop), (std::vector<std::string> {"A", "B", "C", "host"}));
	EXPECT_EQ (childrenOf (a), std::vector<std::string> {"A1"});
}

// Whether a single window kept its maximized state is not to be seen here:
// the stand-in restores a minimized window to its normal size either way.
TEST_F (BrowserTest, MinimizeAndRestoreActOnTheSelectedOrAllWindows)
{
	// Runs once with a single window and once with two, since both have to end up minimized and
	// restored in the same way.
	for (std::vector<UWindow*> selected : {std::vector<UWindow*> {a}, std::vector<UWindow*> {a, b}})
	{
		GWindowsBrowserView* view = browser (GWindowsBrowserView::kSelected);
		for (UWindow* window : selected)
			window->setMaximized (true);
		selectIn (view, selected);
		press (view, GWindowsBrowserView::kMinimize);
		for (UWindow* window : selected)
			EXPECT_TRUE (window->isMinimized ()) << selected.size ();
		// A1 is not selected, and minimizing its owner A does not mark it as minimized itself.
		EXPECT_FALSE (child->isMinimized ());
		EXPECT_FALSE (GWindowsBrowserView::isCascaded ());
		// A new browser in the mode for all windows, with nothing selected: the restore has to
		// reach the windows without a selection.
		press (browser (GWindowsBrowserView::kAll), GWindowsBrowserView::kRestore);
		for (UWindow* window : selected)
			EXPECT_FALSE (window->isMinimized ()) << selected.size ();
	}
}

TEST_F (BrowserTest, CloseWindowsAsksTheTopLevelWindowsInAllAndTheSelectedOtherwise)
{
	GWindowsBrowserView* view = browser (GWindowsBrowserView::kAll);
	press (view, GWindowsBrowserView::kCloseWindows);
	EXPECT_EQ (controllerOf (a)->asked, 1);
	EXPECT_EQ (controllerOf (b)->asked, 1);
	// In the mode for all windows only the top-level ones are asked, so A1 gets no request of its
	// own.
	EXPECT_EQ (controllerOf (child)->asked, 0);

	view->getModeValue ()->setIntValue (GWindowsBrowserView::kSelected);
	selectIn (view, {child, b});
	press (view, GWindowsBrowserView::kCloseWindows);
	// The counts run on because every request was refused: A is not selected and stays at 1, B is
	// asked a second time, and A1 is asked now although it is owned.
	EXPECT_EQ (controllerOf (a)->asked, 1);
	EXPECT_EQ (controllerOf (b)->asked, 2);
	EXPECT_EQ (controllerOf (child)->asked, 1);
}

TEST_F (BrowserTest, WindowsThatOpenOrReallyCloseLeaveNoStaleEntryToDraw)
{
	// Shown without activation: the opening alone rebuilds the tree.
	host->activate ();
	// Made without open, so it has no refusing controller and can really close later in the test.
	auto* quiet = new UWindow (URect (10, 10, 210, 160), kStyle | UWindow::kNoActivate, "Q");
	quiet->show ();
	flushChanges ();
	EXPECT_EQ (childrenOf (gDesktop), (std::vector<std::string> {"A", "B", "Q", "host"}));

	GWindowsBrowserView* view = browser (GWindowsBrowserView::kSelected);
	child->setController (nullptr);  // accepts its close
	selectIn (view, {quiet, child});
	press (view, GWindowsBrowserView::kCloseWindows);
	flushChanges ();
	// These pointers serve for comparison only. The windows have closed by now and must not be
	// dereferenced.
	const CmObject* gone[] = {quiet, child};
	// Both trees are checked: the fixture's informer heard of the closing only from the desktop,
	// while the other belongs to the view that caused it.
	for (GWindowsInformer* each : {informer, view->getInformer ()})
	{
		GTreeIterator iterator (each->getTree (), GTreeIterator::kAllEntries);
		while (GTreeEntry* entry = iterator.next ())
			for (const CmObject* closed : gone)
				EXPECT_NE (entry->getDataObject (), closed) << "a closed window stays in the tree";
	}
	EXPECT_EQ (childrenOf (gDesktop), (std::vector<std::string> {"A", "B", "host"}));
	EXPECT_TRUE (childrenOf (a).empty ());
	// The next draw of the browser's trees asks every entry for its title.
	host->invalid ();
	// The pixel itself does not matter; reading it makes the host paint, and so draw its trees
	// after the windows are gone.
	paintedPixel (host->getNativeHandle (), 5, 5);
}

TEST_F (BrowserTest, ActivateBringsTheFirstSelectedForwardAndRestoresTheOthers)
{
	GWindowsBrowserView* view = browser (GWindowsBrowserView::kSelected);
	// Another window is active at first, so the activation of A below can only come from the
	// button.
	host->activate ();
	selectIn (view, {a});
	press (view, GWindowsBrowserView::kActivate);
	EXPECT_EQ (gDesktop->getActiveWindow (), a);
	// B is minimized before it is selected: activating must bring it back from that state too.
	b->setMinimized (true);
	selectIn (view, {b});
	press (view, GWindowsBrowserView::kActivate);
	EXPECT_FALSE (b->isMinimized ());
}

TEST_F (BrowserTest, ADoubleClickActivatesAndKeepsTheFocusInTheBrowser)
{
	host->activate ();
	struct Case
	{
		int32 mode;
		bool opened;
	};
	// Only mode 1 opens the entry. It stands last because B stays active afterwards, and the other
	// cases check that B is not active.
	for (Case c : {Case {0, false}, Case {4, false}, Case {3, false}, Case {1, true}})
	{
		EXPECT_EQ (informer->openEntry (entryOf (b), URect (), 0, viewer, c.mode), c.opened) << c.mode;
		EXPECT_EQ (gDesktop->getActiveWindow () == b, c.opened) << c.mode;
	}
	// B is the active window now, yet the keyboard focus is still on the viewer that was
	// double-clicked.
	EXPECT_EQ (gDesktop->getFocusView (), viewer);
}

TEST_F (BrowserTest, TheWindowRemembersItsFrameAndCentresWithoutOne)
{
	FDefaults* group = FDefaultPool::instance ()->getDefaults (GWindowsBrowserWindow::kSettingsGroup, 0, true);
	ASSERT_NE (group, nullptr);
	// A position of -1 means that no frame is remembered. The size is stored all the same, to show
	// that it is ignored without a position.
	group->setInt ("XPos", -1);
	group->setInt ("YPos", -1);
	group->setInt ("Width", 500);
	group->setInt ("Height", 480);
	auto* centred = new GWindowsBrowserWindow;
	// Centred, whatever size was stored.
	EXPECT_NE (centred->getFrame ().rect.getWidth (), 500);
	EXPECT_NE (centred->getFrame ().rect.left, 0);
	centred->setFrame (URect (30, 40, 630, 560), false);
	Rect kept = centred->getFrame ().rect;
	URect inner;
	// The position is stored from the frame but the size from getSize, so the two are noted
	// separately for the comparison after closing.
	centred->getSize (inner);
	centred->closeWindow ();
	flushChanges ();

	EXPECT_EQ (group->getInt ("XPos"), kept.left);
	EXPECT_EQ (group->getInt ("YPos"), kept.top);
	EXPECT_EQ (group->getInt ("Width"), inner.rect.getWidth ());
	EXPECT_EQ (group->getInt ("Height"), inner.rect.getHeight ());
	auto* placed = new GWindowsBrowserWindow;
	// The stored position and inner size together must give back the same outer frame.
	EXPECT_EQ (placed->getFrame ().rect, kept);
	placed->closeWindow ();
}

TEST_F (BrowserTest, OkOnlyClosesWithoutASelectionAndTheDialogNeverActivates)
{
	host->activate ();
	auto* window = new GWindowsBrowserWindow;
	// The extra reference keeps the window valid through the close that OK causes; it is given
	// back once the checks are done.
	window->addRef ();
	auto* value = new UValue;
	value->setOwner (window->getBrowserView (), GWindowsBrowserView::kOK, false);
	value->setIntValue (1);
	window->getBrowserView ()->objectChanged (value, 1);
	// The close need not happen inside objectChanged, so messages and events are delivered before
	// the window is looked for.
	if (gMessenger)
		gMessenger->deliver ();
	application.flushAllEvents ();
	WindowClassFilter browsers ("GWindowsBrowserWindow");
	EXPECT_EQ (gDesktop->findWindow (browsers), nullptr);
	// Nothing was selected, so OK had no window to bring forward and the host stays active.
	EXPECT_EQ (gDesktop->getActiveWindow (), host);
	window->release ();

	auto* dialog = new GWindowsBrowserDialog;
	dialog->addRef ();
	dialog->show ();
	FlatViewer* own = new FlatViewer (URect (0, 0, 10, 10), dialog->getBrowserView ()->getInformer (), 0);
	// As with ownViewer, the selection is made through a viewer of the dialog's own informer. B is
	// selected, so only the dialog's rule keeps OK from activating it.
	dialog->addView (own);
	GTreeIterator iterator (dialog->getBrowserView ()->getInformer ()->getTree (), GTreeIterator::kAllEntries);
	while (GTreeEntry* entry = iterator.next ())
		if (entry->getDataObject () == b)
			own->getSelection ()->add (entry);
	// The same value now belongs to the dialog's view; it still holds 1 from the first press.
	value->setOwner (dialog->getBrowserView (), GWindowsBrowserView::kOK, false);
	dialog->getBrowserView ()->objectChanged (value, 1);
	if (gMessenger)
		gMessenger->deliver ();
	EXPECT_NE (gDesktop->getActiveWindow (), b);
	// OK may have started the close already, so the dialog is closed here only if it is not
	// closing yet. The extra reference makes the question possible.
	if (!dialog->hasWindowFlag (UWindow::kClosing))
		dialog->closeWindow ();
	dialog->release ();
	value->release ();
}

} // namespace windowsbrowser_test
