/*
 * Tests a slider view that shows the range between two integer values: which background strips it
 * paints, which handle a press or wheel turn moves, and how a drag shifts or widens the range. The
 * fixture owns the two values; tests bind them to views, send events and read the result back from
 * the values. A recording subclass takes the place of bitmap painting and of the real mouse
 * position. Slider mode, modifiers and mouse event are global state, so they are set back to 0
 * around the tests that change them.
 */
#include "gui/controls/urangeslider.h"

#include "../app/windowtesting.h"
#include "base/fattributetable.h"
#include "base/fmessage.h"
#include "collect/cmarray.h"
#include "graphed/geditmodifiers.h"
#include "gui/app/uvalue.h"
#include "gui/controls/ubitmapslider.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/udrawport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The defaulted comparison goes member by member, so a whole list of painted parts can be checked
// with one EXPECT_EQ.
struct Part
{
	Rect source;
	Rect destination;
	bool operator== (const Part& other) const = default;
};

// Parts add up over several draws, so a test that draws twice has to clear the list in between.
class RecordingRange: public URangeSliderView
{
public:
	using URangeSliderView::URangeSliderView;
	std::vector<Part> parts;
	// Where the mouse is during a range drag.
	UPoint mouse;
	// Gives the same point however often a drag asks, so the distance dragged is this point minus
	// the press.
	bool getMousePosition (UPoint& where) override
	{
		where = mouse;
		return true;
	}

protected:
	// Does not call the base, so nothing is painted. The entries keep the drawing order, which
	// lets a test address the middle part as parts[2].
	void drawBitmapPart (UDrawPort&, UBitmap*, const URect& source, const URect& destination) override
	{
		parts.push_back ({source.rect, destination.rect});
	}
};

// Returns 0 if the bitmap cannot be opened or the position cannot be reached. The colours expected
// here are all opaque (alpha 0xFF), so a failed read cannot pass for a match.
uint32 pixel (UBitmap* bitmap, int32 x, int32 y)
{
	UBitmapAccess access (bitmap->getPlatformBitmap (), 0);
	if (!access.isOpen () || !access.moveTo (static_cast<uint32> (x), static_cast<uint32> (y)))
		return 0;
	return access.getPixel ();
}

// Two values from 0 to 100.
class RangeSliderTest: public WindowWorldTest
{
protected:
	void SetUp () override
	{
		WindowWorldTest::SetUp ();
		// Mode 0 makes a press jump; tests that need dragging switch to 1 themselves.
		USlider::setSliderMode (0);
		gController->setModifiers (0);
		a = new UIntValue (0, 100);
		b = new UIntValue (0, 100);
	}
	void TearDown () override
	{
		a->release ();
		b->release ();
		USlider::setSliderMode (0);
		WindowWorldTest::TearDown ();
	}
	UIntValue* a = nullptr;
	UIntValue* b = nullptr;
};

// Binds the reset click to Ctrl for its own life, then leaves the global
// modifier pool as it found it, for the tests that follow in the process.
class ResetClickBinding
{
public:
	ResetClickBinding ()
	{
		// Either the set exists and its old modifiers go into before, or a new one is added and
		// made is set. The destructor relies on this split to know which change to undo.
		set = pool->findModifiers (kSet);
		if (!set)
		{
			set = new GEditModifiers (kSet);
			pool->addModifiers (set);
			made = true;
		}
		else
			before = set->getModifiers (kAction);
		set->setModifiers (kAction, 4);
	}
	~ResetClickBinding ()
	{
		if (made)
			pool->getModifierList ()->remove (set);
		else
			set->setModifiers (kAction, before);
	}
	// A copy would run the destructor twice and undo the same change again.
	ResetClickBinding (const ResetClickBinding&) = delete;
	ResetClickBinding& operator= (const ResetClickBinding&) = delete;

private:
	static constexpr const char8* kSet = "Controls";
	static constexpr const char8* kAction = "Reset to Default Value";
	GEditModifierPool* pool = GEditModifierPool::instance ();
	GEditModifiers* set = nullptr;
	bool made = false;
	int32 before = 0;
};

} // namespace

