// The undo history table in a real window: its rows and execution line, the
// jumps of a click and a drag, filters, branch counts, keys, the in-place
// description and a table that shows another branch.

#include "historytesting.h"

#include "graphed/gactionnode.h"
#include "gui/app/ukeyrouting.h"
#include "gui/app/ucontrol.h"
#include "gui/app/utextvalue.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/views/ucolumnlist.h"
#include "gui/views/umatrixclient.h"
#include "gui/views/umatrixview.h"

namespace actiontable_test {

using namespace history_testing;
using winposix::testing::ScriptedInput;

// Fixture with a real table in a shown window. Most tests call the definition directly for clicks,
// keys and drawing, which keeps them free of mouse timing. Only the drag test goes through the
// event queue.
class ActionTableTest: public HistoryTest
{
protected:
	void SetUp () override
	{
		HistoryTest::SetUp ();
		window = new UWindow (URect (100, 100, 740, 500), UWindow::kTitleBar, "history");
		def = new GActionProcessorDef (controller);
		table = new UMatrixView (URect (0, 0, 600, 300), 0x18017, 4, def, GActionProcessorDef::createColumns (), -1,
		                         0);
		// TearDown closes the window without releasing the table, so a test that takes the table
		// out of the window has to release it itself.
		window->addView (table);
		ASSERT_TRUE (window->show ());
		application.flushAllEvents ();
	}
	void TearDown () override
	{
		// A drag's button goes up, and the queue reads it, before the window goes.
		winposix::testing::clearInputScript ();
		// The high bit tells whether the button is down now. A test without a drag therefore sends
		// no stray button-up.
		if (GetAsyncKeyState (VK_LBUTTON) & 0x8000)
			winposix::testing::releaseMouseButton (winposix::testing::MouseButton::left);
		application.flushAllEvents ();
		window->closeWindow ();
		HistoryTest::TearDown ();
	}

	// Leaves a, b and c all executed, in rows 0 to 2, with the empty row as row 3.
	void recordThree ()
	{
		a = record ("a");
		b = record ("b");
		c = record ("c");
	}
	URect cell (int32 column, int32 row)
	{
		URect rect;
		// getCellRect counts columns as they are shown, so the column's index is first turned into
		// its visible position.
		table->getClientView ()->getCellRect (table->getColumns ()->getVisiblePosition (column), row, rect);
		return rect;
	}
	// The last argument tells a double click from a single one, and this helper always sends a
	// single one.
	bool click (int32 row, int32 column = 1) { return def->cellClicked (cell (column, row), column, row, false); }
	UPoint screenOf (int32 column, int32 row)
	{
		URect rect = cell (column, row);
		// A point a few pixels inside the cell's corner, so that it hits this cell and not its
		// border. The mouse script needs screen coordinates, hence the conversion.
		UPoint p (rect.rect.left + 5, rect.rect.top + 4);
		table->getClientView ()->localToScreen (p);
		return p;
	}
	// The texts of a row's cells, drawn.
	std::vector<std::u16string> rowTexts (int32 row)
	{
		// The cells draw into a recorder instead of the window, and only the texts are kept. A row
		// that draws none, such as the empty one, gives an empty list, so check the size before
		// indexing.
		auto* port = new DrawingRecorder;
		for (int32 column = 0; column < 5; column++)
			def->drawCell (*port, cell (column, row), column, row);
		std::vector<std::u16string> texts = port->textsOnly ();
		port->release ();
		return texts;
	}
	// The character code is 0, so the definition can go only by the virtual key and the modifiers.
	bool key (uint8 virtualKey, uint8 modifiers = 0) { return def->handleKey (UKeyCode (0, virtualKey, modifiers)); }

