/*
 * Drives scroll values and scroll bars through their setters and through wheel messages, then
 * compares the numbers and the edits an owner receives. A scroll value adds page, line and step
 * sizes to an integer range and can snap positions through a step converter. The bar takes its
 * thickness from the main scheme, its sizes from the value, and turns wheel messages into edits of
 * that value. The bar tests therefore need the scheme installed before a bar is constructed, which
 * the fixture's SetUp does.
 */
#include "gui/controls/uscrollbar.h"

#include "../app/valuetesting.h"
#include "base/fmessage.h"
#include "gui/draw/uscheme.h"

#include <gtest/gtest.h>

using namespace valuetest;

namespace {

// Steps of 10 units: 0..9, 10..19, ...
class TenSteps: public UScrollStepConverter
{
public:
	int32 convertPosition (int32 position, int32 which) override
	{
		// Integer division drops the remainder: 37 gives the start 30 and the end 40. The end is
		// the start of the next step, so the difference is the step's length.
		int32 start = position / 10 * 10;
		return which == kStepEnd ? start + 10 : start;
	}
};

// A main scheme whose scroll bar width is 18.
class UScrollBarTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		UScheme* scheme = new UScheme;
		scheme->setMetric (6, 18);
		UScheme::setMainScheme (scheme);
		// Gives up the creator's reference. From here the scheme lives on as the main scheme until
		// TearDown clears it.
		scheme->release ();
	}
	void TearDown () override { UScheme::setMainScheme (nullptr); }

	// Sends the message straight to the bar and returns its answer, where 1 means taken. The cases
	// below use axis 1 for the vertical wheel and 2 for the horizontal one.
	static int32 wheel (UScrollBar& bar, int32 axis, double distance)
	{
		FMessage message ("Wheel");
		message.setInt64 ("Axis", axis);
		message.setFloat ("Distance", distance);
		return bar.handleMessage (&message);
	}
};

using UScrollValueTest = ValueFixture;

void expectRect (const URect& r, int32 left, int32 top, int32 right, int32 bottom)
{
	EXPECT_EQ (r.rect.left, left);
	EXPECT_EQ (r.rect.top, top);
	EXPECT_EQ (r.rect.right, right);
	EXPECT_EQ (r.rect.bottom, bottom);
}

} // namespace

TEST_F (UScrollValueTest, ScrollValueStartsEmptyAndKeepsStepsPositive)
{
	UScrollValue value;
	EXPECT_TRUE (value.isKindOf ("UIntValue"));
	EXPECT_EQ (value.getMinValue (), 0);
	EXPECT_EQ (value.getMaxValue (), 0);
	EXPECT_EQ (value.getPageSize (), -1);
	EXPECT_EQ (value.getLineSize (), 0);
	EXPECT_EQ (value.getScrollStep (), 0);
	// The sizes start at 0, but the setters raise zero and negative numbers to 1, so a step once
	// set moves forward.
	value.setLineSize (0);
	value.setScrollStep (-4);
	EXPECT_EQ (value.getLineSize (), 1);
	EXPECT_EQ (value.getScrollStep (), 1);

	value.setMaxValue (50);
	value.setIntValue (20);
	value.setPageSize (7);
	value.setLineSize (3);
	TenSteps steps;
	value.setStepConverter (&steps);
	TRefHolder<UScrollValue> copy (static_cast<UScrollValue*> (value.clone ()), false);
	ASSERT_TRUE (copy->isA ("UScrollValue"));
	EXPECT_EQ (copy->getIntValue (), 20);
	EXPECT_EQ (copy->getMaxValue (), 50);
	EXPECT_EQ (copy->getPageSize (), 7);
	EXPECT_EQ (copy->getScrollStep (), 1);
	// The clone refers to the same converter object instead of copying it, so the converter has to
	// live as long as either value uses it.
	EXPECT_EQ (copy->getStepConverter (), &steps);
}

TEST_F (UScrollValueTest, PageSizeAnnouncesOnlyAChange)
{
	UScrollValue value;
	watch (&value);
	// -1 is already the starting page size, so setting it again is no change and sends nothing.
	value.setPageSize (-1);
	EXPECT_TRUE (flushed ().empty ());
	value.setPageSize (20);
	EXPECT_EQ (flushed (), Messages ({UValue::kChanged}));
	EXPECT_EQ (value.getPageSize (), 20);
	value.setPageSize (20);
	EXPECT_TRUE (flushed ().empty ());
}

TEST (UScrollValue, ConverterSnapsPositionsAndSizesTheLineStep)
{
	UScrollValue value;
	value.setMaxValue (100);
	value.setLineSize (4);
	EXPECT_EQ (value.getLineSize (), 4);
	TenSteps steps;
	value.setStepConverter (&steps);
	// 37 snaps down to 30. With a converter the line size is the length of its step, 10, and the 4
	// set before no longer shows.
	value.setIntValue (37);
	EXPECT_EQ (value.getIntValue (), 30);
	EXPECT_EQ (value.getLineSize (), 10);
	// The snapped position is still clamped into the range.
	value.setMaxValue (25);
	// 99 snaps to 90 first and is then clamped to 25, so the result need not be the start of a
	// step.
	value.setIntValue (99);
	EXPECT_EQ (value.getIntValue (), 25);
}