TEST_F (RangeSliderTest, StripsFollowTheHandlesAndShowACrossedRangeFromStrip3)
{
	// Five strips of 20 rows, each as thick as the view: strip 0 lies under the whole track, 1
	// before the lower handle, 2 in the range and 4 after it. Strip 3 replaces strip 2 when the
	// values cross.
	UBitmap* background = new UBitmap (UPoint (200, 100));
	a->setIntValue (25);
	b->setIntValue (75);
	auto* view = new RecordingRange (URect (0, 0, 200, 20), 0, a, nullptr, background, b, nullptr, UPoint (10, 0));
	int32 x1 = 0, x2 = 0;
	// The offset of 10 is kept free at both ends, so the travel is 200 - 20 = 180: 10 + 0.25 * 180
	// = 55 and 10 + 0.75 * 180 = 145.
	view->getHandlePositions (x1, x2);
	EXPECT_EQ (x1, 55);
	EXPECT_EQ (x2, 145);
	view->passRectToSubviews (URect (0, 0, 200, 20));
	// Source and destination share their x range, so strips are cut at the handles and not scaled.
	// The outer parts end at 10 and 190, the limits of the travel.
	std::vector<Part> expected = {
	    {Rect (0, 0, 200, 20), Rect (0, 0, 200, 20)},   {Rect (10, 20, 55, 40), Rect (10, 0, 55, 20)},
	    {Rect (55, 40, 145, 60), Rect (55, 0, 145, 20)}, {Rect (145, 80, 190, 100), Rect (145, 0, 190, 20)},
	};
	EXPECT_EQ (view->parts, expected);

	a->setIntValue (75);
	b->setIntValue (25);
	view->parts.clear ();
	view->passRectToSubviews (URect (0, 0, 200, 20));
	// Stops the test here on a wrong count, as parts[2] could otherwise read past the end of the
	// list.
	ASSERT_EQ (view->parts.size (), 4u);
	EXPECT_EQ (view->parts[2], (Part {Rect (55, 60, 145, 80), Rect (55, 0, 145, 20)})) << "strip 3";
	view->release ();
	background->release ();
}

TEST_F (RangeSliderTest, DefaultBackgroundAndHandleFitTheView)
{
	// Without bitmaps the view makes its own: a background as long as the view and five times as
	// thick, and a square handle as wide as the view is thick, shared by both inner sliders.
	auto* view = new URangeSliderView (URect (0, 0, 200, 20), 0, a, nullptr, nullptr, b, nullptr, UPoint ());
	UBitmap* bg = view->getBackground ();
	ASSERT_NE (bg, nullptr);
	EXPECT_EQ (bg->getWidth (), 200);
	EXPECT_EQ (bg->getHeight (), 100);
	struct Row
	{
		int32 y;
		uint32 argb;
	};
	// Probes the rows on both sides of each colour change, so a border that is off by one row
	// shows.
	for (const Row& r : {Row {0, 0xFF000000u}, Row {39, 0xFF000000u}, Row {40, 0xFF99C1FFu}, Row {59, 0xFF99C1FFu},
	                     Row {60, 0xFFFF7D7Du}, Row {79, 0xFFFF7D7Du}, Row {80, 0xFF000000u}, Row {99, 0xFF000000u}})
		EXPECT_EQ (pixel (bg, 100, r.y), r.argb) << r.y;
	UBitmap* handle = view->getSlider1 ()->getHandleBitmap ();
	ASSERT_NE (handle, nullptr);
	EXPECT_EQ (handle->getWidth (), 20);
	EXPECT_EQ (handle->getHeight (), 20);
	EXPECT_EQ (pixel (handle, 5, 5), 0xFF0000FFu);
	EXPECT_EQ (view->getSlider2 ()->getHandleBitmap (), handle);
	// The view was given style 0, so this bit is added by the view and does not come from the
	// caller.
	EXPECT_EQ (view->getSlider1 ()->getStyle () & 0x2000, 0x2000);
	EXPECT_TRUE (view->getSlider1 ()->isMessageLoop ());
	view->release ();

	// Bit 0x1 makes the view vertical. The strips then stand side by side, 20 columns each, and x
	// = 50 falls in strip 2 (columns 40 to 59).
	auto* vertical = new URangeSliderView (URect (0, 0, 20, 200), 0x1, a, nullptr, nullptr, b, nullptr, UPoint ());
	EXPECT_EQ (vertical->getBackground ()->getWidth (), 100);
	EXPECT_EQ (vertical->getBackground ()->getHeight (), 200);
	EXPECT_EQ (pixel (vertical->getBackground (), 50, 10), 0xFF99C1FFu);
	EXPECT_EQ (vertical->getSlider1 ()->getHandleBitmap ()->getWidth (), 20);
	EXPECT_EQ (vertical->getSlider1 ()->getHandleBitmap ()->getHeight (), 20);
	vertical->release ();

	// The inner sliders number their style bits differently: 0x1 passes through, but 0x2 arrives
	// as 0x8, and both results carry 0x2000.
	EXPECT_EQ (URangeSliderView::innerStyle (0x2), 0x2008);
	EXPECT_EQ (URangeSliderView::innerStyle (0x1 | 0x4 | 0x8 | 0x10), 0x2000 | 0x1 | 0x40 | 0x80 | 0x4000);
}

