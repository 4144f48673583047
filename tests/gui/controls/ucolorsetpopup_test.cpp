// The colour-set popup: its face, the strip it opens beside itself (cell
// sizes, hit test, picking and dismissing) and the modifier rules.

#include "gui/controls/ucolorsetpopup.h"

#include "../dialogs/dialogtesting.h"

#include "gui/app/uvalue.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ucolorset.h"
#include "gui/draw/uphysicaldrawdevice.h"

#include <functional>
#include <vector>

namespace colorsetpopup_test {

// Notes the colours of filled rectangles and polygons.
class FillDevice: public UPhysicalDrawDevice
{
public:
	// Nothing is painted. The entry is the brush colour at the moment of the call, so the lists
	// show which colours were used and in what order, but not where.
	void fillRect (const URect&) override { rects.push_back (getBrush ().getColor ().getARGB ()); }
	void fillPolygon (const UPolygon&) override { polygons.push_back (getBrush ().getColor ().getARGB ()); }
	std::vector<uint32> rects;
	std::vector<uint32> polygons;
};

// Gives each test a set of three colours, a value that selects among them and a shown host window.
// TearDown closes the window before it releases the value and the set that the views in it use.
class ColorSetPopupTest: public DialogTest
{
protected:
	void SetUp () override
	{
		DialogTest::SetUp ();
		set = new UColorSet ("set");
		set->addColor ("Red", UColor (0xFFFF0000u));
		set->addColor ("Green", UColor (0xFF00FF00u));
		set->addColor ("Blue", UColor (0xFF0000FFu));
		// The range starts at -1, which stands for no entry; 0 to 2 are the three colours added
		// above.
		value = new UIntValue (-1, 2);
		window = new UWindow (URect (100, 100, 400, 300), 0, "host");
		window->show ();
	}
	void TearDown () override
	{
		window->close ();
		value->release ();
		set->release ();
		DialogTest::TearDown ();
	}
	// The popup is added to the window, but the tests still release it after removeView. Setting
	// the frame again makes sure that the height is the one asked for.
	UColorSetPopup* popupOfHeight (int32 height, int32 style = 0)
	{
		auto* popup = new UColorSetPopup (set, URect (10, 10, 40, 10 + height), style, value);
		popup->setFrame (URect (10, 10, 40, 10 + height), false);
		window->addView (popup);
		return popup;
	}
	// Runs the step inside the open strip's loop, then clicks the popup.
	void whileOpen (std::function<void (UTrackingPopupWindow*, UColorSetStripView*)> step)
	{
		// The step is captured by copy because it runs later, when whileOpen has returned and its
		// parameter is gone. It must be queued before the mouseDown that opens the strip, since
		// that call blocks until the strip closes.
		then ([step] {
			UTrackingPopupWindow* shown = UTrackingPopupWindow::getOpenPopup ();
			ASSERT_NE (shown, nullptr);
			auto* strip = static_cast<UColorSetStripView*> (shown->getClient ()->getContent ());
			step (shown, strip);
		});
	}
	UColorSet* set = nullptr;
	UIntValue* value = nullptr;
	UWindow* window = nullptr;
};

} // namespace colorsetpopup_test

using namespace colorsetpopup_test;

TEST_F (ColorSetPopupTest, TheStripsCellHeightFollowsTheControlWithinLimits)
{
	struct Case
	{
		int32 height;
		Rect cells;
	};
	// Cells are at least 20 and at most 60 high: a height of 18 gives 2 to 22, and 80 gives 2 to
	// 62. Their width stays at 22, so four cells span 2 to 90.
	for (const Case& c : {Case {18, Rect (2, 2, 90, 22)}, Case {80, Rect (2, 2, 90, 62)}})
	{
		UColorSetPopup* popup = popupOfHeight (c.height);
		Rect seen;
		int32 count = 0;
		// Capturing locals by reference works here because the step runs inside the mouseDown
		// below, while they still exist. The rectangle is copied out before the strip is closed.
		whileOpen ([&] (UTrackingPopupWindow* shown, UColorSetStripView* strip) {
			seen = strip->getCellsRect ().rect;
			count = strip->getCellCount ();
			shown->closeWithChoice (false);
		});
		EXPECT_TRUE (popup->mouseDown (UPoint (3, 3)));
		EXPECT_EQ (seen, c.cells) << c.height;
		// One cell more than the set has colours: the first one stands for no entry.
		EXPECT_EQ (count, 4);
		window->removeView (popup);
		popup->release ();
	}
}

