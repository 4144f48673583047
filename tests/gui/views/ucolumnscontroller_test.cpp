// The choose-columns controller: its buttons and their states, the width
// field, hiding, and what "OK" and "Cancel" leave in the list in either mode.

#include "gui/views/ucolumnscontroller.h"

#include "base/fupdatehandler.h"
#include "gui/app/uvalue.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/uoffscreen.h"
#include "gui/draw/uscheme.h"
#include "gui/views/ucolumnlist.h"

#include <gtest/gtest.h>

#include <vector>

namespace columnscontroller_test {

// Each test drives a controller over one three-column list and then reads back the list's order,
// widths, visibility and sorting. make() builds the controller and its table, selectRow() picks
// the column to act on, and press() sends a tagged value as a dialog would. With live true an edit
// reaches the list at once; with false it waits for kOkTag. The fixture owns the list and the
// tables, while the controllers end with the test body, before TearDown() releases what they
// worked on.
class ColumnsControllerTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		// Columns "a" 100, "b" 50 (not hideable), "c" 80, numbered 0, 1, 2.
		list = new UColumnList (UColumnList::kMove | UColumnList::kSize | UColumnList::kSort | UColumnList::kHideable);
		// The third argument is the minimum width. The 30 here is what a width of 5 is raised to
		// in the minimum test.
		list->addColumn (100, u"a", 30);
		list->addColumn (50, u"b", 10, UColumnList::kNotHideable);
		list->addColumn (80, u"c", 10);
	}
	void TearDown () override
	{
		for (UMatrixView* table : tables)
			table->release ();
		list->release ();
		// Comes after the releases, so that notices still queued in the shared update handler do
		// not reach the next test.
		UpdateHandler::instance ()->flushDeferredChanges (nullptr);
	}
	// The caller gets the controller's first reference. The tests pass it to a TRefHolder with
	// false, so the holder takes it over without adding another.
	UColumnsController* make (bool live)
	{
		auto* controller = new UColumnsController (list, live);
		// The dialog would own the table.
		tables.push_back (controller->createTable (URect (0, 0, 200, 300)));
		return controller;
	}
	// The button or field as the dialog would use it.
	static void press (UColumnsController* controller, int32 tag, int32 value = 1)
	{
		// The lookup goes by tag alone and ignores isEnabled(), so a press also reaches a button
		// that is switched off.
		UValue* v = controller->findValue (tag);
		// The value must be in place before performEdit() reports it. For a button 1 is a press
		// and 0 a release; for kWidthTag it is the width itself.
		v->setIntValue (value);
		v->performEdit ();
	}
	// A number stays with its column when the column moves, so the result shows the order: "c"
	// moved before "b" turns {0, 1, 2} into {0, 2, 1}.
	static std::vector<int32> orderOf (UColumnList* columns)
	{
		std::vector<int32> numbers;
		for (int32 i = 0; i < columns->getColumnCount (); i++)
			numbers.push_back (columns->getColumnAt (i)->getNumber ());
		return numbers;
	}

	UColumnList* list = nullptr;
	std::vector<UMatrixView*> tables;
};

TEST_F (ColumnsControllerTest, TheTableListsTheColumnsAndSelectingARowSetsTheButtons)
{
	TRefHolder<UColumnsController> controller (make (true), false);
	UMatrixView* table = controller->getTable ();
	ASSERT_NE (table, nullptr);
	EXPECT_EQ (table->getRowCount (), 3);
	EXPECT_EQ (controller->createTable (URect (0, 0, 10, 10)), nullptr) << "one table only";

	// Row 0 has nothing above it and row 2 nothing below it, so each loses one button; row 1 keeps
	// both.
	struct Case
	{
		int32 row;
		bool up, down;
		int32 width;
	} cases[] = {{0, false, true, 100}, {1, true, true, 50}, {2, true, false, 80}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.row);
		table->selectRow (c.row);
		EXPECT_EQ (controller->getSelectedRow (), c.row);
		EXPECT_EQ (controller->isEnabled (UColumnsController::kUpTag), c.up);
		EXPECT_EQ (controller->isEnabled (UColumnsController::kDownTag), c.down);
		EXPECT_EQ (controller->getIntValue (UColumnsController::kWidthTag), c.width);
		// All three columns are visible, so there is nothing to show. Hide is on even for row 1,
		// although "b" cannot be hidden.
		EXPECT_FALSE (controller->isEnabled (UColumnsController::kShowTag));
		EXPECT_TRUE (controller->isEnabled (UColumnsController::kHideTag));
	}
}

