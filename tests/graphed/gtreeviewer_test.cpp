// The tree viewer (rows, drawing, tooltips, keys, clicks, focus and the
// current folder), the folder viewer that follows it, the folder title and
// the tree, folder and explorer views, in real windows of the stand-in.

#include "graphed/gfoldertitleview.h"
#include "graphed/gfolderviewer.h"
#include "graphed/gtreeview.h"
#include "graphed/gtreeviewer.h"

#include "collect/cmstring.h"
#include "graphed/gselection.h"
#include "gui/app/ucontrol.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/ufont.h"
#include "gui/views/ucolumnlist.h"
#include "gui/views/useparatorview.h"

#include "gui/nativewindowtesting.h"
#include "gui/recordingport.h"
#include "treetesting.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace gtreeviewer_test {

using tree_testing::label;

// Virtual key numbers as UKeyCode takes them in its second argument.
enum Keys : uint8
{
	kTab = 2,
	kLeft = 11,
	kUp = 12,
	kRight = 13,
	kDown = 14,
	kPageUp = 15
};

// The character is passed as 0, so a press made here is carried by the virtual key alone and
// cannot be taken for typed text by a type-ahead selector.
UKeyCode key (uint8 virtualKey, uint8 modifiers = 0) { return UKeyCode (0, virtualKey, modifiers); }

// Titles from the texts; records and answers the cell editor.
class CellInformer: public tree_testing::TextInformer
{
public:
	// No cell is taken until a test sets takeColumn, so a viewer built on a fresh informer sees
	// its offers refused.
	CellInformer (GTree* tree, int32 options) : TextInformer (tree, options) {}
	// "?" stands for an object without title.
	const char16* getObjectTitle (CmObject* object) override
	{
		const char16* title = TextInformer::getObjectTitle (object);
		// The null test has to come first, because a std::u16string may not be built from a null
		// pointer.
		return title && std::u16string (title) == u"?" ? nullptr : title;
	}
	// Notes the offer before answering it, so refused cells are counted as well. Tests that walk
	// over several cells rely on this to see which cells were offered and how often.
	bool openEntry (GTreeEntry* entry, const URect&, int32 column, CmObject*, int32 mode) override
	{
		opened.push_back ({label (entry), column});
		modes.push_back (mode);
		return takeColumn == -2 || column == takeColumn;
	}
	// Runs in step with modes: entry i of both vectors describes the same offer.
	std::vector<std::pair<std::string, int32>> opened;
	std::vector<int32> modes;
	int32 takeColumn = -1;  // -2 takes every column, -1 none
};

// Notes the lines drawn, as segments.
class LinePort: public RecordingPort
{
public:
	// Sets the pen position without noting a segment, so a jump between two lines leaves no trace
	// in the record.
	void moveTo (const UPoint& p) override { from = p.point; }
	void lineTo (const UPoint& p) override
	{
		segments.push_back ({from, p.point});
		// The end of one segment becomes the start of the next, so several lineTo calls in a row
		// are noted as connected segments.
		from = p.point;
	}
	// Both ends and the direction must match exactly. A line drawn from bottom to top, or put
	// together from shorter pieces, is not found.
	bool hasVertical (int32 x, int32 y1, int32 y2) const
	{
		for (const auto& s : segments)
			if (s.first.x == x && s.second.x == x && s.first.y == y1 && s.second.y == y2)
				return true;
		return false;
	}
	Point from;
	std::vector<std::pair<Point, Point>> segments;
};

// Notes each rectangle the title asks to have redrawn and then passes the request on, so the view
// behaves as usual while a test reads how much of it was invalidated.
class TitleRecorder: public GFolderTitleView
{
public:
	using GFolderTitleView::GFolderTitleView;
	bool invalidRect (const URect& rect) override
	{
		invalidated.push_back (rect.rect);
		return GFolderTitleView::invalidRect (rect);
	}
	std::vector<Rect> invalidated;
};

