/*
 * Drives tables through their three parts: the view that holds rows, columns and selection, the
 * definition that is asked about single cells, and the cell view that takes mouse, keys and drops.
 * The tests mostly call the cell view directly and then read the selection, the focus or the notes
 * a test definition has kept. A definition may be shared with the test through a reference of its
 * own, which lets it be read after the table is gone. Row height comes from the main scheme, so a
 * scheme must be set before a table is made, and positions in the tests follow from rows 16 pixels
 * high. Edit controls are opened through the definition and closed by the table, in one case only
 * after the messenger has delivered.
 */
#include "gui/views/umatrixview.h"
#include "gui/views/uvaluebox.h"

#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/fupdatehandler.h"
#include "graphed/gaction.h"
#include "graphed/gcommandmanager.h"
#include "gui/app/udragpack.h"
#include "gui/app/ukeyrouting.h"
#include "gui/app/ulistvalue.h"
#include "gui/app/utextvalue.h"
#include "gui/app/uvalue.h"
#include "gui/controls/uoptionmenu.h"
#include "gui/controls/uscale.h"
#include "gui/draw/ubitmap.h"
#include "gui/views/ucolumnlist.h"
#include "gui/views/umatrixclient.h"

#include "../app/appfixture.h"
#include "paintingengine.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace matrixview_test {

using namespace testing_views;

// Set as metric 7 of the scheme. Tests turn positions into rows with it: y = 40 lies in row 40 /
// 16 = 2.
constexpr int32 kRowHeight = 16;

// A definition that keeps notes and refuses the cells it is told to.
class NotingDef: public UMatrixDef
{
public:
	// Cells are pairs of column and row, in that order. With an empty set each cell can take the
	// focus.
	bool canFocusCell (int32 column, int32 row) override { return !refused.count ({column, row}); }
	// The answer only claims that an editor was opened, no control is made. The cell view uses it
	// to decide whether the key was used up.
	bool editCell (const URect&, int32 column, int32 row, bool byKeyboard) override
	{
		edits.push_back ({column, row});
		lastByKeyboard = byKeyboard;
		return opensEditor;
	}
	bool drawCell (UDrawDevice&, const URect&, int32, int32 row) override
	{
		drawnRows.push_back (row);
		return true;
	}
	void rowDone () override { rowsDone++; }
	// Each question is noted, so a test can see how often the table asks as well as what it asks.
	bool dragOver (FObject* data, int32 column, int32 row) override
	{
		dragCells.push_back ({column, row});
		lastDragData = data;
		return acceptsDrop;
	}
	bool drop (FObject* data, int32 column, int32 row) override
	{
		dropCells.push_back ({column, row});
		lastDragData = data;
		return true;
	}

	std::vector<std::pair<int32, int32>> dragCells;
	std::vector<std::pair<int32, int32>> dropCells;
	// Kept for comparing only, without a reference.
	FObject* lastDragData = nullptr;
	bool acceptsDrop = true;
	std::set<std::pair<int32, int32>> refused;
	std::vector<std::pair<int32, int32>> edits;
	std::vector<int32> drawnRows;
	int32 rowsDone = 0;
	bool opensEditor = false;
	bool lastByKeyboard = false;
};

// A window that notes the value notifications its buttons would give.
class DialogWindow: public UWindow
{
public:
	DialogWindow () : UWindow (URect (0, 0, 300, 300), 0, "dialog") {}
	int32 getWindowType () const override { return kModal; }
	// Reports other than message 1 and objects other than values are passed over. The tag of the
	// value tells which button would have been pressed.
	void objectChanged (CmObject* object, int32 message) override
	{
		if (object && object->isKindOf ("UValue") && message == 1)
			tags.push_back (static_cast<UValue*> (object)->getTag ());
	}
	std::vector<int32> tags;
};

// A modal dialog in name only, so that the table's OK path recognises it.
class FakeModalDialog: public DialogWindow
{
public:
	// Only the name is claimed, the class is still an ordinary window. That is enough for code
	// that looks for a modal dialog by name.
	bool isKindOf (const char8* name, bool) const override
	{
		return std::string (name) == "UModalDialog" || UWindow::isKindOf (name, true);
	}
};

