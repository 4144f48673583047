// The grid popup: cell geometry, the grid option menu's range, and the
// tracker that follows the held button over a real popup window.

#include "gui/controls/ugridpopup.h"

#include "../dialogs/dialogtesting.h"

#include "gui/app/uvalue.h"

#ifndef _WIN32
#include "winposix/testing.h"
namespace testing_ = winposix::testing;
#else
#include "windows/testcontrols.h"
namespace testing_ = wintesting;
#endif

#include <functional>
#include <utility>
#include <vector>

namespace gridpopup_test {


// Notes every drawCell call; the step runs on each call.
class NotingGrid: public UGridView
{
public:
	using UGridView::UGridView;
	// Draws nothing. The call is noted before the step runs, so a step already finds its own call
	// at the end of the list.
	void drawCell (int32 index, bool highlighted) override
	{
		calls.emplace_back (index, highlighted);
		if (step)
			step (index, highlighted);
	}
	std::vector<std::pair<int32, bool>> calls;
	std::function<void (int32, bool)> step;
};

using GridPopupTest = DialogTest;

// Where the grid's cell lies on the screen, at its centre.
inline Point cellCentreOnScreen (NotingGrid* grid, int16 index)
{
	URect cell;
	grid->getCellRect (cell, index);
	UPoint centre ((cell.rect.left + cell.rect.right) / 2, (cell.rect.top + cell.rect.bottom) / 2);
	grid->localToScreen (centre);
	return centre.point;
}

} // namespace gridpopup_test

using namespace gridpopup_test;

TEST (GridLayout, CellsRunAlongTheRowsOrDownTheColumns)
{
	struct Case
	{
		int16 order;
		Rect cell6;
	};
	// The first argument counts the cells in a run, whichever way runs go. For cell 6, 6 / 4 is
	// run 1 and 6 % 4 is place 2: column 2 of row 1 with order 0, row 2 of column 1 with order 1.
	for (const Case& c : {Case {0, Rect (40, 10, 60, 20)}, Case {1, Rect (20, 20, 40, 30)}})
	{
		UGridLayout layout (4, 8, 20, 10, c.order);
		URect cell;
		layout.getCellRect (cell, 6);
		EXPECT_EQ (cell.rect, c.cell6) << c.order;
	}
	UGridLayout rows (4, 6, 20, 10, 0);
	URect total;
	rows.getTotalRect (total);
	// Six cells in runs of four need a second row, and the partly filled row counts at full size.
	EXPECT_EQ (total.rect, Rect (0, 0, 80, 20));
}

TEST_F (GridPopupTest, AnEmptyGridHasNoAreaAndTheMenuRangeEndsBelowItsStart)
{
	auto* grid = new NotingGrid (4, 0, 20, 10, 0);
	URect total;
	grid->getTotalRect (total);
	EXPECT_EQ (total.rect, Rect (0, 0, 0, 0));
	auto* value = new UIntValue (0, 100);
	auto* menu = new UGridOptionMenu (URect (0, 0, 60, 18), "grid", grid, value);
	EXPECT_EQ (value->getMinValue (), 0);
	// The menu replaces the value's range of 0 to 100 with 0 to count - 1, so an empty grid leaves
	// a maximum below the minimum.
	EXPECT_EQ (value->getMaxValue (), -1);
	menu->release ();
	value->release ();
}