// R, a (a1, a2), b, c (c1): CmString objects below a named root; a and c
// are folders. Rows are 16 high from y = 6.
class OutlineViewerTest: public NativeWindowTest
{
protected:
	// Builds the tree before the window and leaves the viewer to the tests, since the style under
	// test is fixed when the viewer is constructed. The folder marks are set by hand here, because
	// they decide which rows remain when leaves are hidden and which entry becomes the current
	// folder.
	void SetUp () override
	{
		NativeWindowTest::SetUp ();
		// With kRetainsObjects the tree holds its own references to the data objects, which is why
		// add() can release its text right after adding the entry.
		tree = new GTree (u"R", nullptr, GTree::kRetainsObjects);
		informer = new CellInformer (tree, 0);
		root = tree->getRoot ();
		a = add (root, "a");
		a1 = add (a, "a1");
		a2 = add (a, "a2");
		b = add (root, "b");
		c = add (root, "c");
		c1 = add (c, "c1");
		for (GTreeEntry* leaf : {a1, a2, b, c1})
			leaf->setFolder (false);
		a->setFolder (true);
		c->setFolder (true);
		window = new UWindow (URect (100, 100, 500, 400), 0, "tree");
		ASSERT_TRUE (window->show ());
	}
	// The window closes first, while the viewer, informer and tree still exist. The test's own
	// viewer reference goes next, ahead of the informer and tree that the viewer works on.
	void TearDown () override
	{
		window->closeWindow ();
		NativeWindowTest::TearDown ();
		if (viewer)
			viewer->release ();
		informer->release ();
		tree->release ();
	}
	// The index -1 appends, so the order of the calls in SetUp is the order of the rows.
	GTreeEntry* add (GTreeEntry* parent, const char* text)
	{
		CmString* object = tree_testing::text (text);
		GTreeEntry* entry = tree->addEntry (parent, object, nullptr, -1);
		object->release ();
		return entry;
	}
	// A viewer of the test's own (one reference) in the window.
	GTreeViewer* makeViewer (uint32 style)
	{
		viewer = new GTreeViewer (URect (0, 0, 300, 250), informer, style);
		// One reference goes to the window with addView and the second stays with the test.
		// removeView does not release the window's one, so a test that swaps viewers calls
		// removeView and then releases twice; closing the window drops it by itself.
		viewer->addRef ();
		window->addView (viewer);
		return viewer;
	}
	// Asks for row 0, 1, 2 and so on until findRow fails, so the text shows the visible rows in
	// order. A collapsed branch adds nothing to it.
	std::string rows ()
	{
		std::string out;
		for (int32 i = 0;; i++)
		{
			// A fresh record is needed in each round. findRow goes by the entry if one is set, so
			// a record reused from the last round would find the same row again and the loop would
			// not end.
			GRowInfo r;
			r.row = i;
			if (!viewer->findRow (r))
				break;
			out += (out.empty () ? "" : " ") + label (r.entry);
		}
		return out;
	}
	// Walks the tree rather than the selection, so the labels come in tree order whatever the
	// order of selecting was, and selected entries inside collapsed branches are listed too.
	std::string selected (GTreeViewerBase* which)
	{
		std::string out;
		GTreeIterator walk (tree, GTreeIterator::kAllEntries);
		while (!walk.done ())
		{
			GTreeEntry* e = walk.next ();
			if (which->getSelection ()->contains (e))
				out += (out.empty () ? "" : " ") + label (e);
		}
		return out;
	}
	// Fills row and depth from the entry. The result of findRow is not checked, so the entry must
	// have a visible row in the given viewer.
	GRowInfo rowOf (GTreeViewerBase* which, GTreeEntry* entry)
	{
		GRowInfo r;
		r.entry = entry;
		which->findRow (r);
		return r;
	}

	GTree* tree = nullptr;
	CellInformer* informer = nullptr;
	GTreeEntry* root = nullptr;
	GTreeEntry* a = nullptr;
	GTreeEntry* a1 = nullptr;
	GTreeEntry* a2 = nullptr;
	GTreeEntry* b = nullptr;
	GTreeEntry* c = nullptr;
	GTreeEntry* c1 = nullptr;
	UWindow* window = nullptr;
	// Null until makeViewer runs. Tests that loop over styles check it to know whether an earlier
	// viewer has to be removed first.
	GTreeViewer* viewer = nullptr;
};

//------------------------------------------------------------------------------
// Construction, rows and data height
//------------------------------------------------------------------------------
TEST_F (OutlineViewerTest, StyleArgumentIsCopiedWithBitZeroInvertedAndTheTreeViewsBitsLeftOut)
{
	// Bit 0 is clear in the argument and therefore set in the flags; 0x800 and 0x10 pass through,
	// while 0x4 and 0x800000 are dropped. The result is 0x811.
	makeViewer (0x4 | 0x800 | 0x800000 | 0x10);
	EXPECT_EQ (viewer->getStyleFlags (), 0x1u | 0x800u | 0x10u) << "leaves shown, bit 2 and bit 23 not copied";
	EXPECT_NE (viewer->getKeySelector (), nullptr) << "0x800 makes a type-ahead selector";
	EXPECT_TRUE (root->isExpanded ());
	EXPECT_FALSE (a->isExpanded ());
	// Selector and style bit go together: switching type-ahead off clears both.
	viewer->setTypeAhead (false);
	EXPECT_EQ (viewer->getKeySelector (), nullptr);
	EXPECT_FALSE (viewer->hasStyle (0x800));

	window->removeView (viewer);
	viewer->release ();
	viewer->release ();
	// Here bit 0 is set, so the flag for showing leaves ends up clear. With the two grid line bits
	// the first row starts at 0 instead of 6.
	makeViewer (0x1 | 0x8 | 0x40 | 0x80);
	EXPECT_FALSE (viewer->showsLeaves ());
	EXPECT_TRUE (a->isExpanded () && c->isExpanded ()) << "style 8 expands the whole tree";
	EXPECT_EQ (viewer->rowTop (0), 0) << "both grid lines: no margins";
}

TEST_F (OutlineViewerTest, RowsFollowHideRootAndHideLeavesAndTheDataHeightCountsThem)
{
	struct Case
	{
		uint32 style;
		const char* rows;
		int32 count;
	};
	// Bit 0x2 hides the root and bit 0x1 the leaves. With a expanded and c collapsed, hiding
	// leaves drops a1, a2 and b, and c1 has no row in any of the cases.
	const Case cases[] = {
	    {0x0, "R a a1 a2 b c", 6},
	    {0x2, "a a1 a2 b c", 5},
	    {0x1, "R a c", 3},
	    {0x3, "a c", 2},
	};
	for (const Case& k : cases)
	{
		SCOPED_TRACE (k.style);
		if (viewer)
		{
			// The old viewer has to go before makeViewer overwrites the pointer, or its references
			// would be lost.
			window->removeView (viewer);
			viewer->release ();
			viewer->release ();
		}
		makeViewer (k.style);
		// The expansion state lives in the tree and outlasts the viewers, so each round sets it
		// again to start from the same rows.
		tree->setExpanded (a, true);
		tree->setExpanded (c, false);
		EXPECT_EQ (rows (), k.rows);
		EXPECT_EQ (viewer->rowCount (), k.count);
		URect data;
		ASSERT_TRUE (viewer->computeDataRect (data));
		// Sixteen pixels a row plus a margin of 6 above and 6 below: six rows give 108, two rows
		// give 44.
		EXPECT_EQ (data.rect.getHeight (), 16 * k.count + 12);
	}
}

