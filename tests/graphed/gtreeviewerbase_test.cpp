// The tree viewer base over a small viewer of its own (every entry a row):
// rows, focus, selection and layout; in-place renaming; the drop target and
// the undoable inserts, moves and removals; clicks through the real tracking
// loop; keys and edit commands; and the drawing of the row cells.

#include "graphed/gtreeviewerbase.h"

#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "collect/cmstring.h"
#include "graphed/gaction.h"
#include "graphed/gactionprocessor.h"
#include "gui/app/idatasource.h"
#include "gui/app/udragpack.h"
#include "gui/app/upopupwindow.h"
#include "gui/app/uvalue.h"
#include "gui/controls/utextedit.h"
#include "gui/dialogs/clipboardhelpers.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubitmapfont.h"
#include "gui/views/ucolumnlist.h"
#include "gui/views/uscrollview.h"

#include "gui/nativewindowtesting.h"
#include "gui/recordingport.h"
#include "treetesting.h"
#include "treeviewertesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace treeviewerbase_test {

using treeviewer_testing::FlatViewer;
using winposix::testing::ScriptedInput;

// Titles from the texts; answers drops, icons and edits from its tables and
// counts what it was asked.
class TableInformer: public tree_testing::TextInformer
{
public:
	TableInformer (GTree* tree, int32 options) : TextInformer (tree, options) {}

	// The answer depends on the target alone; what is being dragged makes no difference here,
	// whether it is null or not.
	bool canAcceptObjects (CmObject* what, CmObject* target) override
	{
		if (!what)
			return accepting.count (target) != 0 || acceptEverywhere;
		return acceptEverywhere || accepting.count (target) != 0;
	}
	// Counts the call and reports success without writing anything, so the tests see whether an
	// edit was committed and not what became of the text.
	bool commitEdit (GTreeEntry*, int32, FUnknown*, const URect&) override
	{
		commits++;
		return true;
	}
	// An object missing from the table answers 0, which sends the viewer on to getEntryIcon and
	// the appearance. A negative answer stops it there, and a positive one comes with the bitmap
	// to draw.
	int32 getObjectIcon (CmObject* object, bool, UBitmap*& icon) override
	{
		auto found = objectIcons.find (object);
		if (found == objectIcons.end ())
			return 0;
		icon = found->second.second;
		return found->second.first;
	}
	// Notes that it was asked and declines, so the viewer goes on to its own fallbacks.
	bool getEntryIcon (GTreeEntry* entry, bool, UBitmap*&) override
	{
		entryIconsAsked.push_back (entry);
		return false;
	}
	UBitmapFont* getTextDrawer () override { return labelDrawer; }

	// Holds what the viewer passes as target: the data object of an entry, or the entry itself
	// where it has none, as with the root of the fixture's tree.
	std::set<CmObject*> accepting;
	bool acceptEverywhere = false;
	int32 commits = 0;
	// The answer and the bitmap for each data object. The bitmaps are not released here; the test
	// that puts them in releases them.
	std::map<CmObject*, std::pair<int32, UBitmap*>> objectIcons;
	std::vector<GTreeEntry*> entryIconsAsked;
	UBitmapFont* labelDrawer = nullptr;  // borrowed
};

// Records the action values it is handed and whether it was asked to close.
class RecordingWindow: public UWindow
{
public:
	RecordingWindow (const URect& size, const char8* name) : UWindow (size, 0, name) {}
	void objectChanged (CmObject* object, int32 message) override
	{
		// The class is checked before the cast, because the window hears changes of other objects
		// as well. Messages are passed on to UWindow in either case.
		if (object && object->isKindOf ("UValue") && message == 1)
			actionTags.push_back (static_cast<UValue*> (object)->getTag ());
		UWindow::objectChanged (object, message);
	}
	std::vector<int32> actionTags;
};

class RecordingPopup: public UPopupWindow
{
public:
	// Closing may release the popup: the count lives with the test.
	RecordingPopup (const URect& size, int32& closes) : UPopupWindow (size, 0, "popup"), closes (closes) {}
	void closeWindow () override
	{
		// Counts before calling the base class, since the popup may be gone when that call
		// returns.
		closes++;
		UPopupWindow::closeWindow ();
	}
	int32& closes;
};

// A port that also notes the colours of what it fills and frames.
class ColourPort: public RecordingPort
{
public:
	// Notes the brush colour at the moment of the call. The same brush may be given another colour
	// later, so it could not be read back afterwards.
	void fillRect (const URect& r) override { fills.push_back ({brush.getColor ().getARGB (), r.rect}); }
	// Calls the recording base too, so what the base notes about frames stays complete.
	void frameRect (const URect& r) override
	{
		RecordingPort::frameRect (r);
		framed.push_back ({pen.getColor ().getARGB (), r.rect});
	}
	void fillPolygon (const UPolygon&) override { polygons++; }
	void drawBitmapRect (UBitmap* bitmap, const URect&, const URect&, int16) override { bitmaps.push_back (bitmap); }
	std::vector<std::pair<uint32, Rect>> fills;
	std::vector<std::pair<uint32, Rect>> framed;
	int32 polygons = 0;
};

// R, a (a1, a2), b, c: CmString data objects below a named root. Rows are
// 16 pixels high from y = 6: R 0, a 1, a1 2, a2 3, b 4, c 5.
class TreeViewerTest: public NativeWindowTest
{
protected:
	// The viewer is built before the window is shown and the informer starts with
	// kSpanningSelection, so selections may reach across parents unless a test changes the
	// options. Besides the root, a alone is left as a folder.
	void SetUp () override
	{
		NativeWindowTest::SetUp ();
		tree = new GTree (u"R", nullptr, GTree::kRetainsObjects);
		informer = new TableInformer (tree, GTreeInformer::kSpanningSelection);
		root = tree->getRoot ();
		a = add (root, "a");
		a1 = add (a, "a1");
		a2 = add (a, "a2");
		b = add (root, "b");
		c = add (root, "c");
		for (GTreeEntry* leaf : {a1, a2, b, c})
			leaf->setFolder (false);
		window = new RecordingWindow (URect (100, 100, 500, 400), "tree");
		makeViewer (GTreeViewerBase::kMultiSelect);
		ASSERT_TRUE (window->show ());
	}
	// Keys and the mouse button are state of the windowing layer and not of the fixture. A test
	// that fails halfway could leave one pressed, and the next test would then see Shift or Ctrl
	// held, so all of it is put back here.
	void TearDown () override
	{
		winposix::testing::clearInputScript ();
		for (UINT key : {VK_SHIFT, VK_CONTROL, VK_ESCAPE})
			if (GetAsyncKeyState (key) & 0x8000)
				winposix::testing::releaseKey (key);
		if (GetAsyncKeyState (VK_LBUTTON) & 0x8000)
			winposix::testing::releaseMouseButton (winposix::testing::MouseButton::left);
		// The main processor pointer is cleared before the processor is released, so it does not
		// point to a dead object while the window closes.
		GActionProcessorBase::setMain (nullptr);
		if (processor)
			processor->release ();
		window->closeWindow ();
		NativeWindowTest::TearDown ();
		// The test's own reference goes after the window has closed and before the informer and
		// the tree, which the viewer still uses when it is destroyed.
		viewer->release ();
		informer->release ();
		tree->release ();
	}
	GTreeEntry* add (GTreeEntry* parent, const char* text)
	{
		// The text comes with one reference. The tree retains its objects, so that reference is
		// given up once the entry exists.
		CmString* object = tree_testing::text (text);
		GTreeEntry* entry = tree->addEntry (parent, object, nullptr, -1);
		object->release ();
		return entry;
	}
	// Replaces a viewer made earlier. Two releases are needed, one for the reference the window
	// took and one for the test's own, because removeView gives up neither.
	void makeViewer (uint32 style, bool asTreeViewer = false)
	{
		if (viewer)
		{
			window->removeView (viewer);
			viewer->release ();
			viewer->release ();
		}
		viewer = new FlatViewer (URect (0, 0, 300, 200), informer, style, asTreeViewer);
		viewer->addRef ();
		window->addView (viewer);
	}
	// Inserts, moves and removals are recorded in the main processor. Tests that leave this call
	// out check what happens without one.
	void useProcessor ()
	{
		processor = new GActionProcessor;
		GActionProcessorBase::setMain (processor);
	}
	// Looks up by row number, as no entry is set. For a row that does not exist the entry stays
	// null.
	GRowInfo row (int32 index)
	{
		GRowInfo r;
		r.row = index;
		viewer->findRow (r);
		return r;
	}
	static UKeyCode key (uint8 virtualKey, uint8 modifiers = 0) { return UKeyCode (0, virtualKey, modifiers); }
	// Runs an edit command the way a menu would: first the question whether it is possible, then
	// the command itself, both by the same message handler. The viewer's answer is returned as it
	// is, and the tests tell -1, 0, 1 and 2 apart.
	int32 interpret (const char8* category, const char8* name, bool canOnly)
	{
		auto* action = new GAction (category, name);
		FMessage message (canOnly ? "CanInterpret" : "Interpret");
		message.setObject ("Action", action, false);
		int32 answer = viewer->handleMessage (&message);
		// The message refers to the action while it is handled, so the action is released after
		// the answer is in.
		action->release ();
		return answer;
	}
	// Screen point of a viewer point.
	UPoint screenOf (int32 x, int32 y)
	{
		UPoint p (x, y);
		// Converts the point in place.
		viewer->localToScreen (p);
		return p;
	}
	// Scripted moves are in screen coordinates, so the viewer point is converted when the script
	// is written and not when it is played.
	ScriptedInput to (int32 x, int32 y)
	{
		UPoint s = screenOf (x, y);
		return ScriptedInput::moveTo (s.point.x, s.point.y);
	}
	// A press at (x, rowTop + 4) of a row, the gesture scripted, then the
	// tracking the viewer's press runs.
	bool clickRow (int32 rowIndex, const std::vector<ScriptedInput>& gesture, bool forDrag = false)
	{
		int32 y = viewer->rowTop (rowIndex) + 4;
		UPoint s = screenOf (40, y);
		// Input left over from an earlier gesture would be read by this one.
		winposix::testing::clearInputScript ();
		winposix::testing::moveMouseTo (s.point.x, s.point.y);
		winposix::testing::pressMouseButton (winposix::testing::MouseButton::left);
		// The press is worked off before the script is set, so the tracking loop below starts with
		// the button down and reads nothing but the gesture.
		application.flushAllEvents ();
		application.processEvents ();
		// The gestures end with a button release, which is what lets the tracking loop return.
		winposix::testing::scriptInput (gesture);
		return viewer->trackClick (UPoint (40, y), forDrag);
	}
	// Four pixels into the row, well away from both of its edges.
	int32 y (int32 rowIndex) { return viewer->rowTop (rowIndex) + 4; }
	std::string label (GTreeEntry* entry) { return viewer->nameOf (entry); }