TEST_F (ColumnsControllerTest, MoveUpOnTheFirstRowAndMoveDownOnTheLastDoNothing)
{
	TRefHolder<UColumnsController> controller (make (true), false);
	UMatrixView* table = controller->getTable ();
	table->selectRow (0);
	// The button is off for row 0, but press() sends the value anyway, so the controller itself
	// has to refuse the move.
	press (controller, UColumnsController::kUpTag);
	EXPECT_EQ (orderOf (list), (std::vector<int32> {0, 1, 2}));
	table->selectRow (2);
	press (controller, UColumnsController::kDownTag);
	EXPECT_EQ (orderOf (list), (std::vector<int32> {0, 1, 2}));

	// Row 2 is still selected, so "c" goes from row 2 to row 1.
	press (controller, UColumnsController::kUpTag);
	EXPECT_EQ (orderOf (list), (std::vector<int32> {0, 2, 1}));
	EXPECT_EQ (controller->getSelectedRow (), 1) << "the selection follows the column";
	// A real move down from row 1 would bring back {0, 1, 2}; the value 0 must leave the order as
	// it is.
	press (controller, UColumnsController::kDownTag, 0);
	EXPECT_EQ (orderOf (list), (std::vector<int32> {0, 2, 1})) << "a released button does nothing";
}

TEST_F (ColumnsControllerTest, MovingNextToAColumnThatIsNotMovableKeepsTheOrder)
{
	// "c" itself stays movable. Moving it up would push "b" out of its place, and that is what has
	// to be refused.
	list->findColumn (1)->setFlag (UColumn::kMovable, false);
	TRefHolder<UColumnsController> controller (make (true), false);
	controller->getTable ()->selectRow (2);
	press (controller, UColumnsController::kUpTag);
	EXPECT_EQ (orderOf (list), (std::vector<int32> {0, 1, 2}));
	EXPECT_EQ (controller->getSelectedRow (), 2);
}

TEST_F (ColumnsControllerTest, ColumnsThatCannotBeHiddenStayVisible)
{
	TRefHolder<UColumnsController> controller (make (true), false);
	UMatrixView* table = controller->getTable ();
	UMatrixDef* def = table->getMatrixDef ();
	// The result says that the cell exists and took the click, not that anything changed: it is
	// true for "b", which stays visible.
	EXPECT_TRUE (def->editCell (URect (0, 0, 20, 16), 0, 1, false));
	EXPECT_TRUE (list->findColumn (1)->isVisible ());

	EXPECT_TRUE (def->editCell (URect (0, 0, 20, 16), 0, 2, false));
	EXPECT_FALSE (list->findColumn (2)->isVisible ()) << "a click on the check box hides";
	EXPECT_FALSE (def->editCell (URect (0, 0, 20, 16), 0, 3, false)) << "no such row";

	// A hidden column keeps its row in the table, so it can still be selected and shown again.
	table->selectRow (2);
	EXPECT_TRUE (controller->isEnabled (UColumnsController::kShowTag));
	press (controller, UColumnsController::kShowTag);
	EXPECT_TRUE (list->findColumn (2)->isVisible ());
}

TEST_F (ColumnsControllerTest, AWidthBelowTheMinimumSetsTheMinimum)
{
	TRefHolder<UColumnsController> controller (make (true), false);
	UValue* width = controller->findValue (UColumnsController::kWidthTag);
	EXPECT_EQ (width->getMinValue (), 0);
	EXPECT_EQ (width->getMaxValue (), 10000);
	controller->getTable ()->selectRow (0);
	// 5 lies within the field's own range of 0 to 10000, so the limit comes from column "a": 5
	// becomes 30, while 140 passes unchanged.
	press (controller, UColumnsController::kWidthTag, 5);
	EXPECT_EQ (list->findColumn (0)->getWidth (), 30);
	press (controller, UColumnsController::kWidthTag, 140);
	EXPECT_EQ (list->findColumn (0)->getWidth (), 140);
}

TEST_F (ColumnsControllerTest, CancelInLiveModeRestoresTheBackup)
{
	// Set before the controller is made, so that the backup holds sorting by column 2.
	list->setSortingColumnNumber (2);
	TRefHolder<UColumnsController> controller (make (true), false);
	UMatrixView* table = controller->getTable ();
	table->selectRow (2);
	press (controller, UColumnsController::kUpTag);
	// The selection followed "c" to row 1, so the width and the hiding apply to "c" as well.
	press (controller, UColumnsController::kWidthTag, 200);
	press (controller, UColumnsController::kHideTag);
	// The sorting is changed on the list directly, not through the controller, and Cancel must
	// still put it back.
	list->setSortingColumnNumber (0);
	list->setDescending (true);
	ASSERT_EQ (orderOf (list), (std::vector<int32> {0, 2, 1}));

	press (controller, UColumnsController::kCancelTag);
	EXPECT_EQ (orderOf (list), (std::vector<int32> {0, 1, 2}));
	EXPECT_EQ (list->findColumn (2)->getWidth (), 80);
	EXPECT_TRUE (list->findColumn (2)->isVisible ());
	EXPECT_EQ (list->getSortingColumnNumber (), 2);
	EXPECT_FALSE (list->isDescending ());
}