TEST_F (OutlineViewerTest, RowAtYTruncatesTowardZeroSoTheTopMarginIsRowZero)
{
	makeViewer (0);
	EXPECT_EQ (viewer->rowTop (0), 6);
	EXPECT_EQ (viewer->rowTop (2), 38);
	// The row is (y - 6) / 16 in integer division. At y = 0 that is -6 / 16, which C++ rounds to 0
	// and not to -1, so the margin belongs to the first row. At 21 it is 15 / 16 = 0, at 22 it is
	// 1, and at 53 it is 47 / 16 = 2.
	for (auto [y, row] : {std::pair {0, 0}, {5, 0}, {21, 0}, {22, 1}, {53, 2}})
		EXPECT_EQ (viewer->rowAtY (y), row) << y;
}

TEST_F (OutlineViewerTest, RowCountsBelowAnEntryStopAtTheLastChildOrCountEveryRow)
{
	makeViewer (0);
	tree->setExpanded (a, true);
	tree->setExpanded (c, true);
	// The rows are R 0, a 1, a1 2, a2 3, b 4, c 5, c1 6. Counting as far as the last direct child
	// ends at c and gives 5; counting the whole visible branch includes c1 and gives 6.
	EXPECT_EQ (viewer->countRowsBelow (root, true), 5) << "c's child lies past the last child's row";
	EXPECT_EQ (viewer->countRowsBelow (root, false), 6);
	EXPECT_EQ (viewer->countRowsBelow (b, true), 0);
	tree->setExpanded (a, false);
	EXPECT_EQ (viewer->countRowsBelow (a, false), 0) << "collapsed";
	// With false b already counts as a later sibling of a. With true leaves are skipped, and the
	// answer rests on c alone.
	EXPECT_TRUE (viewer->hasLaterVisibleSibling (a, false));
	EXPECT_TRUE (viewer->hasLaterVisibleSibling (a, true)) << "c is a folder";
	EXPECT_FALSE (viewer->hasLaterVisibleSibling (c, false));
}

TEST_F (OutlineViewerTest, DrawingFillsTheUnknownRowCountOnceAndAStructuralChangeResetsIt)
{
	makeViewer (0);
	tree->setExpanded (a, true);
	// A row count of -1 means unknown. It is set here so that the drawing has something to fill
	// in.
	root->invalidateRowCount ();
	EXPECT_EQ (root->getRowCount (), -1);
	LinePort port;
	// Drawing works out the missing counts on its way and stores them in the entries: a has a1 and
	// a2, which makes 2, and the root has a, a1, a2, b and c, which makes 5. The collapsed c adds
	// no row for c1.
	viewer->drawColumn (port, URect (0, 0, 300, 250), URect (0, 0, 300, 250), -1);
	EXPECT_EQ (root->getRowCount (), 5);
	EXPECT_EQ (a->getRowCount (), 2);
	// A new entry changes the count of its parent and of each ancestor above it, so both stored
	// numbers must be given up. A count left standing would give lines and rows of the wrong
	// length.
	add (a, "a3");
	EXPECT_EQ (a->getRowCount (), -1);
	EXPECT_EQ (root->getRowCount (), -1);
}

TEST_F (OutlineViewerTest, HideRootDrawsNoRootRowButItsLineStartsAboveTheFirstRow)
{
	for (uint32 style : {0u, 2u})
	{
		SCOPED_TRACE (style);
		if (viewer)
		{
			window->removeView (viewer);
			viewer->release ();
			viewer->release ();
		}
		makeViewer (style | 0x20);
		tree->setExpanded (a, true);
		LinePort port;
		// The update rectangle starts at -100, because with a hidden root the line begins above
		// the viewer's top edge and must not fall outside the area to be drawn.
		viewer->drawColumn (port, URect (0, 0, 300, 250), URect (0, -100, 300, 250), -1);
		bool rootDrawn = false;
		for (const auto& s : port.strings)
			rootDrawn = rootDrawn || s == u"R";
		EXPECT_EQ (rootDrawn, style == 0);
		// The root's line at x = 6 + 10; rows below it: a a1 a2 b c.
		int32 y = style ? -10 : 6;
		// With a root row the line starts at its bottom edge, 6 + 16 = 22. With a hidden root the
		// row is thought of as lying one row higher, at -10, and the line starts right there.
		int32 start = style ? y : y + 16;
		// The line ends in the middle of the row of c, the last child. With a root that is 6 + 96
		// - 8 = 94, and without one it is -10 + 96 - 8 = 78.
		int32 end = y + 16 * 6 - 8;
		EXPECT_TRUE (port.hasVertical (16, start, end)) << "from " << start << " to " << end;
	}
}