	UWindow* window = nullptr;
	GActionProcessorDef* def = nullptr;
	UMatrixView* table = nullptr;
	// Filled by recordThree or by the test itself, and null until then.
	GAction* a = nullptr;
	GAction* b = nullptr;
	GAction* c = nullptr;
};

TEST_F (ActionTableTest, ThreeActionsShowThreeRowsAnEmptyRowAndTheLineAboveIt)
{
	recordThree ();
	EXPECT_EQ (table->getRowCount (), 4);
	// Rows count from 0, so with three executed actions the last executed row is 2, just above the
	// empty row 3.
	EXPECT_EQ (def->getLastExecutedRow (), 2);
	std::vector<std::u16string> first = rowTexts (0);
	ASSERT_EQ (first.size (), 5u);
	EXPECT_EQ (first[0], u"1");
	EXPECT_EQ (first[1], u"a");
	EXPECT_EQ (first[3], u"Executed");
	EXPECT_TRUE (rowTexts (3).empty ());

	// The line: at the bottom of row 3 and the top of the empty row, with
	// the arrow in the number column only.
	for (int32 row : {1, 2, 3})
	{
		// Columns 0 and 2 are both drawn so that the counts tell them apart: two line pieces, one
		// for each cell, but a single arrow.
		auto* port = new DrawingRecorder;
		def->drawCell (*port, cell (0, row), 0, row);
		def->drawCell (*port, cell (2, row), 2, row);
		URect r = cell (0, row);
		std::vector<Rect> lines;
		for (const DrawingRecorder::Fill& fill : port->fills)
			if (fill.color == kLine)
				lines.push_back (fill.rect);
		if (row == 1)
			EXPECT_TRUE (lines.empty ());
		else
		{
			// The line straddles the border between rows 2 and 3, from y - 1 to y + 1. With a
			// border at 60 it covers 59 to 61. Each of the two rows draws it, so repainting one of
			// them does not wipe out its half.
			int32 y = row == 2 ? r.rect.bottom : r.rect.top;
			ASSERT_EQ (lines.size (), 2u) << row;
			EXPECT_EQ (lines[0], Rect (r.rect.left - 1, y - 1, r.rect.right + 1, y + 1));
			EXPECT_EQ (port->polygonColors, std::vector<uint32> {kArrow});
		}
		port->release ();
	}
}

TEST_F (ActionTableTest, ExecutedTextsTakeTheTableColourAndUndoneOnesGrey)
{
	recordThree ();
	// Now row 1, "b", is still executed and row 2, "c", is undone, which gives one text of each
	// colour.
	processor->undo ();
	flushChanges ();
	auto* port = new DrawingRecorder;
	def->drawCell (*port, cell (1, 1), 1, 1);
	def->drawCell (*port, cell (1, 2), 1, 2);
	def->drawCell (*port, cell (0, 0), 0, 0);
	ASSERT_EQ (port->texts.size (), 3u);
	EXPECT_EQ (port->texts[0].color, def->getColor (UMatrixClient::kTextColor).getARGB ());
	EXPECT_EQ (port->texts[1].color, UColor (9).getARGB ());
	EXPECT_EQ (port->texts[1].text, u"c");
	EXPECT_EQ (port->texts[1].alignment, 1);
	EXPECT_EQ (port->texts[1].inset, 3);
	EXPECT_EQ (port->texts[2].alignment, 2);
	port->release ();
}

TEST_F (ActionTableTest, ClicksUndoAndRedoUpToTheRow)
{
	recordThree ();
	struct Case
	{
		int32 row;
		std::string current;
	};
	// Row 0 undoes all, the empty row redoes all, the row below the line
	// changes nothing, a row in between stops above it.
	Case cases[] = {{0, "(root)"}, {3, "c"}, {3, "c"}, {1, "a"}, {2, "b"}, {2, "b"}, {-1, "c"}};
	// Each step starts from the result of the one before. A click on row n makes row n - 1 the
	// last executed: from "c", row 1 undoes two actions and stops at "a", then row 2 redoes one
	// and stops at "b". Row -1, outside the table, redoes everything like the empty row.
	for (const Case& step : cases)
	{
		journal.clear ();
		EXPECT_TRUE (click (step.row)) << step.row;
		EXPECT_EQ (current (), step.current) << step.row;
	}
	// "c" is already current after the last step. The journal is emptied first, so any entry would
	// come from this click.
	journal.clear ();
	click (3);
	EXPECT_TRUE (journal.empty ());
}

TEST_F (ActionTableTest, AJumpRebuildsOnceWhenItEnds)
{
	recordThree ();
	ChangeLog log (controller);
	click (0);
	// Three actions are undone but one code is logged. A report after each step would give three
	// and rebuild the table in the middle of the jump.
	EXPECT_EQ (log.codes, std::vector<int32> {1});
	// The journal was not cleared, so it starts with the three recorded actions. The undos follow,
	// newest first.
	EXPECT_EQ (journal, (Journal {"do a", "do b", "do c", "undo c", "undo b", "undo a"}));
}

TEST_F (ActionTableTest, DraggingAboveTheTableUndoesEverythingUntilTheButtonIsReleased)
{
	recordThree ();
	UPoint from = screenOf (1, 2);
	UPoint top (0, 0);
	// The view's origin in screen coordinates. Going 30 pixels above it surely leaves the table,
	// whatever the height of the rows.
	table->getClientView ()->localToScreen (top);
	winposix::testing::clearInputScript ();
	winposix::testing::moveMouseTo (from.point.x, from.point.y);
	winposix::testing::pressMouseButton (winposix::testing::MouseButton::left);
	// The button is already down when the script starts, and the moves are read while the drag
	// runs. The script has to end with the button going up, as that ends the drag.
	winposix::testing::scriptInput ({ScriptedInput::moveTo (from.point.x, from.point.y - 20),
	                                 ScriptedInput::moveTo (from.point.x, top.point.y - 30), ScriptedInput::up ()});
	application.flushAllEvents ();
	EXPECT_EQ (current (), "(root)");
	// No input may be left over: the drag must have read the script up to the release, not stopped
	// at an earlier move.
	EXPECT_EQ (winposix::testing::pendingScriptedInputs (), 0);
	// -1 means that no action is executed, so there is no row above the line.
	EXPECT_EQ (def->getLastExecutedRow (), -1);
	// Released: a further press starts anew.
	journal.clear ();
	click (3);
	EXPECT_EQ (current (), "c");
}

TEST_F (ActionTableTest, WithAFilterAClickStopsAtTheActionBeforeTheRowInTheHistory)
{
	GActionFilterItem::addFilter (new NameFilter ({"a", "c"}), true, u"a and c");
	GActionProcessorController* filtered = new GActionProcessorController (processor, nullptr);
	GActionProcessorDef* filteredDef = new GActionProcessorDef (filtered);
	auto* other = new UMatrixView (URect (0, 0, 600, 300), 0x18017, 4, filteredDef,
	                               GActionProcessorDef::createColumns (), -1, 0);
	window->removeView (table);
	// Out of the window, the table is released here and the pointer cleared. The helpers that use
	// table, such as cell and click, must not be called in this test from here on.
	table->release ();
	table = nullptr;
	window->addView (other);
	recordThree ();
	// Entry 1 is the filter added above, as entry 0 shows all actions. The table then has "a" in
	// row 0 and "c" in row 1.
	static_cast<IValue*> (filtered->getValue ("filterList"))->setIntAndEdit (1);
	flushChanges ();
	ASSERT_EQ (filteredDef->countActions (), 2);
	EXPECT_EQ (filteredDef->getAction (1), c);

	// Row 1 is "c": the processor stops with "b" current, hidden as it is.
	URect rect;
	other->getClientView ()->getCellRect (1, 1, rect);
	// Going by the visible rows alone, the click would stop at "a" and undo "b" as well, an action
	// the user cannot see.
	filteredDef->cellClicked (rect, 1, 1, false);
	EXPECT_EQ (current (), "b");
	filtered->release ();
}

TEST_F (ActionTableTest, AnActionWithThreeBranchesShowsTheirCount)
{
	a = record ("a");
	record ("b");
	processor->undo ();
	record ("c");
	processor->undo ();
	record ("d");
	flushChanges ();
	// "b", "c" and "d" were each recorded right after "a", with an undo in between, so all three
	// are its successors. Row 1 shows "d", which has none and therefore no count.
	ASSERT_EQ (a->countSuccessors (), 3);
	std::vector<std::u16string> texts = rowTexts (0);
	ASSERT_EQ (texts.size (), 5u);
	EXPECT_EQ (texts[3], u"Executed - Br: 3");
	EXPECT_EQ (rowTexts (1)[3], u"Executed");
}

TEST_F (ActionTableTest, ArrowKeysStepOnlyWithoutModifiers)
{
	recordThree ();
	struct Case
	{
		uint8 key;
		uint8 modifiers;
		bool handled;
		std::string current;
	};
	Case cases[] = {{kKeyUp, UKeyCode::kShift, false, "c"}, {kKeyUp, 0, true, "b"}, {kKeyUp, 0, true, "a"},
	                {kKeyDown, UKeyCode::kControl, false, "a"}, {kKeyDown, 0, true, "b"},
	                {kKeyLeft, 0, false, "b"}};
	// The steps build on each other. A key that is not handled must leave the current action
	// alone, so the expected name stays the same in those rows.
	for (const Case& step : cases)
	{
		EXPECT_EQ (key (step.key, step.modifiers), step.handled);
		EXPECT_EQ (current (), step.current);
	}
}

TEST_F (ActionTableTest, ADoubleClickOnDetailsEditsTheDescription)
{
	record ("a", "moved 3 notes");
	// Column 4 holds the description, and the final true makes this a double click.
	ASSERT_TRUE (def->cellClicked (cell (4, 0), 4, 0, true));
	UView* editor = table->getEditControl ();
	ASSERT_NE (editor, nullptr);
	auto* control = dynamic_cast<UControl*> (editor);
	ASSERT_NE (control, nullptr);
	String shown;
	control->getValue ()->toString (shown);
	EXPECT_STREQ (shown.text8 (), "moved 3 notes");

	// The row is focused by hand before the edit, because the click above went straight to the
	// definition and not through the view.
	table->setFocusRow (0);
	static_cast<IValue*> (control->getValue ())->setText (u"transposed");
	// Setting the text changes only the editor's value. performEdit then commits it, as the end of
	// typing would.
	control->getValue ()->performEdit ();
	String description;
	// The edit must reach the recorded action itself. The check of the drawn row then shows that
	// the table reads it from there.
	ASSERT_TRUE (made[0]->getDescription (description));
	EXPECT_STREQ (description.text8 (), "transposed");
	EXPECT_EQ (rowTexts (0)[4], u"transposed");
}

TEST_F (ActionTableTest, AnotherBranchIsShownWithoutLineAndIgnoresClicksAndKeys)
{
	record ("a");
	record ("b");
	processor->undo ();
	record ("c");
	flushChanges ();
	// Branch 0 is a, b while a, c stays the active one. Selecting it changes what the table shows
	// and not what the processor has executed.
	controller->selectBranch (0);
	flushChanges ();
	ASSERT_FALSE (def->isShowingActivePath ());
	ASSERT_EQ (def->countActions (), 2);
	EXPECT_EQ (rowTexts (1)[1], u"b");

	journal.clear ();
	// The two differ: the click is refused, while the key counts as handled but does nothing. The
	// empty journal proves that neither moved the history.
	EXPECT_FALSE (click (0));
	EXPECT_TRUE (key (kKeyUp));
	EXPECT_TRUE (journal.empty ());
	auto* port = new DrawingRecorder;
	// Draws the number column of every row, including the empty one, since the line could show up
	// at any row's edge.
	for (int32 row = 0; row < table->getRowCount (); row++)
		def->drawCell (*port, cell (0, row), 0, row);
	for (const DrawingRecorder::Fill& fill : port->fills)
		EXPECT_NE (fill.color, kLine);
	port->release ();
}

TEST_F (ActionTableTest, FilterItemsAreCountedAndCopiesDoNotOwnTheFilter)
{
	EXPECT_EQ (GActionFilterItem::countFilters (), 0);
	EXPECT_EQ (GActionFilterItem::getFilter (0), nullptr);
	auto* filter = new NameFilter ({"a"});
	GActionFilterItem::addFilter (filter, true, u"only a");
	EXPECT_EQ (GActionFilterItem::countFilters (), 1);
	EXPECT_EQ (GActionFilterItem::getFilter (0), filter);
	// Index 1 is just past the end and -1 just before the start. Both give null, as does index 0
	// while there are no filters.
	EXPECT_EQ (GActionFilterItem::getFilter (1), nullptr);
	EXPECT_EQ (GActionFilterItem::getFilter (-1), nullptr);
	GActionFilterItem* item = GActionFilterItem::getItem (0);
	// The item was added as the owner of its filter. The copy points to the same filter without
	// owning it, so releasing the copy leaves the filter to the original, and it is not deleted
	// twice.
	CmObject* copy = item->clone ();
	ASSERT_NE (GActionFilterItem::cast (copy), nullptr);
	EXPECT_FALSE (GActionFilterItem::cast (copy)->ownsActionFilter ());
	EXPECT_EQ (GActionFilterItem::cast (copy)->getActionFilter (), filter);
	copy->release ();
	EXPECT_EQ (GActionFilterItem::cast (controller), nullptr);
}

TEST_F (ActionTableTest, ColumnsHaveTheirTitlesAndWidths)
{
	// No view takes these columns over, so the test releases them itself at the end.
	UColumnList* columns = GActionProcessorDef::createColumns ();
	ASSERT_EQ (columns->getColumnCount (), 5);
	// The widths add up to 580, which fits into the 600 pixels given to the fixture's table.
	const int32 widths[] = {20, 150, 80, 80, 250};
	for (int32 i = 0; i < 5; i++)
		EXPECT_EQ (columns->getColumnAt (i)->getWidth (), widths[i]) << i;
	EXPECT_EQ (columns->getFlags (), UColumnList::kSize);
	columns->release ();
}

} // namespace actiontable_test