	GTree* tree = nullptr;
	TableInformer* informer = nullptr;
	GTreeEntry* root = nullptr;
	GTreeEntry* a = nullptr;
	GTreeEntry* a1 = nullptr;
	GTreeEntry* a2 = nullptr;
	GTreeEntry* b = nullptr;
	GTreeEntry* c = nullptr;
	RecordingWindow* window = nullptr;
	FlatViewer* viewer = nullptr;  // one reference of the test's own
	// Null unless the test called useProcessor.
	GActionProcessor* processor = nullptr;
};

//------------------------------------------------------------------------------
// Rows, focus, selection and layout
//------------------------------------------------------------------------------
TEST_F (TreeViewerTest, FindRowMatchesByEntryAndOverwritesTheRow)
{
	GRowInfo r;
	// The record names row 0 and the entry a2 at once. The entry wins, and the row is corrected to
	// 3.
	r.row = 0;
	r.entry = a2;
	ASSERT_TRUE (viewer->findRow (r));
	EXPECT_EQ (r.row, 3);
	EXPECT_EQ (r.depth, 2);
	GRowInfo byRow;
	byRow.row = 4;
	ASSERT_TRUE (viewer->findRow (byRow));
	EXPECT_EQ (byRow.entry, b);
	EXPECT_EQ (byRow.depth, 1);
	GRowInfo outside;
	// Six entries make rows 0 to 5, so 6 is the first one outside. The failed search leaves the
	// entry null.
	outside.row = 6;
	EXPECT_FALSE (viewer->findRow (outside));
	EXPECT_EQ (outside.entry, nullptr);
	EXPECT_EQ (viewer->rowOfEntry (nullptr), -1);
}

TEST_F (TreeViewerTest, TreeChangeClearsAGoneFocusAndEmptiesTheWholeSelection)
{
	// The focus is on b while a1 and c are selected, so the first removal hits the focus and not
	// the selection.
	viewer->setFocus (b);
	viewer->getSelection ()->add (a1);
	viewer->getSelection ()->add (c);
	tree->removeEntry (b);
	// The viewer puts its state in order when it hears this change, not when the entry is removed.
	tree->notifyChange (1);
	EXPECT_EQ (viewer->getFocusEntry (), nullptr);
	EXPECT_EQ (viewer->selected (), "a1 c");

	viewer->setFocus (a);
	// Now a selected entry goes. The viewer does not pick c out but clears the selection as a
	// whole, so a1 is lost with it, while the focus on a stays.
	tree->removeEntry (c);
	tree->notifyChange (1);
	EXPECT_EQ (viewer->getFocusEntry (), a);
	EXPECT_EQ (viewer->selected (), "");
}

TEST_F (TreeViewerTest, FrameNeverShrinksBelowTheParent)
{
	// The rows need 120 x 108; the window is larger.
	viewer->updateFrameSize (true, true);
	EXPECT_EQ (viewer->getWidth (), window->getWidth ());
	EXPECT_EQ (viewer->getHeight (), window->getHeight ());
	for (int32 i = 0; i < 30; i++)
		add (b, "more");
	b->setFolder (true);
	viewer->updateFrameSize (true, true);
	// Thirty more rows make 36, and 16 * 36 + 12 = 588 is more than the window's height, so the
	// rows decide. The width they need is still smaller than the window, which decides there.
	EXPECT_EQ (viewer->getHeight (), 16 * 36 + 12);
	EXPECT_EQ (viewer->getWidth (), window->getWidth ());
}

TEST_F (TreeViewerTest, ScrollToRowScrollsOnlyForRowsNotWhollyVisible)
{
	for (int32 i = 0; i < 30; i++)
		add (c, "more");
	// The viewer moves from the window into the scroll view, which takes over the reference the
	// window had. The one held by the fixture is unaffected.
	window->removeView (viewer);
	auto* scroller = new UScrollView (URect (0, 0, 200, 100), 0x2, viewer, 16);
	window->addView (scroller);
	viewer->updateFrameSize (true, true);
	// The scroll view takes up the new size through change messages, so the visible rectangle is
	// right only after the flush.
	flushChanges ();
	URect visible;
	viewer->getVisibleRect (visible);
	ASSERT_EQ (visible.rect.top, 0);
	int32 height = visible.rect.getHeight ();
	// Row n ends at 6 + 16 * (n + 1), so the last row that fits wholly is (height - 6) / 16 - 1.
	// For a height of 100 this is 94 / 16 - 1 = 4: row 4 ends at 86 and row 5 at 102.
	int32 lastWhole = (height - 6) / 16 - 1;
	viewer->scrollToRow (lastWhole);
	flushChanges ();
	viewer->getVisibleRect (visible);
	EXPECT_EQ (visible.rect.top, 0);
	// The next row is cut off or out of sight, so this call has to scroll, and far enough for its
	// bottom edge, which is the top of the row after it.
	viewer->scrollToRow (lastWhole + 1);
	flushChanges ();
	viewer->getVisibleRect (visible);
	EXPECT_GT (visible.rect.top, 0);
	EXPECT_GE (visible.rect.bottom, viewer->rowTop (lastWhole + 2));
}

TEST_F (TreeViewerTest, InvertSelectionTogglesEveryRowWithOneAnnouncement)
{
	// Distinct data objects everywhere, the root included.
	GTree* other = new GTree (u"R", tree_testing::text ("r"), GTree::kTakesObjects);
	auto* otherInformer = new TableInformer (other, 0);
	// This tree takes over the references of its objects, so the texts are handed in without a
	// release, unlike in add().
	GTreeEntry* x = other->addEntry (other->getRoot (), tree_testing::text ("x"), nullptr, -1);
	GTreeEntry* y = other->addEntry (other->getRoot (), tree_testing::text ("y"), nullptr, -1);
	other->addEntry (other->getRoot (), tree_testing::text ("z"), nullptr, -1);
	struct Counting: FlatViewer
	{
		using FlatViewer::FlatViewer;
		CmObject* clone () override { return nullptr; }
		// Counts the changes that come from a selection. The sender may be null, so that is tested
		// before asking for its class.
		void objectChanged (CmObject* changed, int32 message) override
		{
			if (changed && changed->isKindOf ("GSelection"))
				announcements++;
			FlatViewer::objectChanged (changed, message);
		}
		int32 announcements = 0;
	};
	auto* counting = new Counting (URect (0, 0, 100, 100), otherInformer, GTreeViewerBase::kMultiSelect);
	counting->getSelection ()->add (x);
	counting->getSelection ()->add (y);
	// Delivers the changes from the two adds before the counter is set to zero, or they would be
	// counted as part of the inversion.
	flushChanges ();
	counting->announcements = 0;
	// x and y are selected out of r, x, y and z, so r and z remain afterwards. Four entries
	// change, yet one message goes out.
	counting->invertSelection ();
	flushChanges ();
	EXPECT_EQ (counting->selected (), "r z");
	EXPECT_EQ (counting->announcements, 1);
	// With false the call deselects. It adds one more announcement, however many entries were
	// selected.
	counting->selectAll (false);
	flushChanges ();
	EXPECT_EQ (counting->selected (), "");
	EXPECT_EQ (counting->announcements, 2);
	// This viewer was not added to a window, so one release ends it. It goes before its informer
	// and tree.
	counting->release ();
	otherInformer->release ();
	other->release ();
}

TEST_F (TreeViewerTest, TypeAheadWrapsToTheFirstRowOrPastTheRootWithHideRoot)
{
	for (bool hideRoot : {false, true})
	{
		makeViewer (hideRoot ? GTreeViewerBase::kHideRoot : 0);
		viewer->setFocus (b);
		int32 index = -1;
		// Created by getFirstText, moved on by getNextText and taken back by selectFound. A search
		// that has begun should end there, since that call sets the pointer to null.
		GTreeIterator* walk = nullptr;
		String text;
		ASSERT_TRUE (viewer->getFirstText (index, walk, text));
		EXPECT_EQ (index, 4);
		EXPECT_TRUE (text == "b");
		EXPECT_TRUE (viewer->getNextText (index, walk, text));
		EXPECT_EQ (index, 5);
		EXPECT_TRUE (text == "c");
		EXPECT_TRUE (viewer->getNextText (index, walk, text));
		// The index is 0 after the wrap in both cases, while the text tells whether the search
		// went on with the root or with the first entry below it.
		EXPECT_EQ (index, 0);
		EXPECT_TRUE (text == (hideRoot ? "a" : "R"));
		viewer->selectFound (index, walk);
		EXPECT_EQ (walk, nullptr);
		EXPECT_EQ (viewer->getFocusEntry (), hideRoot ? a : root);
		EXPECT_EQ (viewer->selected (), hideRoot ? "a" : "R");
	}
}

TEST_F (TreeViewerTest, TypedCharactersFocusTheFirstMatchingRow)
{
	// The viewer takes over the selector, so the test does not release it.
	viewer->setKeySelector (new UKeySelector (viewer));
	viewer->setFocus (a);
	// The key code carries the character alone with no virtual key, as a typed letter does.
	EXPECT_TRUE (viewer->keyDown (UKeyCode (u'c', 0, 0)));
	EXPECT_EQ (viewer->getFocusEntry (), c);
	EXPECT_EQ (viewer->selected (), "c");
}