TEST_F (RangeSliderTest, RespectHeightAndWidthRebuildTheBackgroundKeepingItsCornersAndEdges)
{
	// A 40 x 50 background, five strips of 10 rows: the pixel names its row
	// (green) and whether its column lies left of 16, right of 23 or between
	// (blue 1, 3, 2).
	auto* given = new UBitmap (UPoint (40, 50));
	{
		// The enclosing braces end this access before the view is built from the bitmap.
		UBitmapAccess access (given->getPlatformBitmap (), 2);
		ASSERT_TRUE (access.isOpen ());
		for (int32 y = 0; y < 50; y++)
		{
			ASSERT_TRUE (access.moveTo (0, uint32 (y)));
			for (int32 x = 0; x < 40; x++)
			{
				access.setPixel (0xFF000000u | uint32 (y) << 8 | (x < 16 ? 1u : x >= 24 ? 3u : 2u));
				access.next ();
			}
		}
	}
	const int32 style = URangeSliderView::kRespectHeight | URangeSliderView::kRespectWidth;
	// Each strip grows from 10 to 20 rows. Within a strip, rows 0 to 3 and 16 to 19 are the kept
	// edges, and rows 4 to 15 alternate between source rows 4 and 5.
	auto* view = new URangeSliderView (URect (0, 0, 100, 20), style, a, nullptr, given, b, nullptr, UPoint ());
	UBitmap* fitted = view->getBackground ();
	ASSERT_NE (fitted, given);
	EXPECT_EQ (fitted->getWidth (), 100);
	EXPECT_EQ (fitted->getHeight (), 100) << "five strips as thick as the view";
	// Strips keep 4 rows (10 / 2 - 1) at either edge and repeat the 2 between;
	// the track keeps 16 columns at either end and repeats the 8 between.
	struct Probe
	{
		int32 x, y;
		uint32 sourceRow, column;
	};
	// For (84, 6), column 84 = 100 - 16 begins the right end and row 6 is back at source row 4.
	// For (0, 43), row 3 of strip 2 is source row 20 + 3 = 23.
	const Probe probes[] = {
	    {0, 0, 0, 1},    {99, 0, 0, 3},    {0, 99, 49, 1},   {99, 99, 49, 3},  // the corners
	    {15, 3, 3, 1},   {16, 4, 4, 2},    {50, 5, 5, 2},    {84, 6, 4, 3},    // bands and repeats
	    {50, 15, 5, 2},  {50, 16, 6, 2},   {50, 19, 9, 2},                      // strip 0's bottom band
	    {0, 20, 10, 1},  {0, 43, 23, 1},   {99, 60, 30, 3},  {99, 79, 39, 3},   // the other strips
	};
	for (const Probe& p : probes)
		EXPECT_EQ (pixel (fitted, p.x, p.y), 0xFF000000u | p.sourceRow << 8 | p.column) << p.x << "," << p.y;
	FSortedAttributeTable* attributes = view->getAttributes ();
	ASSERT_NE (attributes, nullptr);
	EXPECT_EQ (attributes->getObjectOfClass ("Bitmap"), given) << "the view keeps what it was given";
	view->release ();
	given->release ();

	// A background of the view's own size stays as it is.
	auto* exact = new UBitmap (UPoint (100, 20));
	auto* same = new URangeSliderView (URect (0, 0, 100, 20), URangeSliderView::kRespectWidth, a, nullptr, exact, b,
	                                   nullptr, UPoint ());
	EXPECT_EQ (same->getBackground (), exact);
	same->release ();
	exact->release ();
}

