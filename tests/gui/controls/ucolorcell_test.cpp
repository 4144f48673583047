// Colour cells: what a cell paints for its style words, its click message,
// the palette's slots and the wheel.

#include "gui/controls/ucolorcell.h"

#include "texttesting.h"

#include "base/fmessage.h"
#include "gui/app/ucolorvalue.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ugeometry.h"

#include <memory>

namespace colorcell_test {

using namespace texttest;

// Notes fills (rectangle and rounded) with the brush colour and frames with the pen colour.
class CellDevice: public NotingDevice
{
public:
	struct Shape
	{
		char kind;  // 'f' fill, 'r' rounded fill, 'o' outline
		Rect rect;
		uint32 color;
	};
	// Brush and pen colours are read at the moment of the call, since the cell changes them
	// between its shapes.
	void fillRect (const URect& rect) override { shapes.push_back ({'f', rect.rect, getBrush ().getColor ().getARGB ()}); }
	void fillRoundRect (const URect& rect, int32) override
	{
		shapes.push_back ({'r', rect.rect, getBrush ().getColor ().getARGB ()});
	}
	void frameRect (const URect& rect) override { shapes.push_back ({'o', rect.rect, getPen ().getColor ().getARGB ()}); }
	// Polylines are only counted; their points and colours are not checked.
	void drawPolyline (const UPolygon&) override { polylines++; }
	std::vector<Shape> shapes;
	int polylines = 0;
};

// Hears the cell's click message.
class CellOwner: public CmObject
{
public:
	int32 handleMessage (FMessage* message) override
	{
		names.push_back (message->getMessageID ());
		// Presence is noted apart from the value, because a missing attribute and a stored 0 mean
		// different things to the test.
		hasDouble = message->hasAttribute ("Dbl Click");
		if (hasDouble)
			doubleClick = message->getInt64 ("Dbl Click");
		cell = message->getObject ("ColorCell");
		return 1;
	}
	std::vector<std::string> names;
	bool hasDouble = false;
	int64 doubleClick = -1;
	// Kept for comparing pointers only; no reference is taken.
	CmObject* cell = nullptr;
};

class ColorCellTest: public TextFixture
{
protected:
	void SetUp () override
	{
		TextFixture::SetUp ();
		cells = new CellDevice;
		window->setDrawDevice (cells);
	}
	void TearDown () override
	{
		// The fixture's own device goes back in before cells is released, so the window never
		// holds a released device when the base class cleans up.
		window->setDrawDevice (device);
		cells->release ();
		TextFixture::TearDown ();
	}
	std::vector<CellDevice::Shape> paintCell (UColorCell* cell)
	{
		// Cleared first, so the returned list holds the shapes of this one draw call, in drawing
		// order.
		cells->shapes.clear ();
		cells->polylines = 0;
		cell->draw (URect (0, 0, cell->getWidth (), cell->getHeight ()));
		return cells->shapes;
	}
	CellDevice* cells = nullptr;
};

constexpr uint32 kRed = 0xFFFF0000;
constexpr uint32 kGap = 0xFFB4B4B4;

} // namespace colorcell_test

using namespace colorcell_test;

TEST_F (ColorCellTest, StyleWordsDecideWhereTheColourAndTheRingsGo)
{
	// The colour is shared by all cells and set through a reference, so the end of the test puts a
	// default colour back.
	UColorCell::selectionBackground () = UColor (0xFF123456u);
	struct Case
	{
		int32 style;
		int32 radius;
		bool selected;
		std::vector<CellDevice::Shape> expected;
	};
	using S = CellDevice::Shape;
	// The insets add up from the outside. Selection takes one pixel and the grey ring another, so
	// the colour starts at 2. With selection and outline it starts at 3, without a grey fill. The
	// black outer frame appears only while the cell is selected.
	const Case cases[] = {
	    // Filled completely (the grey gap under it is covered).
	    {0, 0, false, {S {'f', Rect (0, 0, 20, 10), kGap}, S {'f', Rect (0, 0, 20, 10), kRed}}},
	    // Selection alone: background ring, one-pixel grey ring, then the colour.
	    {UColorCell::kSelection, 0, true,
	     {S {'f', Rect (0, 0, 20, 10), 0xFF123456}, S {'o', Rect (0, 0, 20, 10), 0xFF000000},
	      S {'f', Rect (1, 1, 19, 9), kGap}, S {'f', Rect (2, 2, 18, 8), kRed}}},
	    // Rounded without border: nothing but the ring and the outline outside the colour.
	    {UColorCell::kSelection | UColorCell::kOutline, 4, false,
	     {S {'f', Rect (0, 0, 20, 10), 0xFF123456}, S {'o', Rect (1, 1, 19, 9), 0xFF000000},
	      S {'r', Rect (3, 3, 17, 7), kRed}}},
	    // Selection and border: no extra inset before the colour.
	    {UColorCell::kSelection | UColorCell::kBorder, 0, false,
	     {S {'f', Rect (0, 0, 20, 10), 0xFF123456}, S {'f', Rect (3, 3, 17, 7), kRed}}},
	};
	for (const Case& c : cases)
	{
		auto* cell = new UColorCell (URect (0, 0, 20, 10), UColor (kRed), c.style, c.radius);
		window->addView (cell);
		cell->setSelected (c.selected);
		auto shapes = paintCell (cell);
		// Has to stop the test on a mismatch, because the loop below indexes both lists with the
		// same counter.
		ASSERT_EQ (shapes.size (), c.expected.size ()) << c.style;
		for (size_t i = 0; i < shapes.size (); i++)
		{
			EXPECT_EQ (shapes[i].kind, c.expected[i].kind) << c.style << " #" << i;
			EXPECT_EQ (shapes[i].rect, c.expected[i].rect) << c.style << " #" << i;
			EXPECT_EQ (shapes[i].color, c.expected[i].color) << c.style << " #" << i;
		}
		// A border is four polylines, and without the border word there must be none.
		EXPECT_EQ (cells->polylines, (c.style & UColorCell::kBorder) ? 4 : 0);
		window->removeView (cell);
		// removeView leaves the test's own reference in place, so the cell still has to be
		// released.
		cell->release ();
	}
	UColorCell::selectionBackground () = UColor ();
}