//------------------------------------------------------------------------------
// In-place renaming
//------------------------------------------------------------------------------
TEST_F (TreeViewerTest, RenameFieldIsAtLeastSixtyWideAndFourTallerThanTheCell)
{
	// The second argument makes the small viewer behave as a tree viewer while it places the
	// field.
	makeViewer (0, true);
	// Far narrower than the minimum, so the width of 60 comes from the limit and not from the
	// cell.
	viewer->cellWidth = 10;
	URect cell (30, 22, 50, 38);
	// The field is placed from the cell it is given: two pixels are added above and two below, so
	// 22 to 38 becomes a height of 20 starting at 20, and the left edge moves from 30 to 28.
	ASSERT_TRUE (viewer->beginEdit (a1, cell));
	UControl* field = viewer->getEditControl ();
	ASSERT_NE (field, nullptr);
	const Rect& f = field->getFrame ().rect;
	EXPECT_GE (f.getWidth (), 60);
	EXPECT_EQ (f.getHeight (), cell.rect.getHeight () + 4);
	EXPECT_EQ (f.top, 20);
	EXPECT_EQ (f.left, 30 - 2);  // a leaf without icon
	// The first rename field of a fresh viewer is numbered -1000, and the edit state shows that
	// number while the rename runs.
	EXPECT_EQ (viewer->getEditState (), -1000);
	EXPECT_EQ (viewer->getEditEntry (), a1);
	// Handing in null removes the field and ends the edit.
	viewer->setEditControl (nullptr);
	EXPECT_FALSE (viewer->isEditing ());
}

TEST_F (TreeViewerTest, EntriesThatMayNotBeEditedOpenNoField)
{
	a1->setEditable (false);
	// The refusal comes before a field is made, so there is nothing to take away afterwards.
	EXPECT_FALSE (viewer->beginEdit (a1, URect (0, 0, 10, 10)));
	EXPECT_EQ (viewer->getEditControl (), nullptr);
}

TEST_F (TreeViewerTest, EditControlsInstalledInTurnCarryConsecutiveTags)
{
	auto* first = new UTextEdit (URect (0, 0, 50, 16), 0, u"one", nullptr, 0);
	viewer->setEditControl (first);
	// The tag is read now, because installing the second control replaces the first, which may not
	// be used after that.
	int32 firstTag = first->getValue ()->getTag ();
	auto* second = new UTextEdit (URect (0, 0, 50, 16), 0, u"two", nullptr, 0);
	viewer->setEditControl (second);
	EXPECT_LE (firstTag, -1000);
	// Each control gets a number one below the last. A message that was posted for an earlier
	// control can then be told from one for the present control.
	EXPECT_EQ (second->getValue ()->getTag (), firstTag - 1);
	EXPECT_EQ (viewer->getEditControl (), second);
	viewer->setEditControl (nullptr);
}

TEST_F (TreeViewerTest, CancelledEditEndsWithoutCommitting)
{
	URect cell;
	GRowInfo r = row (4);
	viewer->getRowRect (r, cell);
	// The control is installed by hand here, without beginEdit, so the entry and the column it
	// edits have to be named separately.
	viewer->setEditTarget (b, 0);
	auto* field = new UTextEdit (URect (0, 0, 50, 16), 0, u"typed", nullptr, 0);
	viewer->setEditControl (field);
	// A disabled value marks the edit as cancelled. The viewer looks at it when the edit ends, so
	// it is set before the control reports its change.
	field->getValue ()->setEnabled (false);
	// The control's change ends the edit by a posted message and not at once. The field stays
	// alive until the messenger delivers.
	field->notifyChange (1);
	ASSERT_TRUE (gMessenger->hasPosted (static_cast<CmObject*> (viewer), "ResetEditControl"));
	gMessenger->deliver ();
	EXPECT_EQ (viewer->getEditControl (), nullptr);
	EXPECT_EQ (informer->commits, 0);

	// Without the cancel the informer writes the edit back.
	auto* kept = new UTextEdit (URect (0, 0, 50, 16), 0, u"typed", nullptr, 0);
	viewer->setEditControl (kept);
	kept->notifyChange (1);
	// The same path once more with the value still enabled, which makes the informer's commit the
	// one difference.
	gMessenger->deliver ();
	EXPECT_EQ (viewer->getEditControl (), nullptr);
	EXPECT_EQ (informer->commits, 1);
}

TEST_F (TreeViewerTest, ResetForAReplacedControlIsIgnored)
{
	auto* first = new UTextEdit (URect (0, 0, 50, 16), 0, u"one", nullptr, 0);
	viewer->setEditControl (first);
	FMessage stale ("ResetEditControl");
	// The message carries a tag one above that of the current control, as if it had been posted
	// for the control before it. It counts as handled but must leave the present field alone.
	stale.setInt64 ("Tag", first->getValue ()->getTag () + 1);
	EXPECT_EQ (viewer->handleMessage (&stale), 1);
	EXPECT_EQ (viewer->getEditControl (), first);
	viewer->setEditControl (nullptr);
}

TEST_F (TreeViewerTest, RenamingInASortedTreeRedrawsEveryViewerOfTheInformer)
{
	// Counts the draw calls and draws as usual. Two of these share one informer below.
	struct Drawing: FlatViewer
	{
		using FlatViewer::FlatViewer;
		bool draw (const URect& r) override
		{
			draws++;
			return FlatViewer::draw (r);
		}
		int32 draws = 0;
	};
	// A named entry keeps its text in itself and not in a data object, so the rename can be read
	// from getName.
	GTreeEntry* named = tree->addNamedEntry (root, u"m", -1);
	named->setFolder (false);
	auto* editing = new Drawing (URect (0, 0, 150, 200), informer, 0);
	auto* other = new Drawing (URect (150, 0, 300, 200), informer, 0);
	window->addView (editing);
	window->addView (other);
	// The flags are set as a whole, so kRetainsObjects has to be named again or it would be lost.
	tree->setTreeFlags (GTree::kSortedTree | GTree::kRetainsObjects);
	root->setSorted (true);
	URect cell;
	GRowInfo r;
	r.entry = named;
	ASSERT_TRUE (editing->getRowCell (r, cell));
	ASSERT_TRUE (editing->beginEdit (named, cell));
	auto* field = static_cast<UTextEdit*> (editing->getEditControl ());
	// Showing the views and the field may have drawn already. The counters start again here, so
	// what they show comes from the rename.
	editing->draws = other->draws = 0;
	// Changing the value's text is what the field does when typing is finished. A new name can
	// move the entry in a sorted tree, so the rows of the other viewer are out of date as well.
	field->getValue ()->setText (u"sorted");
	EXPECT_TRUE (named->getName () == "sorted");
	EXPECT_GT (editing->draws, 0);
	EXPECT_GT (other->draws, 0);
	editing->setEditControl (nullptr);
}

TEST_F (TreeViewerTest, RenameToTheSameOrAnEmptyTextChangesNothing)
{
	GTreeEntry* named = tree->addNamedEntry (root, u"m", -1);
	URect cell (20, 100, 80, 116);
	// Neither an empty text nor the old name is a rename. Both end the edit, shown by the state
	// -1, and leave the entry as it was.
	for (const char16* typed : {u"", u"m"})
	{
		ASSERT_TRUE (viewer->beginEdit (named, cell));
		static_cast<UTextEdit*> (viewer->getEditControl ())->getValue ()->setText (typed);
		EXPECT_TRUE (named->getName () == "m");
		EXPECT_EQ (viewer->getEditState (), -1);
		// The field is still installed after the text was set and has to go before the next round
		// opens another one.
		viewer->setEditControl (nullptr);
	}
}

//------------------------------------------------------------------------------
// The drop target and drops
//------------------------------------------------------------------------------
TEST_F (TreeViewerTest, DragBelowTheRowsTargetsTheRootWhenItAccepts)
{
	CmString dragged ("new");
	auto* pack = new UDragPack (&dragged, window, 0);
	// The root has no data object, so the viewer asks about the entry itself.
	informer->accepting = {root};
	// Six rows end at 6 + 96 = 102, so 180 is below them and the root is the one candidate left.
	EXPECT_TRUE (viewer->acceptDrag (UPoint (40, 180), pack));
	EXPECT_EQ (informer->getDropTarget (), root);
	informer->accepting.clear ();
	// The refusal also clears the target noted by the drag before, so no highlight stays behind.
	EXPECT_FALSE (viewer->acceptDrag (UPoint (40, 180), pack));
	EXPECT_EQ (informer->getDropTarget (), nullptr);
	informer->setOptions (informer->getOptions () | GTreeInformer::kNoDrops);
	informer->accepting = {root};
	// kNoDrops outweighs the acceptance: the root would take the object, but the answer is still
	// no.
	EXPECT_FALSE (viewer->acceptDrag (UPoint (40, 180), pack));
	pack->release ();
}

TEST_F (TreeViewerTest, DropOnRowOnlyTakesNoRowAbove)
{
	CmString dragged ("new");
	auto* pack = new UDragPack (&dragged, window, 0);
	informer->accepting = {a->getDataObject ()};
	// Over a2 (row 3): the nearest accepting row above is a.
	EXPECT_TRUE (viewer->acceptDrag (UPoint (40, y (3)), pack));
	EXPECT_EQ (informer->getDropTarget (), a);
	makeViewer (GTreeViewerBase::kDropOnRowOnly);
	// The target is kept in the informer, which outlives the viewer. It is reset by hand so that
	// the next check does not read the old one.
	informer->setDropTarget (nullptr);
	EXPECT_FALSE (viewer->acceptDrag (UPoint (40, y (3)), pack));
	EXPECT_EQ (informer->getDropTarget (), nullptr);
	// Right over a the drag is accepted in this style too; the style only takes away the search
	// upwards from a row that refuses.
	EXPECT_TRUE (viewer->acceptDrag (UPoint (40, y (1)), pack));
	EXPECT_EQ (informer->getDropTarget (), a);
	// A drag that leaves the viewer takes its target with it, even though nothing was dropped.
	viewer->onDragLeave (UPoint (40, y (1)), pack);
	EXPECT_EQ (informer->getDropTarget (), nullptr);
	pack->release ();
}

TEST_F (TreeViewerTest, ForeignDropInsertsUndoablyUnderInsert)
{
	useProcessor ();
	informer->acceptEverywhere = true;
	auto* dragged = tree_testing::text ("new");
	auto* pack = new UDragPack (dragged, window, 0);
	// The pack holds the text from here on, so the test's reference can go.
	dragged->release ();
	// An object from elsewhere is inserted and answered with 2, while a move inside the viewer is
	// answered with 1. b is a leaf and takes the new entry as its child all the same.
	EXPECT_EQ (viewer->onDrop (UPoint (40, y (4)), pack), 2);
	EXPECT_EQ (tree_testing::subLabels (b), "new");
	ASSERT_NE (processor->getUndoAction (), nullptr);
	EXPECT_TRUE (processor->getUndoAction ()->getTitle () == "Insert");
	EXPECT_TRUE (processor->undo ());
	EXPECT_EQ (tree_testing::subLabels (b), "");
	// After undo and redo the entry has to be back under b, so the action must keep what it
	// inserted while the insert is undone.
	EXPECT_TRUE (processor->redo ());
	EXPECT_EQ (tree_testing::subLabels (b), "new");
	EXPECT_EQ (informer->getDropTarget (), nullptr);
	pack->release ();
}