// The character is 0, so the virtual key alone decides. Typed letters are built the other way
// round, with a character and no virtual key.
UKeyCode key (uint8 virtualKey, uint8 modifiers = 0)
{
	return UKeyCode (0, virtualKey, modifiers);
}

// Asks the table row by row, so the answer is in ascending order and also covers a selection kept
// by the definition.
std::vector<int32> selectedRows (const UMatrixView& table)
{
	std::vector<int32> rows;
	for (int32 row = 0; row < table.getRowCount (); row++)
		if (table.isRowSelected (row))
			rows.push_back (row);
	return rows;
}

class TableTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		UScheme* scheme = new UScheme;
		scheme->setMetric (6, 18);
		scheme->setMetric (7, kRowHeight);
		scheme->setMetric (15, 16);
		UScheme::setMainScheme (scheme);
		scheme->release ();
	}
	void TearDown () override
	{
		// Waiting changes are delivered while the scheme still exists, since handling them may
		// need it.
		UpdateHandler::instance ()->flushDeferredChanges (nullptr);
		UScheme::setMainScheme (nullptr);
	}

	// A table of two columns of 40 pixels over a noting definition.
	TRefHolder<UMatrixView> makeTable (uint32 style, uint32 options = 0, int32 rows = 10, uint32 styleHigh = 0)
	{
		// Each call replaces def. In a test with two tables it belongs to the one made last, so
		// check the first table's notes before making the second.
		def = new NotingDef;
		auto* columns = new UColumnList (3);
		columns->addColumn (40, u"one", -1, 0, nullptr);
		columns->addColumn (40, u"two", -1, 0, nullptr);
		def->addRef ();  // the test's own reference, released by the holder
		heldDef = TRefHolder<NotingDef> (def, false);
		TRefHolder<UMatrixView> table (
		    new UMatrixView (URect (0, 0, 200, 100), style, styleHigh, def, columns, 16, options), false);
		table->setRowCount (rows);
		return table;
	}

	NotingDef* def = nullptr;
	TRefHolder<NotingDef> heldDef;
};

//------------------------------------------------------------------------
// Table view and definition
//------------------------------------------------------------------------

TEST_F (TableTest, ATableWithoutColumnsHasOneColumnOfWidth100)
{
	// Both the definition and the columns may be null. The table then makes its own column.
	TRefHolder<UMatrixView> table (new UMatrixView (URect (0, 0, 200, 100), 0, 0, nullptr, nullptr, 16, 0), false);
	ASSERT_NE (table->getColumns (), nullptr);
	EXPECT_EQ (table->getColumnCount (), 1);
	EXPECT_EQ (table->getColumns ()->getTotalWidth (), 100);
	EXPECT_EQ (table->getRowHeight (), kRowHeight);
}

TEST_F (TableTest, SelectAlwaysSelectsTheFirstRowOfAnEmptyTableAndTheLastOfAShrinkingOne)
{
	// Starting with no rows matters: the first row is chosen when rows arrive in an empty table.
	auto table = makeTable (UMatrixView::kSelect | UMatrixView::kSelectAlways, 0, 0);
	table->setRowCount (3);
	EXPECT_EQ (selectedRows (*table), (std::vector<int32> {0}));
	table->setRowCount (10);
	table->selectNone ();
	table->selectRow (8);
	// Row 8 no longer exists among 5 rows, so the selection moves to the last one, row 4.
	table->setRowCount (5);
	EXPECT_EQ (selectedRows (*table), (std::vector<int32> {4}));
}

TEST_F (TableTest, RowsOutsideTheTableAreIgnoredAndExclusiveKeepsOneRow)
{
	auto table = makeTable (UMatrixView::kSelect, 0, 5);
	// Rows run from 0 to 4, so 5 is the first one outside. It is ignored and not clamped to the
	// last row.
	table->selectRow (5);
	EXPECT_TRUE (selectedRows (*table).empty ());
	EXPECT_FALSE (table->isRowSelected (-1));
	table->selectRow (1);
	table->selectRow (2);
	EXPECT_EQ (selectedRows (*table), (std::vector<int32> {1, 2}));

	auto exclusive = makeTable (UMatrixView::kSelect | UMatrixView::kExclusive, 0, 5);
	exclusive->selectRow (1);
	exclusive->selectRow (2);
	EXPECT_EQ (selectedRows (*exclusive), (std::vector<int32> {2}));
}