TEST_F (OutlineViewerTest, TooltipsOnlyOverAFixedTreeColumnAndOnlyForCutLabels)
{
	makeViewer (0x20 | 0x400000);
	auto* list = new UColumnList (3);
	// Taken from the label font in use rather than written as a fixed number, so b fits its column
	// whatever the font measures, while the long label added below does not.
	int32 fits = informer->getAppearance ().getLabelFont ()->getStringWidth (u"b") + 20 + 6 + 4;
	list->addColumn (fits, u"Name", -1, 0, nullptr);
	list->addColumn (100, u"More", -1, 0, nullptr);
	viewer->setColumnList (list);
	// The viewer holds the list from here on, so the test gives up its own reference.
	list->release ();
	b->setFolder (false);
	CmString* longText = tree_testing::text ("a label much longer than its column");
	GTreeEntry* longEntry = tree->addEntry (root, longText, nullptr, -1);
	longText->release ();
	EXPECT_TRUE (viewer->hasTooltip ());
	// The same string serves all three queries. The two that must leave it empty come first,
	// because the test does not clear it in between.
	FString text;
	viewer->getTooltip (text, UPoint (5, viewer->rowTop (viewer->rowOfEntry (b)) + 3));
	EXPECT_TRUE (text.isEmpty ()) << "b fits its column";
	int32 longY = viewer->rowTop (viewer->rowOfEntry (longEntry)) + 3;
	// Ten pixels past the first column lies in the second one. The row has a cut label, so the
	// column alone makes the difference.
	viewer->getTooltip (text, UPoint (fits + 10, longY));
	EXPECT_TRUE (text.isEmpty ()) << "not over the tree column";
	viewer->getTooltip (text, UPoint (5, longY));
	EXPECT_EQ (std::u16string (text.text16 ()), u"a label much longer than its column");
	viewer->setStyle (GTreeViewer::kFixedTreeColumn, false);
	EXPECT_FALSE (viewer->hasTooltip ());
}

//------------------------------------------------------------------------------
// Keys, expanders and clicks
//------------------------------------------------------------------------------
TEST_F (OutlineViewerTest, LeftArrowCollapsesThenGoesToTheParentAndStopsAtTheRoot)
{
	makeViewer (0);
	tree->setExpanded (a, true);
	// Focusing a1 also selects it, and the selection moves along with the focus at each key press,
	// which is why R alone is selected at the end.
	viewer->setFocusEntry (a1, false, false, true);
	viewer->onKeyDown (key (kLeft));
	EXPECT_EQ (viewer->getFocusEntry (), a) << "a leaf goes to its parent";
	viewer->onKeyDown (key (kLeft));
	EXPECT_FALSE (a->isExpanded ()) << "an expanded entry collapses";
	EXPECT_EQ (viewer->getFocusEntry (), a);
	viewer->onKeyDown (key (kLeft));
	EXPECT_EQ (viewer->getFocusEntry (), root) << "a collapsed entry goes to its parent";
	// The root has no parent to go to and is not collapsed either, so this press changes nothing.
	viewer->onKeyDown (key (kLeft));
	EXPECT_EQ (viewer->getFocusEntry (), root);
	EXPECT_TRUE (root->isExpanded ()) << "the root entry stays expanded";
	EXPECT_EQ (selected (viewer), "R");
}

TEST_F (OutlineViewerTest, RightArrowExpandsACollapsedFolderElseMovesDownOneRow)
{
	makeViewer (0);
	viewer->setFocusEntry (a, false, false, true);
	// One press does one thing: opening a leaves the focus where it is, and only the next press
	// steps down into the rows that have appeared.
	viewer->onKeyDown (key (kRight));
	EXPECT_TRUE (a->isExpanded ());
	EXPECT_EQ (viewer->getFocusEntry (), a);
	viewer->onKeyDown (key (kRight));
	EXPECT_EQ (viewer->getFocusEntry (), a1) << "expanded: down one row";
	viewer->onKeyDown (key (kRight));
	EXPECT_EQ (viewer->getFocusEntry (), a2) << "a leaf: down one row";
}

TEST_F (OutlineViewerTest, ExpandAllStyleHitsNoExpanderAndLeftArrowGoesToTheParent)
{
	makeViewer (0x8);
	viewer->setFocusEntry (a, false, false, true);
	EXPECT_FALSE (viewer->toggleFocusExpansion ());
	GRowInfo r = rowOf (viewer, a);
	URect box;
	// The box is computed from the same indent and row top that drawing would use, so the point
	// tested is inside it and the refusal comes from the style, not from a miss.
	viewer->expanderBox (UPoint (viewer->indentX (r.depth), viewer->rowTop (r.row)), box);
	EXPECT_FALSE (viewer->hitExpander (UPoint (box.rect.left + 2, box.rect.top + 2), r));
	viewer->onKeyDown (key (kLeft));
	EXPECT_TRUE (a->isExpanded ());
	EXPECT_EQ (viewer->getFocusEntry (), root);
}