TEST_F (TreeViewerTest, CopyDropInsideTheViewerIsRecordedAsAMove)
{
	useProcessor ();
	informer->acceptEverywhere = true;
	viewer->getSelection ()->add (c);
	// The viewer is both source and target, and the pack carries its selection. From this the drop
	// can tell a move inside the tree from a foreign object.
	auto* pack = new UDragPack (static_cast<CmObject*> (viewer->getSelection ()), viewer, 0);
	// The copy mark is not followed for a drop inside the same viewer: c leaves the root and
	// appears under b.
	pack->setCopy (true);
	EXPECT_EQ (viewer->onDrop (UPoint (40, y (4)), pack), 1);
	EXPECT_EQ (tree_testing::subLabels (root), "a b");
	EXPECT_EQ (tree_testing::subLabels (b), "c");
	ASSERT_NE (processor->getUndoAction (), nullptr);
	EXPECT_TRUE (processor->getUndoAction ()->getTitle () == "Move");
	EXPECT_TRUE (processor->undo ());
	// Undo brings c back to its old place behind b, not just anywhere under the root.
	EXPECT_EQ (tree_testing::subLabels (root), "a b c");
	EXPECT_TRUE (processor->redo ());
	EXPECT_EQ (tree_testing::subLabels (b), "c");
	pack->release ();
}

TEST_F (TreeViewerTest, DropOfARootLevelSelectionDoesNothing)
{
	useProcessor ();
	informer->acceptEverywhere = true;
	viewer->getSelection ()->add (root);
	auto* pack = new UDragPack (static_cast<CmObject*> (viewer->getSelection ()), viewer, 0);
	// The root cannot be placed below one of its own descendants. The drop answers 0 and leaves no
	// action to undo.
	EXPECT_EQ (viewer->onDrop (UPoint (40, y (4)), pack), 0);
	EXPECT_EQ (processor->getUndoAction (), nullptr);
	pack->release ();
}

// Without any processor nothing is inserted or moved, and the answers say so.
TEST_F (TreeViewerTest, PasteOrDropWithoutAProcessorInsertsNothingAndAnswersZero)
{
	informer->setOptions (informer->getOptions () | GTreeInformer::kPasteAllowed);
	informer->acceptEverywhere = true;
	auto* dragged = tree_testing::text ("new");
	auto* pack = new UDragPack (dragged, window, 0);
	EXPECT_EQ (viewer->onDrop (UPoint (40, y (4)), pack), 0);
	// The pack gives up its own reference; the test's one on dragged is still needed for the
	// clipboard below.
	pack->release ();
	viewer->getSelection ()->add (c);
	auto* own = new UDragPack (static_cast<CmObject*> (viewer->getSelection ()), viewer, 0);
	EXPECT_EQ (viewer->onDrop (UPoint (40, y (4)), own), 0);
	own->release ();
	viewer->setFocus (b);
	copyObjectToClipboard (dragged);
	// Asking whether Paste is possible looks at the option and the clipboard, not at the
	// processor. It answers 1 although the paste itself then does nothing and answers 0.
	EXPECT_EQ (interpret ("Edit", "Paste", true), 1);
	EXPECT_EQ (interpret ("Edit", "Paste", false), 0);
	EXPECT_EQ (tree_testing::subLabels (b), "");
	EXPECT_EQ (tree_testing::subLabels (root), "a b c");
}

// Where the entries are built from the objects, the tree itself inserts: what
// it refuses (the informer takes no objects) is answered as nothing done.
TEST_F (TreeViewerTest, DropsAndPastesTheTreeRefusesAnswerZero)
{
	informer->setOptions (informer->getOptions () | GTreeInformer::kPasteAllowed);
	informer->acceptEverywhere = true;
	// Marks the children of b as built from objects. Inserting below b then goes through the tree
	// and not through an undoable action, so no processor is needed to reach the refusal.
	b->setFlag (GTreeEntry::kBuilt, true);
	auto* dragged = tree_testing::text ("new");
	auto* pack = new UDragPack (dragged, window, 0);
	EXPECT_EQ (viewer->onDrop (UPoint (40, y (4)), pack), 0) << "a foreign drop";
	pack->release ();
	viewer->setFocus (b);
	copyObjectToClipboard (dragged);  // takes over the reference
	EXPECT_EQ (interpret ("Edit", "Paste", false), 0);
	EXPECT_EQ (tree_testing::subLabels (b), "");
	EXPECT_EQ (tree_testing::subLabels (root), "a b c");
}

// Entries under a built parent are moved by the tree itself: a move it
// refuses (the informer keeps the objects where they are) drops nothing.
TEST_F (TreeViewerTest, AMoveInsideTheViewerThatTheTreeRefusesAnswersZero)
{
	informer->acceptEverywhere = true;
	// With this off the informer does not let objects change their place, which the tree asks
	// about when it moves an entry itself.
	informer->allowMove = false;
	// a1 is the entry to be moved, so the mark belongs on its old parent a and not on the target
	// b.
	a->setFlag (GTreeEntry::kBuilt, true);
	b->setFolder (true);
	viewer->getSelection ()->add (a1);
	auto* pack = new UDragPack (static_cast<CmObject*> (viewer->getSelection ()), viewer, 0);
	EXPECT_EQ (viewer->onDrop (UPoint (40, y (4)), pack), 0);
	EXPECT_EQ (tree_testing::subLabels (a), "a1 a2");
	EXPECT_EQ (tree_testing::subLabels (b), "");
	pack->release ();
}

TEST_F (TreeViewerTest, PasteFromAnEmptyClipboardInsertsNothingAndAnswersZero)
{
	useProcessor ();
	informer->setOptions (informer->getOptions () | GTreeInformer::kPasteAllowed);
	informer->acceptEverywhere = true;
	viewer->setFocus (b);
	// Passing null leaves the clipboard empty.
	copyObjectToClipboard (nullptr);
	EXPECT_EQ (interpret ("Edit", "Paste", true), 0);
	EXPECT_EQ (interpret ("Edit", "Paste", false), 0);
	EXPECT_EQ (processor->getUndoAction (), nullptr);
	// The two refusals differ: 0 means that Paste is known here but has nothing to insert, while
	// -1 means that the viewer does not take the command without the option.
	informer->setOptions (informer->getOptions () & ~GTreeInformer::kPasteAllowed);
	EXPECT_EQ (interpret ("Edit", "Paste", true), -1);
}

TEST_F (TreeViewerTest, CopyThenPasteInsertsTheCopiedObjectsUndoably)
{
	useProcessor ();
	informer->setOptions (informer->getOptions () | GTreeInformer::kPasteAllowed | GTreeInformer::kCopyAllowed);
	informer->acceptEverywhere = true;
	viewer->getSelection ()->add (a1);
	EXPECT_EQ (interpret ("Edit", "Copy", true), 1);
	EXPECT_EQ (interpret ("Edit", "Copy", false), 1);
	// Copy reads the selection, Paste goes to the focus entry. Focusing b leaves a1 selected, so
	// the two do not get in each other's way.
	viewer->setFocus (b);
	EXPECT_EQ (interpret ("Edit", "Paste", false), 1);
	EXPECT_EQ (tree_testing::subLabels (b), "a1");
	EXPECT_TRUE (processor->getUndoAction ()->getTitle () == "Insert");
	// One undo takes the pasted entry out again; the original a1 under a is not touched by any of
	// this.
	EXPECT_TRUE (processor->undo ());
	EXPECT_EQ (tree_testing::subLabels (b), "");
}

//------------------------------------------------------------------------------
// Clicks through the tracking loop
//------------------------------------------------------------------------------
TEST_F (TreeViewerTest, ShiftClickWithoutSelectionSelectsThePressedRow)
{
	winposix::testing::pressKey (VK_SHIFT);
	// A range needs an anchor. With nothing selected the pressed row is anchor and end at once,
	// and the answer is false because the pointer did not change rows.
	EXPECT_FALSE (clickRow (4, {ScriptedInput::up ()}));
	EXPECT_EQ (viewer->selected (), "b");
	EXPECT_EQ (viewer->getFocusEntry (), b);
}

TEST_F (TreeViewerTest, ShiftRangeKeepsRowsSelectedBeforeTheDrag)
{
	// a selected first (the anchor), a2 too.
	viewer->getSelection ()->add (a);
	viewer->getSelection ()->add (a2);
	winposix::testing::pressKey (VK_SHIFT);
	// From b (row 4) up to a1 (row 2): b leaves the range, a2 stays.
	EXPECT_TRUE (clickRow (4, {to (40, y (2)), to (40, y (2)), ScriptedInput::up ()}));
	// The press makes the range a to b, rows 1 to 4. Going up to row 2 shortens it to a and a1, so
	// b is dropped as a newcomer, while a2 was selected before the press and gets its old state
	// back.
	EXPECT_EQ (viewer->selected (), "a a1 a2");
	// Rows outside the first range are dropped at once.
	viewer->selectAll (false);
	// c is added first and becomes the anchor. The press on b gives the range from row 4 to row 5,
	// and a1 at row 2 lies outside it and is dropped.
	viewer->getSelection ()->add (c);
	viewer->getSelection ()->add (a1);
	EXPECT_FALSE (clickRow (4, {ScriptedInput::up ()}));
	EXPECT_EQ (viewer->selected (), "b c");
}

TEST_F (TreeViewerTest, ShiftRangeStaysAtThePressedDepthUnlessRangesMayCross)
{
	for (bool cross : {false, true})
	{
		informer->setOptions (cross ? GTreeInformer::kSpanningSelection : 0);
		viewer->selectAll (false);
		viewer->getSelection ()->add (c);
		winposix::testing::pressKey (VK_SHIFT);
		clickRow (1, {ScriptedInput::up ()});
		winposix::testing::releaseKey (VK_SHIFT);
		// The range runs from the pressed a at row 1 to the anchor c at row 5. a1 and a2 lie one
		// level deeper than a, so they are skipped unless kSpanningSelection is set.
		EXPECT_EQ (viewer->selected (), cross ? "a a1 a2 b c" : "a b c") << cross;
	}
}