TEST_F (TableTest, SelectNoneAlsoClearsTheFocusRow)
{
	auto table = makeTable (UMatrixView::kSelect);
	table->selectRow (3);
	// Selecting a row carries the focus along, which is why clearing the selection has to clear
	// the focus as well.
	EXPECT_EQ (table->getFocusRow (), 3);
	table->selectNone ();
	EXPECT_EQ (table->getFocusRow (), -1);
	EXPECT_TRUE (selectedRows (*table).empty ());
}

TEST_F (TableTest, ADefinitionThatKeepsTheSelectionWithoutAnsweringSelectsEveryRow)
{
	// With this style the table asks the definition about each row. The noting definition leaves
	// that question to its base class, whose answer is yes.
	auto table = makeTable (UMatrixView::kDefinitionSelection, 0, 4);
	EXPECT_EQ (selectedRows (*table), (std::vector<int32> {0, 1, 2, 3}));
	EXPECT_EQ (table->getFirstSelectedRow (), 0);
}

TEST_F (TableTest, TheContentIsNeverShorterThanTheVisibleAreaLessOneRow)
{
	auto table = makeTable (0, 0, 2);
	URect content;
	table->getContentRect (content);
	// Two rows need 2 * 16 = 32 pixels, less than the view height minus one row, 100 - 16 = 84.
	// With 20 rows the rows win with 320.
	EXPECT_EQ (content.rect.getHeight (), 84);
	table->setRowCount (20);
	table->getContentRect (content);
	EXPECT_EQ (content.rect.getHeight (), 20 * kRowHeight);
	EXPECT_EQ (content.rect.getWidth (), 200) << "at least the visible width";
}

TEST_F (TableTest, TheSelectionImageHoldsAtMostTwentyRows)
{
	auto table = makeTable (UMatrixView::kSelect, 0, 30);
	// Nothing selected gives null, not an empty bitmap.
	EXPECT_EQ (table->createSelectionImage (), nullptr);
	for (int32 row = 0; row < 25; row++)
		table->selectRow (row);
	TRefHolder<UBitmap> image (table->createSelectionImage (), false);
	ASSERT_NE (image.get (), nullptr);
	// Of the 25 selected rows the image takes 20. The definition's notes confirm that the other
	// five are not drawn either, rather than cut off.
	EXPECT_EQ (image->getHeight (), 20 * kRowHeight);
	EXPECT_EQ (image->getWidth (), 200);
	EXPECT_EQ (def->drawnRows.size (), 20u);
}

TEST_F (TableTest, TheDefinitionForgetsTheViewThatIsDestroyed)
{
	auto table = makeTable (0);
	EXPECT_EQ (def->getMatrixView (), table.get ());
	// This drops the last reference to the table, while the definition lives on through heldDef.
	// Its pointer to the view has to be cleared, or it would point to a destroyed table.
	table = nullptr;
	EXPECT_EQ (def->getMatrixView (), nullptr);
}

//------------------------------------------------------------------------
// Drawing
//------------------------------------------------------------------------

using TablePainting = PaintedWindowTest;