TEST_F (OutlineViewerTest, ExpanderClickTogglesAndTakesTheFocusFromAHiddenChild)
{
	makeViewer (0);
	tree->setExpanded (a, true);
	viewer->setFocusEntry (a2, false, false, true);
	// Stays valid through the collapse below, since the row of a lies above the rows that vanish.
	GRowInfo r = rowOf (viewer, a);
	URect box;
	viewer->expanderBox (UPoint (viewer->indentX (r.depth), viewer->rowTop (r.row)), box);
	UPoint inside (box.rect.left + 1, box.rect.top + 1);
	// A point 20 pixels to the right of the box misses it and must leave the tree as it is.
	EXPECT_FALSE (viewer->hitExpander (UPoint (box.rect.right + 20, box.rect.top + 1), r));
	// A hit toggles at once. It collapses a, the focused a2 loses its row, and focus, selection
	// and current folder all move to a.
	EXPECT_TRUE (viewer->hitExpander (inside, r));
	EXPECT_FALSE (a->isExpanded ());
	EXPECT_EQ (viewer->getFocusEntry (), a);
	EXPECT_EQ (viewer->getCurrentFolder (), a);
	EXPECT_EQ (selected (viewer), "a");
	// Takes a point alone and finds the row by itself, unlike hitExpander, which is handed the
	// row.
	EXPECT_TRUE (viewer->toggleAt (inside));
	EXPECT_TRUE (a->isExpanded ());
}

TEST_F (OutlineViewerTest, SelectingInAnotherFolderReplacesTheSelectionUnlessFoldersMayMix)
{
	for (bool mix : {false, true})
	{
		SCOPED_TRACE (mix);
		if (viewer)
		{
			window->removeView (viewer);
			viewer->release ();
			viewer->release ();
		}
		// The informer outlives the viewers of the loop, so its options are set anew for each
		// round.
		informer->setOptions (mix ? GTreeInformer::kSpanningSelection : 0);
		makeViewer (0x10);
		tree->setExpanded (a, true);
		viewer->setFocusEntry (a1, false, false, true);
		GRowInfo r = rowOf (viewer, a2);
		URect cell;
		viewer->selectRow (r, cell, false);
		EXPECT_EQ (selected (viewer), "a1 a2") << "siblings extend";
		r = rowOf (viewer, b);
		// b lies under the root while a1 and a2 lie under a. Without kSpanningSelection a
		// selection may hold entries of one parent only, so b replaces both.
		viewer->selectRow (r, cell, false);
		EXPECT_EQ (selected (viewer), mix ? "a1 a2 b" : "b");
	}
}

TEST_F (OutlineViewerTest, AClickOnNoRowClearsFocusAndSelectionUnlessKeptByStyle)
{
	for (uint32 keep : {0u, 0x100000u})
	{
		SCOPED_TRACE (keep);
		if (viewer)
		{
			window->removeView (viewer);
			viewer->release ();
			viewer->release ();
		}
		makeViewer (keep);
		viewer->setFocusEntry (b, false, false, true);
		// Four rows are visible, R, a, b and c, ending at 6 + 64 = 70. A press at 240 is inside
		// the viewer but on no row.
		bool answer = viewer->mouseDown (UPoint (40, 240));
		EXPECT_EQ (answer, keep != 0);
		EXPECT_EQ (viewer->getFocusEntry (), keep ? b : nullptr);
		EXPECT_EQ (selected (viewer), keep ? "b" : "");
	}
}

//------------------------------------------------------------------------------
// Focus, current folder and tree changes
//------------------------------------------------------------------------------
TEST_F (OutlineViewerTest, TheCurrentFolderIsTheFocusFolderOrTheNearestAncestorAndCarriesTheOpenMark)
{
	makeViewer (0);
	// a is collapsed at this point. Focusing its child opens it, because an entry with the focus
	// needs a visible row.
	viewer->setFocusEntry (a1, false, false, true);
	EXPECT_TRUE (a->isExpanded ());
	EXPECT_EQ (viewer->getCurrentFolder (), a);
	EXPECT_TRUE (a->isOpen ());
	// The open mark wanders with the current folder: a loses it before c is seen with it, so the
	// two do not carry it together.
	viewer->setFocusEntry (c, true, false, true);
	EXPECT_EQ (viewer->getCurrentFolder (), c);
	EXPECT_FALSE (a->isOpen ());
	EXPECT_TRUE (c->isOpen ());
	EXPECT_FALSE (a->isExpanded ()) << "the old focus's branch collapses";
	// The current folder does not outlive the focus here, since c was both. With no focus left
	// there is no entry to derive a folder from.
	viewer->setFocusEntry (nullptr, false, false, false);
	EXPECT_EQ (viewer->getCurrentFolder (), nullptr) << "it was the focus entry";
	// Works from the folder side: with nothing focused, naming a folder brings the focus and the
	// selection to it.
	viewer->setCurrentFolder (a, false);
	EXPECT_EQ (viewer->getFocusEntry (), a);
	EXPECT_EQ (selected (viewer), "a");
	EXPECT_TRUE (a->isOpen ());
}

TEST_F (OutlineViewerTest, ARebuildOfSubEntriesKeepsTheCurrentFolderOnTheRebuiltEntry)
{
	makeViewer (0);
	tree->setExpanded (a, true);
	viewer->setFocusEntry (a1, false, false, true);
	ASSERT_EQ (viewer->getCurrentFolder (), a);
	// The flag marks the root's sub entries as about to be replaced. The viewer reads it when the
	// change message arrives, so it has to be set before objectChanged and cleared before the
	// closing message.
	root->setFlag (GTreeEntry::kRebuilding, true);
	viewer->objectChanged (root, 0);
	EXPECT_EQ (viewer->getFocusEntry (), nullptr);
	EXPECT_EQ (viewer->getCurrentFolder (), nullptr) << "no pointer stays on an entry that goes";
	EXPECT_EQ (selected (viewer), "");
	root->setFlag (GTreeEntry::kRebuilding, false);
	// After the rebuild the old a1 and a may be gone, so the viewer settles on the rebuilt entry
	// itself, here the root.
	viewer->objectChanged (root, 0x300);
	EXPECT_EQ (viewer->getFocusEntry (), root);
	EXPECT_EQ (viewer->getCurrentFolder (), root);
	EXPECT_EQ (selected (viewer), "R");
}