TEST_F (TreeViewerTest, CtrlClickTogglesUnlessThePressStartsADrag)
{
	viewer->getSelection ()->add (b);
	viewer->getSelection ()->add (c);
	winposix::testing::pressKey (VK_CONTROL);
	// The last argument says that this press may begin a drag. b is selected already and must stay
	// so, or the drag would start without it.
	EXPECT_TRUE (clickRow (4, {ScriptedInput::up ()}, true));
	EXPECT_EQ (viewer->selected (), "b c");
	// The same click without a drag takes b out of the selection.
	EXPECT_TRUE (clickRow (4, {ScriptedInput::up ()}));
	EXPECT_EQ (viewer->selected (), "c");
	// A row that is not selected is added, and the focus goes to it.
	EXPECT_TRUE (clickRow (2, {ScriptedInput::up ()}));
	EXPECT_EQ (viewer->selected (), "a1 c");
	EXPECT_EQ (viewer->getFocusEntry (), a1);
}

TEST_F (TreeViewerTest, PlainDragSelectsTheRangeAndTellsWhetherTheRowChanged)
{
	// The drag starts on a at row 1 and ends on a2 at row 3. The rows between join the selection,
	// and the answer is true because the pointer ended on another row.
	EXPECT_TRUE (clickRow (1, {to (40, y (3)), to (40, y (3)), ScriptedInput::up ()}));
	EXPECT_EQ (viewer->selected (), "a a1 a2");
	EXPECT_FALSE (clickRow (5, {ScriptedInput::up ()}));
	EXPECT_EQ (viewer->selected (), "c");
	// A press at 190 is below the last row. It answers true as well but leaves the selection
	// alone.
	EXPECT_TRUE (viewer->trackClick (UPoint (40, 190), false));
	EXPECT_EQ (viewer->selected (), "c");
}

TEST_F (TreeViewerTest, RubberBandAndSinglePassStylesShapeTheTracking)
{
	struct Case
	{
		uint32 style;
		bool rowChanged;
		const char* selected;
	};
	// The rubber band picks the same rows as a plain drag. With kSinglePass the tracking ends with
	// the press, so a alone is selected and the moves go unread. In a viewer for single selection
	// the selection follows the pointer and ends on a2.
	const Case cases[] = {
	    {GTreeViewerBase::kMultiSelect | GTreeViewerBase::kRubberSelect, true, "a a1 a2"},
	    {GTreeViewerBase::kMultiSelect | GTreeViewerBase::kSinglePass, false, "a"},
	    {0, true, "a2"},
	};
	for (const Case& k : cases)
	{
		makeViewer (k.style);
		EXPECT_EQ (clickRow (1, {to (40, y (3)), to (40, y (3)), ScriptedInput::up ()}), k.rowChanged) << k.style;
		EXPECT_EQ (viewer->selected (), k.selected) << k.style;
		// A style that stops early leaves scripted input unread and the button down, both of which
		// would spoil the next case.
		winposix::testing::clearInputScript ();
		if (GetAsyncKeyState (VK_LBUTTON) & 0x8000)
			winposix::testing::releaseMouseButton (winposix::testing::MouseButton::left);
	}
}

//------------------------------------------------------------------------------
// Keys
//------------------------------------------------------------------------------
TEST_F (TreeViewerTest, PageDownMovesByTheWholeVisibleRowsAndStopsAtTheLast)
{
	for (int32 i = 0; i < 30; i++)
		add (c, "more");
	window->removeView (viewer);
	auto* scroller = new UScrollView (URect (0, 0, 200, 100), 0x2, viewer, 16);
	window->addView (scroller);
	viewer->updateFrameSize (true, true);
	flushChanges ();
	URect visible;
	viewer->getVisibleRect (visible);
	// The number of rows that fit into the visible height, by integer division: a height of 100
	// gives 6. Both page keys move by this amount.
	int32 page = visible.rect.getHeight () / 16;
	ASSERT_GT (page, 1);
	viewer->setFocus (root);
	EXPECT_TRUE (viewer->keyDown (key (16)));
	// The root is row 0, so one step lands exactly on row page.
	EXPECT_EQ (viewer->rowOfEntry (viewer->getFocusEntry ()), page);
	EXPECT_EQ (viewer->selected (), viewer->nameOf (viewer->getFocusEntry ()));
	// The page is at least 2 rows, so twenty presses cover 40 rows or more, past the end of the 36
	// there are. The focus must stop at the last row.
	for (int32 i = 0; i < 20; i++)
		viewer->keyDown (key (16));
	EXPECT_EQ (viewer->rowOfEntry (viewer->getFocusEntry ()), viewer->rowCount () - 1);
	EXPECT_TRUE (viewer->keyDown (key (15)));
	// Page Up steps back from the last row by the same amount, not from some position beyond the
	// end.
	EXPECT_EQ (viewer->rowOfEntry (viewer->getFocusEntry ()), viewer->rowCount () - 1 - page);
}

TEST_F (TreeViewerTest, ArrowKeysFollowTheirTable)
{
	struct Case
	{
		const char* what;
		UKeyCode key;
		GTreeEntry* focusBefore;
		bool handled;
		int32 focusRowAfter;
	};
	// The second number of a key is its modifier: 1 for Shift, 2 for Alt and 4 for Ctrl. At either
	// end of the rows the key counts as handled although nothing moves. With Alt it is not handled
	// and the focus stays on row 2, and without a focus the first row takes it.
	const Case cases[] = {
	    {"down", key (14), a1, true, 3},   {"up", key (12), a1, true, 1},  {"up at the top", key (12), root, true, 0},
	    {"down at the end", key (14), c, true, 5}, {"home", key (10), b, true, 0},  {"end", key (9), a, true, 5},
	    {"ctrl down", key (14, 4), a1, true, 3},   {"alt down", key (14, 2), a1, false, 2},
	    {"no focus", key (14), nullptr, true, 0},
	};
	for (const Case& k : cases)
	{
		// Each case starts with an empty selection, so what one case selected cannot influence the
		// next.
		viewer->selectAll (false);
		viewer->setFocus (k.focusBefore);
		EXPECT_EQ (viewer->keyDown (k.key), k.handled) << k.what;
		EXPECT_EQ (viewer->rowOfEntry (viewer->getFocusEntry ()), k.focusRowAfter) << k.what;
	}
	// Ctrl moves the focus without touching the selection.
	viewer->selectAll (false);
	viewer->setFocus (a1);
	viewer->keyDown (key (14, 4));
	EXPECT_EQ (viewer->selected (), "");
}

TEST_F (TreeViewerTest, ShiftArrowsShrinkARangeAtItsFarEnd)
{
	// Anchor b, range down to c: Shift+Up deselects c and focuses b.
	viewer->getSelection ()->add (b);
	viewer->getSelection ()->add (c);
	// The entry selected first is the anchor and the focus marks the moving end, so the order of
	// the add calls matters. With the focus on c, Up goes towards the anchor and shrinks the
	// range.
	viewer->setFocus (c);
	EXPECT_TRUE (viewer->keyDown (key (12, 1)));
	EXPECT_EQ (viewer->selected (), "b");
	EXPECT_EQ (viewer->getFocusEntry (), b);
	// Anchor b, range up to a2: Shift+Down deselects a2 and focuses b.
	viewer->getSelection ()->add (a2);
	// b has stayed selected from the step before and is still the anchor. The range now lies above
	// it, so Down is the direction that shrinks.
	viewer->setFocus (a2);
	EXPECT_TRUE (viewer->keyDown (key (14, 1)));
	EXPECT_EQ (viewer->selected (), "b");
	EXPECT_EQ (viewer->getFocusEntry (), b);
	// Growing: Shift+Down from b adds c.
	EXPECT_TRUE (viewer->keyDown (key (14, 1)));
	// With the focus on the anchor itself there is nothing to shrink, and the step extends the
	// range.
	EXPECT_EQ (viewer->selected (), "b c");
	EXPECT_EQ (viewer->getFocusEntry (), c);
}

TEST_F (TreeViewerTest, ReturnWithTheDefaultActionStyleSendsTagOneAndIsNotHandled)
{
	viewer->setFocus (b);
	EXPECT_TRUE (viewer->keyDown (key (4)));
	// Without the style the viewer activates the row itself and keeps the key.
	EXPECT_EQ (viewer->activated, 1);
	EXPECT_FALSE (viewer->keyDown (key (19)));
	makeViewer (GTreeViewerBase::kDefaultAction);
	viewer->setFocus (b);
	// The action goes to the window, and the answer is still false, so the key stays open for
	// others.
	EXPECT_FALSE (viewer->keyDown (key (4)));
	EXPECT_EQ (window->actionTags, std::vector<int32> {1});
	EXPECT_EQ (viewer->activated, 0);
}

TEST_F (TreeViewerTest, EscapeClosesAPopupOnly)
{
	// In an ordinary window Escape is not the viewer's key.
	EXPECT_FALSE (viewer->keyDown (key (6)));
	int32 closes = 0;
	auto* popup = new RecordingPopup (URect (10, 10, 200, 200), closes);
	auto* inPopup = new FlatViewer (URect (0, 0, 150, 150), informer, 0);
	popup->addView (inPopup);
	ASSERT_TRUE (popup->show ());
	EXPECT_TRUE (inPopup->keyDown (key (6)));
	// Only the counter is read after the key, because the popup and the viewer in it may no longer
	// exist.
	EXPECT_EQ (closes, 1);
}