TEST_F (UScrollBarTest, ThicknessFollowsTheSchemeAndOrientation)
{
	TRefHolder<UScrollBar> vertical (new UScrollBar (URect (10, 20, 300, 220), UScrollBar::kVertical, nullptr), false);
	// Only the side across the bar is replaced: the vertical bar ends at 10 + 18 = 28 and keeps
	// its height, the horizontal one ends at 20 + 18 = 38 and keeps its width.
	expectRect (vertical->getFrame (), 10, 20, 28, 220);
	TRefHolder<UScrollBar> horizontal (new UScrollBar (URect (10, 20, 300, 220), UScrollBar::kHorizontal, nullptr),
	                                   false);
	expectRect (horizontal->getFrame (), 10, 20, 300, 38);
	EXPECT_EQ (horizontal->getWidth (), 290);
	EXPECT_EQ (horizontal->getHeight (), 18);
}

TEST_F (UScrollBarTest, SizesComeFromAScrollValueOnly)
{
	// Without a value the bar holds the only reference to a scroll value of its own.
	TRefHolder<UScrollBar> own (new UScrollBar (URect (0, 0, 100, 18), UScrollBar::kHorizontal, nullptr), false);
	ASSERT_TRUE (own->getValue ()->isA ("UScrollValue"));
	EXPECT_EQ (own->getValue ()->getRefCount (), 1u);
	EXPECT_EQ (own->getPageSize (), -1);

	UScrollValue* scrollValue = new UScrollValue;
	scrollValue->setPageSize (20);
	scrollValue->setLineSize (3);
	scrollValue->setScrollStep (12);
	TRefHolder<UScrollBar> bar (new UScrollBar (URect (0, 0, 18, 100), UScrollBar::kVertical, scrollValue), false);
	scrollValue->release ();
	EXPECT_EQ (bar->getLineSize (), 3);
	EXPECT_EQ (bar->getScrollStep (), 12);
	EXPECT_EQ (bar->getPageSize (), 20);

	UIntValue* plain = new UIntValue (0, 10);
	bar->setValue (plain);
	plain->release ();
	// A plain integer value carries no such sizes, so the bar answers 1, 5 and 1 itself. Nothing
	// of the former value's 3, 12 and 20 remains.
	EXPECT_EQ (bar->getLineSize (), 1);
	EXPECT_EQ (bar->getScrollStep (), 5);
	EXPECT_EQ (bar->getPageSize (), 1);
}

TEST_F (UScrollBarTest, WheelMovesTheValueOnTheBarsAxis)
{
	struct Case
	{
		const char* what;
		int32 orientation;
		int32 max;
		int32 kind;
		int32 axis;
		double distance;
		int32 expected;  // from 500 (or 50 for the small range)
		int32 edits;
	};
	// With the range of 1000 the distance counts as percent, so 3 moves by 30. With the range of
	// 100 a wheel message moves one unit whatever its distance, even -0.5. Wheel up lowers a
	// vertical value, and 500 + 800 is cut to the maximum of 1000.
	const Case cases[] = {
	    {"vertical, large range: up by 3 %", UScrollBar::kVertical, 1000, 2, 1, 3, 470, 1},
	    {"vertical, small range: one step up", UScrollBar::kVertical, 100, 2, 1, 3, 49, 1},
	    {"horizontal, large range: right by 3 %", UScrollBar::kHorizontal, 1000, 2, 2, 3, 530, 1},
	    {"horizontal, small range: one step back", UScrollBar::kHorizontal, 100, 2, 2, -0.5, 49, 1},
	    {"reversed kind turns the direction", UScrollBar::kVertical, 1000, 4, 1, 3, 530, 1},
	    {"kept near the end", UScrollBar::kHorizontal, 1000, 2, 2, 80, 1000, 1},
	    {"horizontal wheel on a vertical bar", UScrollBar::kVertical, 1000, 2, 2, 3, 500, 0},
	    {"vertical wheel on a horizontal bar", UScrollBar::kHorizontal, 1000, 2, 1, 3, 500, 0},
	    {"kind 1 takes no wheel", UScrollBar::kVertical, 1000, 1, 1, 3, 500, 0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		UScrollValue* value = new UScrollValue;
		value->setMaxValue (c.max);
		value->setIntValue (c.max / 2);
		value->setKind (c.kind);
		Owner owner;
		// The owner joins after the value has been placed at its middle, so its count holds the
		// wheel's edits alone.
		value->setOwner (&owner, 0, false);
		TRefHolder<UScrollBar> bar (new UScrollBar (URect (0, 0, 100, 100), c.orientation, value), false);
		// The bar answers 1 even when the axis or the kind keeps the value where it is.
		EXPECT_EQ (wheel (*bar, c.axis, c.distance), 1);
		EXPECT_EQ (value->getIntValue (), c.expected);
		EXPECT_EQ (owner.edits, c.edits);
		value->setOwner (nullptr, 0, false);
		value->release ();
	}
}

TEST_F (UScrollBarTest, DisabledValueIgnoresTheWheelButTakesIt)
{
	UScrollValue* value = new UScrollValue;
	value->setMaxValue (1000);
	value->setEnabled (false);
	TRefHolder<UScrollBar> bar (new UScrollBar (URect (0, 0, 18, 100), UScrollBar::kVertical, value), false);
	value->release ();
	// A distance of -3 would raise an enabled value to 30. The opposite direction would prove
	// nothing, as the value already stands at its minimum.
	EXPECT_EQ (wheel (*bar, 1, -3), 1);
	EXPECT_EQ (value->getIntValue (), 0);
	FMessage other ("Something");
	EXPECT_EQ (bar->handleMessage (&other), 0);
}