TEST_F (RangeSliderTest, PressesOutsideTheRangeJumpTheNearerHandleInJumpMode)
{
	a->setIntValue (25);
	b->setIntValue (75);
	auto* view = new URangeSliderView (URect (0, 0, 200, 20), 0, a, nullptr, nullptr, b, nullptr, UPoint ());
	// With no offset the positions span the full 200 pixels: 0.25 * 200 = 50 and 0.75 * 200 = 150.
	// Both ends are exclusive.
	EXPECT_FALSE (view->isInRange (UPoint (50, 10))) << "exactly on a handle position";
	EXPECT_TRUE (view->isInRange (UPoint (51, 10)));
	EXPECT_FALSE (view->isInRange (UPoint (150, 10)));

	// Handle of 20: half 10, travel 180; (190 - 10) / 180 = 1.
	EXPECT_TRUE (view->mouseDown (UPoint (190, 10)));
	EXPECT_EQ (b->getIntValue (), 100) << "the higher handle jumps";
	EXPECT_EQ (a->getIntValue (), 25);
	// (10 - 10) / 180 = 0, and 10 is nearer to the handle at 50 than to the one that has just
	// jumped to the end.
	EXPECT_TRUE (view->mouseDown (UPoint (10, 10)));
	EXPECT_EQ (a->getIntValue (), 0) << "the lower handle jumps";
	view->release ();
}

TEST_F (RangeSliderTest, AViewNoLongerThanItsHandleWritesNoPositions)
{
	a->setIntValue (25);
	b->setIntValue (75);
	// View and handle are both 20 long, so the travel is 0. Dividing by it would give infinity at
	// 19 and 0 / 0 at 10, in jump mode as well as in touch mode.
	auto* view = new URangeSliderView (URect (0, 0, 20, 20), 0x8, a, nullptr, nullptr, b, nullptr, UPoint ());
	double pa = 0.0, pb = 0.0;
	EXPECT_FALSE (view->calcDragPositions (UPoint (19, 10), pa, pb));
	view->mouseDown (UPoint (19, 10));
	USlider::setSliderMode (1);
	view->mouseDown (UPoint (0, 10));
	EXPECT_EQ (a->getIntValue (), 25);
	EXPECT_EQ (b->getIntValue (), 75);
	EXPECT_FALSE (std::isnan (a->getNormalized ()));
	view->release ();
}

TEST_F (RangeSliderTest, TheWheelMovesTheNearerHandleAndNoReverseStopsAtTheOther)
{
	a->setIntValue (40);
	b->setIntValue (60);
	auto* view = new URangeSliderView (URect (0, 0, 200, 20), 0, a, nullptr, nullptr, b, nullptr, UPoint ());
	// The handles are at 80 and 120, so 150 is nearer to the second. A positive distance lowers
	// the value.
	EXPECT_EQ (view->wheel (1.0, UPoint (150, 10)), 1);
	EXPECT_EQ (b->getIntValue (), 59) << "0.01 down";
	EXPECT_EQ (view->wheel (-1.0, UPoint (10, 10)), 1);
	EXPECT_EQ (a->getIntValue (), 41);
	view->release ();

	// The fine step needs a larger range to be visible: 0.002 * 1000 = 2, but only 0.2 on a range
	// of 100.
	UIntValue* fine = new UIntValue (0, 1000);
	fine->setIntValue (600);
	UIntValue* low = new UIntValue (0, 1000);
	low->setIntValue (400);
	auto* shifted = new URangeSliderView (URect (0, 0, 200, 20), 0, low, nullptr, nullptr, fine, nullptr, UPoint ());
	gController->setModifiers (1);
	shifted->wheel (1.0, UPoint (190, 10));
	EXPECT_EQ (fine->getIntValue (), 598) << "0.002 with Shift";
	gController->setModifiers (0);
	shifted->release ();
	fine->release ();
	low->release ();

	a->setIntValue (50);
	b->setIntValue (55);
	auto* apart = new URangeSliderView (URect (0, 0, 200, 20), 0x4, a, nullptr, nullptr, b, nullptr, UPoint ());
	// Ten steps of 0.01 would take 55 to 45, past the other handle at 50; style bit 0x4 stops it
	// there.
	apart->wheel (10.0, UPoint (190, 10));
	EXPECT_EQ (b->getIntValue (), 50) << "stops at the lower handle";
	b->setIntValue (45);
	apart->wheel (-1.0, UPoint (190, 10));
	EXPECT_EQ (b->getIntValue (), 45) << "crossed handles take no wheel with no-reverse";
	apart->release ();
}