//------------------------------------------------------------------------------
// Edit commands
//------------------------------------------------------------------------------
TEST_F (TreeViewerTest, CanInterpretOnlyAsks)
{
	// Focused but not selected, so commands that work on the focus are possible and those that
	// need a selection are not.
	viewer->setFocus (b);
	EXPECT_EQ (interpret ("Edit", "Rename", true), 1);
	EXPECT_EQ (viewer->getEditControl (), nullptr);
	EXPECT_EQ (interpret ("Navigate", "Toggle Selection", true), 1);
	EXPECT_EQ (viewer->selected (), "");
	EXPECT_EQ (interpret ("Edit", "Select All", true), 1);
	EXPECT_EQ (viewer->selected (), "");
	// Nothing is selected at this point, so there is nothing to clear, delete or cut.
	EXPECT_EQ (interpret ("Edit", "Select None", true), 0);
	EXPECT_EQ (interpret ("Edit", "Delete", true), 0);
	EXPECT_EQ (interpret ("Edit", "Cut", true), 0);

	// Commands that change the selection answer 2, the others here answer 1. This one selects the
	// focus entry b.
	EXPECT_EQ (interpret ("Navigate", "Toggle Selection", false), 2);
	EXPECT_EQ (viewer->selected (), "b");
	EXPECT_EQ (interpret ("Edit", "Invert Selection", false), 2);
	// The inversion covers each row, the root included, and leaves b out as the one that was
	// selected.
	EXPECT_EQ (viewer->selected (), "R a a1 a2 c");
	EXPECT_EQ (interpret ("Edit", "Rename", false), 1);
	EXPECT_NE (viewer->getEditControl (), nullptr);
	viewer->setEditControl (nullptr);

	informer->setOptions (informer->getOptions () | GTreeInformer::kNoRenaming);
	EXPECT_EQ (interpret ("Edit", "Rename", true), 0);
	// The style is given alone, without kMultiSelect, so neither emptying the selection nor
	// selecting all rows is on offer.
	makeViewer (GTreeViewerBase::kKeepSelection);
	EXPECT_EQ (interpret ("Edit", "Select None", true), 0);
	EXPECT_EQ (interpret ("Edit", "Select All", false), 0);
}

TEST_F (TreeViewerTest, DeleteFocusesTheRowAtTheFirstDeletedPositionAndUndoes)
{
	useProcessor ();
	viewer->getSelection ()->add (a);
	viewer->getSelection ()->add (b);
	// a is row 1 and b row 4. After both are gone, along with the children of a, row 1 holds c,
	// which takes the focus and the selection.
	EXPECT_EQ (interpret ("Edit", "Delete", false), 1);
	EXPECT_EQ (tree_testing::subLabels (root), "c");
	EXPECT_EQ (viewer->getFocusEntry (), c);
	EXPECT_EQ (viewer->selected (), "c");
	EXPECT_TRUE (processor->getUndoAction ()->getTitle () == "Remove");
	// Undone removals put their entries back where they were.
	EXPECT_TRUE (processor->undo ());
	EXPECT_EQ (tree_testing::subLabels (root), "a b c");
	EXPECT_TRUE (processor->redo ());
	EXPECT_EQ (tree_testing::subLabels (root), "c");

	// The last row takes the focus when the deleted rows were at the end.
	viewer->selectAll (false);
	viewer->getSelection ()->add (c);
	EXPECT_EQ (interpret ("Edit", "Delete", false), 1);
	// c was row 1 and the root is now the only row. Position 1 no longer exists, so the last
	// remaining row is used.
	EXPECT_EQ (viewer->getFocusEntry (), root);
	EXPECT_EQ (viewer->selected (), "R");

	informer->setOptions (informer->getOptions () | GTreeInformer::kNoDeleting);
	// With kNoDeleting the viewer does not take the command at all, unlike the 0 it answers when
	// nothing is selected.
	EXPECT_EQ (interpret ("Edit", "Delete", false), -1);
}

TEST_F (TreeViewerTest, NewFolderIsUndoableAndOpensItsNameForEditing)
{
	useProcessor ();
	// Creates the entry, focuses it and opens its name in one go, with the creation recorded so
	// that it can be undone.
	viewer->newFolder (b);
	EXPECT_EQ (tree_testing::subLabels (b), "New Folder");
	GTreeEntry* created = b->getFirstSubEntry ();
	EXPECT_EQ (viewer->getFocusEntry (), created);
	EXPECT_EQ (viewer->getEditEntry (), created);
	EXPECT_NE (viewer->getEditControl (), nullptr);
	// The field has to be closed before the undo, which removes the very entry being edited.
	viewer->setEditControl (nullptr);
	EXPECT_TRUE (processor->getUndoAction ()->getTitle () == "Create Folder");
	EXPECT_TRUE (processor->undo ());
	EXPECT_EQ (tree_testing::subLabels (b), "");
	EXPECT_TRUE (processor->redo ());
	EXPECT_EQ (tree_testing::subLabels (b), "New Folder");
}

//------------------------------------------------------------------------------
// Row cells and drawing
//------------------------------------------------------------------------------
TEST_F (TreeViewerTest, DropTargetIsHighlightedInItsColourUnlessSelectionIsIgnored)
{
	// A reference, so the colours set here reach the informer that the viewer draws with.
	GTreeAppearance& look = informer->getAppearance ();
	look.selectionColor = UColor (0xFF0000FFu);
	look.dropTargetColor = UColor (0xFF00FF00u);
	informer->setDropTarget (b);
	URect cell (20, 70, 120, 86);
	{
		ColourPort port;
		// b is the drop target and not selected. Its cell is filled with the target colour, and
		// with nothing else.
		viewer->drawRowCell (port, cell, b, false, false);
		ASSERT_EQ (port.fills.size (), 1u);
		EXPECT_EQ (port.fills[0].first, 0xFF00FF00u);
	}
	{
		ColourPort port;
		// The fourth argument asks to ignore selection and target. No fill may then appear, so
		// that the caller can draw the cell on its own background.
		viewer->drawRowCell (port, cell, b, true, false);
		EXPECT_TRUE (port.fills.empty ());
	}
	viewer->getSelection ()->add (c);
	{
		ColourPort port;
		viewer->drawRowCell (port, cell, c, false, false);
		ASSERT_EQ (port.fills.size (), 1u);
		EXPECT_EQ (port.fills[0].first, 0xFF0000FFu);
	}
	// The setting is static and shared by the viewers. Drawing a selected row may leave it on, so
	// it is put back for the tests that follow.
	GTreeViewerBase::setSelectedRowDrawing (false);
}

TEST_F (TreeViewerTest, TheLabelIsMeasuredByTheInformersBitmapFontElseThroughThePort)
{
	// Ten pixels a glyph; the recording port measures every text as 0.
	auto* glyphs = new UBitmap (UPoint (950, 40));
	// The bitmap is 950 wide and holds 95 glyphs, hence ten pixels for each.
	UBitmapFont* tenWide = UBitmapFont::create (glyphs, u"standard", 95, 0);
	ASSERT_NE (tenWide, nullptr);
	ASSERT_EQ (tenWide->getStringWidth (u"b"), 10);
	viewer->getSelection ()->add (b);
	const URect cell (20, 70, 120, 86);
	struct Case
	{
		UBitmapFont* drawer;
		int32 band;  // 1 + label width + 4
	};
	// The bitmap font gives 1 + 10 + 4 = 15. Without it the port measures the text as 0, which
	// leaves 1 + 4 = 5. The loop variable hides the fixture's entry c; the entry drawn is b.
	for (const Case& c : {Case {tenWide, 15}, Case {nullptr, 5}})
	{
		informer->labelDrawer = c.drawer;
		ColourPort port;
		// The returned width leaves out the one pixel that the band has in front of the text: 14
		// and 4.
		EXPECT_EQ (viewer->drawRowCell (port, cell, b, false, false), c.band - 1);
		ASSERT_EQ (port.fills.size (), 1u);
		EXPECT_EQ (port.fills[0].second.getWidth (), c.band) << (c.drawer ? "bitmap font" : "port");
	}
	// The informer only borrows the font, so the pointer is cleared before the font is released.
	informer->labelDrawer = nullptr;
	GTreeViewerBase::setSelectedRowDrawing (false);
	tenWide->release ();
	glyphs->release ();
}

TEST_F (TreeViewerTest, FocusFrameOnlyOnTheFocusEntryWhileFocused)
{
	URect cell (20, 70, 120, 86);
	viewer->setFocus (b);
	// Draws one cell into a fresh port and returns the number of frames, so the calls do not add
	// up.
	auto frames = [&] (GTreeEntry* entry) {
		ColourPort port;
		viewer->drawRowCell (port, cell, entry, false, true);
		return port.framed.size ();
	};
	viewer->takeFocus ();
	ASSERT_TRUE (viewer->isFocused ());
	EXPECT_EQ (frames (b), 1u);
	EXPECT_EQ (frames (c), 0u);
	auto* other = new UView (URect (300, 0, 320, 20), "other");
	// A view has to be made focusable before takeFocus can move the focus to it.
	other->setFocusable (true);
	window->addView (other);
	other->takeFocus ();
	ASSERT_FALSE (viewer->isFocused ());
	EXPECT_EQ (frames (b), 0u);
	// The style replaces the question whether the viewer has the focus, but not the one whether
	// the entry is the focus entry.
	viewer->setStyle (GTreeViewerBase::kFocusAlways, true);
	EXPECT_EQ (frames (b), 1u);
}

TEST_F (TreeViewerTest, ObjectIconAnswersDecideTheFallbacks)
{
	auto* closed = new UBitmap (UPoint (16, 16), 0);
	// There is a bitmap for the closed folder and none for the open one.
	informer->getAppearance ().setFolderIcons (closed, nullptr);
	UPoint at (0, 0);
	{
		// Below 0: no icon at all, not even the folder glyph of a folder.
		informer->objectIcons[a->getDataObject ()] = {-1, nullptr};
		ColourPort port;
		// The answer tells whether something was drawn, which callers need to know how far the
		// text has to move.
		EXPECT_FALSE (viewer->drawEntryIcon (port, at, a));
		EXPECT_TRUE (port.bitmaps.empty ());
		EXPECT_EQ (port.polygons, 0);
		EXPECT_TRUE (informer->entryIconsAsked.empty ());
	}
	{
		// 0: the entry icon is asked, then the appearance's folder bitmap.
		informer->objectIcons[a->getDataObject ()] = {0, nullptr};
		ColourPort port;
		EXPECT_TRUE (viewer->drawEntryIcon (port, at, a));
		// The entry icon was asked for once, and its refusal led on to the folder bitmap.
		EXPECT_EQ (informer->entryIconsAsked, std::vector<GTreeEntry*> {a});
		EXPECT_EQ (port.bitmaps.size (), 1u);
	}
	{
		// Without any bitmap a folder gets the drawn glyph, a leaf nothing.
		informer->getAppearance ().setFolderIcons (nullptr, nullptr);
		ColourPort port;
		EXPECT_TRUE (viewer->drawEntryIcon (port, at, a));
		EXPECT_GE (port.polygons, 1);
		EXPECT_FALSE (viewer->drawEntryIcon (port, at, b));
	}
	// The drawn glyph takes the same kind of space as an icon. An entry without an icon takes
	// none, so its text starts right at the indent.
	EXPECT_EQ (viewer->iconWidth (a), 20);
	informer->objectIcons[a->getDataObject ()] = {-1, nullptr};
	EXPECT_EQ (viewer->iconWidth (a), 0);
	GTreeEntry* leaf = tree->addNamedEntry (root, u"leaf", -1);
	leaf->setFolder (false);
	EXPECT_EQ (viewer->iconWidth (leaf), 0);
	closed->release ();
}