TEST_F (ColorSetPopupTest, PickingACellSetsItsEntryAndDismissingLeavesTheValue)
{
	struct Case
	{
		int32 cell;  // -1: dismissed
		int32 expected;
	};
	// Cell n sets entry n - 1, so cell 0 gives -1 and cell 1 gives 0. A dismissed strip leaves the
	// 2 set at the start of the pass.
	for (const Case& c : {Case {0, -1}, Case {1, 0}, Case {-1, 2}})
	{
		value->setIntValue (2);
		UColorSetPopup* popup = popupOfHeight (18);
		whileOpen ([c] (UTrackingPopupWindow* shown, UColorSetStripView* strip) {
			if (c.cell < 0)
			{
				shown->closeWithChoice (false);
				return;
			}
			// The same shift by one the other way: entry 2 is shown in cell 3.
			EXPECT_EQ (strip->getHighlight (), 3) << "the current entry is highlighted";
			const Rect& cells = strip->getCellsRect ().rect;
			// Aims at the middle of a cell 22 wide, so cell 1 is clicked 33 pixels from the left.
			// The click makes the choice and closes the strip, so the strip isn't used after it.
			shown->mouseDown (UPoint (cells.left + c.cell * 22 + 11, cells.top + 5));
		});
		EXPECT_TRUE (popup->mouseDown (UPoint (3, 3)));
		EXPECT_EQ (value->getIntValue (), c.expected) << c.cell;
		window->removeView (popup);
		popup->release ();
	}
}

TEST_F (ColorSetPopupTest, TheStripHitsOnlyItsDrawnCells)
{
	auto* strip = new UColorSetStripView (22, 20, set, UColor (7), nullptr, true);
	const Rect cells = strip->getCellsRect ().rect;
	// Without this the case to the right of the cells would lie outside the whole strip and prove
	// nothing about the gap above the name line.
	ASSERT_GT (strip->getWidth (), cells.right) << "the name line is wider than the cells";
	struct Case
	{
		int32 x, y;
		bool hit;
		int32 cell;
	};
	// Cells are 22 wide and include their left edge: an offset of 22 is already cell 1, and the
	// last pixel, at offset 87, gives 87 / 22 = 3.
	const Case cases[] = {
	    {cells.left, cells.top, true, 0},
	    {cells.left + 22, cells.top + 1, true, 1},
	    {cells.right - 1, cells.top + 1, true, 3},  // the rightmost pixel is the last cell
	    {cells.right + 1, cells.top + 1, false, -1}, // right of the cells, above the name line
	    {0, 0, false, -1},                            // the margin
	    {cells.left + 5, cells.bottom + 3, false, -1}, // the name line
	};
	for (const Case& c : cases)
	{
		int32 row = -1;
		int32 column = -1;
		EXPECT_EQ (strip->hitTest (UPoint (c.x, c.y), row, column), c.hit) << c.x << "," << c.y;
		if (c.hit)
			EXPECT_EQ (column, c.cell) << c.x;
	}
	strip->release ();
}

TEST_F (ColorSetPopupTest, TheFaceShowsTheColourWithAContrastingArrow)
{
	auto* device = new FillDevice;
	window->setDrawDevice (device);
	set->setColor (0, UColor (0xFFFFFFFFu));
	set->setColor (1, UColor (0xFF000000u));
	struct Case
	{
		int32 style;
		int32 value;
		std::vector<uint32> rects;
		std::vector<uint32> polygons;
	};
	// The arrow takes the opposite of the face, black on white and white on black. With no entry
	// chosen the face is grey, unless kEmptyForDefault asks for nothing to be drawn.
	const Case cases[] = {
	    {int32 (UColorSetPopup::kArrow), 0, {0xFFFFFFFF}, {0xFF000000}},
	    {int32 (UColorSetPopup::kArrow), 1, {0xFF000000}, {0xFFFFFFFF}},
	    {int32 (UColorSetPopup::kEmptyForDefault), -1, {}, {}},
	    {0, -1, {0xFFA0A0A0}, {}},
	};
	for (const Case& c : cases)
	{
		UColorSetPopup* popup = popupOfHeight (18, c.style);
		value->setIntValue (c.value);
		// Cleared just before the explicit draw, so that anything painted while the popup was
		// added or the value changed isn't counted.
		device->rects.clear ();
		device->polygons.clear ();
		popup->draw (URect (0, 0, popup->getWidth (), popup->getHeight ()));
		EXPECT_EQ (device->rects, c.rects) << c.style << " " << c.value;
		EXPECT_EQ (device->polygons, c.polygons) << c.style << " " << c.value;
		window->removeView (popup);
		popup->release ();
	}
	// The window has to let go of the device before it is released, as the window itself lives on
	// until TearDown.
	window->setDrawDevice (nullptr);
	device->release ();
}

TEST_F (ColorSetPopupTest, ClicksAndTheWheelWaitForAModifierWhenAsked)
{
	UColorSetPopup* popup = popupOfHeight (18, int32 (UColorSetPopup::kClickNeedsModifier | UColorSetPopup::kWheelNeedsModifier));
	gController->setModifiers (0);
	// No step is queued, because a refused click returns at once and opens no strip.
	EXPECT_FALSE (popup->mouseDown (UPoint (3, 3)));
	FMessage wheel ("Wheel");
	wheel.setFloat ("Distance", 1);
	// 0 means that the message was not handled, so the wheel needs the modifier just as the click
	// does.
	EXPECT_EQ (popup->handleMessage (&wheel), 0);
	window->removeView (popup);
	popup->release ();
}