TEST_F (OutlineViewerTest, FocusMovesUpWhenItsBranchIsCollapsed)
{
	makeViewer (0);
	tree->setExpanded (a, true);
	viewer->setFocusEntry (a2, false, false, true);
	tree->setExpanded (a, false);
	// The tree was collapsed behind the viewer's back, so the change is handed to it directly
	// instead of waiting for the delivery. a2 has no row any more and the focus goes up to a, the
	// nearest entry that has one.
	viewer->objectChanged (tree, 1);
	EXPECT_EQ (viewer->getFocusEntry (), a);
	EXPECT_EQ (selected (viewer), "a");
}

//------------------------------------------------------------------------------
// The folder viewer
//------------------------------------------------------------------------------
// A folder viewer following a tree viewer; the columns "Name" (0) and
// "Size" (1), each 60 wide.
class FolderListTest: public OutlineViewerTest
{
protected:
	void SetUp () override
	{
		OutlineViewerTest::SetUp ();
		makeViewer (0);
		// Made from the tree viewer rather than from an informer, which is what lets it follow the
		// current folder.
		folder = new GFolderViewer (URect (0, 0, 300, 250), viewer);
		auto* list = new UColumnList (3);
		list->addColumn (60, u"Name", -1, 0, nullptr);
		list->addColumn (60, u"Size", -1, 0, nullptr);
		folder->setColumnList (list);
		list->release ();
		window->addView (folder);
	}
	// The folder viewer goes before the base teardown, which closes the window and releases the
	// tree viewer it follows. It was made with one reference, so one release is enough after
	// removeView.
	void TearDown () override
	{
		window->removeView (folder);
		folder->release ();
		OutlineViewerTest::TearDown ();
	}
	void show (GTreeEntry* entry)
	{
		viewer->setFocusEntry (entry, false, false, true);
		// The folder viewer learns of the new current folder through a change message. Without the
		// flush it would still show the old folder.
		flushChanges ();
	}

	GFolderViewer* folder = nullptr;
};

TEST_F (FolderListTest, FollowsTheTreeViewersCurrentFolderWithItsFirstEntryFocused)
{
	show (a);
	EXPECT_EQ (folder->folder (), a);
	EXPECT_EQ (folder->getShownFolder (), a);
	EXPECT_EQ (folder->rowCount (), 2);
	EXPECT_EQ (folder->getFocusEntry (), a1);
	EXPECT_EQ (folder->getCellCursor (), 0);
	// The way back: the folder viewer asks the tree viewer to open c and changes its own contents
	// when the tree viewer's change reaches it.
	folder->openInTree (c);
	flushChanges ();
	EXPECT_EQ (viewer->getCurrentFolder (), c);
	EXPECT_EQ (folder->getShownFolder (), c);
	EXPECT_EQ (folder->getFocusEntry (), c1);
}

TEST_F (FolderListTest, RowsStartAtZeroWhileTheDataHeightAddsBothMargins)
{
	show (a);
	// Unlike the tree viewer there is no margin above the first row, so y = 15 is still row 0 and
	// y = 16 is row 1.
	EXPECT_EQ (folder->rowTop (0), 0);
	EXPECT_EQ (folder->rowAtY (15), 0);
	EXPECT_EQ (folder->rowAtY (16), 1);
	URect data;
	ASSERT_TRUE (folder->computeDataRect (data));
	EXPECT_EQ (data.rect.getHeight (), 2 * 16 + 12);
	EXPECT_EQ (data.rect.getWidth (), 120) << "the columns' total width";
	// The cast picks the constructor that takes an informer. Such a viewer has no tree viewer to
	// follow and so no folder, and it then has neither a data rectangle nor a row iterator.
	GFolderViewer alone (URect (0, 0, 100, 100), static_cast<GTreeInformer*> (informer));
	EXPECT_FALSE (alone.computeDataRect (data)) << "no folder";
	EXPECT_EQ (alone.newRowIterator (), nullptr);
}

TEST_F (FolderListTest, HorizontalArrowsWrapTheCellCursorIntoTheNeighbourRow)
{
	show (a);
	folder->onKeyDown (key (kRight));
	EXPECT_EQ (folder->getCellCursor (), 1);
	// The cursor runs from column 1 past the end to column 0, and the focus drops from a1 to a2.
	// The Left press below undoes exactly this step.
	folder->onKeyDown (key (kRight));
	EXPECT_EQ (folder->getCellCursor (), 0) << "past the last column";
	EXPECT_EQ (folder->getFocusEntry (), a2) << "the Down Arrow that follows";
	folder->onKeyDown (key (kLeft));
	EXPECT_EQ (folder->getCellCursor (), 1) << "before the first column";
	EXPECT_EQ (folder->getFocusEntry (), a1);
}