TEST_F (TablePainting, APlainDefinitionDrawsEmptyRowsWithSelectionFillAndFocusMark)
{
	scheme->setMetric (7, kRowHeight);
	const UColor select (uint32 (0xFF1020C0));
	scheme->setColor (30, select, 0);
	auto* def = new UMatrixDef;
	def->addRef ();
	TRefHolder<UMatrixDef> heldDef (def, false);
	auto* table = new UMatrixView (URect (0, 0, 100, 100), UMatrixView::kSelect | UMatrixView::kCellFocus, 0x1, def,
	                               nullptr, 16, 0);
	window.addView (table);
	table->setRowCount (4);
	UMatrixClient* cell = table->getClientView ();
	ASSERT_NE (cell, nullptr);
	EXPECT_EQ (cell->getFocusRow (), 0) << "cell focus starts at the first cell";

	// y = 40 falls into row 2. The click selects the row and moves the focus although the answer
	// is false, because no editor was opened.
	EXPECT_FALSE (cell->mouseDown (UPoint (10, 40))) << "a plain definition opens nothing";
	EXPECT_EQ (selectedRows (*table), (std::vector<int32> {2}));
	EXPECT_EQ (table->getEditControl (), nullptr);
	EXPECT_EQ (cell->getFocusRow (), 2);

	paintWindow ();
	EXPECT_EQ (at (50, 5), cell->getColor (UMatrixClient::kBackColor).getARGB ()) << "an empty row";
	// Row 2 covers y 32 to 48 and has both the selection and the focus, so the pixel shows the
	// mark and not the plain selection colour.
	uint32 mark = at (50, 40);
	EXPECT_NE (mark, select.getARGB ()) << "the focus mark lies over the focus cell";
	// The top byte of the pixel is its alpha. One step of rounding is allowed.
	EXPECT_NEAR (int32 (mark >> 24), 50, 1) << "a translucent mark";
	EXPECT_EQ (at (50, 22), cell->getColor (UMatrixClient::kBackColor).getARGB ()) << "row 1 is not selected";
	// Row 1 covers y 16 to 32. It is selected without the focus cell's mark, so the fill shows
	// unmixed at y = 22.
	table->selectRow (1);
	paintWindow ();
	EXPECT_EQ (at (50, 22), select.getARGB ()) << "the selection fill";
	EXPECT_EQ (at (50, 60), cell->getColor (UMatrixClient::kBackColor).getARGB ());
}

TEST_F (TablePainting, EveryRowFromTheFirstIsCountedAlsoAboveTheUpdate)
{
	scheme->setMetric (7, kRowHeight);
	auto* def = new NotingDef;
	def->addRef ();
	TRefHolder<NotingDef> heldDef (def, false);
	auto* table = new UMatrixView (URect (0, 0, 100, 100), 0, 0, def, nullptr, 16, 0);
	window.addView (table);
	table->setRowCount (10);
	// The update runs from y = 40 to 60, which meets rows 40 / 16 = 2 and 59 / 16 = 3.
	table->getClientView ()->passRectToSubviews (URect (0, 40, 100, 60));
	EXPECT_EQ (def->drawnRows, (std::vector<int32> {2, 3})) << "only the rows meeting the update are drawn";
	// A definition that keeps count through rowDone needs the rows above the update too, or its
	// count would depend on where drawing starts. Rows past the update are not passed.
	EXPECT_EQ (def->rowsDone, 4) << "rows 0 and 1 above it are passed as done";
}

//------------------------------------------------------------------------
// Cell view: mouse and keys
//------------------------------------------------------------------------

TEST_F (TableTest, ShiftDownExtendsOrShrinksFromTheAnchor)
{
	struct Case
	{
		int32 anchor;
		std::vector<int32> expected;
		int32 focus;
	};
	// Rows 3 to 5 are selected in both cases, and the end opposite the anchor moves. With the
	// anchor at 3 the lower end goes from 5 to 6. With the anchor at 5 the upper end goes from 3
	// to 4, and row 3 drops out.
	const Case cases[] = {{3, {3, 4, 5, 6}, 6}, {5, {4, 5}, 4}};
	for (const Case& c : cases)
	{
		auto table = makeTable (UMatrixView::kSelect);
		for (int32 row : {3, 4, 5})
			table->selectRow (row);
		UMatrixClient* cell = table->getClientView ();
		cell->setAnchorRow (c.anchor);
		EXPECT_TRUE (cell->handleScrollKey (key (kKeyDown, UKeyCode::kShift)));
		EXPECT_EQ (selectedRows (*table), c.expected) << c.anchor;
		EXPECT_EQ (cell->getFocusRow (), c.focus) << c.anchor;
	}
}

TEST_F (TableTest, UpWithoutSelectionSelectsTheFirstRowAndNavigateActionsMoveByRows)
{
	auto table = makeTable (UMatrixView::kSelect);
	UMatrixClient* cell = table->getClientView ();
	// With no row to start from, Up does not go to the end of the table but takes row 0.
	EXPECT_TRUE (cell->handleScrollKey (key (kKeyUp)));
	EXPECT_EQ (selectedRows (*table), (std::vector<int32> {0}));

	// Sends the action the way a key command would, wrapped in an "Interpret" message. Starting at
	// row 0, two steps forward lead to row 2 and one back to row 1.
	auto act = [cell] (const char8* name) {
		TRefHolder<GAction> action (new GAction ("Navigate", name), false);
		FMessage message ("Interpret");
		message.setObject ("Action", action.get (), false);
		return cell->handleMessage (&message);
	};
	EXPECT_EQ (act ("Fore"), 1);
	EXPECT_EQ (act ("Fore"), 1);
	EXPECT_EQ (selectedRows (*table), (std::vector<int32> {2}));
	EXPECT_EQ (act ("Back"), 1);
	EXPECT_EQ (selectedRows (*table), (std::vector<int32> {1}));
}