TEST_F (GridPopupTest, TheFirstHighlightClearsNoneThenChoosesTheCellUnderTheMouse)
{
	auto* grid = new NotingGrid (4, 8, 20, 10, 0);
	bool placed = false;
	// The first call shows that the popup is up, and only then can a cell's screen position be
	// found. The release waits for the highlight, so the tracker has seen the move before tracking
	// ends.
	grid->step = [&] (int32, bool highlighted) {
		if (!placed)
		{
			// The popup is shown: put the mouse on cell 6.
			placed = true;
			Point p = cellCentreOnScreen (grid, 6);
			testing_::moveMouseTo (p.x, p.y);
			return;
		}
		if (highlighted)
			testing_::releaseMouseButton (testing_::MouseButton::left);
	};
	// Starts far outside the popup, so that the tracker's first round finds no cell. The button
	// must already be down, since tracking lasts only while it is held.
	testing_::moveMouseTo (5000, 5000);
	testing_::pressMouseButton (testing_::MouseButton::left);
	int16 chosen = trackGridPopup (grid, UPoint (100, 100));
	EXPECT_EQ (chosen, 6);
	// At least one call from painting, then the clearing of cell -1 and the highlight of cell 6.
	// The number of painting calls isn't fixed, so the checks count from the end.
	ASSERT_GE (grid->calls.size (), 3u);
	// Outside every cell at first, then the move onto cell 6.
	auto last = grid->calls.size ();
	EXPECT_EQ (grid->calls[last - 2], (std::pair<int32, bool> {-1, false}));
	EXPECT_EQ (grid->calls[last - 1], (std::pair<int32, bool> {6, true}));
	EXPECT_EQ (grid->getRefCount (), 1u) << "the popup gave the grid back";
	grid->release ();
}

TEST_F (GridPopupTest, ReleasingOutsideEveryCellLeavesTheMenusValue)
{
	auto* grid = new NotingGrid (4, 8, 20, 10, 0);
	auto* value = new UIntValue (0, 100);
	value->setIntValue (3);
	auto* window = new UWindow (URect (50, 50, 350, 250), 0, "host");
	auto* menu = new UGridOptionMenu (URect (10, 10, 70, 28), "grid", grid, value);
	window->addView (menu);
	window->show ();
	// Painting draws every cell too; the tracker's first round clears cell -1.
	grid->step = [] (int32 index, bool) {
		if (index == -1)
			testing_::releaseMouseButton (testing_::MouseButton::left);
	};
	testing_::moveMouseTo (5, 5);
	testing_::pressMouseButton (testing_::MouseButton::left);
	// True says that the click was taken, not that a cell was chosen; the value keeps its 3.
	EXPECT_TRUE (menu->mouseDown (UPoint (5, 5)));
	bool cleared = false;
	for (const auto& call : grid->calls)
	{
		EXPECT_FALSE (call.second) << "no cell was highlighted";
		cleared = cleared || call.first == -1;
	}
	EXPECT_TRUE (cleared) << grid->calls.size ();
	EXPECT_EQ (value->getIntValue (), 3);
	window->close ();
	value->release ();
}

TEST_F (GridPopupTest, APopupAtTheScreensCornerIsMovedOntoTheDesktop)
{
	auto* grid = new NotingGrid (4, 8, 20, 10, 0);
	Rect shown;
	// Measures the grid from inside the popup, as it has no place on the screen once tracking
	// ends. Letting go of the button at once keeps the popup open no longer than needed.
	grid->step = [&] (int32, bool) {
		UPoint origin (0, 0);
		grid->localToScreen (origin);
		shown = Rect (origin.point.x, origin.point.y, origin.point.x + grid->getWidth (), origin.point.y + grid->getHeight ());
		testing_::releaseMouseButton (testing_::MouseButton::left);
	};
	Rect desktop = gDesktop->getRect ().rect;
	testing_::moveMouseTo (0, 0);
	testing_::pressMouseButton (testing_::MouseButton::left);
	// Asks for a place with room for only 10 by 5 pixels, while eight cells of 20 by 10 in rows of
	// four need 80 by 20. The popup has to move left and up, until its right edge meets the
	// desktop's.
	trackGridPopup (grid, UPoint (desktop.right - 10, desktop.bottom - 5));
	EXPECT_TRUE (desktop.rectInside (shown)) << shown.left << "," << shown.top;
	EXPECT_EQ (shown.right, desktop.right);
	EXPECT_EQ (shown.getWidth (), 80);
	EXPECT_EQ (shown.getHeight (), 20);
	grid->release ();
}