TEST_F (FolderListTest, TabOnTheLastCellWrapsToTheFirstCellAndPageKeysOnlyEndTheEdit)
{
	show (a);
	// With -2 the informer takes each cell it is offered, so a walk ends at the first one.
	informer->takeColumn = -2;
	a2->setEditable (true);
	folder->setFocusEntry (a2, false, false, true);
	// Puts the cursor on column 1 first, so that the move back to column 0 by the rename can be
	// seen.
	folder->onKeyDown (key (kRight));
	ASSERT_EQ (folder->getCellCursor (), 1);
	GRowInfo r = rowOf (folder, a2);
	URect cell;
	folder->getRowRect (r, cell);
	ASSERT_TRUE (folder->beginEdit (a2, cell));
	EXPECT_EQ (folder->getCellCursor (), 0) << "renaming edits the name column";
	// Ends the rename and goes on to the next cell. The rename stood in column 0 of a2, so column
	// 1 of a2 is offered.
	EXPECT_TRUE (folder->onKeyDown (key (kTab)));
	EXPECT_EQ (folder->getEditControl (), nullptr);
	ASSERT_FALSE (informer->opened.empty ());
	EXPECT_EQ (informer->opened.back (), std::make_pair (std::string ("a2"), 1));
	folder->moveEditCell (GFolderViewer::kNextCell);
	EXPECT_EQ (folder->getFocusEntry (), a1) << "from the last cell of the last row";
	EXPECT_EQ (folder->getCellCursor (), 0);
	EXPECT_EQ (informer->opened.back (), std::make_pair (std::string ("a1"), 0));
	EXPECT_EQ (informer->modes.back (), 2);

	// Remembers the number of offers so far, because Page Up has to close the field without
	// offering a further cell.
	size_t asked = informer->opened.size ();
	a1->setEditable (true);
	r = rowOf (folder, a1);
	folder->getRowRect (r, cell);
	ASSERT_TRUE (folder->beginEdit (a1, cell));
	EXPECT_TRUE (folder->onKeyDown (key (kPageUp)));
	EXPECT_EQ (folder->getEditControl (), nullptr);
	EXPECT_EQ (folder->getFocusEntry (), a1);
	EXPECT_EQ (informer->opened.size (), asked) << "no cell is offered";
	EXPECT_FALSE (folder->onKeyDown (key (kTab))) << "Tab without an edit field";
}

TEST_F (FolderListTest, ACellWalkThatNoCellTakesStopsBackAtItsStart)
{
	// Without renaming the name column has nothing to open by itself, and takeColumn is still -1,
	// so no cell in the walk is taken.
	informer->setOptions (GTreeInformer::kNoRenaming);
	show (a);
	folder->onKeyDown (key (kRight));
	ASSERT_EQ (folder->getCellCursor (), 1);
	folder->moveEditCell (GFolderViewer::kNextCell);
	EXPECT_EQ (folder->getCellCursor (), 1) << "the cursor gets back its value";
	EXPECT_EQ (folder->getFocusEntry (), a1);
	EXPECT_EQ (selected (folder), "a1");
	// Two rows of two columns make four cells. Starting from column 1 of a1, the walk offers both
	// cells of a2 and column 0 of a1, then meets its start and stops.
	EXPECT_EQ (informer->opened.size (), 3u) << "every other cell was offered once";
	// The walk downwards is under the same rule: with no taker it restores focus and cursor.
	folder->moveEditCell (GFolderViewer::kCellBelow);
	EXPECT_EQ (folder->getFocusEntry (), a1);
	EXPECT_EQ (folder->getCellCursor (), 1);
}

TEST_F (FolderListTest, ASortChangeReversesInPlaceOrSortsByTheSignedColumn)
{
	root->setSorted (true);
	show (root);
	UColumnList* list = folder->getColumnList ();
	ASSERT_EQ (tree_testing::subLabels (root), "a b c");
	// With the direction flag set next to the sorting flag, the existing order is turned round and
	// not sorted afresh.
	list->setFlag (UColumnList::kSortingChanged | UColumnList::kDirectionChanged, true);
	folder->objectChanged (list, 1);
	EXPECT_EQ (tree_testing::subLabels (root), "c b a");
	list->setFlag (UColumnList::kDirectionChanged, false);
	list->setSortingColumnNumber (1);
	list->setDescending (true);
	folder->objectChanged (list, 1);
	// The key is the column number plus one, negative for descending: column 1 gives -(1 + 1) =
	// -2. The added one lets column 0 carry a sign too.
	EXPECT_EQ (root->getSortKey (), -2);
	list->setFlag (UColumnList::kSortingChanged | UColumnList::kDescending, false);
}

TEST_F (FolderListTest, AfterTheCellEditorTookAClickTheNextClickOnAnotherSelectionIsConsumed)
{
	show (a);
	informer->takeColumn = 0;
	// The click's tracking reads the pointer: it rests on the pressed row.
	UPoint pointer (30, folder->rowTop (0) + 4);
	folder->localToScreen (pointer);
	winposix::testing::moveMouseTo (pointer.point.x, pointer.point.y);
	// The informer takes column 0, so the press opens a cell edit and the viewer remembers row 0
	// as the edited one.
	EXPECT_TRUE (folder->mouseDown (UPoint (30, folder->rowTop (0) + 4)));
	ASSERT_EQ (informer->opened.size (), 1u);
	EXPECT_EQ (folder->getEditRow (), 0);
	GRowInfo r = rowOf (folder, a2);
	URect cell;
	// Moves the selection off the edited row without a click, which sets up the case that the next
	// press has to recognise.
	folder->selectRow (r, cell, true);
	// This press only ends the edit. It opens no cell and does not select a1, although it lands on
	// that row.
	EXPECT_TRUE (folder->mouseDown (UPoint (30, folder->rowTop (0) + 4)));
	EXPECT_EQ (informer->opened.size (), 1u) << "consumed";
	EXPECT_EQ (selected (folder), "a2");
	EXPECT_EQ (folder->getEditRow (), -1);
}