TEST_F (TableTest, RightAtTheLastColumnLeavesTheTableOrWrapsToTheNextRow)
{
	// Options 0 wraps to column 0 of the next row. With kLeaveRight the key is refused and the
	// focus stays, so that the key is free for something outside the table.
	for (uint32 options : {uint32 (0), uint32 (UMatrixView::kLeaveRight)})
	{
		auto table = makeTable (UMatrixView::kCellFocus, options);
		UMatrixClient* cell = table->getClientView ();
		cell->setFocusColumn (1);
		cell->setFocusRow (2);
		bool consumed = cell->handleScrollKey (key (kKeyRight));
		if (options)
		{
			EXPECT_FALSE (consumed);
			EXPECT_EQ (cell->getFocusRow (), 2);
			EXPECT_EQ (cell->getFocusColumn (), 1);
		}
		else
		{
			EXPECT_TRUE (consumed);
			EXPECT_EQ (cell->getFocusRow (), 3);
			EXPECT_EQ (cell->getFocusColumn (), 0);
		}
		EXPECT_TRUE (selectedRows (*table).empty ()) << "cell focus keeps the selection";
	}
}

TEST_F (TableTest, CellsTheDefinitionRefusesAreSkippedByLeftAndRight)
{
	auto table = makeTable (UMatrixView::kCellFocus);
	UMatrixClient* cell = table->getClientView ();
	// Going right from column 0 of row 2 meets two refused cells, column 1 of row 2 and column 0
	// of row 3, and ends at column 1 of row 3. Left takes the same way back.
	def->refused = {{1, 2}, {0, 3}};
	cell->setFocusColumn (0);
	cell->setFocusRow (2);
	EXPECT_TRUE (cell->handleScrollKey (key (kKeyRight)));
	EXPECT_EQ (cell->getFocusColumn (), 1);
	EXPECT_EQ (cell->getFocusRow (), 3);
	EXPECT_TRUE (cell->handleScrollKey (key (kKeyLeft)));
	EXPECT_EQ (cell->getFocusColumn (), 0);
	EXPECT_EQ (cell->getFocusRow (), 2);
}

TEST_F (TableTest, CloseGivesTheDialogCancelOnEscapeAndOkOnReturn)
{
	FakeModalDialog dialog;
	auto table = makeTable (UMatrixView::kSelect | UMatrixView::kClose);
	dialog.addView (table.get ());
	// The dialog takes over a reference to the table and the holder has one as well. The extra one
	// lets both release it.
	table->addRef ();
	UMatrixClient* cell = table->getClientView ();
	EXPECT_TRUE (cell->handleScrollKey (key (kKeyEscape)));
	EXPECT_TRUE (cell->handleScrollKey (key (kKeyReturn)));
	// Escape gives the tag -1 and Return gives 1. Both are reported as the change of a value, just
	// as a button would do it.
	EXPECT_EQ (dialog.tags, (std::vector<int32> {-1, 1}));
	dialog.removeAllViews ();

	// Without "close" Escape is not the table's.
	auto plain = makeTable (UMatrixView::kSelect);
	EXPECT_FALSE (plain->getClientView ()->handleScrollKey (key (kKeyEscape)));
}