TEST_F (TreeViewerTest, DragPictureHoldsOnlySelectedEntriesWithRows)
{
	informer->getAppearance ().selectionColor = UColor (0xFFFF0000u);
	viewer->getSelection ()->add (b);
	URect bounds;
	ASSERT_TRUE (viewer->getSelectionRect (viewer->getSelection (), bounds));
	// Row 4 runs from 6 + 64 = 70 to 86. The width is that of the label cell, not of the whole
	// row.
	EXPECT_EQ (bounds.rect, Rect (26, 70, 26 + 60, 86));
	UBitmap* picture = viewer->createDragPicture (bounds);
	ASSERT_NE (picture, nullptr);
	EXPECT_EQ (picture->getWidth (), 60);
	{
		UBitmapAccess pixels (picture->getPlatformBitmap (), 0);
		ASSERT_TRUE (pixels.isOpen ());
		// One pixel from the left edge and halfway down the row lies in the band before the text,
		// so the pixel has the plain selection colour.
		ASSERT_TRUE (pixels.moveTo (1, 8));
		// The mask leaves out the top byte of the pixel, so its alpha does not matter.
		EXPECT_EQ (pixels.getPixel () & 0xFFFFFFu, 0xFF0000u);
	}
	picture->release ();

	// An entry that is not in the tree has no row: an empty picture.
	viewer->selectAll (false);
	// Made for this tree but not added to it, so it can be selected and yet has no row.
	GTreeEntry* detached = new GTreeEntry (tree, u"gone", nullptr, nullptr);
	viewer->getSelection ()->add (detached);
	ASSERT_TRUE (viewer->getSelectionRect (viewer->getSelection (), bounds));
	EXPECT_TRUE (bounds.rect.isEmpty ());
	// An empty rectangle still gives a picture object, one of width 0, which has to be released
	// like any other.
	picture = viewer->createDragPicture (bounds);
	EXPECT_EQ (picture->getWidth (), 0);
	picture->release ();
	// The selection is emptied before the entry is released, so it does not refer to an entry that
	// is gone.
	viewer->selectAll (false);
	detached->release ();
}

TEST_F (TreeViewerTest, SelectedRowsShowInTheWindow)
{
	informer->getAppearance ().selectionColor = UColor (0xFF00FF00u);
	viewer->getSelection ()->add (b);
	viewer->invalid ();
	HWND handle = window->getNativeHandle ();
	ASSERT_NE (handle, nullptr);
	// b's label band starts at x 26 + 0 (no icon), row 4 at y 70.
	EXPECT_EQ (paintedPixel (handle, 28, 78) & 0xFFFFFFu, 0x00FF00u);
	// 62 is in the middle of row 3, which is not selected. This rules out that the whole window is
	// simply painted green.
	EXPECT_NE (paintedPixel (handle, 28, 62) & 0xFFFFFFu, 0x00FF00u);
}

//------------------------------------------------------------------------------
// Columns, geometry, messages and the viewer's life
//------------------------------------------------------------------------------
// Gives the viewers two columns of 100 and 80 pixels.
class ColumnInformer: public TableInformer
{
public:
	using TableInformer::TableInformer;
	// Answering true makes the viewer keep the list filled here. The plain table informer offers
	// no columns, and its viewers have no list at all.
	bool getColumns (CmObject*, UColumnList* list, int32) override
	{
		list->addColumn (100, u"Name");
		list->addColumn (80, u"Size");
		return true;
	}
	// Notes the cell and takes it, so the viewer goes on as if an editor had been opened.
	bool openEntry (GTreeEntry* entry, const URect& cell, int32 column, CmObject*, int32 mode) override
	{
		opened.push_back ({entry, cell.rect, column, mode});
		return true;
	}
	void hoverChanged (GTreeEntry* entry, int32 row, int32 column) override { hovers.push_back ({entry, row, column}); }
	struct Opened
	{
		GTreeEntry* entry;
		Rect cell;
		int32 column;
		int32 mode;
	};
	struct Hover
	{
		GTreeEntry* entry;
		int32 row;
		int32 column;
	};
	std::vector<Opened> opened;
	std::vector<Hover> hovers;
};

class ColumnViewerTest: public TreeViewerTest
{
protected:
	// Puts a second viewer on the same tree and window but with an informer of its own, so both
	// kinds of viewer can be compared in one test.
	void SetUp () override
	{
		TreeViewerTest::SetUp ();
		columnInformer = new ColumnInformer (tree, 0);
		columnViewer = new FlatViewer (URect (0, 0, 250, 150), columnInformer, 0);
		columnViewer->addRef ();
		window->addView (columnViewer);
	}
	// The column viewer and its informer are taken down first, because the base teardown closes
	// the window and releases the tree they use.
	void TearDown () override
	{
		window->removeView (columnViewer);
		columnViewer->release ();
		columnViewer->release ();
		columnInformer->release ();
		TreeViewerTest::TearDown ();
	}
	ColumnInformer* columnInformer = nullptr;
	FlatViewer* columnViewer = nullptr;
};

// Records the entries it was told were selected.
struct Picks: GTreeEntryPredicate
{
	std::set<GTreeEntry*> wanted;
	// Chooses by membership alone and keeps no state between calls.
	bool test (GTreeEntry* entry) override { return wanted.count (entry) != 0; }
};

TEST_F (ColumnViewerTest, InformerThatRefusesColumnsLeavesNoColumnList)
{
	EXPECT_EQ (viewer->getColumnList (), nullptr);
	ASSERT_NE (columnViewer->getColumnList (), nullptr);
	EXPECT_EQ (columnViewer->getColumnList ()->getColumnCount (), 2);
}

TEST_F (ColumnViewerTest, SortRequestOfTheColumnsSortsTheTreeByTheirKey)
{
	UColumnList* columns = columnViewer->getColumnList ();
	columns->setSortingColumnNumber (1);
	// The flag tells the viewer that the change is a sort request. Without it the same message is
	// taken as a change of the columns' layout.
	columns->setFlag (UColumnList::kSortingChanged, true);
	columns->setFlag (UColumnList::kDescending, true);
	columns->notifyChange (1);
	// Column 1 in descending order gives -(1 + 1) = -2. The viewer sorts while it handles
	// notifyChange, so no flush is needed first.
	EXPECT_EQ (root->getSortKey (), -2);
	// Any other change sizes the viewer to the columns, at least its parent.
	columns->setColumnWidth (columns->getColumnAt (0)->getNumber (), 700);
	flushChanges ();
	// 700 + 80 = 780 is wider than the window, so the columns decide the width.
	EXPECT_EQ (columnViewer->getWidth (), 780);
}

TEST_F (ColumnViewerTest, ReplacedColumnListKeepsTheTreeColumnFirst)
{
	auto* list = new UColumnList (3);
	list->addColumn (50, u"Name");
	list->addColumn (50, u"Other");
	// Set before the list is handed over, because a tree viewer fixes its first column when it
	// takes a list.
	columnViewer->asTreeViewer = true;
	EXPECT_TRUE (columnViewer->setColumnList (list));
	// Handing in the list that is already installed changes nothing and is answered with false.
	EXPECT_FALSE (columnViewer->setColumnList (list));
	EXPECT_FALSE (list->findColumn (0)->isMovable ());
	EXPECT_TRUE (list->findColumn (1)->isMovable ());
	list->release ();
	// The list is still in use after the test's release, so the viewer holds its own reference.
	EXPECT_EQ (columnViewer->getColumnList (), list);
	EXPECT_TRUE (columnViewer->setColumnList (nullptr));
}

TEST_F (ColumnViewerTest, OpenHandsTheNameColumnCellToTheInformer)
{
	columnViewer->setFocus (b);
	auto* action = new GAction ("Edit", "Open");
	FMessage message ("Interpret");
	message.setObject ("Action", action, false);
	// The cell handed on covers the name column from 0 to 100 and the row of b from 70, and not
	// the label with its indent. An editor can therefore fill the whole cell.
	EXPECT_EQ (columnViewer->handleMessage (&message), 1);
	ASSERT_EQ (columnInformer->opened.size (), 1u);
	EXPECT_EQ (columnInformer->opened[0].entry, b);
	EXPECT_EQ (columnInformer->opened[0].cell.left, 0);
	EXPECT_EQ (columnInformer->opened[0].cell.right, 100);
	EXPECT_EQ (columnInformer->opened[0].cell.top, 70);
	EXPECT_EQ (columnInformer->opened[0].mode, 4);
	// The informer took the cell, so the viewer remembers b as the edited entry.
	EXPECT_EQ (columnViewer->getEditEntry (), b);
	columnInformer->setOptions (GTreeInformer::kNoDrops);
	// The same message is sent again with kNoDrops as the informer's only option, and Open is now
	// answered with 0.
	EXPECT_EQ (columnViewer->handleMessage (&message), 0);
	action->release ();
}

TEST_F (ColumnViewerTest, HoverIsReportedOnlyWithItsStyle)
{
	// Without the style the move is not reported, even though the pointer is on a cell.
	columnViewer->onMouseMove (UPoint (120, y (4)));
	EXPECT_TRUE (columnInformer->hovers.empty ());
	columnViewer->setStyle (GTreeViewerBase::kHoverReports, true);
	EXPECT_TRUE (columnViewer->onMouseMove (UPoint (120, y (4))));
	// Right of both columns and below the rows, so the report has no entry and column -1. It is
	// still sent, because the informer must hear that the old cell was left.
	columnViewer->onMouseMove (UPoint (300, 140));
	columnViewer->onMouseLeave (UPoint (0, 0));
	// One report for entering the cell, one for going to empty space and one for leaving the
	// viewer.
	ASSERT_EQ (columnInformer->hovers.size (), 3u);
	EXPECT_EQ (columnInformer->hovers[0].entry, b);
	EXPECT_EQ (columnInformer->hovers[0].row, 4);
	EXPECT_EQ (columnInformer->hovers[0].column, 1);
	EXPECT_EQ (columnInformer->hovers[1].entry, nullptr);
	EXPECT_EQ (columnInformer->hovers[1].column, -1);
	EXPECT_EQ (columnInformer->hovers[2].row, -1);
}