TEST_F (RangeSliderTest, ClonesHaveTheirOwnInnerSliders)
{
	auto* view = new URangeSliderView (URect (0, 0, 200, 20), 0x4, a, nullptr, nullptr, b, nullptr, UPoint ());
	auto* copy = static_cast<URangeSliderView*> (view->clone ());
	ASSERT_NE (copy, nullptr);
	EXPECT_NE (copy->getSlider1 (), view->getSlider1 ());
	ASSERT_NE (copy->getSlider1 (), nullptr);
	ASSERT_NE (copy->getSlider2 (), nullptr);
	EXPECT_TRUE (copy->isNoReverse ());
	// Released before the copy is used, so the wheel turn below must work through the copy's own
	// sliders.
	view->release ();
	b->setIntValue (70);
	EXPECT_EQ (copy->wheel (1.0, UPoint (190, 10)), 1);
	EXPECT_EQ (b->getIntValue (), 69);
	copy->release ();
}

TEST_F (RangeSliderTest, PressesOutsideTheRangeInTouchModeDragTheRange)
{
	USlider::setSliderMode (1);
	struct Case
	{
		int32 style, first, second, mouseX, mouseY, expectedFirst, expectedSecond;
		const char* what;
	};
	// Press at (10, 10); half handle 10, travel 180.
	const Case cases[] = {
	    {0, 25, 75, 28, 10, 35, 85, "along the track both move by 18 / 180"},
	    {0, 45, 55, 10, 46, 40, 60, "down widens by a quarter at each end"},
	    {0, 45, 55, 10, -62, 55, 45, "up narrows, and crosses without no-reverse"},
	    {0x4, 45, 55, 10, -62, 50, 50, "no-reverse meets at the midpoint"},
	};
	// Moving 36 pixels down is 36 / 180 = 0.2, and a quarter of it, 0.05, goes to each end: 45 to
	// 40, 55 to 60. Moving 72 up is -0.4, so each end moves 0.1 inward and they cross, unless 0x4
	// stops both at (45 + 55) / 2 = 50.
	for (const Case& c : cases)
	{
		a->setIntValue (c.first);
		b->setIntValue (c.second);
		auto* view = new RecordingRange (URect (0, 0, 200, 20), c.style, a, nullptr, nullptr, b, nullptr, UPoint ());
		view->mouse = UPoint (c.mouseX, c.mouseY);
		EXPECT_TRUE (view->mouseDown (UPoint (10, 10)));
		EXPECT_EQ (a->getIntValue (), c.expectedFirst) << c.what;
		EXPECT_EQ (b->getIntValue (), c.expectedSecond) << c.what;
		view->release ();
	}
}

// A description without "name2", or whose name does not resolve, gives the
// view one value only: presses then do nothing, as drawing and the wheel.
TEST_F (RangeSliderTest, AViewWithAValueMissingTakesNoPress)
{
	// The third kind of press, with modifier 4, counts as a reset click only while this binding
	// lives.
	ResetClickBinding binding;
	a->setIntValue (25);
	b->setIntValue (75);
	struct Press
	{
		int32 sliderMode;
		uint32 buttons;
		uint32 modifiers;
		const char* what;
	};
	const Press presses[] = {{0, 0, 0, "off the handles, jumping"},
	                         {1, 0, 0, "off the handles, dragging"},
	                         {0, 1, 4, "a reset click"}};
	for (bool firstMissing : {false, true})
		for (const Press& press : presses)
		{
			SCOPED_TRACE (press.what);
			USlider::setSliderMode (press.sliderMode);
			gController->setMouseEvent (Point (0, 0), press.buttons);
			gController->setModifiers (press.modifiers);
			auto* view = new RecordingRange (URect (0, 0, 200, 20), 0, firstMissing ? nullptr : a, nullptr, nullptr,
			                                 firstMissing ? b : nullptr, nullptr, UPoint ());
			// Far from both presses, so a drag that did run would change the bound value.
			view->mouse = UPoint (60, 10);
			EXPECT_TRUE (view->mouseDown (UPoint (190, 10)));
			EXPECT_TRUE (view->mouseDown (UPoint (10, 10)));
			EXPECT_EQ (a->getIntValue (), 25);
			EXPECT_EQ (b->getIntValue (), 75);
			// Press and wheel still report that they were handled, although a value is absent.
			EXPECT_EQ (view->wheel (1.0, UPoint (190, 10)), 1);
			view->release ();
		}
	// The last press leaves button 1 and modifier 4 set in the controller.
	gController->setModifiers (0);
	gController->setMouseEvent (Point (0, 0), 0);
}