TEST_F (TableTest, EnterOnAFocusCellIsLeftToAKeyCommandBoundToIt)
{
	auto table = makeTable (UMatrixView::kCellFocus);
	UMatrixClient* cell = table->getClientView ();
	cell->setFocusColumn (1);
	cell->setFocusRow (2);
	// The definition says that it opened an editor, so the table uses the key up.
	def->opensEditor = true;
	EXPECT_TRUE (cell->handleScrollKey (key (kKeyEnter)));
	ASSERT_EQ (def->edits.size (), 1u);
	EXPECT_EQ (def->edits[0], (std::pair<int32, int32> {1, 2}));
	EXPECT_FALSE (def->lastByKeyboard);

	GCommandManager* manager = GCommandManager::instance ();
	ASSERT_NE (manager->addCommand ("TableTest", "Open", u"Open", key (kKeyEnter)), nullptr);
	// With a command bound to Enter the table refuses the key and does not ask the definition,
	// which is why the number of edits stays at 1.
	EXPECT_FALSE (cell->handleScrollKey (key (kKeyEnter)));
	EXPECT_EQ (def->edits.size (), 1u);
	EXPECT_TRUE (cell->handleScrollKey (key (kKeyReturn))) << "Return stays the table's";
	// The command manager is shared by the whole program. A command left behind would change what
	// Enter does in later tests.
	manager->removeCommand ("TableTest", "Open");
}

TEST_F (TableTest, AClickBelowTheRowsClearsAnEditedMultiSelection)
{
	auto table = makeTable (UMatrixView::kSelect | UMatrixView::kEditMultiSelection, 0, 3);
	table->selectRow (0);
	table->selectRow (1);
	UMatrixClient* cell = table->getClientView ();
	// y = 3 * 16 + 5 = 53 lies below the last row, which ends at 48.
	EXPECT_FALSE (cell->mouseDown (UPoint (10, 3 * kRowHeight + 5)));
	EXPECT_TRUE (selectedRows (*table).empty ());

	auto always = makeTable (UMatrixView::kSelect | UMatrixView::kEditMultiSelection | UMatrixView::kSelectAlways, 0, 3);
	// Row 0 was selected when the rows were set, and this adds row 1. The click below the rows may
	// not clear the selection, as one row must stay chosen.
	always->selectRow (1);
	always->getClientView ()->mouseDown (UPoint (10, 3 * kRowHeight + 5));
	EXPECT_EQ (selectedRows (*always), (std::vector<int32> {0, 1})) << "row 0 from selectAlways, row 1 kept";
}

TEST_F (TableTest, AClickRightOfTheLastColumnHitsNoCell)
{
	auto table = makeTable (UMatrixView::kSelect, 0, 3);
	int32 column = -1;
	int32 row = -1;
	URect rect;
	UMatrixClient* cell = table->getClientView ();
	// Columns are 40 wide, so x = 45 is column 1, and y = 20 is row 1.
	EXPECT_TRUE (cell->hitTest (UPoint (45, 20), column, row, rect));
	EXPECT_EQ (column, 1);
	EXPECT_EQ (row, 1);
	// The columns end at 80. The column is written even on a miss, here as 0, so the answer has to
	// be tested before column and row are used.
	EXPECT_FALSE (cell->hitTest (UPoint (85, 20), column, row, rect));
	EXPECT_EQ (column, 0);
	EXPECT_FALSE (cell->hitTest (UPoint (10, 60), column, row, rect)) << "below the last row";
}

TEST_F (TableTest, AnEditControlReportingAChangeIsGoneAfterTheNextLoopTurn)
{
	auto table = makeTable (UMatrixView::kSelect);
	UMatrixClient* cell = table->getClientView ();
	auto* edit = new UView (URect (0, 0, 40, 16), nullptr);
	// The table takes over the control, and the test never releases it.
	table->setEditControl (edit, false);
	ASSERT_EQ (table->getEditControl (), edit);
	EXPECT_TRUE (cell->isEditing ());

	cell->objectChanged (edit, 11);
	gMessenger->deliver ();
	EXPECT_EQ (table->getEditControl (), edit) << "a change of subviews is no report";

	// The control is still inside its own report at this moment. Removing it at once could destroy
	// it while it runs, so the removal goes through the messenger.
	cell->objectChanged (edit, 1);
	EXPECT_EQ (table->getEditControl (), edit) << "not during the report";
	gMessenger->deliver ();
	EXPECT_EQ (table->getEditControl (), nullptr);
	EXPECT_FALSE (cell->isEditing ());
	EXPECT_EQ (cell->countSubviews (), 0);
}