TEST_F (ColumnViewerTest, ColumnAndRowLinesAreDrawnInTheGridColour)
{
	columnInformer->getAppearance ().gridColor = UColor (0xFF0000FFu);
	columnViewer->setStyle (GTreeViewerBase::kColumnLines | GTreeViewerBase::kRowLines, true);
	columnViewer->invalid ();
	HWND handle = window->getNativeHandle ();
	// The line after the first column at x 99; the last column's line only
	// with its own style.
	EXPECT_EQ (paintedPixel (handle, 99, 140) & 0xFFFFFFu, 0x0000FFu);
	EXPECT_NE (paintedPixel (handle, 179, 140) & 0xFFFFFFu, 0x0000FFu);
	// Row lines at the bottom edge of each row: row 0 ends at 22.
	EXPECT_EQ (paintedPixel (handle, 200, 22) & 0xFFFFFFu, 0x0000FFu);
	columnViewer->setStyle (GTreeViewerBase::kLastColumnLine, true);
	columnViewer->invalid ();
	EXPECT_EQ (paintedPixel (handle, 179, 140) & 0xFFFFFFu, 0x0000FFu);
}

TEST_F (TreeViewerTest, ExpanderHitNeedsChildrenAndADepth)
{
	// Leaves shown: a's leaves count as children.
	viewer->setStyle (0x1, true);
	URect box;
	viewer->expanderBox (UPoint (viewer->indentX (1), viewer->rowTop (1)), box);
	// The centre is computed from the box, so the test does not depend on how large the box is.
	UPoint centre ((box.rect.left + box.rect.right) / 2, (box.rect.top + box.rect.bottom) / 2);
	// The expander stands in front of the entry's own indent and does not overlap its icon or
	// label.
	EXPECT_LT (box.rect.right, viewer->indentX (1));
	EXPECT_TRUE (viewer->pointInExpander (centre));
	// b has no children; the root has no depth.
	EXPECT_FALSE (viewer->pointInExpander (UPoint (centre.point.x, y (4))));
	EXPECT_FALSE (viewer->pointInExpander (UPoint (centre.point.x - 20, y (0))));
	viewer->setStyle (0x8, true);
	// With the tree kept expanded there is nothing to toggle, and even the point that was hit
	// before no longer counts.
	EXPECT_FALSE (viewer->pointInExpander (centre));
}

TEST_F (TreeViewerTest, RevealSelectsAndExpandsTheCollectedEntries)
{
	Picks picks;
	picks.wanted = {a2, c};
	// Collapsed first, so that a2 can be shown only if the call opens its parent.
	tree->setExpanded (a, false);
	EXPECT_TRUE (viewer->revealEntries (&picks, true));
	EXPECT_TRUE (a->isExpanded ());
	EXPECT_EQ (viewer->selected (), "a2 c");
	// The first match in tree order takes the focus.
	EXPECT_EQ (viewer->getFocusEntry (), a2);
	picks.wanted.clear ();
	// The result tells whether anything matched at all.
	EXPECT_FALSE (viewer->revealEntries (&picks, false));
}

TEST_F (TreeViewerTest, FocusMovesAreReportedToTheWindowWithItsFlag)
{
	struct Listening: RecordingWindow
	{
		using RecordingWindow::RecordingWindow;
		// Notes the entry and lets the message go on to the window as usual.
		int32 handleMessage (FMessage* message) override
		{
			if (message->isMessage ("Entry Selected"))
				selected.push_back (static_cast<GTreeEntry*> (message->getObject ("Entry")));
			return RecordingWindow::handleMessage (message);
		}
		std::vector<GTreeEntry*> selected;
	};
	auto* listening = new Listening (URect (10, 10, 300, 300), "listening");
	auto* inside = new FlatViewer (URect (0, 0, 200, 200), informer, 0);
	listening->addView (inside);
	ASSERT_TRUE (listening->show ());
	inside->setFocusEntry (b, false, true, true);
	// The focus did move, but without the flag the window hears nothing of it.
	EXPECT_TRUE (listening->selected.empty ());
	// The flag is added to those already set, so the viewer keeps its other behaviour.
	inside->setViewerFlags (inside->getViewerFlags () | GViewer::kSendsEntrySelected);
	inside->setFocusEntry (c, false, true, true);
	EXPECT_EQ (listening->selected, std::vector<GTreeEntry*> {c});
	EXPECT_EQ (inside->selected (), "c");
	listening->closeWindow ();
}

TEST_F (TreeViewerTest, RightClickOnAnUnselectedRowSelectsItAndLeavesTheMenu)
{
	// The viewer reads the kind of click from the application's current mouse event, not from the
	// message, so that event has to be set up first.
	application.setMouseEvent (Point (0, 0), 4);
	FMessage menu ("ContextMenu");
	UPoint where (40, y (4));
	// The message refers to a point on the stack, which stays valid until the end of the test.
	menu.setObject ("Where", &where, false);
	// The answer 0 leaves the message to whoever shows the menu, although the viewer has used it
	// to select the row.
	EXPECT_EQ (viewer->handleMessage (&menu), 0);
	EXPECT_EQ (viewer->selected (), "b");
	// On a selected row the viewer does not take the message.
	EXPECT_EQ (viewer->handleMessage (&menu), 0);
	EXPECT_EQ (viewer->selected (), "b");
	// Put back to the neutral state, so that the event does not colour a later test.
	application.setMouseEvent (Point (0, 0), 0);
}

TEST_F (TreeViewerTest, CopiesRegisterAndUnregisterOnTheirOwn)
{
	int32 viewersBefore = informer->getViewers ().getCount ();
	auto* copy = static_cast<FlatViewer*> (viewer->clone ());
	// A copy enters itself in the informer's list, so tree changes reach it without help from the
	// original.
	EXPECT_EQ (informer->getViewers ().getCount (), viewersBefore + 1);
	EXPECT_EQ (copy->getInformer (), informer);
	// Each viewer selects on its own. With a shared selection, choosing a row in one of them would
	// change the other.
	EXPECT_NE (copy->getSelection (), viewer->getSelection ());
	copy->release ();
	// Releasing the copy takes out its own entry and must leave that of the original.
	EXPECT_EQ (informer->getViewers ().getCount (), viewersBefore);
	// The original still hears the tree.
	viewer->setFocus (b);
	tree->removeEntry (b);
	tree->notifyChange (1);
	EXPECT_EQ (viewer->getFocusEntry (), nullptr);
}

TEST_F (TreeViewerTest, DestroyedViewerLeavesNoQueuedMessage)
{
	auto* doomed = new FlatViewer (URect (0, 0, 100, 100), informer, 0);
	window->addView (doomed);
	auto* field = new UTextEdit (URect (0, 0, 50, 16), 0, u"typed", nullptr, 0);
	doomed->setEditControl (field);
	// Posts the message that ends the edit and leaves it in the queue, which is the state the
	// viewer is destroyed in.
	field->notifyChange (1);
	ASSERT_TRUE (gMessenger->hasPosted (static_cast<CmObject*> (doomed), "ResetEditControl"));
	window->removeView (doomed);
	// Kept as a plain value to search the queue with. It must not be used to reach the object
	// after the release.
	CmObject* gone = doomed;
	doomed->release ();
	EXPECT_FALSE (gMessenger->hasPosted (gone, "ResetEditControl"));
	// If the message had stayed queued, this would deliver it to a viewer that no longer exists.
	gMessenger->deliver ();
}

TEST_F (TreeViewerTest, CellWithoutTextDrawsItsIconAndAThinFocusFrame)
{
	auto* icon = new UBitmap (UPoint (16, 16), 0);
	CmString* empty = tree_testing::text ("");
	GTreeEntry* untitled = tree->addEntry (root, empty, nullptr, -1);
	empty->release ();
	// The positive answer with a bitmap gives the entry an icon although it has no text.
	informer->objectIcons[untitled->getDataObject ()] = {1, icon};
	viewer->setFocus (untitled);
	viewer->setStyle (GTreeViewerBase::kFocusAlways, true);
	ColourPort port;
	// The icon's space of 20 pixels is all the width the cell uses, as there is no label to add.
	EXPECT_EQ (viewer->drawRowCell (port, URect (10, 100, 200, 116), untitled, false, true), 20);
	EXPECT_EQ (port.bitmaps.size (), 1u);
	EXPECT_TRUE (port.strings.empty ());
	EXPECT_TRUE (port.fills.empty ());
	ASSERT_EQ (port.framed.size (), 1u);
	// The frame starts behind the icon at 10 + 20 = 30 and is one pixel wide, so the focus can be
	// seen even without a text to surround.
	EXPECT_EQ (port.framed[0].second, Rect (30, 100, 31, 116));
	icon->release ();
}

TEST_F (TreeViewerTest, DraggingTheSelectedRowsEndsWithTheButtonAndClearsTheTarget)
{
	viewer->getSelection ()->add (b);
	// A target is set beforehand, so that the clearing at the end of the drag can be seen.
	informer->setDropTarget (c);
	UPoint s = screenOf (40, y (4));
	winposix::testing::moveMouseTo (s.point.x, s.point.y);
	winposix::testing::pressMouseButton (winposix::testing::MouseButton::left);
	application.flushAllEvents ();
	// The script has to be ready before the drag starts, because dragSelectedRows runs its own
	// loop and returns only after the button goes up.
	winposix::testing::scriptInput ({to (40, y (5)), to (45, y (5)), ScriptedInput::up ()});
	viewer->dragSelectedRows ();
	EXPECT_EQ (informer->getDropTarget (), nullptr);
	// The pack in progress is static, so one left behind would make later code believe that a drag
	// is still running.
	EXPECT_EQ (UDragPack::currentPack, nullptr);
}

} // namespace treeviewerbase_test