//------------------------------------------------------------------------------
// The folder title
//------------------------------------------------------------------------------
TEST_F (FolderListTest, TheTitleShowsThePathFromTheRootAndKeepsItWhenNoPathIsMade)
{
	auto* title = new TitleRecorder (URect (0, 0, 200, 20), folder);
	window->addView (title);
	EXPECT_EQ (std::string (title->getName ().text8 ()), "") << "no folder yet";
	show (root);
	EXPECT_EQ (std::string (title->getName ().text8 ()), "R");
	show (a);
	// Path parts are joined by one backslash, written as two in the source.
	EXPECT_EQ (std::string (title->getName ().text8 ()), "R\\a");
	ASSERT_FALSE (title->invalidated.empty ());
	EXPECT_EQ (title->invalidated.back ().left, 52) << "right of the first 50 pixels of the content";
	// The informer answers null for this title, so no path can be put together and the last good
	// one stays on show.
	GTreeEntry* untitled = add (c, "?");
	viewer->setCurrentFolder (untitled, false);
	flushChanges ();
	EXPECT_EQ (std::string (title->getName ().text8 ()), "R\\a") << "an entry without title";
	viewer->setFocusEntry (nullptr, false, false, false);
	// The folder is taken away directly, to check that the title keeps its text when there is
	// nothing to show as well.
	folder->showFolder (nullptr);
	EXPECT_EQ (std::string (title->getName ().text8 ()), "R\\a") << "no folder";
	window->removeView (title);
	title->release ();
}

//------------------------------------------------------------------------------
// The tree, folder and explorer views
//------------------------------------------------------------------------------
TEST_F (OutlineViewerTest, ExplorerSplitsTheWidthAndPlacesTheTitleAndColumns)
{
	struct Case
	{
		const char16* columnTitle;
		bool withTitle;
		int32 treeWidth;
	};
	// Tree widths of 0 and below leave the split to the view, while 120 is used as given. The
	// cases also vary the column title and the title view, which do not depend on the width.
	for (const Case& k : {Case {nullptr, false, 0}, Case {u"Things", true, -5}, Case {nullptr, true, 120}})
	{
		SCOPED_TRACE (k.treeWidth);
		auto* explorer = new GExplorerView (URect (0, 0, 301, 200), informer, k.columnTitle, k.withTitle, k.treeWidth, 16);
		GTreeView* treeView = explorer->getTreeView ();
		GFolderView* folderView = explorer->getFolderView ();
		ASSERT_NE (treeView, nullptr);
		ASSERT_NE (folderView, nullptr);
		UView* container = folderView->getParent ();
		ASSERT_NE (container, nullptr);
		// The separator's bar sits between the two sides.
		EXPECT_EQ (treeView->getFrame ().rect.right + explorer->getSeparator ()->getFrame ().rect.getWidth () +
		               container->getFrame ().rect.getWidth (),
		           301);
		// Where the view computes the split, the odd width of 301 leaves one pixel over, and the
		// container gets it. With the given width of 120 the folder view fills its container.
		EXPECT_EQ (container->getFrame ().rect.getWidth () - folderView->getFrame ().rect.getWidth (),
		           k.treeWidth > 0 ? 0 : 1)
		    << "an odd width leaves the container one wider than the folder view";
		// The title takes the top 20 pixels of the container, and the folder view begins right
		// below it.
		EXPECT_EQ (folderView->getFrame ().rect.top, k.withTitle ? 20 : 0);
		EXPECT_EQ (explorer->getTitleView () != nullptr, k.withTitle);
		if (k.withTitle)
		{
			EXPECT_EQ (explorer->getTitleView ()->getFrame ().rect.getHeight (), 20);
		}
		// A column list is made for the tree only if a column title was given.
		UColumnList* list = treeView->getViewer ()->getColumnList ();
		EXPECT_EQ (list != nullptr, k.columnTitle != nullptr);
		if (list)
		{
			EXPECT_EQ (list->getColumnCount (), 1);
			EXPECT_EQ (list->getTotalWidth (), 50);
		}
		// This link makes the folder side follow the tree side.
		EXPECT_EQ (folderView->getViewer ()->getOwner (), treeView->getViewer ());
		// The explorer was not put into a window, so the test holds the one reference to it.
		explorer->release ();
	}
}

TEST_F (OutlineViewerTest, AnAttachedTreeViewMakesItsViewerRemeasureOnResize)
{
	// The view makes its own viewer inside; the test reads it through getViewer and does not own
	// it.
	auto* view = new GTreeView (URect (0, 0, 200, 100), informer, 0, 0x3, 16);
	GTreeViewer* inside = view->getViewer ();
	ASSERT_NE (inside, nullptr);
	int32 before = inside->getFrame ().rect.getHeight ();
	view->setFrame (URect (0, 0, 200, 250), false);
	EXPECT_EQ (inside->getFrame ().rect.getHeight (), before) << "not attached: only the scroll view";
	window->addView (view);
	// The same kind of resize as before, now with the view in a window. The viewer is measured
	// again and compared with the client view, not with 280, because the scroll view may need part
	// of the height itself.
	view->setFrame (URect (0, 0, 200, 280), false);
	EXPECT_EQ (inside->getFrame ().rect.getHeight (), view->getClientView ()->getHeight ())
	    << "few rows: as tall as the client area";
	window->removeView (view);
	view->release ();
}

} // namespace gtreeviewer_test