TEST_F (TableTest, TypeAheadSelectsTheRowWhoseTextStartsWithTheLetters)
{
	class TextDef: public UMatrixDef
	{
	public:
		bool getRowText (int32 row, String& text) override
		{
			static const char16* const rows[] = {u"apple", u"banana", u"blueberry", u"cherry"};
			// The table can ask for rows past the text list, and false tells it that there is no
			// text.
			if (row < 0 || row > 3)
				return false;
			text.assign (rows[row]);
			return true;
		}
	};
	// No extra reference is taken here, so the definition belongs to the table and goes with it.
	auto* textDef = new TextDef;
	TRefHolder<UMatrixView> table (
	    new UMatrixView (URect (0, 0, 200, 100), UMatrixView::kSelect | UMatrixView::kKeySelection, 0, textDef, nullptr, 16, 0),
	    false);
	table->setRowCount (4);
	UMatrixClient* cell = table->getClientView ();
	ASSERT_NE (cell->getKeySelector (), nullptr);
	// The letter comes as a character without a virtual key. Only "cherry" starts with it, so row
	// 3 is the one possible answer.
	EXPECT_TRUE (cell->handleScrollKey (UKeyCode (u'c', 0, 0)));
	EXPECT_EQ (selectedRows (*table), (std::vector<int32> {3}));
}

TEST_F (TableTest, EditingATextValueOpensATextEditOwnedByTheDefinition)
{
	auto table = makeTable (UMatrixView::kSelect);
	auto* value = new UStringValue (u"old");
	// One reference is given away with editValue and the other stays in held, so the value can be
	// read after the editor is closed.
	value->addRef ();
	TRefHolder<UStringValue> held (value, false);
	UValue* answered = def->editValue (value, 7, 0, URect (0, 16, 40, 32), nullptr);
	EXPECT_EQ (answered, value);
	UView* editor = table->getEditControl ();
	ASSERT_NE (editor, nullptr);
	EXPECT_TRUE (editor->isKindOf ("UTextEdit"));
	// The tag passed to editValue ends up in the value, so that whoever hears of a change can tell
	// which cell was edited.
	EXPECT_EQ (value->getTag (), 7);
	EXPECT_TRUE (table->getClientView ()->isEditing ());
	table->setEditControl (nullptr, false);
	EXPECT_EQ (table->getEditControl (), nullptr);
}

TEST_F (TableTest, EditingANumberValueOpensASteppedValueBoxGrownByThreePixels)
{
	auto table = makeTable (UMatrixView::kSelect);
	auto* value = new UIntValue (0, 1000);
	value->addRef ();
	TRefHolder<UIntValue> held (value, false);
	EXPECT_EQ (def->editValue (value, 7, 12, URect (0, 16, 40, 32), nullptr), value);
	UView* editor = table->getEditControl ();
	ASSERT_NE (editor, nullptr);
	ASSERT_TRUE (editor->isKindOf ("UValueBox"));
	EXPECT_EQ (static_cast<UValueBox*> (editor)->getStyle (), 0x1000003);
	EXPECT_EQ (static_cast<UValueBox*> (editor)->getValue (), value);
	EXPECT_TRUE (value->isDiscrete ());
	EXPECT_EQ (value->getIntValue (), 12);
	// The cell runs from 16 to 32. The box starts 3 pixels higher at 13 and ends 3 lower at 35,
	// with the width kept.
	EXPECT_EQ (editor->getFrame ().rect, Rect (0, 13, 40, 35));
	table->setEditControl (nullptr, false);
}

TEST_F (TableTest, EditingAListValueOpensAnOptionMenuThreePixelsTallerAboveAndBelow)
{
	auto table = makeTable (UMatrixView::kSelect);
	const char16* const texts[] = {u"one", u"two", u"three", nullptr};
	auto* value = new UStringListValue (texts);
	value->addRef ();
	TRefHolder<UStringListValue> held (value, false);
	UValue* answered = def->editValue (value, 9, 2, URect (0, 16, 40, 32), nullptr);
	EXPECT_EQ (answered, value);
	// The start value 2 is an index into the list, so the menu opens on "three".
	EXPECT_EQ (value->getIntValue (), 2);
	UView* editor = table->getEditControl ();
	ASSERT_NE (editor, nullptr);
	ASSERT_TRUE (editor->isA ("UOptionMenu"));
	auto* menu = static_cast<UOptionMenu*> (editor);
	EXPECT_EQ (menu->getStyle (), 0x1080002);
	EXPECT_EQ (menu->getValue (), value);
	Rect frame = menu->getFrame ().rect;
	EXPECT_EQ (frame.top, 13);
	EXPECT_EQ (frame.bottom, 35);
	EXPECT_EQ (frame.left, 0);
	EXPECT_EQ (frame.right, 40);
	table->setEditControl (nullptr, false);
}