TEST_F (ColorCellTest, HideInactiveWithADisabledValueDrawsNothingOfItsOwn)
{
	auto* cell = new UColorCell (URect (0, 0, 20, 10), UColor (kRed), UColorCell::kHideInactive, 0);
	window->addView (cell);
	cell->getValue ()->setEnabled (false);
	EXPECT_TRUE (paintCell (cell).empty ());
	// Enabling the value again must bring the drawing back, which shows that the empty result came
	// from the disabled state.
	cell->getValue ()->setEnabled (true);
	EXPECT_FALSE (paintCell (cell).empty ());
	window->removeView (cell);
	cell->release ();
}

TEST_F (ColorCellTest, AClickTellsTheOwnerAndDblClickOnlyWithTheWord)
{
	for (int32 style : {0, int32 (UColorCell::kDoubleClick)})
	{
		CellOwner owner;
		auto* cell = new UColorCell (URect (0, 0, 20, 10), UColor (kRed), style, 0);
		window->addView (cell);
		cell->getValue ()->setOwner (&owner, 0, false);
		// One press is enough; the owner has the message as soon as the call returns.
		EXPECT_TRUE (cell->mouseDown (UPoint (3, 3)));
		ASSERT_EQ (owner.names, std::vector<std::string> {"ColorCell Selected"});
		EXPECT_EQ (owner.cell, cell);
		// Without the style word the attribute must be missing altogether, not merely 0.
		EXPECT_EQ (owner.hasDouble, style != 0);
		if (style)
			EXPECT_TRUE (owner.doubleClick == 0 || owner.doubleClick == 1);
		EXPECT_EQ (static_cast<UColorValue*> (cell->getValue ())->getPackedColor (), kRed);
		// The owner is a local object of this round, so the value has to forget it before it goes
		// out of scope.
		cell->getValue ()->setOwner (nullptr, 0, false);
		window->removeView (cell);
		cell->release ();
	}
}

TEST_F (ColorCellTest, TheWheelLeavesTheValue)
{
	auto* cell = new UColorCell (URect (0, 0, 20, 10), UColor (kRed), 0, 0);
	FMessage message ("Wheel");
	message.setFloat ("Distance", 3);
	// A result other than 0 means that the message was taken; the colour must be the same all the
	// same.
	EXPECT_NE (cell->handleMessage (&message), 0);
	EXPECT_EQ (static_cast<UColorValue*> (cell->getValue ())->getPackedColor (), kRed);
	cell->release ();
}

TEST_F (ColorCellTest, ThePaletteMapsClicksToItsSlots)
{
	auto* index = keep (new UIntValue (0, 100));
	auto* palette = new UColorCellArray (URect (0, 0, 330, 40), index);
	EXPECT_EQ (palette->getCellWidth (), 20);
	EXPECT_EQ (palette->countSubviews (), 33);
	struct Case
	{
		int32 x, y, index;
	};
	// The results fit row * 16 + x / 20: (319, 5) gives 15 and (325, 30) gives 16 + 16 = 32. The
	// 10 pixels right of the sixteenth cell count as column 16, so (325, 5) and (0, 21) both give
	// 16.
	for (const Case& c : {Case {319, 5, 15}, Case {325, 5, 16}, Case {325, 30, 32}, Case {0, 21, 16}})
	{
		EXPECT_TRUE (palette->mouseDown (UPoint (c.x, c.y)));
		EXPECT_EQ (index->getIntValue (), c.index) << c.x << "," << c.y;
	}
	palette->release ();
}

TEST_F (ColorCellTest, ANarrowPaletteIgnoresClicks)
{
	auto* index = keep (new UIntValue (0, 100));
	// Starting at 7 makes a wrongly written 0 visible.
	index->setIntValue (7);
	auto* palette = new UColorCellArray (URect (0, 0, 16, 40), index);
	EXPECT_EQ (palette->getCellWidth (), 0);
	// With a cell width of 0 no slot can be worked out from x, so the click is taken but the index
	// stays as it was.
	EXPECT_TRUE (palette->mouseDown (UPoint (5, 5)));
	EXPECT_EQ (index->getIntValue (), 7);
	palette->release ();
}