TEST_F (ColumnsControllerTest, CopyModeWritesTheListOnlyOnOk)
{
	{
		// The block ends this controller before a second one is made from the same, unchanged
		// list.
		TRefHolder<UColumnsController> controller (make (false), false);
		controller->getTable ()->selectRow (2);
		press (controller, UColumnsController::kUpTag);
		press (controller, UColumnsController::kCancelTag);
		EXPECT_EQ (orderOf (list), (std::vector<int32> {0, 1, 2})) << "Cancel leaves the list alone";
	}
	TRefHolder<UColumnsController> controller (make (false), false);
	controller->getTable ()->selectRow (2);
	press (controller, UColumnsController::kUpTag);
	EXPECT_EQ (orderOf (list), (std::vector<int32> {0, 1, 2})) << "the copy changes first";
	press (controller, UColumnsController::kOkTag);
	EXPECT_EQ (orderOf (list), (std::vector<int32> {0, 2, 1}));
}

// Notes the check marks' colours instead of drawing.
class MarkScheme: public UScheme
{
public:
	void drawCheckMark (UDrawDevice*, const URect&, const UColor& color) override { marks.push_back (color.getARGB ()); }
	// The colours in the order of the calls, one for each mark asked for.
	std::vector<uint32> marks;
};

TEST_F (ColumnsControllerTest, AColumnThatCannotBeHiddenShowsAGreyCheckMark)
{
	auto* scheme = new MarkScheme;
	// A mark takes colour 13 if its column can be hidden and 21 if it cannot. Two distinct values
	// make a mix-up visible.
	scheme->setColor (13, UColor (0xFF000000u), 0);
	scheme->setColor (21, UColor (0xFF808080u), 0);
	UScheme::setMainScheme (scheme);
	list->findColumn (2)->setFlag (UColumn::kVisible, false);
	TRefHolder<UColumnsController> controller (make (true), false);
	UMatrixDef* def = controller->getTable ()->getMatrixDef ();
	TRefHolder<UBitmap> bitmap (new UBitmap (UPoint (40, 40)), false);
	TRefHolder<UOffscreen> port (new UOffscreen (bitmap), false);
	for (int32 row = 0; row < 3; row++)
		EXPECT_TRUE (def->drawCell (*port, URect (0, 0, 20, 16), 0, row));
	EXPECT_FALSE (def->drawCell (*port, URect (0, 0, 20, 16), 0, 3));
	// Rows 0 and 1 are visible; row 2 is hidden and has no mark.
	EXPECT_EQ (scheme->marks, (std::vector<uint32> {scheme->getStandardColor (13).getARGB (),
	                                                scheme->getStandardColor (21).getARGB ()}));
	// If both colours were equal, the comparison above could not tell the two kinds of mark apart.
	EXPECT_NE (scheme->getStandardColor (13).getARGB (), scheme->getStandardColor (21).getARGB ());
	// The main scheme is global, so it is reset before the test gives up its own reference.
	UScheme::setMainScheme (nullptr);
	scheme->release ();
}

class FixedWidths: public UColumnList::IWidthProvider
{
public:
	int32 getOptimalWidth (int32) override { return 42; }
};

TEST_F (ColumnsControllerTest, TheListWrittenToKeepsItsSettingsNameAndWidthProvider)
{
	FixedWidths provider;
	list->setSettingsName (String ("trackColumns"));
	list->setWidthProvider (&provider);
	// These are the two ways in which a whole set of columns is written back to the list: Cancel
	// from the backup in live mode, and OK from the copy otherwise.
	for (bool live : {true, false})
	{
		SCOPED_TRACE (live);
		TRefHolder<UColumnsController> controller (make (live), false);
		press (controller, live ? UColumnsController::kCancelTag : UColumnsController::kOkTag);
		String name (list->getName ());
		// text8() needs the narrow form, so a copy of the name is converted and the list's own
		// name stays untouched.
		name.makeNarrow ();
		EXPECT_STREQ (name.text8 (), "trackColumns");
		EXPECT_EQ (list->getWidthProvider (), &provider);
	}
	// The provider lives on this test's stack and the list lasts until TearDown(), so the pointer
	// must be cleared first.
	list->setWidthProvider (nullptr);
}

} // namespace columnscontroller_test