// Every click counts as a double click.
class DoubleClickingController: public UController
{
public:
	DoubleClickingController () : UController (1) {}
	// Spares the test from sending two clicks within a time limit: the first click already counts
	// as double.
	bool isDoubleClick () override { return true; }
};

class TableDoubleClick: public PrivateWorldTest
{
protected:
	void SetUp () override
	{
		PrivateWorldTest::SetUp ();
		// Put in after the base class has set up its world, so that this controller is the one
		// asked during the test.
		controller = new DoubleClickingController;
		UScheme* scheme = new UScheme;
		scheme->setMetric (7, kRowHeight);
		UScheme::setMainScheme (scheme);
		scheme->release ();
	}
	void TearDown () override
	{
		UScheme::setMainScheme (nullptr);
		PrivateWorldTest::TearDown ();
	}
};

TEST_F (TableDoubleClick, ADoubleClickOnARowGivesTheDialogItsOkNotification)
{
	FakeModalDialog dialog;
	auto* table = new UMatrixView (URect (0, 0, 200, 100), UMatrixView::kSelect | UMatrixView::kClose, 0, nullptr,
	                               nullptr, 16, 0);
	dialog.addView (table);
	table->setRowCount (3);
	// y = 16 + 2 = 18 lies in row 1. The row is selected and the dialog gets the same tag 1 as
	// from Return.
	EXPECT_TRUE (table->getClientView ()->mouseDown (UPoint (10, kRowHeight + 2)));
	EXPECT_EQ (dialog.tags, (std::vector<int32> {1}));
	EXPECT_EQ (selectedRows (*table), (std::vector<int32> {1}));
	dialog.removeAllViews ();
}

TEST_F (TableTest, DropsReachTheDefinitionWithTheCellOnlyWithTheDragAndDropStyle)
{
	TRefHolder<UPoint> item (new UPoint (1, 2), false);
	TRefHolder<UDragPack> pack (new UDragPack (item.get (), nullptr, 0), false);

	auto plain = makeTable (UMatrixView::kSelect, 0, 3);
	UMatrixClient* plainCell = plain->getClientView ();
	// Without the style the cell view refuses by itself. The definition is never asked, as its
	// empty notes show.
	EXPECT_FALSE (plainCell->onDragEnter (UPoint (45, 20), pack.get ()));
	EXPECT_EQ (plainCell->onDrop (UPoint (45, 20), pack.get ()), 0);
	EXPECT_TRUE (def->dragCells.empty ());

	auto table = makeTable (UMatrixView::kSelect | UMatrixView::kDragAndDrop, 0, 3);
	UMatrixClient* cell = table->getClientView ();
	EXPECT_TRUE (cell->onDragEnter (UPoint (45, 20), pack.get ()));
	// The pointer has moved by a pixel but is still in column 1 of row 1. The definition is asked
	// once per cell, hence the single entry in dragCells.
	EXPECT_TRUE (cell->onDragInside (UPoint (46, 21), pack.get ()));
	// Three rows end at y = 48, so 60 hits no cell. The drop still reaches the definition, with -1
	// for both column and row.
	EXPECT_EQ (cell->onDrop (UPoint (10, 60), pack.get ()), 2) << "below the rows";
	EXPECT_EQ (def->dragCells, (std::vector<std::pair<int32, int32>> {{1, 1}}));
	EXPECT_EQ (def->dropCells, (std::vector<std::pair<int32, int32>> {{-1, -1}}));
	EXPECT_EQ (def->lastDragData, static_cast<FObject*> (pack.get ()));

	// Set before entering a different cell, because the answer for a cell is remembered while the
	// pointer stays in it.
	def->acceptsDrop = false;
	EXPECT_FALSE (cell->onDragEnter (UPoint (5, 5), pack.get ()));
	EXPECT_FALSE (cell->onDragInside (UPoint (5, 5), pack.get ())) << "the refusal is kept";
}

} // namespace matrixview_test
